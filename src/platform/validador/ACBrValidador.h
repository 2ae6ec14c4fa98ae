// The document validator component (GTIN, state registration ...): the
// document kind and the characters it ignores. The callers add the checks.
#pragma once

#include <QString>

enum class TACBrValTipoDocto { docCPF, docCNPJ, docInscEst, docGTIN };

class TACBrValidador {
public:
    TACBrValidador() = default;
    TACBrValidador(const TACBrValidador&) = delete;
    TACBrValidador& operator=(const TACBrValidador&) = delete;

    TACBrValTipoDocto TipoDocto() const { return m_tipoDocto; }
    void SetTipoDocto(TACBrValTipoDocto value) { m_tipoDocto = value; }
    QString IgnorarChar() const { return m_ignorarChar; }
    void SetIgnorarChar(const QString& value) { m_ignorarChar = value; }
    QString Documento() const { return m_documento; }
    void SetDocumento(const QString& value) { m_documento = value; }

    // Checks Documento as TipoDocto says, after dropping the IgnorarChar characters;
    // false sets MsgErro. Only GTIN codes (8, 12, 13 or 14 digits with their check
    // digit) are checked; the other kinds are left to their callers.
    bool Validar();
    QString MsgErro() const { return m_msgErro; }

private:
    TACBrValTipoDocto m_tipoDocto = TACBrValTipoDocto::docCPF;
    QString m_ignorarChar;
    QString m_documento;
    QString m_msgErro;
};
