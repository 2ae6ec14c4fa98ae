// The SPED file components (EFD ICMS/IPI and EFD-Contribuições): how they write
// their text files. The SPED builders add the registers.
#pragma once

#include <QString>

class TACBrSPEDBase {
public:
    TACBrSPEDBase() = default;
    virtual ~TACBrSPEDBase() = default;
    TACBrSPEDBase(const TACBrSPEDBase&) = delete;
    TACBrSPEDBase& operator=(const TACBrSPEDBase&) = delete;

    QString Delimitador() const { return m_delimitador; }
    void SetDelimitador(const QString& value) { m_delimitador = value; }
    bool TrimString() const { return m_trimString; }
    void SetTrimString(bool value) { m_trimString = value; }
    QString CurMascara() const { return m_curMascara; }
    void SetCurMascara(const QString& value) { m_curMascara = value; }
    // Folder the file is written to
    QString Path() const { return m_path; }
    void SetPath(const QString& value) { m_path = value; }

private:
    QString m_delimitador;
    bool m_trimString = false;
    QString m_curMascara;
    QString m_path;
};

class TACBrSPEDFiscal : public TACBrSPEDBase { };

class TACBrSPEDPisCofins : public TACBrSPEDBase { };
