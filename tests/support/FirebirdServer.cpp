// A Firebird server of the test process's own on 127.0.0.1, for tests of several
// terminals sharing one database: private folder, configuration, port and users.
#include "support/FirebirdServer.h"

#include "support/DatabaseFixture.h"
#include "support/Espera.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Builds a private Firebird root folder, creates a security database in it, then forks the server
// and waits until its port accepts a connection. The root builder also serves
// AmbienteMotorCompartilhado, which starts no server and only returns an environment for an engine
// used in-process or by child programs. Setup failures that are detected leave as exceptions
// through Falha, with the tail of the logs when the server dies at start.
const QString kServidor = QStringLiteral("/usr/sbin/firebird");
const QString kSegurancaSql = QStringLiteral("/usr/share/firebird/3.0/security.sql");

// Because it never returns, a function such as RaizFirebird can end with a call to it and no
// return value.
[[noreturn]] void Falha(const QString& motivo)
{
    throw std::runtime_error(
        (QStringLiteral("Firebird server for the tests: ") + motivo).toStdString());
}

// The folder of the installed engine (messages, plugins, character sets).
QString RaizFirebird()
{
    // A folder given by the environment wins and is used as it is, without the search for the
    // engine library below.
    const QString dada = qEnvironmentVariable("PELK_FIREBIRD_ROOT");
    if (!dada.isEmpty())
        return dada;
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arquitetura : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString raiz = lib.filePath(arquitetura + QStringLiteral("/firebird/3.0"));
        // The engine plugin itself must be there: a version folder without it is passed over and
        // the next architecture is tried.
        if (QFile::exists(raiz + QStringLiteral("/plugins/libEngine12.so")))
            return raiz;
    }
    Falha(QStringLiteral("no Firebird 3.0 engine under /usr/lib (bash tools/install-deps.sh)"));
}

// A port on 127.0.0.1 that nothing listens on right now.
int PortaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco {};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads the choice back. The socket is closed
    // before returning so that the server can bind the same number.
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    int porta = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0)
        porta = ntohs(endereco.sin_port);
    if (s >= 0)
        ::close(s);
    if (porta == 0)
        Falha(QStringLiteral("no free port on 127.0.0.1"));
    return porta;
}

// Only a completed TCP connection counts as an answer. It is closed at once, with no login or
// database request.
bool Atende(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in endereco {};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    ::close(s);
    return ok;
}

void Escreve(const QString& caminho, const QString& texto)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Falha(QStringLiteral("cannot write ") + caminho);
    f.write(texto.toUtf8());
}

// Gives at most the last 2000 bytes, and an empty string for a file that cannot be opened, so that
// building a failure message does not itself throw.
QString Cauda(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll().right(2000));
}

// A root folder for the engine at `raiz`: the installed engine's parts, the character
// sets and `configuracao` as its firebird.conf; the environment that points at it.
QProcessEnvironment MontaRaiz(const QString& raiz, const QString& configuracao)
{
    const QString motor = RaizFirebird();
    QDir().mkpath(raiz + QStringLiteral("/lock"));
    QDir().mkpath(raiz + QStringLiteral("/tmp"));
    for (const char* parte : { "firebird.msg", "plugins", "lib", "UDF", "plugins.conf" }) {
        const QString origem = motor + u'/' + QLatin1String(parte);
        // Parts this installation lacks are skipped; the others are linked, so nothing may be
        // written through these names.
        if (QFile::exists(origem))
            QFile::link(origem, raiz + u'/' + QLatin1String(parte));
    }
    // The character sets are loaded only from inside the root folder, links resolved:
    // they are copied.
    const QDir intl(motor + QStringLiteral("/intl"));
    QDir().mkpath(raiz + QStringLiteral("/intl"));
    for (const QString& arquivo : intl.entryList(QDir::Files))
        QFile::copy(intl.filePath(arquivo), raiz + QStringLiteral("/intl/") + arquivo);
    Escreve(raiz + QStringLiteral("/firebird.conf"), configuracao);
    Escreve(raiz + QStringLiteral("/databases.conf"), QString());

    // Starts from the inherited environment, so PATH and the like survive, and redirects just the
    // engine's root, lock and temporary folders.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("FIREBIRD"), raiz);
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), raiz + QStringLiteral("/lock"));
    ambiente.insert(QStringLiteral("FIREBIRD_TMP"), raiz + QStringLiteral("/tmp"));
    return ambiente;
}

} // namespace

QProcessEnvironment AmbienteMotorCompartilhado()
{
    // Built on the first call and shared afterwards. SuperClassic lets several processes open one
    // database file together, provided they use the same lock folder, which this environment gives
    // them.
    static const QProcessEnvironment ambiente
        = MontaRaiz(DatabaseFixture::TempDir() + QStringLiteral("/firebird-compartilhado"),
            QStringLiteral("ServerMode = SuperClassic\n"));
    return ambiente;
}

FirebirdServer& FirebirdServer::Instance()
{
    // Started on first use and stopped at process exit. Start calls TempDir while this object is
    // still being built, so the temporary folder's static is finished first and destroyed later:
    // the server stops before its files are removed.
    static FirebirdServer servidor;
    return servidor;
}

FirebirdServer::FirebirdServer()
{
    Start();
}

