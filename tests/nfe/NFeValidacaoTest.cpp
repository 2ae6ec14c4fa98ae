// Schema validation of written invoices: every error in one exception, each in
// the alert format; a version without its schema file never passes.
#include "nfe/NFeValidacao.h"

#include "NFeFixtures.h"
#include "nfe/NFeXml.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Runs ValidarXMLNFe over fixtures with a placeholder signature and compares the text of the
// exception it raises. MensagemDe turns that exception into a string, so a valid document and an
// invalid one are checked in the same way. The valid cases need the published schemas in the
// folder named at build time; the others damage the XML, leave out the signature or ask for a
// schema that is not there.
const QString kSchemas = QStringLiteral(PELK_SCHEMA_DIR);
// %DESCRICAO% receives the name of the element at fault and %MSG% the validator's text, which is
// why the lines below start with "Campo:CFOP - ".
const QString kFormato = QStringLiteral("Campo:%DESCRICAO% - %MSG%");

QString MensagemDe(const QByteArray& xml, TVersaoDF versao, const QString& pasta = kSchemas)
{
    try {
        ValidarXMLNFe(xml, versao, pasta, kFormato);
    } catch (const EACBrNFeException& e) {
        return e.Message();
    }
    // A null string means that nothing was raised; other kinds of exception are not caught and
    // fail the test.
    return QString();
}

TEST(ValidarXMLNFe, FixturesPass)
{
    // Fatal and with a hint, since without the schema each check below would fail for the wrong
    // reason.
    ASSERT_TRUE(QFile::exists(kSchemas + QStringLiteral("/nfe_v3.10.xsd")))
        << "run tools/fetch-nfe-schemas.sh";
    // By value, because writing the XML needs a document it can change.
    for (TNFe nfe : { NFeFixture(), NFCeFixture() }) {
        SCOPED_TRACE(ModeloDFCodigo(nfe.ide.modelo).toStdString());
        const QByteArray xml = XML310ComAssinaturaDeForma(nfe);
        EXPECT_EQ(MensagemDe(xml, TVersaoDF::ve310).toStdString(), "");
    }
}

TEST(ValidarXMLNFe, EveryErrorInTheAlertFormat)
{
    TNFe nfe = NFeFixture();
    QByteArray xml = XML310ComAssinaturaDeForma(nfe);
    // Two faults: a CFOP that is no CFOP and a missing required signature part.
    xml.replace("<CFOP>6102</CFOP>", "<CFOP>61</CFOP>");
    // The validator meets KeyInfo where it still expects SignatureValue, so the second line names
    // KeyInfo and not the element removed.
    xml.replace("<SignatureValue>AAAA</SignatureValue>", "");
    const QStringList linhas = MensagemDe(xml, TVersaoDF::ve310).split(QLatin1Char('\n'));
    // Fatal, as the lines are read by index next.
    ASSERT_EQ(linhas.size(), 2) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Campo:CFOP - "))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("'61'"))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Campo:KeyInfo - ")))
        << linhas[1].toStdString();
}

TEST(ValidarXMLNFe, UnsignedDocumentDoesNotPass)
{
    TNFe nfe = NFCeFixture();
    // Straight from the writer, without the placeholder block the passing test adds.
    EXPECT_NE(MensagemDe(GerarXMLNFe(nfe, TVersaoDF::ve310), TVersaoDF::ve310), QString());
}

TEST(ValidarXMLNFe, MalformedXmlRaises)
{
    EXPECT_TRUE(MensagemDe("<NFe><infNFe>", TVersaoDF::ve310)
                    .startsWith(QStringLiteral("XML mal formado")));
}

TEST(ValidarXMLNFe, VersionWithoutSchemaRaisesNamingTheFile)
{
    // The published schemas have no layout 2.00 or 3.00.
    TNFe nfe = NFeFixture();
    // One 2.00 document serves the three cases: the schema file is looked for before the content
    // matters, even when 3.10 is asked for.
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve200);
    const struct {
        const char* nome;
        TVersaoDF versao;
        QString pasta;
        const char* arquivo;
    } casos[] = {
        { "layout_200", TVersaoDF::ve200, kSchemas, "nfe_v2.00.xsd" },
        { "layout_300", TVersaoDF::ve300, kSchemas, "nfe_v3.00.xsd" },
        { "no_schema_folder", TVersaoDF::ve310, QStringLiteral("/nonexistent/Schemas"),
            "nfe_v3.10.xsd" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString msg = MensagemDe(xml, c.versao, c.pasta);
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Schema não encontrado: "))) << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(QString::fromLatin1(c.arquivo))) << msg.toStdString();
    }
}

} // namespace
