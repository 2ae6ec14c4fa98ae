// The platform's settings file: Windows profile semantics over an 8-bit
// Windows-1252 text file beside the executable (config.ini, cupom.ini, ...).
#include "rtl/IniFiles.h"

#include "rtl/Classes.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString TrimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

bool SameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// What one line of the file is.
struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    QString name; // section or key name, trimmed
    QString value; // key value, trimmed
};

Parsed ParseText(const QString& text)
{
    Parsed p;
    const QString line = TrimBlanks(text);
    if (line.startsWith(u'[')) {
        p.kind = Parsed::Section;
        const qsizetype close = line.indexOf(u']');
        p.name = TrimBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1));
    } else if (!line.startsWith(u';')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) {
            p.kind = Parsed::Key;
            p.name = TrimBlanks(line.left(eq));
            p.value = TrimBlanks(line.mid(eq + 1));
        }
    }
    return p;
}

Parsed ParseLine(const QByteArray& raw)
{
    return ParseText(FromWin1252(raw));
}

// The value of `ident` in `section` over lines given one by one; the same walk for the
// file and for the text in memory, so both read alike.
template <class Lines, class Parse>
bool FindValue(
    const Lines& lines, Parse parse, const QString& section, const QString& ident, QString& value)
{
    bool inSection = false;
    bool seenSection = false;
    for (const auto& line : lines) {
        const Parsed p = parse(line);
        if (p.kind == Parsed::Section) {
            if (seenSection && inSection)
                break; // only the first section of that name counts
            inSection = SameName(p.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && p.kind == Parsed::Key && SameName(p.name, ident)) {
            value = p.value;
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
                && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return true;
        }
    }
    return false;
}

} // namespace

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(fileName)
{
}

QList<TIniFile::Line> TIniFile::Load() const
{
    QList<Line> lines;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray bytes = file.readAll();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        Line line;
        line.text = bytes.mid(start, end - start);
        qsizetype next = end;
        if (next < size && bytes.at(next) == '\r')
            ++next;
        if (next < size && bytes.at(next) == '\n')
            ++next;
        line.eol = bytes.mid(end, next - end);
        lines.append(line);
        start = next;
    }
    return lines;
}

void TIniFile::Save(const QList<Line>& lines) const
{
    QByteArray bytes;
    for (const Line& line : lines)
        bytes += line.text + line.eol;
    QSaveFile file(m_fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(m_fileName));
}

QString TIniFile::ReadString(
    const QString& section, const QString& ident, const QString& defaultValue) const
{
    QString value;
    if (FindValue(
            Load(), [](const Line& line) { return ParseLine(line.text); }, section, ident, value))
        return value;
    return defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    double value = 0;
    return !text.isEmpty() && TryStrToFloat(text, value) ? value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    QList<Line> lines = Load();
    QByteArray eol = "\r\n";
    for (const Line& line : lines)
        if (!line.eol.isEmpty()) {
            eol = line.eol;
            break;
        }

    int header = -1;
    for (int i = 0; i < lines.size() && header < 0; ++i) {
        const Parsed p = ParseLine(lines.at(i).text);
        if (p.kind == Parsed::Section && SameName(p.name, section))
            header = i;
    }

    if (header < 0) {
        if (!lines.isEmpty() && lines.last().eol.isEmpty())
            lines.last().eol = eol;
        lines.append({ ToWin1252(QLatin1Char('[') + section + QLatin1Char(']')), eol });
        lines.append({ ToWin1252(ident + QLatin1Char('=') + value), eol });
        Save(lines);
        return;
    }

    int lastContent = header;
    for (int i = header + 1; i < lines.size(); ++i) {
        const Parsed p = ParseLine(lines.at(i).text);
        if (p.kind == Parsed::Section)
            break;
        if (p.kind == Parsed::Key && SameName(p.name, ident)) {
            lines[i].text = ToWin1252(p.name + QLatin1Char('=') + value);
            Save(lines);
            return;
        }
        if (!TrimBlanks(FromWin1252(lines.at(i).text)).isEmpty())
            lastContent = i;
    }
    if (lines.at(lastContent).eol.isEmpty())
        lines[lastContent].eol = eol;
    lines.insert(lastContent + 1, { ToWin1252(ident + QLatin1Char('=') + value), eol });
    Save(lines);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString& section) const
{
    for (const Line& line : Load()) {
        const Parsed p = ParseLine(line.text);
        if (p.kind == Parsed::Section && SameName(p.name, section))
            return true;
    }
    return false;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    // No default text can tell a missing key from a present one, so look for it.
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

void TIniFile::ReadSection(const QString& section, TStringList& strings) const
{
    strings.Clear();
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : Load()) {
        const Parsed p = ParseLine(line.text);
        if (p.kind == Parsed::Section) {
            if (seenSection && inSection)
                break;
            inSection = SameName(p.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && p.kind == Parsed::Key) {
            strings.Add(p.name);
        }
    }
}

void TIniFile::ReadSections(TStringList& strings) const
{
    strings.Clear();
    for (const Line& line : Load()) {
        const Parsed p = ParseLine(line.text);
        if (p.kind == Parsed::Section)
            strings.Add(p.name);
    }
}

void TIniFile::EraseSection(const QString& section)
{
    QList<Line> lines = Load();
    for (int i = 0; i < lines.size(); ++i) {
        const Parsed p = ParseLine(lines.at(i).text);
        if (p.kind == Parsed::Section && SameName(p.name, section)) {
            int end = i + 1;
            while (end < lines.size() && ParseLine(lines.at(end).text).kind != Parsed::Section)
                ++end;
            lines.remove(i, end - i);
            Save(lines);
            return;
        }
    }
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    QList<Line> lines = Load();
    bool inSection = false;
    bool seenSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const Parsed p = ParseLine(lines.at(i).text);
        if (p.kind == Parsed::Section) {
            if (seenSection && inSection)
                return;
            inSection = SameName(p.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && p.kind == Parsed::Key && SameName(p.name, ident)) {
            lines.removeAt(i);
            Save(lines);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// TMemIniFile
// ---------------------------------------------------------------------------

void TMemIniFile::SetStrings(const TStringList& strings)
{
    m_lines = strings.Items();
}

QString TMemIniFile::ReadString(
    const QString& section, const QString& ident, const QString& defaultValue) const
{
    QString value;
    if (FindValue(m_lines, ParseText, section, ident, value))
        return value;
    return defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

double TMemIniFile::ReadFloat(
    const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    double value = 0;
    return !text.isEmpty() && TryStrToFloat(text, value) ? value : defaultValue;
}

TDateTime TMemIniFile::ReadDateTime(
    const QString& section, const QString& ident, TDateTime defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    TDateTime value;
    return !text.isEmpty() && TryStrToDateTime(text, value) ? value : defaultValue;
}
