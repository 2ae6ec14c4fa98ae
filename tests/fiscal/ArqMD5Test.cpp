// The signed program-file list ArqMD5.txt: the golden list of data/arqmd5 (the program,
// two libraries, a name past 50 characters), its EAD line verified with the public half
// of a key the test makes, the digest of the final file, the names that are listed and
// how, and a file that cannot be read.
#include "FiscalFixture.h"
#include "rtl/Win1252.h"
#include "support/ChaveEAD.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

QString PastaDados()
{
    return qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/fiscal/data/arqmd5/");
}

QByteArray Le(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ArqMD5Test : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        Sql(QStringLiteral("delete from dados_tecnicos"));
        Sql(QStringLiteral("insert into dados_tecnicos (id, cnpj, inscest, inscmun, empresa, "
                           "nr_laudo_tecnico, denominacao, versao) values (1, '1234567000195', "
                           "'110042490114', '12345', 'CASA DE SOFTWARE INFORMÁTICA LTDA', "
                           "'LAU0012024', 'PELK COMANDA', '16.0.0.1')"));
        ASSERT_FALSE(s_chave.isEmpty());
        Grava(QStringLiteral("ChavePrivadaEAD.pem"), s_chave.toLatin1());
    }

    static void Grava(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(ExeDir() + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    // The program as the list sees it: the running binary's name in the executable's folder.
    static QString Programa()
    {
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }
    TFuncoesPAF& Paf() { return *Dm().PAFECF; }
    static QList<QByteArray> Linhas(const QByteArray& bytes)
    {
        QList<QByteArray> linhas = bytes.split('\n');
        if (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        return linhas;
    }

    static inline const QString s_chave = chave_ead::GeraChavePEM();
};

TEST_F(ArqMD5Test, GoldenListSignedAndItsDigestReturned)
{
    ASSERT_EQ(Programa(), QStringLiteral("arqmd5_tests")) << "the golden list names the binary";
    const QList<QByteArray> arquivos = Linhas(Le(PastaDados() + QStringLiteral("arquivos.txt")));
    ASSERT_EQ(arquivos.size(), 3);
    for (const QByteArray& nome : arquivos)
        Grava(QString::fromLatin1(nome), nome + '\n');
    // Neither listed: not an executable or library, and a folder whatever its name.
    Grava(QStringLiteral("config.ini"), "[DADOS]\r\n");
    ASSERT_TRUE(QDir(ExeDir()).mkdir(QStringLiteral("plugins.dll")));

    const QString md5 = Paf().GeraMD5PAFECF();

    const QByteArray gerado = Le(ExeDir() + QStringLiteral("ArqMD5.txt"));
    const QByteArray esperado = Le(PastaDados() + QStringLiteral("ArqMD5.txt"));
    ASSERT_FALSE(esperado.isEmpty());
    ASSERT_TRUE(gerado.startsWith(esperado)) << gerado.constData();
    const QList<QByteArray> linhasGeradas = Linhas(gerado);
    const QList<QByteArray> linhasEsperadas = Linhas(esperado);
    ASSERT_EQ(linhasGeradas.size(), linhasEsperadas.size() + 1);
    for (qsizetype i = 0; i < linhasEsperadas.size(); ++i)
        EXPECT_EQ(linhasGeradas[i], linhasEsperadas[i]) << "line " << i + 1;
    EXPECT_TRUE(linhasGeradas.last().startsWith("EAD"));
    EXPECT_TRUE(chave_ead::VerificaEAD(gerado, s_chave));

    EXPECT_EQ(md5, MD5Arquivo(ExeDir() + QStringLiteral("ArqMD5.txt")));
    EXPECT_EQ(Paf().ArqTextoMD5, ExeDir() + QStringLiteral("ArqMD5.txt"));

    // A second run starts the list over: one signature, not two.
    EXPECT_EQ(Paf().GeraMD5PAFECF(), md5);
    EXPECT_EQ(Le(ExeDir() + QStringLiteral("ArqMD5.txt")), gerado);
}

TEST_F(ArqMD5Test, WhichNamesAreListedAndHow)
{
    struct Caso {
        QString nome;
        bool listado;
        QString campo; // the name field, before its padding
    };
    const QString exe60x = QStringLiteral("ferramenta-de-configuracao-").leftJustified(56, u'a')
        + QStringLiteral(".exe");
    const QString so60x
        = QStringLiteral("xxlib-de-configuracao-").leftJustified(57, u'b') + QStringLiteral(".so");
    ASSERT_EQ(exe60x.size(), 60);
    ASSERT_EQ(so60x.size(), 60);
    const Caso casos[] = {
        { QStringLiteral("Gerenciador.EXE"), true, QStringLiteral("Gerenciador.EXE") },
        { exe60x, true, exe60x.right(50).toUpper() },
        { QStringLiteral("libfbclient.so.2.5.9"), true, QStringLiteral("libfbclient.so.2.5.9") },
        { QStringLiteral("midas.dll"), true, QStringLiteral("midas.dll") },
        { so60x, true, so60x.right(50) },
        { QStringLiteral("leiame.txt"), false, QString() },
        { QStringLiteral("somente.so.txt"), true, QStringLiteral("somente.so.txt") },
        { QStringLiteral("exe"), false, QString() },
    };
    for (const Caso& caso : casos)
        Grava(caso.nome, "x");
    Paf().GeraMD5PAFECF();
    const QList<QByteArray> linhas = Linhas(Le(ExeDir() + QStringLiteral("ArqMD5.txt")));

    QStringList n3;
    for (const QByteArray& l : linhas)
        if (l.startsWith("N3"))
            n3 << FromWin1252(l.mid(2, 50)).trimmed();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome.toStdString());
        EXPECT_EQ(n3.contains(caso.campo), caso.listado) << n3.join(QLatin1Char('|')).toStdString();
    }
    // Executables first, each group sorted by name; the program is no executable here
    // (the test binary is not in the folder).
    const QStringList ordem { QStringLiteral("Gerenciador.EXE"), exe60x.right(50).toUpper(),
        QStringLiteral("libfbclient.so.2.5.9"), QStringLiteral("midas.dll"),
        QStringLiteral("somente.so.txt"), so60x.right(50) };
    EXPECT_EQ(n3, ordem);
    EXPECT_TRUE(linhas[linhas.size() - 2].endsWith("000006\r"));
}

