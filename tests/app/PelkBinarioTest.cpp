// The built program run offscreen from a folder of its own: on a first start it writes
// config.ini, opens Dados/DADOS.GDB beside itself, makes the administrator and waits at
// the login; when the system closes the login it ends cleanly.
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "support/DatabaseFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

QStringList Linhas(TSQLConnection* conexao, const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(conexao);
    q.SQL() << sql;
    q.Open();
    QStringList linhas;
    for (q.First(); !q.Eof(); q.Next())
        linhas << q.Fields(0)->AsString();
    return linhas;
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
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    pelk.setProcessEnvironment(ambiente);
    pelk.setWorkingDirectory(QDir::tempPath());
    pelk.start(programa, {});
    ASSERT_TRUE(pelk.waitForStarted(10000));
    for (int i = 0; i < 600 && !QFile::exists(config); ++i)
        ASSERT_FALSE(pelk.waitForFinished(100)) << pelk.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(config));
    // The start-up timer fires a second after the loop starts; the login then waits for
    // the user, so the program must still be running well after that.
    EXPECT_FALSE(pelk.waitForFinished(5000)) << pelk.readAllStandardError().toStdString();

    // What the system does when it shuts down: asks the program to end.
    pelk.terminate();
    ASSERT_TRUE(pelk.waitForFinished(30000));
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
    EXPECT_EQ(Linhas(conexao.get(), QStringLiteral("select usuario from usuarios")),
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

    // Starts it and waits until it has read its settings and got past the start-up
    // timer; false when it ended on its own by then.
    bool InicioAteAEspera()
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(QDir::tempPath());
        processo.start(m_programa, {});
        if (!processo.waitForStarted(10000))
            return false;
        const QString config = m_pasta.filePath(QStringLiteral("config.ini"));
        for (int i = 0; i < 600 && !QFile::exists(config); ++i)
            if (processo.waitForFinished(100))
                return false;
        // The timer fires a second after the loop starts; what it shows then waits. The
        // wait is generous because a loaded machine may take seconds to get there, and
        // nothing outside the program tells when the box is up.
        return !processo.waitForFinished(8000);
    }

    QStringList Linhas(const QString& sql)
    {
        auto conexao = DatabaseFixture::Connect(m_banco);
        return ::Linhas(conexao.get(), sql);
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
    int status; // the exit status expected
    QStringList usuarios; // the users table afterwards
};

void PrintTo(const AvisoAberto& caso, std::ostream* os)
{
    *os << caso.nome;
}

const AvisoAberto kAvisosAbertos[] = {
    // The administrator is made, then the warning waits.
    { "system_not_configured_warning", {}, 0, { QStringLiteral("ADMIN") } },
    // The start-up failed and its error waits: the end still says it failed.
    { "startup_error_box",
        { QStringLiteral("insert into empresa (id, razao_social) values (1, 'RESTAURANTE UM')"),
            QStringLiteral("alter table usuarios drop ativo") },
        1, {} },
};

class PelkBinaryEnd : public ::testing::TestWithParam<AvisoAberto> { };

// The system ends the program (SIGTERM) while a modal box waits for a click: the box is
// cancelled and the program ends within 5 seconds, the database closed and as it was.
TEST_P(PelkBinaryEnd, SigtermWithAModalBoxOpenEndsWithinFiveSeconds)
{
    const AvisoAberto& caso = GetParam();
    ProgramaNaPasta pelk(caso.sql);
    ASSERT_TRUE(pelk.InicioAteAEspera()) << pelk.processo.readAllStandardError().toStdString();

    pelk.processo.terminate();
    const bool terminou = pelk.processo.waitForFinished(5000);
    if (!terminou) {
        pelk.processo.kill();
        pelk.processo.waitForFinished(10000);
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
