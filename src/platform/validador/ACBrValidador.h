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

private:
    TACBrValTipoDocto m_tipoDocto = TACBrValTipoDocto::docCPF;
    QString m_ignorarChar;
};
