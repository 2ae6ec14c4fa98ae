// The platform's string list: ordered lines with "name=value" access, delimited
// text and files in Windows-1252, as the modules use it for lists and small files.
#include "rtl/Classes.h"

#include "rtl/Win1252.h"

#include <QFile>
#include <algorithm>

// Keeps strings in one ordered array and offers them as indexed lines, "name=value" pairs, plain
// text, delimited text or a file. Both parsers clear the list and feed each piece through Add, so
// on a sorted list loaded lines are placed in order and the duplicate rule applies to them too.
// Compare decides equality and order for searching, sorting and name lookup alike. While the
// sorted flag is set, the array must stay in Compare's order, because the binary search in Find
// depends on it.
int TStringList::Compare(const QString& a, const QString& b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::CheckIndex(int index, int limit) const
{
    // The limit is inclusive: access to an existing line passes Count() - 1, which on an empty
    // list is -1 and rejects every index.
    if (index < 0 || index > limit)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString& TStringList::Strings(int index) const
{
    CheckIndex(index, Count() - 1);
    return m_items.at(index);
}

void TStringList::SetStrings(int index, const QString& value)
{
    // Writing in place could break the order Find needs, so a sorted list refuses it.
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index, Count() - 1);
    m_items[index] = value;
}

// Halves the range until it is empty, leaving `index` at the first string not less than `value`:
// the match, or the place to insert it. In [a, B, b, c] without case, looking for "b" hits index
// 1, goes on left, rejects "a" and ends with 1.
bool TStringList::Find(const QString& value, int& index) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = Compare(m_items.at(mid), value);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0)
                found = true; // keep going left: the first of equal strings
        }
    }
    index = low;
    return found;
}

int TStringList::Add(const QString& value)
{
    // Duplicates are looked for only in a sorted list; an unsorted one appends whatever it gets.
    if (!m_sorted) {
        m_items.append(value);
        return Count() - 1;
    }
    int index = 0;
    if (Find(value, index)) {
        // The line already held stays as it is, even if the new one differs in case, and its index
        // is returned.
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    }
    m_items.insert(index, value);
    return index;
}

void TStringList::Insert(int index, const QString& value)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // Here the index may equal Count(), which appends.
    CheckIndex(index, Count());
    m_items.insert(index, value);
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    m_items.removeAt(index);
}

int TStringList::IndexOf(const QString& value) const
{
    if (m_sorted) {
        int index = 0;
        return Find(value, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(m_items.at(i), value) == 0)
            return i;
    return -1;
}

QString TStringList::Text() const
{
    QString out;
    for (const QString& line : m_items)
        out += line + QStringLiteral("\r\n");
    return out;
}

void TStringList::SetText(const QString& text)
{
    m_items.clear();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        Add(text.mid(start, end - start));
        // CR and then LF are each skipped once, so CR LF counts as one break. "a\r\n" gives one
        // line, while "a\r\n\r\n" gives "a" and an empty line.
        if (end < size && text.at(end) == u'\r')
            ++end;
        if (end < size && text.at(end) == u'\n')
            ++end;
        start = end;
    }
}

void TStringList::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    // Raised before SetText runs, so a file that cannot be opened leaves the current lines
    // untouched.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        SetText(QString::fromUtf8(bytes.mid(3)));
    else
        SetText(FromWin1252(bytes));
}

void TStringList::SaveToFile(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = ToWin1252(Text());
    // The bytes reach the disk only when the buffer is flushed: a file that could not
    // take them all is an error, not a shorter file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    file.close();
    // close() returns nothing, so a failure in it shows only through error().
    if (file.error() != QFileDevice::NoError)
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

QString TStringList::Names(int index) const
{
    const QString& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    // Only the first "=" separates: "a=b=c" has the name "a" and the value "b=c".
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype eq = m_items.at(i).indexOf(u'=');
        // A line without "=" has no name and is passed over, even if its whole text equals `name`.
        if (eq >= 0 && Compare(m_items.at(i).left(eq), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + u'=' + value;
    if (index < 0) {
        Add(line);
    } else if (m_sorted) {
        // The new value can change the line's place: in [a=1, b=2, b=5], setting "b" to 7 moves it
        // behind "b=5". Taking it out first keeps Add from comparing against the old line.
        m_items.removeAt(index);
        Add(line);
    } else {
        m_items[index] = line;
    }
}

QString TStringList::DelimitedText() const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString& item = m_items.at(i);
        // Items that would be split or misread on the way back are quoted, with inner quotes
        // doubled: with the default characters, a"b becomes "a""b".
        bool quote = item.contains(m_quoteChar) || item.contains(m_delimiter);
        if (!m_strictDelimiter)
            quote = quote || std::any_of(item.begin(), item.end(), [](QChar c) {
                return c.unicode() <= u' ';
            });
        if (i > 0)
            out += m_delimiter;
        if (quote) {
            QString escaped = item;
            escaped.replace(m_quoteChar, QString(2, m_quoteChar));
            out += m_quoteChar + escaped + m_quoteChar;
        } else {
            out += item;
        }
    }
    return out;
}

void TStringList::SetDelimitedText(const QString& text)
{
    Clear();
    const qsizetype size = text.size();
    qsizetype p = 0;
    auto isBlank = [&](qsizetype at) {
        return !m_strictDelimiter && at < size && text.at(at).unicode() <= u' ';
    };
    while (isBlank(p))
        ++p;
    while (p < size) {
        QString item;
        if (text.at(p) == m_quoteChar) {
            ++p;
            while (p < size) {
                if (text.at(p) == m_quoteChar) {
                    // A doubled quote stands for one quote character; a single one closes the
                    // item. Without a closing quote, the item runs to the end of the text.
                    if (p + 1 < size && text.at(p + 1) == m_quoteChar) {
                        item += m_quoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < size && text.at(p) != m_delimiter
                && (m_strictDelimiter || text.at(p).unicode() > u' '))
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        while (isBlank(p))
            ++p;
        if (p < size && text.at(p) == m_delimiter) {
            // A delimiter as the last character announces one more, empty item, which the outer
            // loop would not reach: "a," gives "a" and "".
            if (p + 1 == size)
                Add(QString());
            do {
                ++p;
            } while (isBlank(p));
        }
    }
}

void TStringList::Sort()
{
    // Stable, so lines that compare equal, such as "B" and "b" without case, keep their relative
    // order.
    std::stable_sort(m_items.begin(), m_items.end(),
        [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    // Changing case sensitivity changes Compare's order, so a sorted list must be rearranged
    // before the next Find.
    if (m_sorted)
        Sort();
}
