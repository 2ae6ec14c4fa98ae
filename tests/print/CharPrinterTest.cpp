#include "data/CharPrinter.h"
#include "print/SpoolerCapture.h"

#include <gtest/gtest.h>

namespace {

class CharPrinter : public ::testing::Test {
protected:
    CharPrinter() { capture.AddPrinter(QStringLiteral("EPSON")); }
    TSpoolerCapture capture;
};

} // namespace

// The table check's use: reset, lines with CR LF, form feed, one job on the default
// printer under the title given.
TEST_F(CharPrinter, DocumentGoesToTheDefaultPrinterAsOneJob)
{
    TCharPrinter printer;
    printer.OpenDoc(QString());
    printer.SendData(QString::fromLatin1("\x1b\x40"));
    printer.SendData(QStringLiteral("MESA 7\r\n"));
    printer.SendData(QStringLiteral("Total da Mesa: 10,50\r\n"));
    printer.SendData(QString(QChar(12)));
    EXPECT_TRUE(capture.Jobs().empty());
    printer.CloseDoc();

    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("EPSON"));
    EXPECT_EQ(jobs[0].title, QString());
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("\x1b\x40MESA 7\r\nTotal da Mesa: 10,50\r\n\x0c"));
}

TEST_F(CharPrinter, SecondOpenKeepsTheFirstDocument)
{
    TCharPrinter printer;
    printer.OpenDoc(QStringLiteral("primeiro"));
    printer.SendData(QStringLiteral("a"));
    printer.OpenDoc(QStringLiteral("segundo"));
    printer.SendData(QStringLiteral("b"));
    printer.CloseDoc();
    printer.CloseDoc(); // nothing open any more: nothing happens

    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("primeiro"));
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("ab"));
}

TEST_F(CharPrinter, NothingOpenNothingPrinted)
{
    {
        TCharPrinter printer;
        printer.CloseDoc();
        printer.SendData(QStringLiteral("perdido"));
    }
    EXPECT_TRUE(capture.Jobs().empty());
}

TEST_F(CharPrinter, DestroyingEndsTheOpenDocument)
{
    {
        TCharPrinter printer;
        printer.OpenDoc(QStringLiteral("t"));
        printer.SendData(QStringLiteral("fim"));
    }
    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("fim"));
}

// Without a default printer, or with one the spooler does not have, the document goes
// nowhere and nothing complains.
TEST_F(CharPrinter, NoPrinterNoJob)
{
    for (const QString& defaultPrinter : {QString(), QStringLiteral("SUMIU")}) {
        SCOPED_TRACE(defaultPrinter.toStdString());
        capture.SetDefaultPrinter(defaultPrinter);
        TCharPrinter printer;
        printer.OpenDoc(QStringLiteral("t"));
        printer.SendData(QStringLiteral("x"));
        printer.CloseDoc();
    }
    EXPECT_TRUE(capture.Jobs().empty());
}

TEST_F(CharPrinter, StreamWithoutJobTakesNothing)
{
    capture.SetDefaultPrinter(QString());
    TPrinterStream stream(Printer(), QStringLiteral("t"));
    EXPECT_EQ(stream.Handle(), 0u);
    EXPECT_EQ(stream.Write("abc", 3), 0);

    capture.SetDefaultPrinter(QStringLiteral("EPSON"));
    TPrinterStream open(Printer(), QStringLiteral("t"));
    EXPECT_NE(open.Handle(), 0u);
    EXPECT_EQ(open.Write("abc", 3), 3);
}

// Text goes out in Windows-1252, one byte per character, in one write however long.
TEST_F(CharPrinter, TextInWindows1252)
{
    struct Row {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"plain", QStringLiteral("MESA 1"), QByteArrayLiteral("MESA 1")},
        {"accented_latin1", QStringLiteral("P\u00C3O \u00E9 \u00E7"), QByteArrayLiteral("P\xC3O \xE9 \xE7")},
        {"cp1252_upper_range", QStringLiteral("\u20AC \u0152 \u201C\u201D \u2013"),
         QByteArrayLiteral("\x80 \x8C \x93\x94 \x96")},
        {"control_codes", QStringLiteral("\x1B\x45") + QChar(0) + QStringLiteral("\r\n"),
         QByteArray("\x1B\x45\x00\r\n", 5)},
        {"outside_code_page", QStringLiteral("\u0101\u0416\U0001F600\x1A"), QByteArrayLiteral("???\x1A")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = capture.Jobs().size();
        TCharPrinter printer;
        printer.OpenDoc(QStringLiteral("t"));
        printer.SendData(row.text);
        printer.CloseDoc();
        const auto jobs = capture.Jobs();
        ASSERT_EQ(jobs.size(), before + 1);
        EXPECT_EQ(jobs.back().data, row.bytes);
    }
}

TEST_F(CharPrinter, LongTextIsSentWhole)
{
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("LINHA %1 \u00C7\r\n").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_GT(text.size(), 256);
    TCharPrinter printer;
    printer.OpenDoc(QStringLiteral("t"));
    printer.SendData(text);
    printer.CloseDoc();
    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].data.size(), text.size());
    EXPECT_TRUE(jobs[0].data.endsWith("LINHA 049 \xC7\r\n"));
}
