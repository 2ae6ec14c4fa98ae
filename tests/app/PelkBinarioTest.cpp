// The built program run offscreen from a folder of its own: on a first start it writes
// config.ini, opens Dados/DADOS.GDB beside itself, makes the administrator and waits at
// the login; when the system closes the login it ends cleanly. While it runs, the test
// reads its database through isql with the engine in its shared mode: what the start-up
// timer wrote tells that the timer has run and its window waits.
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/FirebirdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// What isql prints for one statement on `banco`, read beside the program that has it open.
QString Isql(const QString& banco, const QString& sql)
{
    QProcess isql;
    isql.setProcessEnvironment(AmbienteMotorCompartilhado());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStandardPaths::findExecutable(QStringLiteral("isql-fb")),
        { QStringLiteral("-q"), QStringLiteral("-user"), DatabaseFixture::kUser, banco });
    isql.write((sql + QStringLiteral(";\n")).toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(kLimiteEsperaMs)) {
        isql.kill();
        isql.waitForFinished();
    }
    return QString::fromLocal8Bit(isql.readAll());
}

// Waits while `programa` runs until the database holds a row of `tabela` that meets
// `condicao`: what the program writes once its start-up timer has run. False when the
// program ended first, or the row never came.
bool EsperaLinha(
    QProcess& programa, const QString& banco, const QString& tabela, const QString& condicao)
{
    // The marker is built by the query, so the statement's own text never matches.
    const QString sql
        = QStringLiteral("select 'ACHOU' || count(*) from %1 where %2").arg(tabela, condicao);
    const QDeadlineTimer prazo(kLimiteEsperaMs);
    while (!prazo.hasExpired()) {
        const QString saida = Isql(banco, sql);
        if (saida.contains(QStringLiteral("ACHOU")) && !saida.contains(QStringLiteral("ACHOU0")))
            return true;
        if (programa.state() == QProcess::NotRunning || programa.waitForFinished(50))
            return false;
    }
    return false;
}

// Starts the program at `executavel` offscreen, with the engine in its shared mode.
void Inicia(QProcess& programa, const QString& executavel)
{
    QProcessEnvironment ambiente = AmbienteMotorCompartilhado();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programa.setProcessEnvironment(ambiente);
    programa.setWorkingDirectory(QDir::tempPath());
    programa.start(executavel, {});
}

TEST(PelkBinary, FirstStartWritesConfigWaitsAtTheLoginAndEndsWhenItIsClosed)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = pasta.filePath(QStringLiteral("Pelk"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELK_BINARY), programa));
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("Dados")));
    const QString banco = pasta.filePath(QStringLiteral("Dados/DADOS.GDB"));
    ASSERT_TRUE(QFile::copy(DatabaseFixture::TemplateCopy(), banco));
    QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The engine is embedded: this connection ends before the program opens the file.
        auto conexao = DatabaseFixture::Connect(banco);
        conexao->ExecuteDirect(QStringLiteral("delete from usuarios"));
        conexao->ExecuteDirect(QStringLiteral("delete from config"));
        conexao->ExecuteDirect(QStringLiteral("delete from empresa"));
        conexao->ExecuteDirect(
            QStringLiteral("insert into empresa (id, razao_social) values (1, 'RESTAURANTE UM')"));
    }
    const QString config = pasta.filePath(QStringLiteral("config.ini"));
    ASSERT_FALSE(QFile::exists(config));

    QProcess pelk;
    Inicia(pelk, programa);
    ASSERT_TRUE(pelk.waitForStarted(kLimiteEsperaMs));
    // The administrator is made by the start-up timer right before the login shows; the
    // login then waits for the user, so the program is still running.
    ASSERT_TRUE(
        EsperaLinha(pelk, banco, QStringLiteral("usuarios"), QStringLiteral("usuario = 'ADMIN'")))
        << pelk.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(config));
    ASSERT_EQ(pelk.state(), QProcess::Running);

    // What the system does when it shuts down: asks the program to end.
    pelk.terminate();
    ASSERT_TRUE(pelk.waitForFinished(kLimiteEsperaMs));
    const QString erros = QString::fromLocal8Bit(pelk.readAllStandardError());
    EXPECT_EQ(pelk.exitStatus(), QProcess::NormalExit) << erros.toStdString();
    EXPECT_EQ(pelk.exitCode(), 0) << erros.toStdString();

    TIniFile ini(config);
    const QString dados = QStringLiteral("DADOS");
    TStringList chaves;
    ini.ReadSection(dados, chaves);
    EXPECT_EQ(chaves.Count(), 4) << chaves.Text().toStdString();
    EXPECT_EQ(
        QFileInfo(ini.ReadString(dados, QStringLiteral("PATH"), QString())).canonicalFilePath(),
        QFileInfo(banco).canonicalFilePath());
    EXPECT_EQ(
        ini.ReadString(dados, QStringLiteral("USUARIO"), QString()), QStringLiteral("SYSDBA"));
    EXPECT_EQ(
        ini.ReadString(dados, QStringLiteral("SENHA"), QString()), QStringLiteral("plumtrove"));

    // The administrator is made right before the login shows.
    auto conexao = DatabaseFixture::Connect(banco);
    EXPECT_EQ(Linhas(QStringLiteral("select usuario from usuarios"), conexao.get()),
        QStringList { QStringLiteral("ADMIN") });
}