TEST_F(ArqMD5Test, UnreadableFileStillLeavesASignedListAndRaises)
{
    Grava(QStringLiteral("a.so"), "a");
    ASSERT_EQ(
        ::symlink("nada", QFile::encodeName(ExeDir() + QStringLiteral("b.so")).constData()), 0);
    Grava(QStringLiteral("c.so"), "c");

    EXPECT_THROW(Paf().GeraMD5PAFECF(), EInOutError);

    const QByteArray gerado = Le(ExeDir() + QStringLiteral("ArqMD5.txt"));
    const QList<QByteArray> linhas = Linhas(gerado);
    ASSERT_EQ(linhas.size(), 5);
    EXPECT_TRUE(linhas[2].startsWith("N3a.so "));
    EXPECT_TRUE(linhas[3].startsWith("N9") && linhas[3].endsWith("000001\r"));
    EXPECT_TRUE(chave_ead::VerificaEAD(gerado, s_chave));
}

// The developer's CNPJ 01234567000195 (stored without its leading zero): over
// 012345670001 with the weights 5 4 3 2 9 8 7 6 5 4 3 2 the sum is
// 0+4+6+6+36+40+42+42+0+0+0+2 = 178, 178 mod 11 = 2, first digit 11 - 2 = 9; over
// 0123456700019 with 6 5 4 3 2 9 8 7 6 5 4 3 2 it is 0+5+8+9+8+45+48+49+0+0+0+3+18 = 193,
// 193 mod 11 = 6, second digit 11 - 6 = 5. Ending in 90 it is refused, and the list
// already there stays as it was.
TEST_F(ArqMD5Test, ADeveloperCNPJWithWrongCheckDigitsIsRefused)
{
    Grava(QStringLiteral("a.so"), "a");
    const QString md5 = Paf().GeraMD5PAFECF();
    const QByteArray anterior = Le(ExeDir() + QStringLiteral("ArqMD5.txt"));
    ASSERT_TRUE(anterior.startsWith("N101234567000195"));
    Sql(QStringLiteral("update dados_tecnicos set cnpj = '1234567000190' where id = 1"));
    try {
        Paf().GeraMD5PAFECF();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Registro N1, campo CNPJ: o valor 1234567000190 não é válido")))
            << e.what();
    }
    EXPECT_EQ(Le(ExeDir() + QStringLiteral("ArqMD5.txt")), anterior);
    EXPECT_EQ(MD5Arquivo(ExeDir() + QStringLiteral("ArqMD5.txt")), md5);
}

// Without a key the list cannot be signed: nothing is returned and no unsigned list is
// left in the folder to pass for the program's.
TEST_F(ArqMD5Test, WithoutAKeyNothingIsReturned)
{
    ASSERT_TRUE(QFile::remove(ExeDir() + QStringLiteral("ChavePrivadaEAD.pem")));
    Grava(QStringLiteral("a.so"), "a");
    Grava(QStringLiteral("ArqMD5.txt"), "an older list\r\n");
    EXPECT_THROW(Paf().GeraMD5PAFECF(), EACBrEADErro);
    EXPECT_FALSE(QFile::exists(ExeDir() + QStringLiteral("ArqMD5.txt")));
}

} // namespace