FirebirdServer::~FirebirdServer()
{
    // The guard matters beyond saving work: kill with 0 signals the caller's whole process group,
    // and with -1 every process it may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // 100 tries of 50 ms give about 5 seconds for an orderly shutdown before SIGKILL. waitpid also
    // reaps the child, so no zombie stays behind.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(50ms);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

void FirebirdServer::Start()
{
    if (!QFile::exists(kServidor) || !QFile::exists(kSegurancaSql))
        Falha(QStringLiteral("firebird3.0-server is not installed (bash tools/install-deps.sh)"));
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        Falha(QStringLiteral("isql-fb is not installed (bash tools/install-deps.sh)"));

    // A root folder of its own: the configuration, lock files and users of this server
    // touch nothing of the machine's Firebird nor of other test processes.
    m_root = DatabaseFixture::TempDir() + QStringLiteral("/firebird-server");
    // Chosen before the root is built, because firebird.conf has to carry the number.
    m_port = PortaLivre();
    const QString seguranca = m_root + QStringLiteral("/security3.fdb");
    const QProcessEnvironment ambiente = MontaRaiz(m_root,
        QStringLiteral("RemoteServicePort = %1\n"
                       "RemoteBindAddress = 127.0.0.1\n"
                       "SecurityDatabase = %2\n"
                       "ServerMode = Super\n")
            .arg(m_port)
            .arg(seguranca));

    // The security database, made by the engine itself, with the tests' user in it.
    const QString script = m_root + QStringLiteral("/security.sql");
    // Order matters in this script: the database must exist before the installed schema is read
    // into it, and the user is added only after that schema is committed.
    Escreve(script,
        QStringLiteral("create database '%1';\n"
                       "input '%2';\n"
                       "commit;\n"
                       "create or alter user %3 password '%4' using plugin Srp;\n"
                       "commit;\n")
            .arg(seguranca, kSegurancaSql, DatabaseFixture::kUser, DatabaseFixture::kPassword));
    QProcess criacao;
    criacao.setProcessEnvironment(ambiente);
    criacao.setProcessChannelMode(QProcess::MergedChannels);
    // Runs before the server starts, with the private environment, so isql opens the file through
    // the embedded engine. With -bail the first failing statement ends the script instead of
    // letting the rest run.
    criacao.start(isql,
        { QStringLiteral("-q"), QStringLiteral("-user"), DatabaseFixture::kUser,
            QStringLiteral("-bail"), QStringLiteral("-i"), script });
    if (!criacao.waitForFinished(kLimiteEsperaMs) || criacao.exitStatus() != QProcess::NormalExit
        || criacao.exitCode() != 0)
        Falha(QStringLiteral("the security database was not made: ")
            + QString::fromLocal8Bit(criacao.readAll()));

    // The server, ended with this process whatever way it ends.
    const QByteArray programa = kServidor.toLocal8Bit();
    const QByteArray registro = (m_root + QStringLiteral("/server.out")).toLocal8Bit();
    // Everything the child needs is prepared before the fork: in a process with several threads,
    // the child may only make async-signal-safe calls until execve, which rules out allocating Qt
    // strings there.
    std::vector<QByteArray> variaveis;
    for (const QString& v : ambiente.toStringList())
        variaveis.push_back(v.toLocal8Bit());
    // These pointers lead into the buffers of `variaveis`, so that vector must be complete before
    // they are taken and stay unchanged until execve.
    std::vector<char*> envp;
    for (QByteArray& v : variaveis)
        envp.push_back(v.data());
    // execve finds the end of the list by this null pointer.
    envp.push_back(nullptr);
    const pid_t pai = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0)
        Falha(QStringLiteral("fork failed"));
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent id reveals that, and the child leaves.
        if (::getppid() != pai)
            ::_exit(1);
        // Both output streams go to the file that the start failure message quotes.
        const int saida = ::open(registro.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (saida >= 0) {
            ::dup2(saida, STDOUT_FILENO);
            ::dup2(saida, STDERR_FILENO);
            ::close(saida);
        }
        char* argv[] = { const_cast<char*>(programa.constData()), nullptr };
        ::execve(programa.constData(), argv, envp.data());
        ::_exit(127);
    }
    // A loaded machine may take long to start it; the bound is for a server that never
    // answers.
    const QDeadlineTimer prazo(kLimiteEsperaMs);
    while (!prazo.hasExpired()) {
        if (Atende(m_port))
            return;
        // A server that exits early, for instance on a bad configuration, is noticed here within
        // about 50 ms instead of after the whole bound.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // The child is already reaped and its id may be reused, so it must not be signalled
            // later.
            m_pid = 0;
            Falha(QStringLiteral("the server ended at start: ")
                + Cauda(QString::fromLocal8Bit(registro))
                + Cauda(m_root + QStringLiteral("/firebird.log")));
        }
        std::this_thread::sleep_for(50ms);
    }
    Falha(QStringLiteral("the server does not answer on 127.0.0.1:%1").arg(m_port));
}

QString FirebirdServer::TemplateCopy(const QString& fileName)
{
    const QString origem = qEnvironmentVariable("PELK_TEMPLATE_DB");
    if (origem.isEmpty() || !QFile::exists(origem))
        Falha(QStringLiteral("PELK_TEMPLATE_DB does not name the template database"));
    const QString destino = m_root + u'/' + fileName;
    // QFile::copy refuses to overwrite, so an earlier copy of the same name goes first. Asking
    // again for a name therefore gives a fresh database.
    QFile::remove(destino);
    if (!QFile::copy(origem, destino))
        Falha(QStringLiteral("cannot copy the template database"));
    // The copy takes over the template's permissions, which may be read-only.
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(destino);
}
