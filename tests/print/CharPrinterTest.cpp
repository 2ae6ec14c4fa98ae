/*
 * Runs the text printer against an in-process spooler capture, so finished jobs can be compared by
 * printer, title and exact bytes without a real device. The usual path is OpenDoc, some SendData
 * calls, then CloseDoc, which is the point where a job shows up in the capture. The tests steer
 * the outcome through the capture's default printer and its refusal switch, both set on the
 * fixture's own object. Two tests also use the underlying stream directly, where success shows as
 * a non-zero handle and a byte count.
 */
#include "data/CharPrinter.h"

#include "print/SpoolerCapture.h"
#include "rtl/Win1252.h"

#include <gtest/gtest.h>

namespace {

class CharPrinter : public ::testing::Test {
protected:
    // The tests that never call SetDefaultPrinter count on EPSON being the default as soon as it
    // is added.
    CharPrinter() { capture.AddPrinter(QStringLiteral("EPSON")); }
    TSpoolerCapture capture;
};

} // namespace

// The table check's use: reset, lines with CR LF, form feed, one job on the default
// printer under the title given.
TEST_F(CharPrinter, DocumentGoesToTheDefaultPrinterAsOneJob)
{
    TCharPrinter printer;
    EXPECT_TRUE(printer.OpenDoc(QString()));
    EXPECT_TRUE(printer.SendData(QString::fromLatin1("\x1b\x40")));
    EXPECT_TRUE(printer.SendData(QStringLiteral("MESA 7\r\n")));
    // An empty text is accepted while a document is open and adds no bytes to the job.
    EXPECT_TRUE(printer.SendData(QString()));
    EXPECT_TRUE(printer.SendData(QStringLiteral("Total da Mesa: 10,50\r\n")));
    EXPECT_TRUE(printer.SendData(QString(QChar(12))));
    // Nothing is visible before CloseDoc, although the texts have already been accepted.
    EXPECT_TRUE(capture.Jobs().empty());
    EXPECT_TRUE(printer.CloseDoc());

    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("EPSON"));
    EXPECT_EQ(jobs[0].title, QString());
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("\x1b\x40MESA 7\r\nTotal da Mesa: 10,50\r\n\x0c"));
}

// The second OpenDoc returns true but starts nothing: its title is dropped, and "a" and "b" end up
// in one job "ab" titled "primeiro".
TEST_F(CharPrinter, SecondOpenKeepsTheFirstDocument)
{
    TCharPrinter printer;
    EXPECT_TRUE(printer.OpenDoc(QStringLiteral("primeiro")));
    printer.SendData(QStringLiteral("a"));
    EXPECT_TRUE(printer.OpenDoc(QStringLiteral("segundo")));
    printer.SendData(QStringLiteral("b"));
    EXPECT_TRUE(printer.CloseDoc());
    EXPECT_TRUE(printer.CloseDoc()); // nothing open any more: nothing happens

    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("primeiro"));
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("ab"));
}

// The inner block destroys the printer before the capture is read, so a job sent by the destructor
// would be noticed too.
TEST_F(CharPrinter, NothingOpenNothingPrinted)
{
    {
        TCharPrinter printer;
        EXPECT_TRUE(printer.CloseDoc());
        EXPECT_FALSE(printer.SendData(QStringLiteral("perdido")));
    }
    EXPECT_TRUE(capture.Jobs().empty());
}

TEST_F(CharPrinter, DestroyingEndsTheOpenDocument)
{
    {
        TCharPrinter printer;
        printer.OpenDoc(QStringLiteral("t"));
        // CloseDoc is left out on purpose; the end of the block has to deliver the job.
        printer.SendData(QStringLiteral("fim"));
    }
    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("fim"));
}

// Without a default printer, or with one the spooler does not have, nothing is printed
// and the caller is told so: the open fails and so does every text sent after it.
TEST_F(CharPrinter, NoPrinterIsReported)
{
    for (const QString& defaultPrinter :
        { QString(), QStringLiteral(" "), QStringLiteral("SUMIU") }) {
        SCOPED_TRACE(defaultPrinter.toStdString());
        capture.SetDefaultPrinter(defaultPrinter);
        TCharPrinter printer;
        EXPECT_FALSE(printer.OpenDoc(QStringLiteral("t")));
        EXPECT_FALSE(printer.SendData(QStringLiteral("x")));
        // Even an empty text fails here, unlike in an open document, so the result tells whether a
        // document is open.
        EXPECT_FALSE(printer.SendData(QString()));
        EXPECT_TRUE(printer.CloseDoc());
    }
    EXPECT_TRUE(capture.Jobs().empty());

    // Once the printer is there, the same object prints: a failed open left nothing
    // behind that would swallow the next document.
    capture.SetDefaultPrinter(QStringLiteral("EPSON"));
    // The printer is built while EPSON is the default, yet the open under SUMIU must fail: the
    // default is looked up at each OpenDoc, not kept from construction.
    TCharPrinter printer;
    capture.SetDefaultPrinter(QStringLiteral("SUMIU"));
    EXPECT_FALSE(printer.OpenDoc(QStringLiteral("falhou")));
    capture.SetDefaultPrinter(QStringLiteral("EPSON"));
    EXPECT_TRUE(printer.OpenDoc(QStringLiteral("agora")));
    EXPECT_TRUE(printer.SendData(QStringLiteral("ok")));
    EXPECT_TRUE(printer.CloseDoc());
    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("agora"));
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("ok"));
}