// The program run from a folder of its own on a copy of the template whose companies and
// users are emptied and then changed by `sql`.
class ProgramaNaPasta {
public:
    explicit ProgramaNaPasta(const QStringList& sql)
    {
        EXPECT_TRUE(m_pasta.isValid());
        m_programa = m_pasta.filePath(QStringLiteral("Pelk"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(PELK_BINARY), m_programa));
        QFile::setPermissions(m_programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(QDir(m_pasta.path()).mkdir(QStringLiteral("Dados")));
        m_banco = m_pasta.filePath(QStringLiteral("Dados/DADOS.GDB"));
        EXPECT_TRUE(QFile::copy(DatabaseFixture::TemplateCopy(), m_banco));
        QFile::setPermissions(m_banco, QFile::ReadOwner | QFile::WriteOwner);
        auto conexao = DatabaseFixture::Connect(m_banco);
        for (const char* tabela : { "usuarios", "config", "empresa" })
            conexao->ExecuteDirect(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        for (const QString& comando : sql)
            conexao->ExecuteDirect(comando);
    }

    // Starts it and waits until its start-up timer has written the row of `tabela` that
    // meets `condicao`, right before the box it then shows; false when it ended on its
    // own first.
    bool InicioAteAEspera(const QString& tabela, const QString& condicao)
    {
        Inicia(processo, m_programa);
        return processo.waitForStarted(kLimiteEsperaMs)
            && EsperaLinha(processo, m_banco, tabela, condicao);
    }

    QStringList Linhas(const QString& sql)
    {
        auto conexao = DatabaseFixture::Connect(m_banco);
        return ::Linhas(sql, conexao.get());
    }

    QProcess processo;

private:
    QTemporaryDir m_pasta;
    QString m_programa;
    QString m_banco;
};

// What the program waits on when the system ends it, with no user to click.
struct AvisoAberto {
    const char* nome;
    QStringList sql;
    // The row the start-up timer writes right before the box shows.
    QString tabela;
    QString condicao;
    int status; // the exit status expected
    QStringList usuarios; // the users table afterwards
};

void PrintTo(const AvisoAberto& caso, std::ostream* os)
{
    *os << caso.nome;
}

const AvisoAberto kAvisosAbertos[] = {
    // The administrator is made, then the warning waits.
    { "system_not_configured_warning", {}, QStringLiteral("usuarios"),
        QStringLiteral("usuario = 'ADMIN'"), 0, { QStringLiteral("ADMIN") } },
    // The start-up failed and its error waits: the end still says it failed. The
    // administrator's save is refused, and the refusal leaves a trace of its own that
    // outlives the save's rollback.
    { "startup_error_box",
        { QStringLiteral("insert into empresa (id, razao_social) values (1, 'RESTAURANTE UM')"),
            QStringLiteral("create table tentativas (n integer)"),
            QStringLiteral("create exception e_sem_usuario 'USUARIOS BLOQUEADOS'"),
            QStringLiteral("create trigger t_sem_usuario for usuarios before insert as begin "
                           "in autonomous transaction do insert into tentativas values (1); "
                           "exception e_sem_usuario; end") },
        QStringLiteral("tentativas"), QStringLiteral("n = 1"), 1, {} },
};

class PelkBinaryEnd : public ::testing::TestWithParam<AvisoAberto> { };

// The system ends the program (SIGTERM) while a modal box waits for a click: the box is
// cancelled and the program ends without anybody, the database closed and as it was.
TEST_P(PelkBinaryEnd, SigtermWithAModalBoxOpenEndsTheProgram)
{
    const AvisoAberto& caso = GetParam();
    ProgramaNaPasta pelk(caso.sql);
    ASSERT_TRUE(pelk.InicioAteAEspera(caso.tabela, caso.condicao))
        << pelk.processo.readAllStandardError().toStdString();

    pelk.processo.terminate();
    const bool terminou = pelk.processo.waitForFinished(kLimiteEsperaMs);
    if (!terminou) {
        pelk.processo.kill();
        pelk.processo.waitForFinished();
    }
    const QString erros = QString::fromLocal8Bit(pelk.processo.readAllStandardError());
    ASSERT_TRUE(terminou) << erros.toStdString();
    EXPECT_EQ(pelk.processo.exitStatus(), QProcess::NormalExit) << erros.toStdString();
    EXPECT_EQ(pelk.processo.exitCode(), caso.status) << erros.toStdString();
    EXPECT_EQ(pelk.Linhas(QStringLiteral("select usuario from usuarios")), caso.usuarios);
    EXPECT_TRUE(pelk.Linhas(QStringLiteral("select id_empresa from config")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Aviso, PelkBinaryEnd, ::testing::ValuesIn(kAvisosAbertos),
    [](const ::testing::TestParamInfo<AvisoAberto>& info) { return std::string(info.param.nome); });

} // namespace
