/*
 * Checks TStringList as a list of lines: adding, finding and removing them, splitting and joining
 * text, name=value pairs, delimited text, sorted order and files on disk. Each test builds its own
 * lists and shares nothing with the others. Inside a test the steps build on one another, so an
 * index or count expected late depends on the calls before it. Refused operations are expected as
 * exceptions of a given type.
 */
#include "rtl/Classes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

TEST(TStringList, LinesAndText)
{
    TStringList list;
    EXPECT_EQ(list.Add(QStringLiteral("b")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("a")), 1);
    // Pushes "b" to 1 and "a" to 2; the search and the Delete(1) below count on those places.
    list.Insert(0, QStringLiteral("c"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], QStringLiteral("c"));
    EXPECT_EQ(list.Text(), QStringLiteral("c\r\nb\r\na\r\n"));
    // The search ignores case: "B" finds the "b" at 1.
    EXPECT_EQ(list.IndexOf(QStringLiteral("B")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("z")), -1);
    list.Delete(1);
    EXPECT_EQ(list.Items(), L({ "c", "a" }));
    // Two lines are left, so 2 is the first index past the end.
    EXPECT_THROW(list.Strings(2), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);

    // CR LF, LF alone and CR alone each end one line. The two CR LF after "four" therefore leave
    // one empty line, and "six" counts without a line end.
    list.SetText(QStringLiteral("one\r\ntwo\nthree\rfour\r\n\r\nsix"));
    EXPECT_EQ(list.Items(), L({ "one", "two", "three", "four", "", "six" }));
    list.Clear();
    EXPECT_EQ(list.Text(), QString());
}

TEST(TStringList, NamesAndValues)
{
    TStringList list;
    list.SetText(QStringLiteral("PATH=C:\\x=y\nUSER=SYSDBA\nsolto"));
    // Only the first '=' splits the line, so the value keeps its own; the name is matched without
    // regard to case.
    EXPECT_EQ(list.Values(QStringLiteral("path")), QStringLiteral("C:\\x=y"));
    EXPECT_EQ(list.Names(1), QStringLiteral("USER"));
    // A line without '=' has no name, yet it stays in the list.
    EXPECT_EQ(list.Names(2), QString());
    EXPECT_EQ(list.ValueFromIndex(1), QStringLiteral("SYSDBA"));
    EXPECT_EQ(list.Values(QStringLiteral("none")), QString());
    list.SetValues(QStringLiteral("user"), QStringLiteral("ADMIN"));
    list.SetValues(QStringLiteral("NOVO"), QStringLiteral("1"));
    // An empty value removes the whole line, which is why PATH is absent from the result.
    list.SetValues(QStringLiteral("path"), QString());
    // The line takes the name as given.
    EXPECT_EQ(list.Items(), L({ "user=ADMIN", "solto", "NOVO=1" }));
}

TEST(TStringList, DelimitedText)
{
    struct Row {
        const char* name;
        const char* text;
        bool strict;
        QStringList items;
    };
    const Row rows[] = {
        { "simple", "a,b,c", false, L({ "a", "b", "c" }) },
        { "blanks_split", "a b,c", false, L({ "a", "b", "c" }) },
        { "blanks_kept_when_strict", "a b,c", true, L({ "a b", "c" }) },
        { "quoted", "\"a b\",\"say \"\"hi\"\"\"", false, L({ "a b", "say \"hi\"" }) },
        { "empty_inside_and_end", "a,,b,", true, L({ "a", "", "b", "" }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TStringList list;
        list.SetStrictDelimiter(row.strict);
        list.SetDelimitedText(QString::fromUtf8(row.text));
        EXPECT_EQ(list.Items(), row.items);
    }
    TStringList list;
    list.SetDelimiter(u'|');
    list.SetText(QStringLiteral("a\nb c\nd|e"));
    // An item holding a blank or the delimiter is quoted; otherwise "b c" and "d|e" would each
    // read back as two items.
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("a|\"b c\"|\"d|e\""));
    TStringList back;
    back.SetDelimiter(u'|');
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(back.Items(), list.Items());
}

TEST(TStringList, SortedList)
{
    TStringList list;
    list.SetText(QStringLiteral("pera\nBanana\nabacate"));
    list.SetSorted(true);
    // The order ignores case: by character code "Banana" would come before "abacate".
    EXPECT_EQ(list.Items(), L({ "abacate", "Banana", "pera" }));
    // Add returns the place the order gives, not the end: "caju" falls between "Banana" at 1 and
    // "pera".
    EXPECT_EQ(list.Add(QStringLiteral("caju")), 2);
    EXPECT_EQ(list.Add(QStringLiteral("BANANA")), 1); // duplicate ignored
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(QStringLiteral("PERA")), 3);
    // A sorted list chooses the position itself, so a position from the caller is refused.
    EXPECT_THROW(list.Insert(0, QStringLiteral("x")), EStringListError);
    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add(QStringLiteral("caju")), EStringListError);
    list.SetDuplicates(dupAccept);
    list.Add(QStringLiteral("caju"));
    EXPECT_EQ(list.Count(), 5);
}

TEST(TStringList, FilesAreWindows1252WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Unid.txt"));
    TStringList list;
    list.Add(QStringLiteral("Ação"));
    list.Add(QStringLiteral("€"));
    list.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One byte for each character: ç is E7, ã is E3 and € is 80. In UTF-8 each would take two or
    // three.
    EXPECT_EQ(f.readAll(), QByteArray("A\xE7\xE3o\r\n\x80\r\n"));
    f.close();

    TStringList read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Items(), list.Items());
    EXPECT_THROW(read.LoadFromFile(dir.filePath(QStringLiteral("none.txt"))), EFOpenError);
    // The folder "no" does not exist, so the file cannot be created.
    EXPECT_THROW(read.SaveToFile(dir.filePath(QStringLiteral("no/dir.txt"))), EFCreateError);
}

TEST(TStringList, AFileThatCannotTakeTheTextIsAnError)
{
    // Opens like any file; the bytes are refused only when they reach the device.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    TStringList list;
    list.Add(QStringLiteral("N1"));
    EXPECT_THROW(list.SaveToFile(QStringLiteral("/dev/full")), EFCreateError);
}

} // namespace
