// Signing: the signed invoice verifies with the xmlsec1 tool and passes the
// schema; one changed byte makes the verification fail.
#include "nfe/NFeAssinatura.h"

#include "CertificadoTeste.h"
#include "NFeFixtures.h"
#include "nfe/NFeValidacao.h"
#include "nfe/NFeXml.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class AssinaturaTest : public ::testing::Test {
protected:
    // Runs before each test, so each has its own folder and key. The PKCS#12 must exist before
    // CarregarCertificado searches the folder for its serial.
    void SetUp() override
    {
        GerarCertificado(m_pasta.path(), QStringLiteral("0x1A2B3C"), QStringLiteral("a.pfx"));
        m_certificado = CarregarCertificado(m_pasta.path(), QStringLiteral("1A2B3C"),
            QStringLiteral("1234"), QDateTime::currentDateTimeUtc());
    }

    // xmlsec1's exit code on the document, the test certificate trusted.
    int Verificar(const QByteArray& xml)
    {
        const QString arquivo = m_pasta.filePath(QStringLiteral("assinado.xml"));
        QFile f(arquivo);
        // Google Test's ASSERT macros need a function returning void. This one returns the exit
        // code, so it uses EXPECT and carries on after a failure.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        // Closing flushes the buffered bytes to disk; xmlsec1 is another process and would
        // otherwise read an incomplete file.
        f.close();
        QProcess xmlsec;
        // The certificate is self-signed, so it has to be given as trusted itself. The id-attr
        // option declares Id of infNFe as an XML ID; without it the signature's "#..." reference
        // finds no element.
        xmlsec.start(QStringLiteral("xmlsec1"),
            { QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                m_pasta.filePath(QStringLiteral("a.pfx.crt")), QStringLiteral("--id-attr:Id"),
                QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arquivo });
        EXPECT_TRUE(xmlsec.waitForFinished(60000)) << xmlsec.errorString().toStdString();
        // Kept in a member so that a failed expectation can print the messages of the run it has
        // just made.
        m_saida = xmlsec.readAllStandardError();
        return xmlsec.exitCode();
    }

    QTemporaryDir m_pasta;
    TDFeCertificado m_certificado;
    QByteArray m_saida;
};

TEST_F(AssinaturaTest, SignedDocumentVerifiesAndPassesTheSchema)
{
    for (TNFe nfe : { NFeFixture(), NFCeFixture() }) {
        SCOPED_TRACE(ModeloDFCodigo(nfe.ide.modelo).toStdString());
        const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
        const QByteArray assinado = AssinarXMLNFe(xml, m_certificado, QStringLiteral("1234"));
        EXPECT_EQ(Verificar(assinado), 0) << m_saida.toStdString();
        // Base64 text is often wrapped at a fixed width; this catches line breaks in the signature
        // values as well as in the invoice.
        EXPECT_FALSE(assinado.contains('\n'));
        EXPECT_TRUE(assinado.contains(("<Reference URI=\"#" + nfe.Id() + "\">").toUtf8()));
        EXPECT_NO_THROW(ValidarXMLNFe(assinado, TVersaoDF::ve310, QStringLiteral(PELK_SCHEMA_DIR),
            QStringLiteral("%DESCRICAO% - %MSG%")));
    }
}

TEST_F(AssinaturaTest, OneChangedByteFailsVerification)
{
    TNFe nfe = NFCeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    QByteArray assinado = AssinarXMLNFe(xml, m_certificado, QStringLiteral("1234"));
    // The untouched document has to verify first, or the final check could pass for a reason
    // unrelated to the change.
    ASSERT_EQ(Verificar(assinado), 0) << m_saida.toStdString();
    // The new total has the same length and keeps the XML well formed, so only the digest of
    // infNFe stops matching. The text must equal the fixture's total: if that is no longer 17.22,
    // nothing is replaced and the last check fails.
    assinado.replace("<vNF>17.22</vNF>", "<vNF>17.23</vNF>");
    EXPECT_NE(Verificar(assinado), 0);
}

TEST_F(AssinaturaTest, RefusesWhatItCannotSign)
{
    TNFe nfe = NFCeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    const QByteArray assinado = AssinarXMLNFe(xml, m_certificado, QStringLiteral("1234"));
    // Three refusals, in order: a document that already has a signature, a password that does not
    // open the certificate, and an NFe with no infNFe to refer to.
    EXPECT_THROW(AssinarXMLNFe(assinado, m_certificado, QStringLiteral("1234")), EACBrNFeException);
    EXPECT_THROW(AssinarXMLNFe(xml, m_certificado, QStringLiteral("errada")), EACBrNFeException);
    EXPECT_THROW(AssinarXMLNFe("<NFe/>", m_certificado, QStringLiteral("1234")), EACBrNFeException);
}

} // namespace
