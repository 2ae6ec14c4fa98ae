// The platform's settings file: Windows profile semantics over an 8-bit
// Windows-1252 text file beside the executable (config.ini, cupom.ini, ...).
#pragma once

#include "rtl/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class TStringList;

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// Section and key names are compared without regard to case; blanks around names
// and values are ignored and a value wrapped in matching quotes is read without
// them. Every read goes to the file as it is on disk and every write that changes it
// rewrites it at once, whole and checked to the disk, keeping all other lines (other sections,
// keys, comments, their order and line ends) byte for byte. The file is created by the first write.
//
// Reads cost one pass over the file: the object keeps what it last read and reads
// again only when the file's size, times or identity changed since. A file written
// in the last seconds is always read again, as its times may not show a change made
// within the same tick of the file system's clock.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    // A missing key gives the default; a key with an empty value gives "".
    QString ReadString(
        const QString& section, const QString& ident, const QString& defaultValue) const;
    // Decimal or 0x-hexadecimal; missing or malformed gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    // An integer: 0 is false, any other true; missing or malformed gives the default.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    // In the current regional format; missing or malformed gives the default.
    double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;

    // A failed write raises EIniFileException, the file left as it was; a value written
    // as it already stands does not write the file.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value); // "1"/"0"
    void WriteFloat(const QString& section, const QString& ident, double value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    // Key names of the section, in file order (the list is cleared first).
    void ReadSection(const QString& section, TStringList& strings) const;
    // Section names, in file order.
    void ReadSections(TStringList& strings) const;
    // Removes the section header and all its lines.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

private:
    struct Line {
        QByteArray text; // without the line end
        QByteArray eol; // "\r\n", "\n", "\r" or empty for a last line without one
    };
    struct Contents;
    QList<Line> Load() const;
    void Save(const QList<Line>& lines) const;
    // The file's lines as they are on disk (none for a missing file).
    std::shared_ptr<const Contents> Read() const;

    QString m_fileName;
    mutable std::shared_ptr<const Contents> m_lido; // what Read last found, if it may be reused
    mutable QByteArray m_carregado; // the file as Load last found it
};

// Settings held in memory, read from a text rather than a file (the fiscal printer
// hands its last Z reduction as ini text). Reads follow TIniFile's rules: names
// without regard to case, blanks trimmed, quotes removed, the first section of a name.
class TMemIniFile {
public:
    TMemIniFile() = default;

    // Replaces the contents with the lines of `strings`.
    void SetStrings(const TStringList& strings);

    QString ReadString(
        const QString& section, const QString& ident, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    // In the current regional format; missing or malformed gives the default.
    double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;
    // Date and time in the current regional format; missing or malformed gives the default.
    TDateTime ReadDateTime(
        const QString& section, const QString& ident, TDateTime defaultValue) const;

private:
    QByteArray m_texto; // the lines in Windows-1252, as a settings file holds them
};
