// The platform's string list: ordered lines with "name=value" access, delimited
// text and files in Windows-1252, as the modules use it for lists and small files.
#pragma once

#include "rtl/SysUtils.h"

#include <QString>
#include <QStringList>

class EStringListError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public EInOutError {
public:
    using EInOutError::EInOutError;
};
class EFCreateError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// What Add does with a string a sorted list already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    // Index errors raise EStringListError.
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, const QString& value);

    // Sorted lists put the string in its place (and may ignore a duplicate).
    int Add(const QString& value);
    void Insert(int index, const QString& value);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // Case-insensitive unless CaseSensitive is set; -1 when absent.
    int IndexOf(const QString& value) const;

    // Every line followed by CR LF; setting splits at CR LF, CR or LF.
    QString Text() const;
    void SetText(const QString& text);

    // Windows-1252 (a UTF-8 file with its byte-order mark is read as UTF-8).
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    // "name=value" lines.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // An empty value deletes the line.
    void SetValues(const QString& name, const QString& value);

    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar quoteChar) { m_quoteChar = quoteChar; }
    // When false, blanks separate items too.
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool strict) { m_strictDelimiter = strict; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    void Sort();
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

    const QStringList& Items() const { return m_items; }

private:
    int Compare(const QString& a, const QString& b) const;
    // Binary search of a sorted list: true when found; `index` is the place.
    bool Find(const QString& value, int& index) const;
    void CheckIndex(int index, int limit) const;

    QStringList m_items;
    QChar m_delimiter = u',';
    QChar m_quoteChar = u'"';
    bool m_strictDelimiter = false;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = dupIgnore;
};
