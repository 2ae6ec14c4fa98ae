/*
 * Exercises the path, file and program helpers on real temporary folders. The fixture points the
 * executable folder at such a folder, so relative paths with backslashes can be resolved and then
 * created, tested and deleted. The other tests cover splitting names, which is pure text work, the
 * overwrite rules of rename and copy, and the launch of a program that is not waited for.
 */
#include "rtl/SysUtils.h"
#include "support/Espera.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The executable folder is set outside the fixture, so it would outlive a test. TearDown resets it
// before m_dir is destroyed, and later tests do not inherit a deleted folder.
class ExeDirTest : public ::testing::Test {
protected:
    void SetUp() override { SetExeDir(m_dir.path()); }
    void TearDown() override { SetExeDir(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(ExeDirTest, WindowsRelativePathsJoinTheExecutableFolder)
{
    // The folder was set without a trailing separator, yet ExeDir returns one.
    EXPECT_EQ(ExeDir(), m_dir.path() + QDir::separator());
    EXPECT_EQ(ExePath(QStringLiteral("Dados\\DADOS.GDB")),
        m_dir.path() + QStringLiteral("/Dados/DADOS.GDB"));
    EXPECT_EQ(ExePath(QStringLiteral("config.ini")), m_dir.path() + QStringLiteral("/config.ini"));
    // An absolute path is not joined to the folder, but its backslashes are still converted.
    EXPECT_EQ(ExePath(QStringLiteral("/var/x\\y.txt")), QStringLiteral("/var/x/y.txt"));
}

TEST_F(ExeDirTest, FoldersAndFiles)
{
    const QString folder = ExePath(QStringLiteral("a\\b\\c"));
    EXPECT_FALSE(DirectoryExists(folder));
    // None of the three levels exists yet, so the call has to create the parents as well.
    EXPECT_TRUE(ForceDirectories(folder));
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_FALSE(FileExists(folder));

    const QString file = IncludeTrailingPathDelimiter(folder) + QStringLiteral("x.txt");
    EXPECT_FALSE(FileExists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    // Deleting a file that is already gone reports false.
    EXPECT_FALSE(DeleteFile(file));
}

TEST(Paths, NamePartsWithEitherSeparator)
{
    struct Row {
        const char* name;
        const char* path;
        const char* fileName;
        const char* filePath;
        const char* ext;
    };
    // The folder part keeps its own separators, the last one included, and is empty for a bare
    // name. A dot counts as an extension only after the last separator, so /a.b/arquivo has none.
    const Row rows[] = {
        { "windows", "C:\\Dados\\DADOS.GDB", "DADOS.GDB", "C:\\Dados\\", ".GDB" },
        { "native", "/opt/pelk/config.ini", "config.ini", "/opt/pelk/", ".ini" },
        { "bare", "cupom.ini", "cupom.ini", "", ".ini" },
        { "dot_in_folder", "/a.b/arquivo", "arquivo", "/a.b/", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QString::fromUtf8(row.path);
        EXPECT_EQ(ExtractFileName(path), QString::fromUtf8(row.fileName));
        EXPECT_EQ(ExtractFilePath(path), QString::fromUtf8(row.filePath));
        EXPECT_EQ(ExtractFileExt(path), QString::fromUtf8(row.ext));
    }
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/x/Pelk.exe"), QStringLiteral(".ini")),
        QStringLiteral("/x/Pelk.ini"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a.b/arquivo"), QStringLiteral(".txt")),
        QStringLiteral("/a.b/arquivo.txt"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/x")), QStringLiteral("/x/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/x/")), QStringLiteral("/x/"));
}

// A file renamed into place never replaces one still there; a copy replaces its target
// unless told not to.
TEST(Paths, RenameAndCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto escreve = [&](const char* nome, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto le = [&](const char* nome) {
        QFile f(dir.filePath(QLatin1String(nome)));
        // The marker text tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const auto caminho = [&](const char* nome) { return dir.filePath(QLatin1String(nome)); };
    escreve("a.tmp", "novo");
    escreve("b.001", "antigo");
    EXPECT_FALSE(RenameFile(caminho("a.tmp"), caminho("b.001")));
    EXPECT_EQ(le("b.001"), QByteArray("antigo"));
    // This also shows that the refused rename left its source in place.
    EXPECT_TRUE(RenameFile(caminho("a.tmp"), caminho("c.001")));
    EXPECT_EQ(le("c.001"), QByteArray("novo"));
    EXPECT_EQ(le("a.tmp"), QByteArray("<none>"));
    EXPECT_FALSE(RenameFile(caminho("a.tmp"), caminho("d.001")));

    // True as the third argument means fail if the target exists.
    EXPECT_FALSE(CopyFile(caminho("c.001"), caminho("b.001"), true));
    EXPECT_EQ(le("b.001"), QByteArray("antigo"));
    EXPECT_TRUE(CopyFile(caminho("c.001"), caminho("b.001"), false));
    EXPECT_EQ(le("b.001"), QByteArray("novo"));
    EXPECT_FALSE(CopyFile(caminho("nenhum"), caminho("e.001"), false));
}

// A started program runs on its own: this one leaves a file behind.
TEST(Paths, ProgramStartedOnItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program is a shell script despite its name; the system starts it through its first line.
    const QString programa = dir.filePath(QStringLiteral("gerenciador.exe"));
    const QString marca = dir.filePath(QStringLiteral("marca"));
    QFile f(programa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((QStringLiteral("#!/bin/sh\necho ok > '") + marca + QStringLiteral("'\n")).toUtf8());
    // The file must be closed first, which flushes the script; Linux also refuses to execute a
    // file still open for writing.
    f.close();
    // The shell has to read the script, so execute permission alone would not do.
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(WinExec(programa, SW_SHOWMAXIMIZED));
    // WinExec returns before the script has finished, so the marker file is waited for rather than
    // checked once.
    EXPECT_TRUE(EsperaAte([&] { return QFile::exists(marca); }));
    EXPECT_FALSE(WinExec(dir.filePath(QStringLiteral("nenhum.exe")), SW_SHOWNORMAL));
}

} // namespace
