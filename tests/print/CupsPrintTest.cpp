// Raw jobs through the local CUPS scheduler: each test adds a raw queue whose device is a
// socket on 127.0.0.1 that the test itself listens on, and reads the job back.
#include "data/CharPrinter.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "print/WinSpool.h"
#include "rtl/IniFiles.h"
#include "rtl/Win1252.h"
#include "support/CupsQueue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class CupsPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_unavailable = EnsureScheduler(); }

    void SetUp() override
    {
        // The raw-print path is part of what the program must do, so a machine that
        // cannot run the scheduler fails here rather than passing without printing.
        ASSERT_TRUE(s_unavailable.isEmpty())
            << "printing through CUPS cannot be tested: " << s_unavailable.toStdString();
        ASSERT_TRUE(m_printer.IsListening());
        static std::atomic<int> serial { 0 };
        const QString name = QStringLiteral("pelk_test_%1_%2").arg(::getpid()).arg(++serial);
        const TRun r = RunProgram(FindTool(QStringLiteral("lpadmin")),
            { QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("socket://127.0.0.1:%1").arg(m_printer.Port()), QStringLiteral("-m"),
                QStringLiteral("raw") });
        ASSERT_TRUE(r.ok) << r.output.toStdString();
        m_queue = name;
    }

    void TearDown() override
    {
        if (!m_queue.isEmpty())
            RunProgram(FindTool(QStringLiteral("lpadmin")), { QStringLiteral("-x"), m_queue });
    }

    static QString s_unavailable;
    TLoopbackPrinter m_printer;
    QString m_queue;
};

QString CupsPrint::s_unavailable;

// The default printer for the duration of a test, as a user's LPDEST sets it.
class TDefaultDestination {
public:
    explicit TDefaultDestination(const QString& name)
        : m_had(qEnvironmentVariableIsSet("LPDEST"))
        , m_old(qgetenv("LPDEST"))
    {
        qputenv("LPDEST", name.toUtf8());
    }
    ~TDefaultDestination()
    {
        if (m_had)
            qputenv("LPDEST", m_old);
        else
            qunsetenv("LPDEST");
    }

private:
    bool m_had;
    QByteArray m_old;
};

bool SendRaw(const QString& printer, const QString& title, const QList<QByteArray>& writes)
{
    THandle h = 0;
    if (!OpenPrinter(printer, &h))
        return false;
    DOC_INFO_1 doc;
    doc.pDocName = title;
    doc.pDatatype = QStringLiteral("RAW");
    bool ok = StartDocPrinter(h, 1, &doc) != 0 && StartPagePrinter(h);
    for (const QByteArray& w : writes) {
        std::uint32_t written = 0;
        ok = ok && WritePrinter(h, w.constData(), std::uint32_t(w.size()), &written)
            && written == std::uint32_t(w.size());
    }
    ok = ok && EndPagePrinter(h) && EndDocPrinter(h);
    return ClosePrinter(h) && ok;
}

} // namespace

// Every byte value, control codes and all, reaches the printer unchanged and in order.
TEST_F(CupsPrint, RawJobArrivesByteForByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray head = QByteArrayLiteral("\x1b\x45");
    const QByteArray tail = QByteArrayLiteral("\x1b\x46\x1b\x35\r\n");
    ASSERT_TRUE(SendRaw(m_queue, QStringLiteral("Conta mesa 12"), { head, all, all, tail }));

    bool received = false;
    const QByteArray got = m_printer.NextJob(&received);
    ASSERT_TRUE(received);
    EXPECT_EQ(got, head + all + all + tail);
}

// A PDF document goes as one job to the queue named; an unknown queue takes nothing.
TEST_F(CupsPrint, PdfDocumentArrivesWhole)
{
    const QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n% a document drawn elsewhere\n%%EOF\n");
    EXPECT_FALSE(
        PrintPdfDocument(m_queue + QStringLiteral("_nao_existe"), QStringLiteral("NF-e"), pdf));
    ASSERT_TRUE(PrintPdfDocument(m_queue, QStringLiteral("NF-e"), pdf));
    bool received = false;
    const QByteArray got = m_printer.NextJob(&received);
    ASSERT_TRUE(received);
    EXPECT_EQ(got, pdf);
}

