// The NFC-e receipt printer: print settings the fiscal module gives it; the
// issuing operations print through it.
#pragma once

#include "dfe/ACBrDFe.h"

#include <QString>

class TNFe;

class TACBrNFeDANFCeFortes : public TACBrDFeReport {
public:
    // Prints the document on the printer of the settings (or its preview).
    virtual void ImprimirDANFE(const TNFe& nfe);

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
    bool m_viaConsumidor = false;
    bool m_imprimeTotalLiquido = false;
    int m_casasDecimaisQuantidade = 4;
    int m_casasDecimaisValorUnitario = 4;
    QString m_mascaraQuantidade;
    QString m_mascaraValorUnitario;
};
