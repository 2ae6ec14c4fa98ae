// The connection module: config.ini written with its defaults or read as it is, the
// main connection opened and published, and what a database that cannot be opened
// does to the start of the program.
#include "data/uDmConexao.h"
#include "data/uLibrary.h"
#include "rtl/Classes.h"
#include "rtl/Forms.h"
#include "rtl/IniFiles.h"
#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The engine's message for a database that cannot be opened.
QString OpenError(const QString& database)
{
    try {
        DatabaseFixture::Connect(database);
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return QString();
}

QByteArray ReadBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file's permission bits, as the system reports them.
unsigned ModoDe(const QString& name)
{
    struct stat st { };
    EXPECT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0) << name.toStdString();
    return st.st_mode & 07777;
}

// A process mask that lets every new file be read by others, as many systems set it.
class MascaraAberta {
public:
    MascaraAberta()
        : m_antes(::umask(022))
    {
    }
    ~MascaraAberta() { ::umask(m_antes); }

private:
    mode_t m_antes;
};

// A fresh executable folder with a copy of the template database in Dados/.
class ConexaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedExeDir = ExeDir();
        SetExeDir(m_dir.path());
        QDir(m_dir.path()).mkdir(QStringLiteral("Dados"));
        m_database = m_dir.filePath(QStringLiteral("Dados/DADOS.GDB"));
        ASSERT_TRUE(QFile::copy(DatabaseFixture::TemplateCopy(), m_database));
        QFile::setPermissions(m_database, QFile::ReadOwner | QFile::WriteOwner);
        m_config = m_dir.filePath(QStringLiteral("config.ini"));
        Application->Initialize();
    }

    void TearDown() override
    {
        SetExeDir(m_savedExeDir);
        Application->Initialize();
    }

    QTemporaryDir m_dir;
    QString m_savedExeDir;
    QString m_database;
    QString m_config;
};

