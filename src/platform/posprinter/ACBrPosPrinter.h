// The POS receipt printer: model (plain text or the ESC/POS command set), code page,
// columns and spacing, QR code shape and paper cut, and the port the bytes go to (a
// spooler printer by name, as a raw job, or a "/dev/" device).
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// 0 plain text; the others speak the one ESC/POS set this program uses.
enum class TACBrPosPrinterModelo {
    ppTexto,
    ppEscPosEpson,
    ppEscBematech,
    ppEscDaruma,
    ppEscElgin,
    ppEscDiebold
};
enum class TACBrPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };

class EACBrPosPrinter : public std::runtime_error {
public:
    explicit EACBrPosPrinter(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
    {
    }
};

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

    TACBrPosPrinterModelo Modelo() const { return m_modelo; }
    void SetModelo(TACBrPosPrinterModelo value) { m_modelo = value; }
    TACBrPosPaginaCodigo PaginaDeCodigo() const { return m_paginaDeCodigo; }
    void SetPaginaDeCodigo(TACBrPosPaginaCodigo value) { m_paginaDeCodigo = value; }
    QString Porta() const { return m_porta; }
    void SetPorta(const QString& value) { m_porta = value; }
    int ColunasFonteNormal() const { return m_colunas; }
    void SetColunasFonteNormal(int value) { m_colunas = value; }
    int EspacoEntreLinhas() const { return m_espacoEntreLinhas; }
    void SetEspacoEntreLinhas(int value) { m_espacoEntreLinhas = value; }

    // Settings are changed with the printer inactive; it becomes active when it prints.
    bool Ativo() const { return m_ativo; }
    void Ativar() { m_ativo = true; }
    void Desativar() { m_ativo = false; }

    bool EscPos() const { return m_modelo != TACBrPosPrinterModelo::ppTexto; }
    // The columns of a line: the setting, 48 when it is not set.
    int Colunas() const { return m_colunas > 0 ? m_colunas : 48; }

    // Text in the printer's code page (UTF-8 for none and UTF-8; a character the page
    // lacks becomes "?").
    QByteArray Codifica(const QString& texto) const;
    // The ESC/POS commands; empty for the plain-text model.
    QByteArray Inicializa() const; // reset, code page and line spacing
    QByteArray Alinha(int alinhamento) const; // 0 left, 1 centre, 2 right
    QByteArray Negrito(bool ligado) const;
    QByteArray CodBarras128(const QByteArray& dados) const;
    QByteArray QRCode(const QByteArray& dados) const;
    // Lines between coupons, then the cut when asked for.
    QByteArray FimDeCupom() const;

    // Sends the bytes to the port as one job: a "/dev/" path is written to; any other
    // name is a spooler printer. An empty port, a printer the spooler lacks or a
    // device that cannot be written raises EACBrPosPrinter.
    void Imprimir(const QByteArray& dados);

private:
    int m_qRCodeTipo = 0;
    int m_qRCodeLarguraModulo = 0;
    int m_qRCodeErrorLevel = 0;
    int m_linhasEntreCupons = 0;
    bool m_cortaPapel = true;
    TACBrPosPrinterModelo m_modelo = TACBrPosPrinterModelo::ppTexto;
    TACBrPosPaginaCodigo m_paginaDeCodigo = TACBrPosPaginaCodigo::pcNone;
    QString m_porta;
    int m_colunas = 0;
    int m_espacoEntreLinhas = 0;
    bool m_ativo = false;
};
