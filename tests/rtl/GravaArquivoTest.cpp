// Files written whole or appended, checked to the disk: on a full disk, or when any step
// fails, the old file stays byte for byte and no temporary is left.
#include "rtl/GravaArquivo.h"

#include "support/DiscoCheio.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray Le(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Cria(const QString& nome, const QByteArray& bytes)
{
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

const QString kDiscoCheio = QStringLiteral("o disco está cheio");

// Restores the switch whatever a test left in it.
class GravaArquivo : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv(kFalhaGravacaoVariavel); }
};

// The reproducer of a full disk: 24 bytes on the disk, then 10, 16,000 and 100,000 bytes
// written over them. Each write fails saying the disk is full; the 24 bytes stay; once
// the room comes back the same write goes through whole.
TEST_F(GravaArquivo, AFullDiskLeavesTheOldFileAndTheNextWriteHeals)
{
    DiscoPequeno disco;
    const QString nome = disco.Caminho(QStringLiteral("ArqVerifica.ini"));
    const QByteArray antigo("[GERAL]\r\nDECIMAIS=2\r\n\r\n"); // 9 + 12 + 2 = 23 bytes
    Cria(nome, antigo + 'x');
    disco.Enche();
    for (const qsizetype tamanho : { 10, 16000, 100000 }) {
        SCOPED_TRACE(tamanho);
        try {
            GravaArquivoInteiro(nome, QByteArray(tamanho, 'n'));
            ADD_FAILURE() << "no error on a full disk";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(kDiscoCheio)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(nome)) << e.Message().toStdString();
        }
        EXPECT_EQ(Le(nome), antigo + 'x');
        EXPECT_EQ(disco.Arquivos(), QStringList { QStringLiteral("ArqVerifica.ini") });
    }
    disco.Libera();
    GravaArquivoInteiro(nome, QByteArray(100000, 'n'));
    EXPECT_EQ(Le(nome), QByteArray(100000, 'n'));
    EXPECT_EQ(disco.Arquivos(), QStringList { QStringLiteral("ArqVerifica.ini") });
}

// Each step of the routine failing, as the switch makes it: before the rename the old
// file stays whole and no temporary is left; a failed flush of the folder, after the
// rename, is still reported (the new file is in place but may not be on the disk yet).
TEST_F(GravaArquivo, EveryStepThatFailsLeavesTheOldFileAndNoTemporary)
{
    struct Caso {
        const char* passo;
        bool novoNoLugar;
    };
    for (const Caso& caso :
        { Caso { "abrir", false }, Caso { "gravar", false }, Caso { "sincronizar", false },
            Caso { "tamanho", false }, Caso { "renomear", false }, Caso { "pasta", true } }) {
        SCOPED_TRACE(caso.passo);
        QTemporaryDir dir;
        const QString nome = dir.filePath(QStringLiteral("ECFVirtual.ini"));
        Cria(nome, "antigo\r\n");
        qputenv(kFalhaGravacaoVariavel, caso.passo);
        try {
            GravaArquivoInteiro(nome, "novo conteudo\r\n");
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(kDiscoCheio)) << e.Message().toStdString();
        }
        qunsetenv(kFalhaGravacaoVariavel);
        EXPECT_EQ(Le(nome), caso.novoNoLugar ? QByteArray("novo conteudo\r\n") : "antigo\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("ECFVirtual.ini") });
        GravaArquivoInteiro(nome, "curado\r\n");
        EXPECT_EQ(Le(nome), "curado\r\n");
    }
}

// The switch limited to one file's name leaves the others alone.
TEST_F(GravaArquivo, TheSwitchCanAimAtOneFile)
{
    QTemporaryDir dir;
    qputenv(kFalhaGravacaoVariavel, "sincronizar@ECFVirtualMFD.txt");
    EXPECT_THROW(
        GravaArquivoInteiro(dir.filePath(QStringLiteral("ECFVirtualMFD.txt")), "a"), EInOutError);
    GravaArquivoInteiro(dir.filePath(QStringLiteral("ECFVirtual.ini")), "b");
    EXPECT_EQ(Le(dir.filePath(QStringLiteral("ECFVirtual.ini"))), "b");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ECFVirtualMFD.txt"))));
}

