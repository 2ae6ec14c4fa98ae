// The platform's settings file: Windows profile semantics over an 8-bit
// Windows-1252 text file beside the executable (config.ini, cupom.ini, ...).
#include "rtl/IniFiles.h"

#include "rtl/Classes.h"
#include "rtl/GravaArquivo.h"
#include "rtl/Win1252.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView TrimBlanks(QByteArrayView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text.at(start)))
        ++start;
    while (end > start && IsBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

QString Text(QByteArrayView bytes)
{
    // Read in place: a long line is not copied before it is converted.
    return FromWin1252(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// The file's names are Windows-1252, one byte per character, so names of another
// length never match and only names of the right length are converted to compare.
bool SameName(QByteArrayView raw, const QString& name)
{
    return raw.size() == name.size() && QString::compare(Text(raw), name, Qt::CaseInsensitive) == 0;
}

// What one line of the file is. Names and value point into the line.
struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    QByteArrayView name; // section or key name, trimmed
    QByteArrayView value; // key value, trimmed
};

Parsed ParseLine(QByteArrayView raw)
{
    Parsed p;
    const QByteArrayView line = TrimBlanks(raw);
    if (line.startsWith('[')) {
        p.kind = Parsed::Section;
        const qsizetype close = line.indexOf(']');
        p.name = TrimBlanks(close < 0 ? line.sliced(1) : line.sliced(1, close - 1));
    } else if (!line.startsWith(';')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            p.kind = Parsed::Key;
            p.name = TrimBlanks(line.first(eq));
            p.value = TrimBlanks(line.sliced(eq + 1));
        }
    }
    return p;
}

// Calls `visit` with each line of the file (without its line end: CR LF, LF or CR)
// until it returns false. Every byte is looked at a bounded number of times, so a
// file of one huge line or of many short ones costs the same per byte.
template <class F> void ForEachLine(const QByteArray& bytes, F&& visit)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype nextLf = -1; // position of the next LF at or after `start`, or size
    qsizetype nextCr = -1;
    const auto find = [&](char c, qsizetype from) {
        const void* hit = std::memchr(data + from, c, size_t(size - from));
        return hit ? static_cast<const char*>(hit) - data : size;
    };
    qsizetype start = 0;
    while (start < size) {
        if (nextLf < start)
            nextLf = find('\n', start);
        if (nextCr < start)
            nextCr = find('\r', start);
        const qsizetype end = std::min(nextLf, nextCr);
        if (!visit(QByteArrayView(data + start, end - start)))
            return;
        qsizetype next = end;
        if (next < size && data[next] == '\r')
            ++next;
        if (next < size && data[next] == '\n')
            ++next;
        start = next;
    }
}

QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `ident` in `section` (quotes removed), the same walk for the file and
// for ini text held in memory, so both read alike.
std::optional<QString> FindValue(
    const QList<Parsed>& lines, const QString& section, const QString& ident)
{
    bool inSection = false;
    bool seenSection = false;
    for (const Parsed& p : lines) {
        if (p.kind == Parsed::Section) {
            if (seenSection && inSection)
                break; // only the first section of that name counts
            inSection = SameName(p.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && p.kind == Parsed::Key && SameName(p.name, ident)) {
            QByteArrayView value = p.value;
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
                && value.back() == value.front())
                value = value.sliced(1, value.size() - 2);
            return Text(value);
        }
    }
    return std::nullopt;
}

QList<Parsed> ParseLines(const QByteArray& bytes)
{
    QList<Parsed> lines;
    ForEachLine(bytes, [&](QByteArrayView line) {
        lines.append(ParseLine(line));
        return true;
    });
    return lines;
}

} // namespace

struct TIniFile::Contents {
    QByteArray bytes;
    QList<Parsed> lines; // point into `bytes`
    // What the file was when it was read: size, identity and times to the nanosecond.
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modified = 0;
    qint64 changed = 0;
};

