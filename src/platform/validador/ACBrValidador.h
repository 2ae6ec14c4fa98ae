// The document validator component (GTIN, state registration ...): the
// document kind and the characters it ignores. The callers add the checks.
#pragma once

#include "rtl/SysUtils.h"

#include <QString>

enum class TACBrValTipoDocto { docCPF, docCNPJ, docInscEst, docGTIN };

// Raised where the validator cannot do what it was asked (a state registration to
// format without its state).
class EACBrValidadorException : public Exception {
public:
    using Exception::Exception;
};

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
    // The state (two letters) a state registration belongs to.
    QString Complemento() const { return m_complemento; }
    void SetComplemento(const QString& value) { m_complemento = value; }

    // Checks Documento as TipoDocto says, after dropping the IgnorarChar characters;
    // false sets MsgErro. CPF (11 digits) and CNPJ (14 digits) with their two check
    // digits, GTIN codes (8, 12, 13 or 14 digits with their check digit) and state
    // registrations (the format and check digits of the state in Complemento;
    // "ISENTO" passes for any state).
    bool Validar();
    QString MsgErro() const { return m_msgErro; }

    // Documento in the usual written form of its kind: a state registration with the
    // dots, slashes and hyphens of its state; a text that fits no form comes back as
    // it is. A state registration without a state in Complemento raises
    // EACBrValidadorException.
    QString Formatar() const;

private:
    TACBrValTipoDocto m_tipoDocto = TACBrValTipoDocto::docCPF;
    QString m_ignorarChar;
    QString m_documento;
    QString m_complemento;
    QString m_msgErro;
};

// The direction of the operations a CFOP belongs to: entries are 1xxx-3xxx, exits
// 5xxx-7xxx.
enum class TSentidoCFOP { scQualquer, scEntrada, scSaida };

// What is wrong with a CNPJ or CPF (told apart by their 14 or 11 digits, dots,
// slashes, hyphens and blanks ignored), in Portuguese; empty when it is one with
// its check digits. An empty text is wrong too: the caller decides whether a
// field may stay empty.
QString ProblemaCNPJCPF(const QString& documento);
// Only a CNPJ or only a CPF, as ProblemaCNPJCPF.
QString ProblemaCNPJ(const QString& documento);
QString ProblemaCPF(const QString& documento);

// What is wrong with a CFOP (a dot ignored), in Portuguese; empty when it has the
// form of the table's codes: four digits, the first 1, 2 or 3 (entries) or 5, 6 or
// 7 (exits) as `sentido` asks, the second a group 1 to 9, and not a group's title
// (x.x00 or x.x50, which name a group and are never an operation).
QString ProblemaCFOP(const QString& cfop, TSentidoCFOP sentido = TSentidoCFOP::scQualquer);
