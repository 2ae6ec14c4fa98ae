// The NFC-e receipt printer: print settings the fiscal module gives it; the
// issuing operations print through it.
#pragma once

#include "dfe/ACBrDFe.h"

#include <QString>

class TNFe;
class TACBrNFe;

// What the printer draws: the A4 DANFE in portrait, or the NFC-e receipt.
enum class TTipoDANFE { tiRetrato, tiNFCe };

class TACBrNFeDANFCeFortes : public TACBrDFeReport {
public:
    TACBrNFeDANFCeFortes() = default;
    // Unlinks itself from the component, which may outlive the printer.
    ~TACBrNFeDANFCeFortes() override;
    // Draws the document and prints the PDF on the printer of the settings as one
    // job per copy, or hands it to the preview service when the preview is on and
    // one is installed. An unknown printer or a refused job raises.
    virtual void ImprimirDANFE(const TNFe& nfe);
    // Writes "<key>-nfe.pdf" into the PDF folder (the executable's when empty) and
    // returns its path.
    QString ImprimirDANFEPDF(const TNFe& nfe);
    // The document drawn as PDF.
    virtual QByteArray GerarPDF(const TNFe& nfe) const;

    // The component the printer is linked to (set by TACBrNFe::SetDANFE): it gives
    // the NFC-e consultation address.
    TACBrNFe* ACBrNFe() const { return m_acbrNFe; }
    void SetACBrNFe(TACBrNFe* value) { m_acbrNFe = value; }
    TTipoDANFE TipoDANFE() const { return m_tipoDANFE; }
    void SetTipoDANFE(TTipoDANFE value) { m_tipoDANFE = value; }
    QString PathPDF() const { return m_pathPDF; }
    void SetPathPDF(const QString& value) { m_pathPDF = value; }
    // Printed at the foot: the issuing program and its operator
    QString Sistema() const { return m_sistema; }
    void SetSistema(const QString& value) { m_sistema = value; }
    QString Usuario() const { return m_usuario; }
    void SetUsuario(const QString& value) { m_usuario = value; }
    // The CUPS queue the document goes to
    QString Impressora() const { return m_impressora; }
    void SetImpressora(const QString& value) { m_impressora = value; }
    QString Fax() const { return m_fax; }
    void SetFax(const QString& value) { m_fax = value; }
    QString Email() const { return m_email; }
    void SetEmail(const QString& value) { m_email = value; }
    QString Site() const { return m_site; }
    void SetSite(const QString& value) { m_site = value; }
    bool ImprimeDescPorcentagem() const { return m_imprimeDescPorcentagem; }
    void SetImprimeDescPorcentagem(bool value) { m_imprimeDescPorcentagem = value; }
    // Image file of the company's logo; empty or unreadable prints none
    QString Logo() const { return m_logo; }
    void SetLogo(const QString& value) { m_logo = value; }
    // NFC-e: every item on one line
    bool ImprimeItensUmaLinha() const { return m_imprimeItensUmaLinha; }
    void SetImprimeItensUmaLinha(bool value) { m_imprimeItensUmaLinha = value; }

    bool ViaConsumidor() const { return m_viaConsumidor; }
    void SetViaConsumidor(bool value) { m_viaConsumidor = value; }
    bool ImprimeTotalLiquido() const { return m_imprimeTotalLiquido; }
    void SetImprimeTotalLiquido(bool value) { m_imprimeTotalLiquido = value; }
    int CasasDecimaisQuantidade() const { return m_casasDecimaisQuantidade; }
    void SetCasasDecimaisQuantidade(int value) { m_casasDecimaisQuantidade = value; }
    int CasasDecimaisValorUnitario() const { return m_casasDecimaisValorUnitario; }
    void SetCasasDecimaisValorUnitario(int value) { m_casasDecimaisValorUnitario = value; }
    QString MascaraQuantidade() const { return m_mascaraQuantidade; }
    void SetMascaraQuantidade(const QString& value) { m_mascaraQuantidade = value; }
    QString MascaraValorUnitario() const { return m_mascaraValorUnitario; }
    void SetMascaraValorUnitario(const QString& value) { m_mascaraValorUnitario = value; }

private:
    TACBrNFe* m_acbrNFe = nullptr;
    TTipoDANFE m_tipoDANFE = TTipoDANFE::tiNFCe;
    QString m_pathPDF;
    QString m_sistema;
    QString m_usuario;
    QString m_impressora;
    QString m_fax;
    QString m_email;
    QString m_site;
    bool m_imprimeDescPorcentagem = false;
    QString m_logo;
    bool m_imprimeItensUmaLinha = false;
    bool m_viaConsumidor = false;
    bool m_imprimeTotalLiquido = false;
    int m_casasDecimaisQuantidade = 4;
    int m_casasDecimaisValorUnitario = 4;
    QString m_mascaraQuantidade;
    QString m_mascaraValorUnitario;
};
