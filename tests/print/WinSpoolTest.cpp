/*
 * Drives the spooler calls against a TSpoolerCapture, which keeps finished documents as jobs that
 * the tests can read back. A handle moves through fixed states: opened by printer name, document
 * started, bytes written, document ended, closed. Bytes collect per handle and become a job when
 * the document ends, so the tests compare capture.Jobs() before and after that point. The capture
 * has to exist, with its printers added, before a handle is opened.
 */
#include "print/WinSpool.h"

#include "print/SpoolerCapture.h"

#include <gtest/gtest.h>

namespace {

// Takes unsigned values so that codes above 0x7F can be listed without a narrowing error. Bytes
// are appended one by one, so a zero byte does not cut the result short.
QByteArray Bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (unsigned char b : list)
        out.append(char(b));
    return out;
}

// Leaves pOutputFile empty: StartDocPrinter refuses a document that names an output file, as the
// output_file row below checks.
DOC_INFO_1 RawDoc(const QString& title)
{
    DOC_INFO_1 doc;
    doc.pDocName = title;
    doc.pDatatype = QStringLiteral("RAW");
    return doc;
}

// A short write counts as a failure: the call must succeed and also report the full size. The
// count starts at 0, so a call that leaves it alone cannot pass for data that has a length.
bool Write(THandle h, const QByteArray& data)
{
    std::uint32_t written = 0;
    const bool ok = WritePrinter(h, data.constData(), std::uint32_t(data.size()), &written);
    return ok && written == std::uint32_t(data.size());
}

class WinSpool : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so jobs and added printers do not carry over.
    // CAIXA, being the first printer added, is also the default one.
    WinSpool() { capture.AddPrinter(QStringLiteral("CAIXA")); }
    TSpoolerCapture capture;
};

} // namespace

// The bill's sequence: open by name, raw document, page, one write, end page, end
// document, close. The job reaches the printer whole, only when the document ends.
TEST_F(WinSpool, DocumentBecomesOneJobWhenItEnds)
{
    THandle h = 0;
    ASSERT_TRUE(OpenPrinter(QStringLiteral("CAIXA"), &h));
    ASSERT_NE(h, 0u);
    const DOC_INFO_1 doc = RawDoc(QStringLiteral("Conta"));
    ASSERT_NE(StartDocPrinter(h, 1, &doc), 0u);
    ASSERT_TRUE(StartPagePrinter(h));
    // Every byte value from 0x00 to 0xFF goes through once. A path that stopped at a zero byte or
    // translated line ends would fail the comparison at the end.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    ASSERT_TRUE(Write(h, Bytes({ 0x1B, 0x45 })));
    ASSERT_TRUE(Write(h, all));
    ASSERT_TRUE(Write(h, Bytes({ 0x1B, 0x46, 0x1B, 0x35, 0x0D, 0x0A })));
    ASSERT_TRUE(EndPagePrinter(h));
    // Ending the page is not enough to release the job; it appears after EndDocPrinter.
    EXPECT_TRUE(capture.Jobs().empty());
    ASSERT_TRUE(EndDocPrinter(h));
    ASSERT_TRUE(ClosePrinter(h));

    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("CAIXA"));
    EXPECT_EQ(jobs[0].title, QStringLiteral("Conta"));
    // The three writes arrive joined in call order with nothing between them: 2 + 256 + 6 = 264
    // bytes.
    EXPECT_EQ(
        jobs[0].data, Bytes({ 0x1B, 0x45 }) + all + Bytes({ 0x1B, 0x46, 0x1B, 0x35, 0x0D, 0x0A }));
}

TEST_F(WinSpool, UnknownPrinterDoesNotOpen)
{
    for (const QString& name : { QStringLiteral(" "), QString(), QStringLiteral("COZINHA") }) {
        SCOPED_TRACE(name.toStdString());
        // The handle begins at a value other than zero, so the check below shows that a failed
        // open resets it.
        THandle h = 99;
        EXPECT_FALSE(OpenPrinter(name, &h));
        EXPECT_EQ(h, 0u);
    }
}

