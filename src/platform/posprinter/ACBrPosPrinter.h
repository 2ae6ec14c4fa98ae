// The POS (ESC/POS) printer component: QR code shape, spacing and cut. The SAT
// operations add the printing.
#pragma once

class TACBrPosPrinter {
public:
    TACBrPosPrinter() = default;
    TACBrPosPrinter(const TACBrPosPrinter&) = delete;
    TACBrPosPrinter& operator=(const TACBrPosPrinter&) = delete;

    int QRCodeTipo() const { return m_qRCodeTipo; }
    void SetQRCodeTipo(int value) { m_qRCodeTipo = value; }
    int QRCodeLarguraModulo() const { return m_qRCodeLarguraModulo; }
    void SetQRCodeLarguraModulo(int value) { m_qRCodeLarguraModulo = value; }
    int QRCodeErrorLevel() const { return m_qRCodeErrorLevel; }
    void SetQRCodeErrorLevel(int value) { m_qRCodeErrorLevel = value; }
    int LinhasEntreCupons() const { return m_linhasEntreCupons; }
    void SetLinhasEntreCupons(int value) { m_linhasEntreCupons = value; }
    bool CortaPapel() const { return m_cortaPapel; }
    void SetCortaPapel(bool value) { m_cortaPapel = value; }

private:
    int m_qRCodeTipo = 0;
    int m_qRCodeLarguraModulo = 0;
    int m_qRCodeErrorLevel = 0;
    int m_linhasEntreCupons = 0;
    bool m_cortaPapel = true;
};
