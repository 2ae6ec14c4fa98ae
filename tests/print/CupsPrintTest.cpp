// Raw jobs through the local CUPS scheduler: each test adds a raw queue whose device is a
// socket on 127.0.0.1 that the test itself listens on, and reads the job back.
#include "data/CharPrinter.h"
#include "print/WinSpool.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <QScopeGuard>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct TRun {
    bool ok = false;
    QString output;
};

TRun RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    TRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.output = program + QStringLiteral(" did not finish");
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

bool SchedulerRunning()
{
    const TRun r = RunProgram(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    return r.ok && r.output.contains(QStringLiteral("is running"));
}

// Starts cupsd when none runs (it puts itself in the background) and waits for it to
// answer. Returns why printing through CUPS cannot be tested, empty when it can.
QString EnsureScheduler()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty())
        return QStringLiteral("the CUPS client programs are not installed");
    QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    if (cupsd.isEmpty())
        cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd is not installed");
    // Test processes run side by side: one at a time looks for a scheduler and starts it,
    // or two would each bind the scheduler's socket.
    const int lock = ::open("/tmp/pelk-cupsd-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0)
            ::close(lock);
    });
    for (int i = 0; i < 100; ++i) {
        if (SchedulerRunning())
            return QString();
        // A scheduler that is still shutting down counts as none only once it is gone.
        if (!RunProgram(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("cupsd")}).ok)
            RunProgram(cupsd, {});
        std::this_thread::sleep_for(200ms);
    }
    return QStringLiteral("cupsd could not be started (lpstat -r never saw it running)");
}

// A printer on 127.0.0.1 that takes one connection at a time and keeps what it gets.
class TLoopbackPrinter {
public:
    TLoopbackPrinter()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(addr.sin_port);
    }
    ~TLoopbackPrinter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TLoopbackPrinter(const TLoopbackPrinter&) = delete;
    TLoopbackPrinter& operator=(const TLoopbackPrinter&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    quint16 Port() const { return m_port; }

    // The bytes of the next job: everything sent on one connection until the sender
    // closes it. `received` is false when no job arrived in time.
    QByteArray NextJob(bool* received, std::chrono::milliseconds wait = 60s)
    {
        *received = false;
        pollfd pfd {m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, int(wait.count())) <= 0)
            return {};
        const int conn = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            return {};
        QByteArray data;
        char buffer[4096];
        for (;;) {
            pollfd cp {conn, POLLIN, 0};
            if (::poll(&cp, 1, int(wait.count())) <= 0)
                break;
            const ssize_t n = ::read(conn, buffer, sizeof buffer);
            if (n <= 0) {
                *received = n == 0;
                break;
            }
            data.append(buffer, n);
        }
        ::close(conn);
        return data;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

class CupsPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_unavailable = EnsureScheduler(); }

    void SetUp() override
    {
        if (!s_unavailable.isEmpty())
            GTEST_SKIP() << s_unavailable.toStdString();
        ASSERT_TRUE(m_printer.IsListening());
        static std::atomic<int> serial {0};
        const QString name = QStringLiteral("pelk_test_%1_%2").arg(::getpid()).arg(++serial);
        const TRun r = RunProgram(QStringLiteral("lpadmin"),
                           {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                            QStringLiteral("socket://127.0.0.1:%1").arg(m_printer.Port()),
                            QStringLiteral("-m"), QStringLiteral("raw")});
        ASSERT_TRUE(r.ok) << r.output.toStdString();
        m_queue = name;
    }

    void TearDown() override
    {
        if (!m_queue.isEmpty())
            RunProgram(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_queue});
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
        : m_had(qEnvironmentVariableIsSet("LPDEST")), m_old(qgetenv("LPDEST"))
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
    ASSERT_TRUE(SendRaw(m_queue, QStringLiteral("Conta mesa 12"), {head, all, all, tail}));

    bool received = false;
    const QByteArray got = m_printer.NextJob(&received);
    ASSERT_TRUE(received);
    EXPECT_EQ(got, head + all + all + tail);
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

    ASSERT_TRUE(SendRaw(m_queue, QStringLiteral("segundo"), {QByteArrayLiteral("SEGUNDO\r\n")}));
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
        printer.OpenDoc(QString());
        printer.SendData(QString::fromLatin1("\x1b\x40"));
        printer.SendData(QStringLiteral("P\u00C3O DE QUEIJO \u20AC\r\n"));
        printer.SendData(QString(QChar(12)));
        printer.CloseDoc();
    }
    bool received = false;
    EXPECT_EQ(m_printer.NextJob(&received), QByteArrayLiteral("\x1b\x40P\xC3O DE QUEIJO \x80\r\n\x0c"));
    EXPECT_TRUE(received);
}
