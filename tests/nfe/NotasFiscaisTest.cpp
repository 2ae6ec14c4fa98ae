// The component's document list: signing with the certificate of the settings
// (the default folder beside the executable), the NFC-e QR code, validation.
#include "CertificadoTeste.h"
#include "NFeFixtures.h"
#include "dfe/DFeCertificado.h"
#include "nfe/ACBrNFe.h"
#include "nfe/NFeQRCode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// An executable folder with "Certificados/a.pfx" (serial 1A2B3C, password 1234)
// and the web-service addresses of SP homologation.
class NotasFiscaisTest : public ::testing::Test {
protected:
    // One folder and one certificate serve all tests of the suite. What a test may change, the
    // address file and the component's settings, is set again in SetUp.
    static void SetUpTestSuite()
    {
        s_exe = new QTemporaryDir;
        QDir(s_exe->path()).mkpath(QStringLiteral("Certificados"));
        GerarCertificado(s_exe->filePath(QStringLiteral("Certificados")),
            QStringLiteral("0x1A2B3C"), QStringLiteral("a.pfx"));
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the folder from disk, certificate included.
        delete s_exe;
        s_exe = nullptr;
    }

    void SetUp() override
    {
        // Comes first: the certificate and the address file are looked up beside the executable,
        // which for the test is this folder.
        SetExeDir(s_exe->path());
        EscreverEnderecos("QRCode=https://nfce.exemplo/qrcode\n");
        // The certificate was made with serial 0x1A2B3C. Lower case and colons here show that the
        // comparison ignores both.
        m_nfe.Configuracoes.Certificados.NumeroSerie = QStringLiteral("1a:2b:3c");
        m_nfe.Configuracoes.Certificados.Senha = "1234";
        m_nfe.SetUF(QStringLiteral("SP"));
        // State SP with environment 2 selects the [SP-Homologacao] section that EscreverEnderecos
        // writes.
        m_nfe.SetAmbiente(2);
        m_nfe.SetIdCSC(QStringLiteral("000001"));
        m_nfe.SetCSC(QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123"));
        m_nfe.SetPathSchemas(QStringLiteral(PELK_SCHEMA_DIR));
        m_nfe.SetFormatoAlerta(QStringLiteral("Campo:%DESCRICAO% - %MSG%"));
    }
    void TearDown() override { SetExeDir(QString()); }

    static void EscreverEnderecos(const QByteArray& linhas)
    {
        QFile f(s_exe->filePath(QStringLiteral("NFeWebServices.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[SP-Homologacao]\n" + linhas);
    }

    // Checks the signature with an outside tool, not the component's own code. Zero means it
    // verified; the tool's output goes to m_saida for the failure message.
    int Verificar(const QByteArray& xml)
    {
        return VerificarComXmlsec(
            xml, s_exe->path(), s_exe->filePath(QStringLiteral("Certificados/a.pfx.crt")), m_saida);
    }

    static QTemporaryDir* s_exe;
    TACBrNFe m_nfe;
    QByteArray m_saida;
};

QTemporaryDir* NotasFiscaisTest::s_exe = nullptr;

TEST_F(NotasFiscaisTest, SignsFromTheDefaultFolderAndValidates)
{
    for (const TNFe& fixture : { NFeFixture(), NFCeFixture() }) {
        SCOPED_TRACE(ModeloDFCodigo(fixture.ide.modelo).toStdString());
        // The component is shared by both rounds, so without this Items(0) would still be the
        // first document.
        m_nfe.NotasFiscais().Clear();
        m_nfe.NotasFiscais().Add() = fixture;
        m_nfe.NotasFiscais().Assinar();
        const TNFe& nota = m_nfe.NotasFiscais().Items(0);
        EXPECT_EQ(Verificar(nota.XML), 0) << m_saida.toStdString();
        EXPECT_NO_THROW(m_nfe.NotasFiscais().Validar());
        // Signing twice writes the document again rather than refusing it.
        EXPECT_NO_THROW(m_nfe.NotasFiscais().Assinar());
        // The reference still names the stored document, so this reads the XML of the second
        // signing: the old signature was replaced, not joined by another.
        EXPECT_EQ(nota.XML.count("<Signature xmlns"), 1);
    }
}

TEST_F(NotasFiscaisTest, NFCeCarriesTheQRCodeOfItsSignedDocument)
{
    m_nfe.NotasFiscais().Add() = NFCeFixture();
    m_nfe.NotasFiscais().Assinar();
    const TNFe& nota = m_nfe.NotasFiscais().Items(0);
    const QString qr = nota.infNFeSupl.qrCode;
    // Fatal, because the checks below take this address apart.
    ASSERT_TRUE(qr.startsWith(QStringLiteral("https://nfce.exemplo/qrcode?chNFe=") + nota.chave));
    // Inside CDATA the ampersands of the address stay as they are, so the raw text can be searched
    // without escaping.
    EXPECT_TRUE(nota.XML.contains(("<qrCode><![CDATA[" + qr + "]]></qrCode>").toUtf8()));
    EXPECT_EQ(Verificar(nota.XML), 0) << m_saida.toStdString();
    EXPECT_NO_THROW(m_nfe.NotasFiscais().Validar());

    const QUrlQuery consulta(QUrl(qr).query());
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("tpAmb")), QStringLiteral("2"));
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("vNF")), QStringLiteral("17.22"));
    // The parameter carries the text of the date as hexadecimal, so decoding gives back the dhEmi
    // characters.
    EXPECT_EQ(QByteArray::fromHex(consulta.queryItemValue(QStringLiteral("dhEmi")).toLatin1()),
        QByteArray("2026-12-12T10:30:15-03:00"));
    // 13 is the length of "<DigestValue>", so i points at the first character of the digest.
    const int i = nota.XML.indexOf("<DigestValue>") + 13;
    // digVal is the hexadecimal of the Base64 text as it stands in the XML, not of the decoded
    // digest bytes. As the digest comes from signing, the QR code can only be built after it.
    EXPECT_EQ(QByteArray::fromHex(consulta.queryItemValue(QStringLiteral("digVal")).toLatin1()),
        nota.XML.mid(i, nota.XML.indexOf("</DigestValue>") - i));
    // What is hashed runs from after the "?" up to the hash parameter itself, joined with the CSC.
    const QString semHash
        = qr.mid(qr.indexOf(QLatin1Char('?')) + 1).section(QStringLiteral("&cHashQRCode="), 0, 0);
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("cHashQRCode")),
        HashQRCodeNFCe(semHash, m_nfe.CSC()));
}