namespace {

qint64 Nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

std::shared_ptr<const TIniFile::Contents> TIniFile::Read() const
{
    struct stat st { };
    if (::stat(QFile::encodeName(m_fileName).constData(), &st) != 0) {
        m_lido.reset();
        return std::make_shared<const Contents>();
    }
    const qint64 modified = Nanoseconds(st.st_mtim);
    const qint64 changed = Nanoseconds(st.st_ctim);
    if (m_lido && m_lido->size == qint64(st.st_size) && m_lido->device == quint64(st.st_dev)
        && m_lido->inode == quint64(st.st_ino) && m_lido->modified == modified
        && m_lido->changed == changed)
        return m_lido;

    auto contents = std::make_shared<Contents>();
    contents->bytes = ReadBytes(m_fileName);
    ForEachLine(contents->bytes, [&](QByteArrayView line) {
        contents->lines.append(ParseLine(line));
        return true;
    });
    contents->size = st.st_size;
    contents->device = st.st_dev;
    contents->inode = st.st_ino;
    contents->modified = modified;
    contents->changed = changed;
    // Kept only when the file was last written well before it was read, so that any
    // later write shows in its modification time (a time set back by hand shows in
    // the change time).
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const qint64 margin = qint64(2) * 1000000000;
    const bool stable = modified < now - margin && contents->bytes.size() == contents->size;
    m_lido = stable ? contents : nullptr;
    return contents;
}

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(fileName)
{
}

QList<TIniFile::Line> TIniFile::Load() const
{
    QList<Line> lines;
    const QByteArray bytes = ReadBytes(m_fileName);
    m_carregado = bytes;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    ForEachLine(bytes, [&](QByteArrayView text) {
        const qsizetype end = text.data() - data + text.size();
        qsizetype next = end;
        if (next < size && data[next] == '\r')
            ++next;
        if (next < size && data[next] == '\n')
            ++next;
        lines.append({ text.toByteArray(), bytes.mid(end, next - end) });
        return true;
    });
    return lines;
}

void TIniFile::Save(const QList<Line>& lines) const
{
    QByteArray bytes;
    for (const Line& line : lines)
        bytes += line.text + line.eol;
    // A value written as it already stands leaves the file untouched: the program
    // writes the same settings over and over, and each write goes to the disk.
    if (bytes == m_carregado && QFileInfo::exists(m_fileName))
        return;
    m_lido.reset();
    try {
        GravaArquivoInteiro(m_fileName, bytes);
    } catch (const EInOutError& e) {
        throw EIniFileException(e.Message());
    }
}

QString TIniFile::ReadString(
    const QString& section, const QString& ident, const QString& defaultValue) const
{
    const auto contents = Read();
    return FindValue(contents->lines, section, ident).value_or(defaultValue);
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
            lines[i].text = ToWin1252(Text(p.name) + QLatin1Char('=') + value);
            Save(lines);
            return;
        }
        if (!TrimBlanks(lines.at(i).text).isEmpty())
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
    const auto contents = Read();
    for (const Parsed& p : contents->lines)
        if (p.kind == Parsed::Section && SameName(p.name, section))
            return true;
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
    const auto contents = Read();
    for (const Parsed& p : contents->lines) {
        if (p.kind == Parsed::Section) {
            if (seenSection && inSection)
                break;
            inSection = SameName(p.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && p.kind == Parsed::Key) {
            strings.Add(Text(p.name));
        }
    }
}

void TIniFile::ReadSections(TStringList& strings) const
{
    strings.Clear();
    const auto contents = Read();
    for (const Parsed& p : contents->lines)
        if (p.kind == Parsed::Section)
            strings.Add(Text(p.name));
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
    m_texto = ToWin1252(strings.Items().join(u'\n'));
}

QString TMemIniFile::ReadString(
    const QString& section, const QString& ident, const QString& defaultValue) const
{
    return FindValue(ParseLines(m_texto), section, ident).value_or(defaultValue);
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