// A document dropped before it ends (the printer closed first) prints nothing.
TEST_F(WinSpool, AbortedDocumentSendsNothing)
{
    THandle h = 0;
    ASSERT_TRUE(OpenPrinter(QStringLiteral("CAIXA"), &h));
    const DOC_INFO_1 doc = RawDoc(QStringLiteral("x"));
    ASSERT_NE(StartDocPrinter(h, 1, &doc), 0u);
    ASSERT_TRUE(StartPagePrinter(h));
    ASSERT_TRUE(Write(h, QByteArrayLiteral("meio cupom")));
    // Closes with both the page and the document still open; the close succeeds and the bytes
    // already written are dropped.
    ASSERT_TRUE(ClosePrinter(h));
    EXPECT_TRUE(capture.Jobs().empty());
    // The handle is gone: nothing more can be done with it.
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_FALSE(Write(h, QByteArrayLiteral("x")));
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_TRUE(capture.Jobs().empty());
}

// A printer that will not take the job: ending the document reports it, and the
// printer can still be closed.
TEST_F(WinSpool, RefusedJobFailsAtTheEndOfTheDocument)
{
    // The refusal is in force before the printer is opened, yet opening, starting and writing
    // still succeed. A caller learns of it from the result of EndDocPrinter, so that result must
    // be checked.
    capture.SetRefuseJobs(true);
    THandle h = 0;
    ASSERT_TRUE(OpenPrinter(QStringLiteral("CAIXA"), &h));
    const DOC_INFO_1 doc = RawDoc(QStringLiteral("Conta"));
    ASSERT_NE(StartDocPrinter(h, 1, &doc), 0u);
    ASSERT_TRUE(StartPagePrinter(h));
    ASSERT_TRUE(Write(h, QByteArrayLiteral("MESA 3\r\n")));
    ASSERT_TRUE(EndPagePrinter(h));
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_TRUE(capture.Jobs().empty());
}

