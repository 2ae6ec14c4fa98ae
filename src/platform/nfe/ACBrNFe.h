// The NF-e/NFC-e component with the design-time settings the fiscal module gives
// it; the issuing operations add the document work.
#pragma once

#include "dfe/ACBrDFe.h"
#include "nfe/NFeDocumento.h"
#include "nfe/NFeServicos.h"
#include "nfe/NFeSoap.h"
#include "nfe/NFeWebServices.h"

#include <QString>
#include <functional>

class TACBrMail;
class TACBrNFeDANFCeFortes;

class TACBrNFe : public TACBrDFe {
public:
    TACBrNFe();
    // Unlinks the printer, which may outlive the component.
    ~TACBrNFe() override;

    TACBrMail* MAIL() const { return m_mail; }
    void SetMAIL(TACBrMail* value) { m_mail = value; }
    TFormaEmissao FormaEmissao() const { return m_formaEmissao; }
    void SetFormaEmissao(TFormaEmissao value) { m_formaEmissao = value; }
    QString FormatoAlerta() const { return m_formatoAlerta; }
    void SetFormatoAlerta(const QString& value) { m_formatoAlerta = value; }
    bool ValidarDigest() const { return m_validarDigest; }
    void SetValidarDigest(bool value) { m_validarDigest = value; }
    bool IncluirQRCodeXMLNFCe() const { return m_incluirQRCodeXMLNFCe; }
    void SetIncluirQRCodeXMLNFCe(bool value) { m_incluirQRCodeXMLNFCe = value; }
    bool AjustaAguardaConsultaRet() const { return m_ajustaAguardaConsultaRet; }
    void SetAjustaAguardaConsultaRet(bool value) { m_ajustaAguardaConsultaRet = value; }
    // Line-break character of alert texts
    QString QuebradeLinha() const { return m_quebradeLinha; }
    void SetQuebradeLinha(const QString& value) { m_quebradeLinha = value; }
    TModeloDF ModeloDF() const { return m_modeloDF; }
    void SetModeloDF(TModeloDF value) { m_modeloDF = value; }
    TVersaoDF VersaoDF() const { return m_versaoDF; }
    void SetVersaoDF(TVersaoDF value) { m_versaoDF = value; }
    // NFC-e security code (CSC) and its id
    QString IdCSC() const { return m_idCSC; }
    void SetIdCSC(const QString& value) { m_idCSC = value; }
    QString CSC() const { return m_csc; }
    void SetCSC(const QString& value) { m_csc = value; }
    // The web-service addresses of the state, environment and emission form set,
    // from NFeWebServices.ini beside the executable.
    TNFeEnderecos EnderecosWebServices() const;
    // The addresses of the state that issues the document (its key's state code) in
    // the document's environment: where its NFC-e QR code and consultation point,
    // whatever state's web services receive it.
    TNFeEnderecos EnderecosEmitente(const TNFe& nota) const;
    // The documents being issued
    TNotasFiscais& NotasFiscais() { return m_notasFiscais; }
    // The printer linked to the component: the NFC-e receipt or the DANFE.
    TACBrNFeDANFCeFortes* DANFE() const { return m_danfe; }
    void SetDANFE(TACBrNFeDANFCeFortes* value);
    // What the last sending and the last consultation brought.
    TNFeWebServices& WebServices() { return m_webServices; }

    // Sends the documents as one batch (signed first when they are not, then
    // validated) and waits for the authority's result: asked after
    // AguardarConsultaRet, again while it answers 105, five times at most. Each
    // document gets its protocol; the authorised ones are saved as
    // "<key>-procNFe.xml" when files are kept and printed on the linked printer
    // when `imprimir`. An answer that authorises not every document raises
    // "<cStat> - <xMotivo>"; a printing fault raises EACBrNFeImpressaoException
    // after everything else is done.
    bool Enviar(const QString& lote, bool imprimir = true, bool sincrono = false);
    // Consults WebServices().Consulta.NFeChave; true when the authority holds a
    // protocol for it (cStat 217: none). Other answers raise.
    bool Consultar();
    std::function<void()> OnStatusChange;

private:
    TACBrMail* m_mail = nullptr;
    TFormaEmissao m_formaEmissao = TFormaEmissao::teNormal;
    QString m_formatoAlerta;
    bool m_validarDigest = true;
    bool m_incluirQRCodeXMLNFCe = true;
    bool m_ajustaAguardaConsultaRet = false;
    QString m_quebradeLinha;
    TModeloDF m_modeloDF = TModeloDF::moNFe;
    TVersaoDF m_versaoDF = TVersaoDF::ve310;
    QString m_idCSC;
    QString m_csc;
    TNotasFiscais m_notasFiscais;
    TNFeWebServices m_webServices;

    TACBrNFeDANFCeFortes* m_danfe = nullptr;

    TNFeConexao Conexao(const TNFeEnderecos& enderecos) const;
    // Writes a file of the documents into the save folder.
    void GravarArquivo(const QString& nome, const QByteArray& conteudo) const;
};
