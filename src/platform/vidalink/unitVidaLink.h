// The pharmacy-benefit component: the request and reply folders it exchanges files
// through with the benefit service's client program, and the data it is given.
#pragma once

#include <QString>

class TPBMVidaLink {
public:
    // Starts with the folders the service's client program uses by default.
    TPBMVidaLink();
    TPBMVidaLink(const TPBMVidaLink&) = delete;
    TPBMVidaLink& operator=(const TPBMVidaLink&) = delete;

    // Folder the requests are written to.
    const QString& Pasta_Envio() const { return m_pastaEnvio; }
    void SetPasta_Envio(const QString& value) { m_pastaEnvio = value; }
    // Folder the service writes its answers to.
    const QString& Pasta_Resposta() const { return m_pastaResposta; }
    void SetPasta_Resposta(const QString& value) { m_pastaResposta = value; }
    // Folder of the service's client program; kept, not used by the exchange.
    const QString& Pasta_VidaLink() const { return m_pastaVidaLink; }
    void SetPasta_VidaLink(const QString& value) { m_pastaVidaLink = value; }
    // Kept, not used by the exchange.
    const QString& CNPJ() const { return m_cnpj; }
    void SetCNPJ(const QString& value) { m_cnpj = value; }

private:
    QString m_pastaEnvio;
    QString m_pastaResposta;
    QString m_pastaVidaLink;
    QString m_cnpj;
};
