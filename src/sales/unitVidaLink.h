// The pharmacy-benefit component: the file exchange with the benefit service's client
// program (activity test, the medicines an authorisation covers, the sale confirmation).
#pragma once

#include "sales/uVdlnkTSolicitacao.h"

#include <QString>
#include <QStringList>
#include <memory>

class TPBMVidaLink {
public:
    // Starts with the folders the service's client program uses by default.
    TPBMVidaLink();
    ~TPBMVidaLink();
    TPBMVidaLink(const TPBMVidaLink&) = delete;
    TPBMVidaLink& operator=(const TPBMVidaLink&) = delete;

    // Folder the requests are written to. A Windows path ("C:\PDV01\ENVIO") is taken
    // from the root of this machine (/PDV01/ENVIO).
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
    // The last answer about an authorisation, created and freed with the component.
    TSolicitacao* Solicitacao() const { return m_solicitacao.get(); }
    // Seconds one wait for an answer may last; an answer later than that counts as
    // none, so a service that is down cannot hold the program for good.
    int Tempo_Espera() const { return m_tempoEspera; }
    void SetTempo_Espera(int segundos) { m_tempoEspera = segundos; }

    // Tests that the service is active, then asks which medicines the authorisation
    // covers (asked from the user when empty) and loads the answer into Solicitacao.
    // False, after a message, on anything else than an accepted answer.
    bool VerificaAutorizacao(const QString& nAutorizacao);
    // Confirms the sale of Solicitacao's medicines on coupon nCupom of printer nECF and
    // loads the receipt to print into ComprovanteVinculado. False after a message.
    bool ConfirmaVenda(const QString& nECF, const QString& nCupom, const QString& nAutorizacao);

protected:
    // The field `texto` trimmed and aligned to `tamanho`: side "E" fills on the right,
    // "D" on the left with `preenche` ("e"/"d" alike); numeric "S" drops "." and ","
    // first; a longer text is cut and put in capitals. Another side shows a message
    // and gives nothing.
    static QString AlinhaString(const QString& texto, int tamanho, const QString& numerico,
        QChar preenche, const QString& lado);
    // `texto` repeated `vezes` times.
    static QString ReplicaString(const QString& texto, int vezes);
    // Only the digits of the text, in order.
    static QString ExtraiDigitos(const QString& texto);
    // A field of digits with two implied decimals; 0 when it is not a number.
    static double ConverteValor(const QString& texto);
    // Every `de` of the text turned into `para`.
    static QString TrocaCaracter(const QString& texto, QChar de, QChar para);

private:
    enum class TRetorno { Atividade, Consulta, Venda };

    QString Arquivo(const QString& pasta, const QString& nome) const;
    QString ArquivoRetorno(TRetorno tipo) const;
    bool EnviaTesteAtividade();
    bool EnviaConsulta();
    // Waits for the answer of this kind (within Tempo_Espera) and reads it; true when
    // it was read and accepted.
    bool AguardaRetorno(TRetorno tipo);
    bool LeRetorno(TRetorno tipo);
    bool AbreArquivoRetorno(const QString& nome, QByteArray& bytes);
    // What makes a sale answer's lines no whole answer to the sale sent, or empty.
    QString DefeitoDaVenda(const QStringList& linhas) const;
    // The start of the message refusing a damaged answer of this kind.
    static QString RespostaInvalida(TRetorno tipo);
    void FechaArquivoRetorno();
    QString LeLinhaRetorno(const QStringList& linhas, int indice) const;
    bool ApagaArquivosRetorno();
    bool CarregaRetornoConsulta();
    bool GravaArquivo(const QString& nome, const QStringList& linhas, QString& erro) const;

    QString m_pastaEnvio;
    QString m_pastaResposta;
    QString m_pastaVidaLink;
    QString m_cnpj;
    int m_tempoEspera = 60;
    std::unique_ptr<TSolicitacao> m_solicitacao;
};