// A printer that turns the finished document away: closing says so.
TEST_F(CharPrinter, RefusedDocumentIsReported)
{
    // Refusal is set before the open, but open and send still succeed; only the close can report
    // it.
    capture.SetRefuseJobs(true);
    TCharPrinter printer;
    EXPECT_TRUE(printer.OpenDoc(QStringLiteral("t")));
    EXPECT_TRUE(printer.SendData(QStringLiteral("MESA 1\r\n")));
    EXPECT_FALSE(printer.CloseDoc());
    EXPECT_TRUE(printer.CloseDoc()); // the document is gone all the same
    EXPECT_TRUE(capture.Jobs().empty());

    // The same refusal one level down: Write reports 3 bytes taken, EndJob fails and still clears
    // the handle, so a second EndJob has nothing to end and returns true.
    TPrinterStream stream(Printer(), QStringLiteral("t"));
    ASSERT_NE(stream.Handle(), 0u);
    EXPECT_EQ(stream.Write("abc", 3), 3);
    EXPECT_FALSE(stream.EndJob());
    EXPECT_EQ(stream.Handle(), 0u);
    EXPECT_TRUE(stream.EndJob());
}

TEST_F(CharPrinter, StreamWithoutJobTakesNothing)
{
    capture.SetDefaultPrinter(QString());
    TPrinterStream stream(Printer(), QStringLiteral("t"));
    EXPECT_EQ(stream.Handle(), 0u);
    // Without a job the count is 0, not the 3 bytes offered.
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
    // The control row gives its length, 5, because a QByteArray built from a plain pointer would
    // stop at the zero byte. In the last row the emoji is two UTF-16 units but yields one question
    // mark, while a genuine 0x1A passes unchanged.
    const Row rows[] = {
        { "plain", QStringLiteral("MESA 1"), QByteArrayLiteral("MESA 1") },
        { "accented_latin1", QStringLiteral("P\u00C3O \u00E9 \u00E7"),
            QByteArrayLiteral("P\xC3O \xE9 \xE7") },
        { "cp1252_upper_range", QStringLiteral("\u20AC \u0152 \u201C\u201D \u2013"),
            QByteArrayLiteral("\x80 \x8C \x93\x94 \x96") },
        { "control_codes", QStringLiteral("\x1B\x45") + QChar(0) + QStringLiteral("\r\n"),
            QByteArray("\x1B\x45\x00\r\n", 5) },
        { "outside_code_page", QStringLiteral("\u0101\u0416\U0001F600\x1A"),
            QByteArrayLiteral("???\x1A") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture keeps the jobs of earlier rows, so each row checks for one more than before.
        const auto before = capture.Jobs().size();
        TCharPrinter printer;
        ASSERT_TRUE(printer.OpenDoc(QStringLiteral("t")));
        EXPECT_TRUE(printer.SendData(row.text));
        ASSERT_TRUE(printer.CloseDoc());
        const auto jobs = capture.Jobs();
        ASSERT_EQ(jobs.size(), before + 1);
        EXPECT_EQ(jobs.back().data, row.bytes);
    }
}

TEST_F(CharPrinter, LongTextIsSentWhole)
{
    QString text;
    // Each line has 13 characters, with the number padded to three digits, so 50 lines make 650,
    // well past the 256 checked below.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("LINHA %1 \u00C7\r\n").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_GT(text.size(), 256);
    TCharPrinter printer;
    ASSERT_TRUE(printer.OpenDoc(QStringLiteral("t")));
    EXPECT_TRUE(printer.SendData(text));
    ASSERT_TRUE(printer.CloseDoc());
    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].data, ToWin1252(text));
    EXPECT_EQ(jobs[0].data.size(), text.size());
    // The literal ending checks the last line without relying on ToWin1252, which the comparison
    // above uses for its expected bytes.
    EXPECT_TRUE(jobs[0].data.endsWith("LINHA 049 \xC7\r\n"));
}
