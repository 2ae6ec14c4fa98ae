// The SAT receipt printers (a report layout and an ESC/POS one): masks, QR
// code and the POS printer they print on.
#pragma once

#include <QString>

class TACBrPosPrinter;

class TACBrSATExtrato {
public:
    TACBrSATExtrato() = default;
    virtual ~TACBrSATExtrato() = default;
    TACBrSATExtrato(const TACBrSATExtrato&) = delete;
    TACBrSATExtrato& operator=(const TACBrSATExtrato&) = delete;

    QString MascaraQuantidade() const { return m_mascaraQuantidade; }
    void SetMascaraQuantidade(const QString& value) { m_mascaraQuantidade = value; }
    QString MascaraValorUnitario() const { return m_mascaraValorUnitario; }
    void SetMascaraValorUnitario(const QString& value) { m_mascaraValorUnitario = value; }
    bool ImprimeQRCode() const { return m_imprimeQRCode; }
    void SetImprimeQRCode(bool value) { m_imprimeQRCode = value; }

private:
    QString m_mascaraQuantidade;
    QString m_mascaraValorUnitario;
    bool m_imprimeQRCode = true;
};

class TACBrSATExtratoFortes : public TACBrSATExtrato { };

class TACBrSATExtratoESCPOS : public TACBrSATExtrato {
public:
    TACBrPosPrinter* PosPrinter() const { return m_posPrinter; }
    void SetPosPrinter(TACBrPosPrinter* value) { m_posPrinter = value; }

private:
    TACBrPosPrinter* m_posPrinter = nullptr;
};