TEST_F(CupsPrint, UnknownQueueDoesNotOpen)
{
    THandle h = 1;
    EXPECT_FALSE(OpenPrinter(m_queue + QStringLiteral("_nao_existe"), &h));
    EXPECT_EQ(h, 0u);
    EXPECT_FALSE(OpenPrinter(QStringLiteral(" "), &h));
    EXPECT_TRUE(OpenPrinter(m_queue, &h));
    EXPECT_TRUE(ClosePrinter(h));
}

// A document dropped before its end never reaches the printer: the next job that
// arrives is the one after it.
TEST_F(CupsPrint, AbortedDocumentIsNotPrinted)
{
    THandle h = 0;
    ASSERT_TRUE(OpenPrinter(m_queue, &h));
    DOC_INFO_1 doc;
    doc.pDocName = QStringLiteral("abandonado");
    doc.pDatatype = QStringLiteral("RAW");
    ASSERT_NE(StartDocPrinter(h, 1, &doc), 0u);
    ASSERT_TRUE(StartPagePrinter(h));
    std::uint32_t written = 0;
    ASSERT_TRUE(WritePrinter(h, "ABANDONADO", 10, &written));
    ASSERT_TRUE(ClosePrinter(h));

    ASSERT_TRUE(SendRaw(m_queue, QStringLiteral("segundo"), { QByteArrayLiteral("SEGUNDO\r\n") }));
    bool received = false;
    EXPECT_EQ(m_printer.NextJob(&received), QByteArrayLiteral("SEGUNDO\r\n"));
    EXPECT_TRUE(received);
}

// The text printer writes on the default destination, with an empty document name as the
// table check gives it, in Windows-1252.
TEST_F(CupsPrint, CharPrinterUsesTheDefaultDestination)
{
    TDefaultDestination lpdest(m_queue);
    EXPECT_EQ(GetDefaultPrinter(), m_queue);
    {
        TCharPrinter printer;
        ASSERT_TRUE(printer.OpenDoc(QString()));
        EXPECT_TRUE(printer.SendData(QString::fromLatin1("\x1b\x40")));
        EXPECT_TRUE(printer.SendData(QStringLiteral("P\u00C3O DE QUEIJO \u20AC\r\n")));
        EXPECT_TRUE(printer.SendData(QString(QChar(12))));
        EXPECT_TRUE(printer.CloseDoc());
    }
    bool received = false;
    EXPECT_EQ(
        m_printer.NextJob(&received), QByteArrayLiteral("\x1b\x40P\xC3O DE QUEIJO \x80\r\n\x0c"));
    EXPECT_TRUE(received);
}

// The receipt printer of the bill is the queue `cupom.ini` names (section IMPRESSORA, key
// NOME, one blank when missing). A name the scheduler does not know does not open, so
// nothing is printed; the queue it knows gets the whole bill as one job, framed by the
// printer's control codes, accents replaced, in Windows-1252.
TEST_F(CupsPrint, BillGoesToTheQueueNamedInCupomIni)
{
    const QByteArray kHead = QByteArrayLiteral("\x1b\x45"); // ESC "E"
    const QByteArray kTail = QByteArrayLiteral("\x1b\x46\x1b\x35\r\n"); // ESC "F", ESC "5", CR LF
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iniPath = dir.filePath(QStringLiteral("cupom.ini"));
    const auto receiptPrinter = [&](const QByteArray& ini) {
        QFile f(iniPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ini) != ini.size())
            ADD_FAILURE() << "cannot write " << iniPath.toStdString();
        f.close();
        return TIniFile(iniPath).ReadString(
            QStringLiteral("IMPRESSORA"), QStringLiteral("NOME"), QStringLiteral(" "));
    };
    const auto printBill = [&](const QString& printer, const QString& text) {
        THandle h = 0;
        if (!OpenPrinter(printer, &h))
            return false;
        DOC_INFO_1 doc;
        doc.pDatatype = QStringLiteral("RAW");
        const QString job
            = QString::fromLatin1(kHead) + RemoveAcentos(text, false) + QString::fromLatin1(kTail);
        const QByteArray bytes = ToWin1252(job);
        std::uint32_t written = 0;
        bool ok = StartDocPrinter(h, 1, &doc) != 0 && StartPagePrinter(h)
            && WritePrinter(h, bytes.constData(), std::uint32_t(bytes.size()), &written)
            && written == std::uint32_t(bytes.size());
        ok = EndPagePrinter(h) && ok;
        ok = EndDocPrinter(h) && ok;
        return ClosePrinter(h) && ok;
    };
    const QString bill = QStringLiteral(" MESA 12:10/03/2025 12:30:00\r\n"
                                        "2,00  UN:P\u00C3O DE QUEIJO\r\n"
                                        "R$ SUBT:               7,00\r\n"
                                        "0,35  UN:FIL\u00C9 \u00C0 MILANESA\r\n"
                                        "OBS.:  SEM CEBOLA, VOC\u00CA SABE\r\n"
                                        "VALOR TOTAL DO PEDIDO  -> R$ 29,50");

    struct Row {
        const char* name;
        QByteArray ini;
    };
    const Row missing[] = {
        { "unknown_queue", "[IMPRESSORA]\r\nNOME=" + m_queue.toUtf8() + "_nao_existe\r\n" },
        { "no_NOME_key", "[IMPRESSORA]\r\n" },
        { "empty_file", "" },
    };
    for (const Row& row : missing) {
        SCOPED_TRACE(row.name);
        const QString name = receiptPrinter(row.ini);
        THandle h = 1;
        EXPECT_FALSE(OpenPrinter(name, &h));
        EXPECT_EQ(h, 0u);
        EXPECT_FALSE(printBill(name, bill));
    }

    const QString name = receiptPrinter("[IMPRESSORA]\r\nNOME=" + m_queue.toUtf8() + "\r\n");
    ASSERT_EQ(name, m_queue);
    ASSERT_TRUE(printBill(name, bill));
    // The first job to arrive is this one: the failed attempts sent nothing.
    bool received = false;
    EXPECT_EQ(m_printer.NextJob(&received),
        kHead
            + QByteArrayLiteral(" MESA 12:10/03/2025 12:30:00\r\n"
                                "2,00  UN:PAO DE QUEIJO\r\n"
                                "R$ SUBT:               7,00\r\n"
                                "0,35  UN:FILE A MILANESA\r\n"
                                "OBS.:  SEM CEBOLA, VOC\xCA SABE\r\n"
                                "VALOR TOTAL DO PEDIDO  -> R$ 29,50")
            + kTail);
    EXPECT_TRUE(received);
}