TEST_F(ConexaoTest, MissingConfigIsWrittenWithTheDefaultsAndTheDatabaseOpened)
{
    ASSERT_FALSE(QFile::exists(m_config));
    const MascaraAberta mascara;
    {
        ScriptedDialogs dialogs; // no box
        TDmConexao dm;
        EXPECT_TRUE(dm.ConexaoDBX->Connected());
        EXPECT_EQ(gConexao, dm.ConexaoDBX.get());
        EXPECT_EQ(
            dm.ConexaoDBX->Param(QStringLiteral("Database")), QDir::toNativeSeparators(m_database));
        EXPECT_FALSE(dm.ConexaoVORNIK->Connected());
        EXPECT_FALSE(Application->Terminated());
    }
    EXPECT_EQ(gConexao, nullptr);
    // It holds the database password: nobody but its owner reads it.
    EXPECT_EQ(ModoDe(m_config), 0600u);

    TIniFile ini(m_config);
    TStringList sections;
    ini.ReadSections(sections);
    ASSERT_EQ(sections.Count(), 1);
    EXPECT_EQ(sections.Strings(0), QStringLiteral("DADOS"));
    TStringList keys;
    ini.ReadSection(QStringLiteral("DADOS"), keys);
    ASSERT_EQ(keys.Count(), 4);
    struct Row {
        const char* key;
        QString value;
    };
    const Row rows[] = {
        { "PATH", QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/Dados/DADOS.GDB")) },
        { "PATHV15", QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/Dados/BASE.GDB")) },
        { "USUARIO", QStringLiteral("SYSDBA") },
        { "SENHA", QStringLiteral("plumtrove") },
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(keys.Strings(i), QString::fromLatin1(rows[i].key));
        EXPECT_EQ(ini.ReadString(QStringLiteral("DADOS"), keys.Strings(i), QStringLiteral("?")),
            rows[i].value);
    }
}

TEST_F(ConexaoTest, MissingKeyIsReadWithItsDefaultAndTheFileLeftAlone)
{
    const QByteArray bytes = "[SPED]\r\nPERFIL=A\r\n\r\n[DADOS]\r\nPATH="
        + QDir::toNativeSeparators(m_database).toUtf8() + "\r\nSENHA=plumtrove\r\n; comment\r\n";
    WriteBytes(m_config, bytes);
    ScriptedDialogs dialogs;
    TDmConexao dm;
    EXPECT_EQ(dm.sUser, QStringLiteral("SYSDBA"));
    EXPECT_EQ(dm.sPathZ15, ExePath(QStringLiteral("Dados\\BASE.GDB")));
    EXPECT_TRUE(dm.ConexaoDBX->Connected());
    EXPECT_EQ(ReadBytes(m_config), bytes);
}

// A file written by hand (or by a version that left it open to every user) is closed to
// others when read, its bytes as they were; a later write keeps it closed.
TEST_F(ConexaoTest, AConfigReadableByOthersIsClosedToThemAndKeptAsItIs)
{
    const MascaraAberta mascara;
    const QByteArray bytes = "[DADOS]\r\nPATH=" + QDir::toNativeSeparators(m_database).toUtf8()
        + "\r\nUSUARIO=SYSDBA\r\nSENHA=plumtrove\r\n";
    WriteBytes(m_config, bytes);
    ASSERT_TRUE(QFile::setPermissions(
        m_config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(ModoDe(m_config), 0644u);
    {
        ScriptedDialogs dialogs;
        TDmConexao dm;
        EXPECT_TRUE(dm.ConexaoDBX->Connected());
    }
    EXPECT_EQ(ModoDe(m_config), 0600u);
    EXPECT_EQ(ReadBytes(m_config), bytes);

    TIniFile(m_config).WriteString(
        QStringLiteral("SPED"), QStringLiteral("PERFIL"), QStringLiteral("A"));
    EXPECT_EQ(ModoDe(m_config), 0600u);
}

TEST_F(ConexaoTest, UnopenableDatabaseShowsOneErrorAndEndsTheProgram)
{
    const QString missing = m_dir.filePath(QStringLiteral("Dados/NAOEXISTE.GDB"));
    TIniFile(m_config).WriteString(QStringLiteral("DADOS"), QStringLiteral("PATH"), missing);
    const QString error = OpenError(missing);
    ASSERT_FALSE(error.isEmpty());

    ScriptedDialogs dialogs;
    // What happened in Portuguese first, then the engine's own text.
    dialogs.ExpectMessage(QStringLiteral("Erro: O arquivo do banco de dados \"") + missing
            + QStringLiteral("\" não pôde ser aberto: verifique o caminho em config.ini.\n\n")
            + error,
        TMsgDlgType::mtWarning);
    TDmConexao dm;
    dialogs.VerifyAndClear();
    EXPECT_FALSE(dm.ConexaoDBX->Connected());
    EXPECT_EQ(gConexao, nullptr);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_NE(Application->ExitCode(), 0);
    EXPECT_FALSE(QFile::exists(missing));
}

// A second program on the same database file, both without a server: the engine of the
// first holds the file, and the second is told so in Portuguese before the engine's
// text, then ends.
TEST_F(ConexaoTest, DatabaseFileOpenInAnotherProgramIsExplainedInPortuguese)
{
    TIniFile(m_config).WriteString(QStringLiteral("DADOS"), QStringLiteral("PATH"), m_database);
    // The other program: isql-fb attached to the file, answering once it is.
    QProcess outro;
    outro.start(QStringLiteral("isql-fb"),
        { QStringLiteral("-q"), QStringLiteral("-user"), DatabaseFixture::kUser,
            QStringLiteral("-password"), DatabaseFixture::kPassword, m_database });
    ASSERT_TRUE(outro.waitForStarted(kLimiteEsperaMs));
    outro.write("select 'ANEXADO' from rdb$database;\n");
    QByteArray saida;
    while (!saida.contains("ANEXADO") && outro.state() == QProcess::Running) {
        outro.waitForReadyRead(kLimiteEsperaMs);
        saida += outro.readAll();
    }
    ASSERT_TRUE(saida.contains("ANEXADO")) << saida.constData();

    // The engine's text names the file and the lock: only its start is ours to fix.
    struct Gravador : ScriptedDialogs {
        int Show(const TDialogRequest& pedido) override
        {
            textos << pedido.text;
            return mrOk;
        }
        QStringList textos;
    } dialogs;
    TDmConexao dm;
    ASSERT_EQ(dialogs.textos.size(), 1);
    const QString mostrada = dialogs.textos.value(0);
    outro.write("quit;\n");
    outro.closeWriteChannel();
    outro.waitForFinished(kLimiteEsperaMs);

    const QString esperada = QStringLiteral("Erro: O banco de dados \"") + m_database
        + QStringLiteral("\" já está aberto por outro programa neste computador. Um arquivo de "
                         "banco sem servidor só pode ser usado por um programa de cada vez: "
                         "para vários terminais, use um servidor Firebird.\n\n");
    EXPECT_TRUE(mostrada.startsWith(esperada)) << mostrada.toStdString();
    // The engine's text follows: its lock error on the file.
    EXPECT_TRUE(mostrada.mid(esperada.size()).contains(m_database)) << mostrada.toStdString();
    EXPECT_FALSE(dm.ConexaoDBX->Connected());
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(ConexaoTest, OlderDatabaseMissingLeavesTheMainConnectionOpen)
{
    ScriptedDialogs dialogs;
    TDmConexao dm;
    ASSERT_TRUE(dm.ConexaoDBX->Connected());
    const QString missing = ExePath(QStringLiteral("Dados\\BASE.GDB"));
    ASSERT_EQ(dm.sPathZ15, missing);
    dialogs.ExpectMessage(QStringLiteral("O arquivo do banco de dados \"") + missing
        + QStringLiteral("\" não pôde ser aberto: verifique o caminho em config.ini.\n\n")
        + OpenError(missing));
    EXPECT_FALSE(dm.ConectaBancoVORNIK());
    dialogs.VerifyAndClear();
    EXPECT_FALSE(dm.ConexaoVORNIK->Connected());
    EXPECT_TRUE(dm.ConexaoDBX->Connected());
    EXPECT_EQ(gConexao, dm.ConexaoDBX.get());
    EXPECT_FALSE(Application->Terminated());

    // With the file there, the older database opens with the same user.
    ASSERT_TRUE(QFile::copy(m_database, missing));
    QFile::setPermissions(missing, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(dm.ConectaBancoVORNIK());
    EXPECT_EQ(dm.ConexaoVORNIK->Param(QStringLiteral("User_Name")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(dm.ConexaoVORNIK->Param(QStringLiteral("Database")), missing);
}

} // namespace
