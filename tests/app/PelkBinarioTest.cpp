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

} // namespace