// A queue that turns jobs away: the text printer opens it, but closing the document says
// the job was not taken. Once the queue accepts again the next document prints, and it is
// the first to reach the printer.
TEST_F(CupsPrint, RefusedJobIsReported)
{
    const QString reject = FindTool(QStringLiteral("cupsreject"));
    const QString accept = FindTool(QStringLiteral("cupsaccept"));
    ASSERT_FALSE(reject.isEmpty() || accept.isEmpty()) << "cupsreject/cupsaccept not installed";
    const TRun rejected = RunProgram(reject, { m_queue });
    ASSERT_TRUE(rejected.ok) << rejected.output.toStdString();

    TDefaultDestination lpdest(m_queue);
    {
        TCharPrinter printer;
        ASSERT_TRUE(printer.OpenDoc(QStringLiteral("recusado")));
        EXPECT_TRUE(printer.SendData(QStringLiteral("RECUSADO\r\n")));
        EXPECT_FALSE(printer.CloseDoc());
    }

    const TRun accepted = RunProgram(accept, { m_queue });
    ASSERT_TRUE(accepted.ok) << accepted.output.toStdString();
    {
        TCharPrinter printer;
        ASSERT_TRUE(printer.OpenDoc(QStringLiteral("aceito")));
        EXPECT_TRUE(printer.SendData(QStringLiteral("ACEITO\r\n")));
        EXPECT_TRUE(printer.CloseDoc());
    }
    bool received = false;
    EXPECT_EQ(m_printer.NextJob(&received), QByteArrayLiteral("ACEITO\r\n"));
    EXPECT_TRUE(received);
}

// With the default destination naming a queue the scheduler does not have, the text
// printer does not open and every text sent is refused.
TEST_F(CupsPrint, CharPrinterOnUnknownDefaultFails)
{
    {
        TDefaultDestination lpdest(m_queue + QStringLiteral("_nao_existe"));
        TCharPrinter printer;
        EXPECT_FALSE(printer.OpenDoc(QString()));
        EXPECT_FALSE(printer.SendData(QStringLiteral("PERDIDO\r\n")));
        EXPECT_TRUE(printer.CloseDoc());
    }
    ASSERT_TRUE(SendRaw(m_queue, QStringLiteral("depois"), { QByteArrayLiteral("DEPOIS\r\n") }));
    bool received = false;
    EXPECT_EQ(m_printer.NextJob(&received), QByteArrayLiteral("DEPOIS\r\n"));
    EXPECT_TRUE(received);
}
