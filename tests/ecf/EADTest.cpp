// The file signature: the EAD line verifies with the key's public half, the key comes
// from the handler or the file beside the executable, and a missing or unusable key
// leaves the file untouched.
#include "ead/ACBrEAD.h"
#include "rtl/SysUtils.h"
#include "support/ChaveEAD.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class EADTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        ASSERT_FALSE(s_chave.isEmpty());
    }
    void TearDown() override { SetExeDir(QString()); }

    QString Arquivo(const QByteArray& conteudo)
    {
        const QString nome = m_exe.filePath(QStringLiteral("lista.txt"));
        QFile f(nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        return nome;
    }
    static QByteArray Le(const QString& nome)
    {
        QFile f(nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One key for the whole binary: making one takes a while.
    static inline const QString s_chave = chave_ead::GeraChavePEM();
    QTemporaryDir m_exe;
    TACBrEAD m_ead;
};

TEST_F(EADTest, AppendsALineThatVerifiesOverTheBytesBeforeIt)
{
    const QByteArray conteudo = "N1linha um\r\nN9fim\r\n";
    m_ead.OnGetChavePrivada = [](QString& chave) { chave = s_chave; };
    const QString nome = Arquivo(conteudo);
    m_ead.AssinarArquivoComEAD(nome);

    const QByteArray assinado = Le(nome);
    ASSERT_TRUE(assinado.startsWith(conteudo));
    const QByteArray linha = assinado.mid(conteudo.size());
    // 1024-bit key: 128 bytes of signature, 256 hex digits.
    EXPECT_EQ(linha.size(), 3 + 256 + 2);
    EXPECT_TRUE(linha.startsWith("EAD"));
    EXPECT_TRUE(chave_ead::VerificaEAD(assinado, s_chave));

    QByteArray alterado = assinado;
    alterado[3] = '2';
    EXPECT_FALSE(chave_ead::VerificaEAD(alterado, s_chave));
    EXPECT_FALSE(chave_ead::VerificaEAD(assinado, chave_ead::GeraChavePEM()));
}

TEST_F(EADTest, LastLineWithoutBreakGetsOneAndIsSigned)
{
    m_ead.OnGetChavePrivada = [](QString& chave) { chave = s_chave; };
    const QString nome = Arquivo("N1sem quebra");
    m_ead.AssinarArquivoComEAD(nome);
    const QByteArray assinado = Le(nome);
    EXPECT_TRUE(assinado.startsWith("N1sem quebra\r\nEAD"));
    EXPECT_TRUE(chave_ead::VerificaEAD(assinado, s_chave));
}

TEST_F(EADTest, WithoutHandlerKeyTheFileBesideTheExecutableSigns)
{
    QFile pem(TACBrEAD::ArquivoChavePadrao());
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(s_chave.toLatin1());
    pem.close();
    EXPECT_EQ(
        TACBrEAD::ArquivoChavePadrao(), m_exe.filePath(QStringLiteral("ChavePrivadaEAD.pem")));

    // A handler bound but giving nothing falls back to the file as well.
    m_ead.OnGetChavePrivada = [](QString& chave) { chave.clear(); };
    const QString nome = Arquivo("N1\r\n");
    m_ead.AssinarArquivoComEAD(nome);
    EXPECT_TRUE(chave_ead::VerificaEAD(Le(nome), s_chave));
}

TEST_F(EADTest, NoUsableKeyRaisesAndLeavesTheFileAlone)
{
    struct Caso {
        const char* nome;
        QString chave;
    };
    const Caso casos[] = {
        { "no_key_anywhere", QString() },
        { "not_pem", QStringLiteral("isto não é uma chave") },
        { "truncated_pem", s_chave.left(s_chave.size() / 2) },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_ead.OnGetChavePrivada = [&caso](QString& chave) { chave = caso.chave; };
        const QString nome = Arquivo("N1\r\n");
        EXPECT_THROW(m_ead.AssinarArquivoComEAD(nome), EACBrEADErro);
        EXPECT_EQ(Le(nome), QByteArray("N1\r\n"));
    }
}

TEST_F(EADTest, MissingFileRaises)
{
    m_ead.OnGetChavePrivada = [](QString& chave) { chave = s_chave; };
    EXPECT_THROW(
        m_ead.AssinarArquivoComEAD(m_exe.filePath(QStringLiteral("nao/existe.txt"))), EACBrEADErro);
}

} // namespace
