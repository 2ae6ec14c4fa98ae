#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ExeDirTest : public ::testing::Test {
protected:
    void SetUp() override { SetExeDir(m_dir.path()); }
    void TearDown() override { SetExeDir(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(ExeDirTest, WindowsRelativePathsJoinTheExecutableFolder)
{
    EXPECT_EQ(ExeDir(), m_dir.path() + QDir::separator());
    EXPECT_EQ(ExePath(QStringLiteral("Dados\\DADOS.GDB")),
        m_dir.path() + QStringLiteral("/Dados/DADOS.GDB"));
    EXPECT_EQ(ExePath(QStringLiteral("config.ini")), m_dir.path() + QStringLiteral("/config.ini"));
    EXPECT_EQ(ExePath(QStringLiteral("/var/x\\y.txt")), QStringLiteral("/var/x/y.txt"));
}

TEST_F(ExeDirTest, FoldersAndFiles)
{
    const QString folder = ExePath(QStringLiteral("a\\b\\c"));
    EXPECT_FALSE(DirectoryExists(folder));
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

} // namespace