TEST_F(NotasFiscaisTest, QRCodeOnlyWhenAskedAndWithItsAddress)
{
    m_nfe.SetIncluirQRCodeXMLNFCe(false);
    m_nfe.NotasFiscais().Add() = NFCeFixture();
    m_nfe.NotasFiscais().Assinar();
    EXPECT_FALSE(m_nfe.NotasFiscais().Items(0).XML.contains("infNFeSupl"));

    // The same document is signed again with the option on and an empty address. The file is
    // rewritten after the first signing, so its new content has to be read at the second.
    m_nfe.SetIncluirQRCodeXMLNFCe(true);
    EscreverEnderecos("QRCode=\n");
    try {
        m_nfe.NotasFiscais().Assinar();
        ADD_FAILURE() << "no exception";
    } catch (const EACBrNFeException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("[SP-Homologacao]"))) << e.what();
    }
}

TEST_F(NotasFiscaisTest, UnknownSerialRaisesNamingIt)
{
    m_nfe.Configuracoes.Certificados.NumeroSerie = QStringLiteral("ABCDEF");
    m_nfe.NotasFiscais().Add() = NFeFixture();
    try {
        m_nfe.NotasFiscais().Assinar();
        ADD_FAILURE() << "no exception";
    } catch (const EACBrDFeException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ABCDEF"))) << e.what();
    }
    // A failed signing leaves no XML behind, so an unsigned document cannot be taken for a
    // finished one.
    EXPECT_TRUE(m_nfe.NotasFiscais().Items(0).XML.isEmpty());
}

} // namespace
