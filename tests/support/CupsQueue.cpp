// A real CUPS scheduler for the tests that print: starting cupsd when none runs, and a
// printer on 127.0.0.1 that the test itself listens on.
#include "support/CupsQueue.h"

#include "support/Espera.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool SchedulerRunning(const QString& lpstat)
{
    const TRun r = RunProgram(lpstat, { QStringLiteral("-r") });
    return r.ok && r.output.contains(QStringLiteral("scheduler is running"));
}

// The last lines of the scheduler's own log, to say why it did not come up.
QString SchedulerLogTail()
{
    QFile log(QStringLiteral("/var/log/cups/error_log"));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no /var/log/cups/error_log)");
    const QList<QByteArray> lines = log.readAll().split('\n');
    return QString::fromLocal8Bit(lines.mid(qMax(0, lines.size() - 15)).join('\n'));
}

} // namespace

TRun RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The scheduler's state is read from lpstat's words, so they must be the English ones.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    TRun r;
    if (!p.waitForFinished(kLimiteEsperaMs)) {
        p.kill();
        p.waitForFinished();
        r.output = program + QStringLiteral(" did not finish");
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// A CUPS program by name: on the PATH, or in the system folders a root shell has but a
// test runner's PATH may lack.
QString FindTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name,
            { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
    return path;
}

// Starts cupsd when none runs (it puts itself in the background) and waits for it to
// answer. Returns why printing through CUPS cannot be tested, empty when it can.
QString EnsureScheduler()
{
    const QString lpstat = FindTool(QStringLiteral("lpstat"));
    if (lpstat.isEmpty() || FindTool(QStringLiteral("lpadmin")).isEmpty())
        return QStringLiteral(
            "the CUPS client programs (lpstat, lpadmin) are not installed: apt-get install cups");
    const QString cupsd = FindTool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd is not installed: apt-get install cups");
    // Test processes run side by side: one at a time looks for a scheduler and starts it,
    // or two would each try to bind the scheduler's socket.
    const int lock = ::open("/tmp/pelk-cupsd-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0)
            ::close(lock);
    });
    if (SchedulerRunning(lpstat))
        return QString();
    // One start, and a wait a loaded machine needs: a scheduler that never comes up
    // costs each test process of the machine the whole bound.
    const TRun started = RunProgram(cupsd, {});
    const QDeadlineTimer prazo(kLimiteEsperaMs);
    while (!prazo.hasExpired()) {
        if (SchedulerRunning(lpstat))
            return QString();
        std::this_thread::sleep_for(200ms);
    }
    if (SchedulerRunning(lpstat))
        return QString();
    const QString said = started.output.trimmed();
    return QStringLiteral("%1 was started but `lpstat -r` never saw the scheduler running.\n"
                          "cupsd said: %2\nend of the scheduler's log:\n%3")
        .arg(cupsd, said.isEmpty() ? QStringLiteral("(nothing)") : said, SchedulerLogTail());
}

TLoopbackPrinter::TLoopbackPrinter()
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

TLoopbackPrinter::~TLoopbackPrinter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray TLoopbackPrinter::NextJob(bool* received, std::chrono::milliseconds wait)
{
    *received = false;
    pollfd pfd { m_fd, POLLIN, 0 };
    if (::poll(&pfd, 1, int(wait.count())) <= 0)
        return {};
    const int conn = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    for (;;) {
        pollfd cp { conn, POLLIN, 0 };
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

QString AddRawQueue(const QString& name, quint16 port)
{
    const TRun r = RunProgram(FindTool(QStringLiteral("lpadmin")),
        { QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-m"),
            QStringLiteral("raw") });
    return r.ok ? QString() : r.output + QStringLiteral(" (lpadmin failed)");
}

void RemoveQueue(const QString& name)
{
    RunProgram(FindTool(QStringLiteral("lpadmin")), { QStringLiteral("-x"), name });
}