// An append that does not reach the disk whole is taken back: the journal keeps exactly
// the lines it had, at every failing step and on a real full disk.
TEST_F(GravaArquivo, AnAppendThatFailsIsCutBack)
{
    const QByteArray antes("000001|2024-03-01 10:00:00|CF|linha\r\n");
    const QByteArray documento
        = QByteArray("000002|2024-03-01 10:01:00|CF|") + QByteArray(9000, 'y');
    for (const char* passo : { "abrir", "gravar", "sincronizar", "tamanho" }) {
        SCOPED_TRACE(passo);
        QTemporaryDir dir;
        const QString nome = dir.filePath(QStringLiteral("ECFVirtualMFD.txt"));
        Cria(nome, antes);
        qputenv(kFalhaGravacaoVariavel, passo);
        try {
            AcrescentaArquivo(nome, documento);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(kDiscoCheio)) << e.Message().toStdString();
        }
        qunsetenv(kFalhaGravacaoVariavel);
        EXPECT_EQ(Le(nome), antes);
    }

    DiscoPequeno disco;
    const QString nome = disco.Caminho(QStringLiteral("ECFVirtualMFD.txt"));
    Cria(nome, antes);
    disco.Enche();
    EXPECT_THROW(AcrescentaArquivo(nome, documento), EInOutError);
    EXPECT_EQ(Le(nome), antes);
    disco.Libera();
    AcrescentaArquivo(nome, documento);
    EXPECT_EQ(Le(nome), antes + documento);
}

// A file made a piece at a time and never confirmed leaves the old one and nothing else;
// an error on the way says the disk is full.
TEST_F(GravaArquivo, APieceWiseFileNotConfirmedLeavesTheOldOne)
{
    DiscoPequeno disco;
    const QString nome = disco.Caminho(QStringLiteral("efd.txt"));
    Cria(nome, "anterior");
    {
        TArquivoInteiro arquivo(nome);
        arquivo.Grava("|0000|");
    }
    EXPECT_EQ(Le(nome), "anterior");
    EXPECT_EQ(disco.Arquivos(), QStringList { QStringLiteral("efd.txt") });

    disco.Enche();
    try {
        TArquivoInteiro arquivo(nome);
        for (int i = 0; i < 200; ++i)
            arquivo.Grava(QByteArray(64 * 1024, 'z'));
        arquivo.Confirma();
        ADD_FAILURE() << "no error on a full disk";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(kDiscoCheio)) << e.Message().toStdString();
    }
    disco.Libera();
    EXPECT_EQ(Le(nome), "anterior");
    EXPECT_EQ(disco.Arquivos(), QStringList { QStringLiteral("efd.txt") });
}

// A temporary left by a process that died writing the file goes with the next write;
// the new version keeps the old file's permissions.
TEST_F(GravaArquivo, ALeftoverTemporaryGoesAndPermissionsStay)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("paf.txt"));
    Cria(nome, "antigo");
    ASSERT_EQ(::chmod(QFile::encodeName(nome).constData(), 0600), 0);
    Cria(nome + QStringLiteral(".tmp"), "restos de uma geração morta");
    GravaArquivoInteiro(nome, "novo");
    EXPECT_EQ(Le(nome), "novo");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("paf.txt") });
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(nome).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Other errors of the system are named in Portuguese; a missing folder is one.
TEST_F(GravaArquivo, OtherErrorsAreNamed)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("falta/x.txt"));
    try {
        GravaArquivoInteiro(nome, "x");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral("Não foi possível gravar o arquivo %1: a pasta não existe (erro %2 do "
                           "sistema).")
                .arg(nome)
                .arg(ENOENT));
    }
    EXPECT_EQ(MensagemFalhaGravacao(QStringLiteral("a.txt"), EACCES),
        QStringLiteral("Não foi possível gravar o arquivo a.txt: permissão negada (erro %1 do "
                       "sistema).")
            .arg(EACCES));
}

} // namespace
