// The certificate store: a PKCS#12 file of the folder chosen by its serial number.
#include "dfe/DFeCertificado.h"

#include "CertificadoTeste.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A folder with two PKCS#12 files made by the openssl tool: serials 0x1A2B3C and
// 0x0FF1CE, both valid for 30 days, password "1234".
class CertificadoTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tests share one folder and two key
    // pairs. A test that changed or removed a file here would affect the ones after it.
    static void SetUpTestSuite()
    {
        s_pasta = new QTemporaryDir;
        // The 0x prefix makes openssl read the serial as hexadecimal. Without it the text is taken
        // as decimal, and 1A2B3C is not a decimal number.
        Gerar(QStringLiteral("0x1A2B3C"), QStringLiteral("a.pfx"));
        Gerar(QStringLiteral("0x0FF1CE"), QStringLiteral("b.p12"));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and the keys in it from disk.
        delete s_pasta;
        s_pasta = nullptr;
    }
    // Needs s_pasta already set, so it can only be called after the folder is created in
    // SetUpTestSuite.
    static void Gerar(const QString& serie, const QString& nome)
    {
        GerarCertificado(s_pasta->path(), serie, nome);
    }
    static QString Pasta() { return s_pasta->path(); }

    static QTemporaryDir* s_pasta;
};

QTemporaryDir* CertificadoTest::s_pasta = nullptr;

TEST_F(CertificadoTest, FindsTheFileBySerialInAnyWriting)
{
    // Case and colons must not matter: 1a:2b:3c has to find the same file as 1A2B3C. The b.p12
    // cases keep the leading zero of 0FF1CE, which a conversion to a plain number would drop.
    const struct {
        const char* nome;
        const char* serie;
        const char* arquivo;
    } casos[] = {
        { "upper", "1A2B3C", "a.pfx" },
        { "lower_with_colons", "1a:2b:3c", "a.pfx" },
        { "leading_zero", "0FF1CE", "b.p12" },
        { "colons_and_zero", "0f:f1:ce", "b.p12" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TDFeCertificado cert = CarregarCertificado(Pasta(), QString::fromLatin1(c.serie),
            QStringLiteral("1234"), QDateTime::currentDateTimeUtc());
        // The folder's path differs on each run, so only the part below it is compared.
        EXPECT_EQ(QDir(Pasta()).relativeFilePath(cert.arquivo), QString::fromLatin1(c.arquivo));
        EXPECT_FALSE(cert.pkcs12.isEmpty());
        // The certificate lasts 30 days from its creation moments ago. Asking for more than 29
        // leaves a day of slack for the time the tests take.
        EXPECT_GT(cert.validade, QDateTime::currentDateTimeUtc().addDays(29));
    }
}

TEST_F(CertificadoTest, NoneOrExpiredRaisesNamingTheSerial)
{
    // The date is a parameter of the load, so expiry is tested without waiting: 31 days from now
    // is one day past the 30-day validity.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const struct {
        const char* nome;
        const char* serie;
        const char* senha;
        QDateTime quando;
        const char* mensagem;
    } casos[] = {
        { "unknown_serial", "ABCDEF", "1234", agora,
            "Certificado com número de série ABCDEF não encontrado" },
        { "wrong_password", "1A2B3C", "errada", agora,
            "Certificado com número de série 1A2B3C: senha do certificado incorreta" },
        { "empty_password", "1A2B3C", "", agora,
            "Certificado com número de série 1A2B3C: senha do certificado incorreta" },
        { "empty_serial", "", "1234", agora, "Certificado com número de série  não encontrado" },
        { "expired", "1A2B3C", "1234", agora.addDays(31),
            "Certificado com número de série 1A2B3C vencido em " },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            CarregarCertificado(
                Pasta(), QString::fromLatin1(c.serie), QString::fromLatin1(c.senha), c.quando);
            // Reached only when the load did not throw. It records the failure and lets the loop
            // go on to the remaining cases.
            ADD_FAILURE() << "no exception";
        } catch (const EACBrDFeException& e) {
            // Only the start is compared, because the expired message continues after "vencido em
            // " with text that depends on the run. The expected texts have accents, hence
            // fromUtf8.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.mensagem))) << e.what();
        }
    }
}

// The settings leave the Windows store's password empty; the files of the folder open
// with the password the company settings hold.
TEST_F(CertificadoTest, TheFilesOpenWithTheCompanysPasswordWhenTheStoresIsEmpty)
{
    TDFeCertificados certificados;
    certificados.NumeroSerie = QStringLiteral("1A2B3C");
    certificados.PastaCertificados = Pasta();
    certificados.SenhaArquivo = "1234";
    const TDFeCertificado cert = CarregarCertificado(certificados, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(QDir(Pasta()).relativeFilePath(cert.arquivo), QStringLiteral("a.pfx"));
    EXPECT_EQ(cert.senha, QStringLiteral("1234"));

    // Only the password changes from the load that worked above, so the exception can come from
    // nothing else.
    certificados.SenhaArquivo = "4321";
    try {
        CarregarCertificado(certificados, QDateTime::currentDateTimeUtc());
        ADD_FAILURE() << "no exception";
    } catch (const EACBrDFeException& e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral(
                "Certificado com número de série 1A2B3C: senha do certificado incorreta"));
    }
}

} // namespace