TEST_F(WinSpool, CallsOutOfOrderFail)
{
    THandle h = 0;
    ASSERT_TRUE(OpenPrinter(QStringLiteral("caixa"), &h)); // names are not case-sensitive
    // The printer is open but has no document, so page, write and end calls all fail. These
    // failures leave the handle usable: the rows below start documents on it.
    EXPECT_FALSE(StartPagePrinter(h));
    EXPECT_FALSE(Write(h, QByteArrayLiteral("sem documento")));
    EXPECT_FALSE(EndPagePrinter(h));
    EXPECT_FALSE(EndDocPrinter(h));

    struct Row {
        const char* name;
        int level;
        QString outputFile;
        QString datatype;
        bool starts;
    };
    // Braces alone give an empty QString. The first two rows start a document; the other three
    // each change one thing that makes StartDocPrinter return 0.
    const Row rows[] = {
        { "raw", 1, {}, QStringLiteral("RAW"), true },
        { "empty_datatype_is_raw", 1, {}, {}, true },
        { "level_2", 2, {}, QStringLiteral("RAW"), false },
        { "rendered_datatype", 1, {}, QStringLiteral("NT EMF 1.008"), false },
        { "output_file", 1, QStringLiteral("/tmp/out.prn"), QStringLiteral("RAW"), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DOC_INFO_1 doc = RawDoc(QStringLiteral("t"));
        doc.pOutputFile = row.outputFile;
        doc.pDatatype = row.datatype;
        const std::uint32_t id = StartDocPrinter(h, row.level, &doc);
        EXPECT_EQ(id != 0, row.starts);
        if (id != 0) {
            // One document at a time on a handle.
            EXPECT_EQ(StartDocPrinter(h, 1, &doc), 0u);
            // Without this the second row could not start, since the handle would still hold the
            // first document. Ending a document with no bytes succeeds but leaves no job.
            EXPECT_TRUE(EndDocPrinter(h));
        }
    }
    EXPECT_TRUE(ClosePrinter(h));
    // A null result pointer and a zero handle are reported as failures, not dereferenced.
    EXPECT_FALSE(OpenPrinter(QStringLiteral("CAIXA"), nullptr));
    EXPECT_EQ(StartDocPrinter(0, 1, nullptr), 0u);
    // Nothing was written, so nothing was printed.
    EXPECT_TRUE(capture.Jobs().empty());
}

// Two printers open at once keep their documents apart; a handle takes a second
// document after the first ended.
TEST_F(WinSpool, HandlesKeepTheirOwnDocuments)
{
    capture.AddPrinter(QStringLiteral("COZINHA"));
    THandle a = 0, b = 0;
    ASSERT_TRUE(OpenPrinter(QStringLiteral("CAIXA"), &a));
    ASSERT_TRUE(OpenPrinter(QStringLiteral("COZINHA"), &b));
    ASSERT_NE(a, b);
    const DOC_INFO_1 docA = RawDoc(QStringLiteral("A")), docB = RawDoc(QStringLiteral("B"));
    ASSERT_NE(StartDocPrinter(a, 1, &docA), 0u);
    ASSERT_NE(StartDocPrinter(b, 1, &docB), 0u);
    // No page was started here: writing needs an open document, not an open page. The writes
    // alternate so that a buffer shared between handles would mix a and b.
    ASSERT_TRUE(Write(a, QByteArrayLiteral("a1")));
    ASSERT_TRUE(Write(b, QByteArrayLiteral("b1")));
    ASSERT_TRUE(Write(a, QByteArrayLiteral("a2")));
    // The second document ends first, so its job is listed first: jobs follow the order of ending,
    // not of starting.
    ASSERT_TRUE(EndDocPrinter(b));
    ASSERT_TRUE(EndDocPrinter(a));
    // Reuses docB on the CAIXA handle, so the title B on the last job shows that the title comes
    // from the document and not from the printer.
    ASSERT_NE(StartDocPrinter(a, 1, &docB), 0u);
    ASSERT_TRUE(Write(a, QByteArrayLiteral("a3")));
    ASSERT_TRUE(EndDocPrinter(a));
    ClosePrinter(a);
    ClosePrinter(b);

    const auto jobs = capture.Jobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("COZINHA"));
    EXPECT_EQ(jobs[0].data, QByteArrayLiteral("b1"));
    EXPECT_EQ(jobs[1].printer, QStringLiteral("CAIXA"));
    EXPECT_EQ(jobs[1].data, QByteArrayLiteral("a1a2"));
    EXPECT_EQ(jobs[2].title, QStringLiteral("B"));
    EXPECT_EQ(jobs[2].data, QByteArrayLiteral("a3"));
}

TEST_F(WinSpool, DefaultPrinterAndCaptureScope)
{
    // Nobody has chosen a default yet, so this is the printer added by the fixture.
    EXPECT_EQ(GetDefaultPrinter(), QStringLiteral("CAIXA"));
    capture.AddPrinter(QStringLiteral("COZINHA"));
    capture.SetDefaultPrinter(QStringLiteral("COZINHA"));
    EXPECT_EQ(GetDefaultPrinter(), QStringLiteral("COZINHA"));
    {
        // A nested capture takes over and gives the printers back when it goes.
        TSpoolerCapture inner;
        // The inner capture starts with no printers, so there is no default and CAIXA cannot be
        // opened, although the outer capture still has it.
        EXPECT_EQ(GetDefaultPrinter(), QString());
        THandle h = 0;
        EXPECT_FALSE(OpenPrinter(QStringLiteral("CAIXA"), &h));
    }
    // The default chosen before the nested scope is back as well, not only the list of printers.
    EXPECT_EQ(GetDefaultPrinter(), QStringLiteral("COZINHA"));
}
