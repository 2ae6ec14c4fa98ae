// The layout XML writer: element values, groups left out, text escaping, decimals
// and, for layout 3.10, the official schema.
#include "nfe/NFeXml.h"

#include "NFeFixtures.h"
#include "nfe/ACBrNFe.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Every element's text by its path ("NFe/infNFe/ide/cUF"), in document order.
QMap<QString, QStringList> Valores(const QByteArray& xml)
{
    // Repeated elements share one path, so the list has one entry per occurrence: two det items
    // give two values under "NFe/infNFe/det/prod/qCom". An item that leaves an element out leaves
    // no gap, so a position in the list is not an item number.
    QMap<QString, QStringList> valores;
    QStringList caminho;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // name() is the local name, without prefix or namespace, so the xmlns on NFe does not
            // show up in the paths.
            caminho << r.name().toString();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            // Elements with no text, or with nothing but blanks, add no entry here. A test that
            // needs to tell an empty element from a missing one has to search the raw bytes, as
            // the cEAN check does.
            valores[caminho.join(QLatin1Char('/'))] << r.text().toString();
        } else if (r.isEndElement()) {
            // A self-closed element also reports a start and an end, so each name pushed is popped
            // again and the path stays in step with the nesting.
            caminho.removeLast();
        }
    }
    // A parse error also makes atEnd() true, so malformed XML ends the loop and is reported here.
    // It is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return valores;
}

// Gives the text of a path expected exactly once. Any other count comes back as a marker such as
// "<0 values>" or "<2 values>", so the comparison in the caller fails and its message says whether
// the element was missing or repeated.
QString Valor(const QMap<QString, QStringList>& v, const char* caminho)
{
    // value() gives an empty list for an unknown path and inserts nothing in the map.
    const QStringList lista = v.value(QString::fromLatin1(caminho));
    return lista.size() == 1 ? lista.first() : QStringLiteral("<%1 values>").arg(lista.size());
}

// xmllint's verdict on the document against the official 3.10 schema.
std::string ErrosDeSchema(const QByteArray& xml)
{
    // PELK_SCHEMA_DIR is a string literal joined to the file name at compile time, so the schema
    // does not depend on the working directory as long as the macro holds an absolute path.
    const QString schema = QStringLiteral(PELK_SCHEMA_DIR "/nfe_v3.10.xsd");
    // Each problem of the environment comes back as text, so a comparison with "" fails with the
    // reason instead of passing unnoticed.
    if (!QFile::exists(schema))
        return "no schema at " + schema.toStdString() + ": run tools/fetch-nfe-schemas.sh";
    // Removed with its contents when the function returns, on the early returns too. The xmllint
    // process is declared later and so is destroyed before the folder.
    QTemporaryDir dir;
    QFile arquivo(dir.filePath(QStringLiteral("nfe.xml")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml) != xml.size())
        return "cannot write the document";
    // Closing flushes Qt's write buffer. Without it xmllint, a separate process, could read an
    // empty or cut document.
    arquivo.close();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
        { QStringLiteral("--noout"), QStringLiteral("--schema"), schema, arquivo.fileName() });
    // False when the program could not be started as well as when it runs past 60 seconds, so no
    // separate wait for the start is needed.
    if (!xmllint.waitForFinished(60000))
        return "xmllint did not run: " + xmllint.errorString().toStdString();
    // xmllint exits with 0 for a valid document. For any other code its error output becomes the
    // result, which gtest prints beside the expected "".
    if (xmllint.exitCode() == 0)
        return {};
    return xmllint.readAllStandardError().toStdString();
}

TEST(GerarXMLNFe, NFeFixtureValidatesAgainstTheSchema)
{
    TNFe nfe = NFeFixture();
    // Generation comes first and nfe.Id() is read afterwards, so the id handed to
    // ComAssinaturaDeForma is the one of the document just written.
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    EXPECT_EQ(ErrosDeSchema(ComAssinaturaDeForma(xml, nfe.Id())), "");
}

TEST(GerarXMLNFe, NFCeFixtureValidatesAgainstTheSchema)
{
    TNFe nfe = NFCeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    EXPECT_EQ(ErrosDeSchema(ComAssinaturaDeForma(xml, nfe.Id())), "");
}

TEST(GerarXMLNFe, SchemaCatchesABrokenDocument)
{
    // The check above is only worth something if xmllint rejects what is wrong.
    TNFe nfe = NFeFixture();
    QByteArray xml = XML310ComAssinaturaDeForma(nfe);
    // The document stays well formed without natOp, so the rejection comes from the schema and not
    // from the parser. The text must match the fixture exactly: with another natOp nothing would
    // be removed, the document would pass and this test would fail.
    xml.replace("<natOp>VENDA</natOp>", "");
    EXPECT_NE(ErrosDeSchema(xml), "");
}

TEST(GerarXMLNFe, NFeFieldValues)
{
    TNFe nfe = NFeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="));
    // With the next check, this shows that the writer does not indent: no line break anywhere and
    // no blank between one tag and the next.
    EXPECT_FALSE(xml.contains('\n'));
    EXPECT_FALSE(xml.contains("> <"));
    // The key joins values also checked below: 35, then 2612 (year and month of dhEmi),
    // 12345678000195 (emit/CNPJ), 55 (mod), 001, 000000123, 1 (tpEmis), 00004563 (cNF) and 5
    // (cDV), 44 digits in all. The last is the modulo 11 check digit: the other 43, weighted 2 to
    // 9 from the right, add up to 556; 556 mod 11 is 6, and 11 - 6 = 5.
    EXPECT_EQ(nfe.chave, QStringLiteral("35261212345678000195550010000001231000045635"));
    // Searched as raw text because Valores keeps no attributes. This also fixes the attribute
    // order and the "NFe" put before the key.
    EXPECT_TRUE(xml.contains(
        "<infNFe versao=\"3.10\" Id=\"NFe35261212345678000195550010000001231000045635\">"));
    const auto v = Valores(xml);
    // Values are compared after parsing, so the recipient name with quotes, an ampersand and angle
    // brackets proves that escaping is undone correctly, whichever escapes were used. Codes keep
    // their leading zeros (cNF "00004563", CEP "01001000"), and a zero total such as vICMSDeson is
    // written as "0.00" instead of being left out.
    const struct {
        const char* caminho;
        const char* valor;
    } esperados[] = {
        { "NFe/infNFe/ide/cNF", "00004563" },
        { "NFe/infNFe/ide/mod", "55" },
        { "NFe/infNFe/ide/indPag", "1" },
        { "NFe/infNFe/ide/dhEmi", "2026-12-12T10:30:15-03:00" },
        { "NFe/infNFe/ide/dhSaiEnt", "2026-12-12T10:30:15-03:00" },
        { "NFe/infNFe/ide/idDest", "2" },
        { "NFe/infNFe/ide/tpEmis", "1" },
        { "NFe/infNFe/ide/cDV", "5" },
        { "NFe/infNFe/ide/tpAmb", "2" },
        { "NFe/infNFe/emit/CNPJ", "12345678000195" },
        { "NFe/infNFe/emit/enderEmit/CEP", "01001000" },
        { "NFe/infNFe/emit/enderEmit/fone", "1133334444" },
        { "NFe/infNFe/emit/enderEmit/cPais", "1058" },
        { "NFe/infNFe/emit/enderEmit/xPais", "BRASIL" },
        { "NFe/infNFe/emit/IE", "111222333444" },
        { "NFe/infNFe/emit/CNAE", "5611201" },
        { "NFe/infNFe/emit/CRT", "3" },
        { "NFe/infNFe/dest/CNPJ", "98765432000198" },
        { "NFe/infNFe/dest/xNome", "CLIENTE \"BOM\" & FILHOS <LTDA>" },
        { "NFe/infNFe/dest/indIEDest", "1" },
        { "NFe/infNFe/dest/IE", "12345678" },
        { "NFe/infNFe/entrega/CNPJ", "98765432000198" },
        { "NFe/infNFe/entrega/xLgr", "RUA DA ENTREGA" },
        { "NFe/infNFe/autXML/CNPJ", "11222333000181" },
        { "NFe/infNFe/total/ICMSTot/vNF", "25.50" },
        { "NFe/infNFe/total/ICMSTot/vICMSDeson", "0.00" },
        { "NFe/infNFe/total/ICMSTot/vPIS", "0.35" },
        { "NFe/infNFe/transp/modFrete", "0" },
        { "NFe/infNFe/cobr/fat/nFat", "000123" },
        { "NFe/infNFe/cobr/fat/vLiq", "25.50" },
        { "NFe/infNFe/pag/tPag", "05" },
        { "NFe/infNFe/infAdic/infCpl", "MD-5: ABC" },
    };
    for (const auto& e : esperados) {
        // Adds the path to a failure message, which would otherwise show just the two values.
        SCOPED_TRACE(e.caminho);
        EXPECT_EQ(Valor(v, e.caminho), QString::fromUtf8(e.valor));
    }
    // Two instalments share this path, so the whole list is compared, order included. Valor would
    // give "<2 values>".
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/cobr/dup/dVenc")),
        (QStringList { QStringLiteral("2027-01-12"), QStringLiteral("2027-02-12") }));
    // A blank complement is an empty optional element: left out.
    EXPECT_FALSE(xml.contains("<xCpl"));
}

TEST(GerarXMLNFe, ItemsByTheirTaxGroups)
{
    TNFe nfe = NFeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    const auto v = Valores(xml);
    EXPECT_TRUE(xml.contains("<det nItem=\"1\">"));
    EXPECT_TRUE(xml.contains("<det nItem=\"2\">"));
    // Quantities have four places whatever their value: 2 is written "2.0000".
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/det/prod/qCom")),
        (QStringList { QStringLiteral("2.0000"), QStringLiteral("1.5000") }));
    // Unit prices have at least two places and more when the value needs them, the shape
    // FormatarDecimalVariavel gives: 10.50, but 3.3333.
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/det/prod/vUnCom")),
        (QStringList { QStringLiteral("10.50"), QStringLiteral("3.3333") }));
    // Valor wants a single occurrence, so this also shows that the item without a discount writes
    // no vDesc. The figures agree with the total: 2 x 10.50 = 21.00, 1.5 x 3.3333 rounds to 5.00,
    // and 26.00 - 0.50 is the vNF of 25.50.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/vDesc"), QStringLiteral("0.50"));
    // The first item has a barcode; the second, none: its required element stays, empty.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/cEAN"), QStringLiteral("7891234567895"));
    // Both spellings of an empty element mean the same in XML, so either is accepted.
    EXPECT_TRUE(xml.contains("<cEAN></cEAN>") || xml.contains("<cEAN/>"));
    // The tax code picks the group element: the item under ICMS00 carries a rate and a value, the
    // other goes under ICMS60.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/ICMS/ICMS00/pICMS"), QStringLiteral("12.00"));
    // 2.0000 x 10.50 = 21.00, and 12.00 percent of it is 2.52.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/ICMS/ICMS00/vICMS"), QStringLiteral("2.52"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/ICMS/ICMS60/CST"), QStringLiteral("60"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/PIS/PISAliq/vPIS"), QStringLiteral("0.35"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/COFINS/COFINSAliq/pCOFINS"), QStringLiteral("7.60"));
    // The second item has no PIS or COFINS code: the groups are left out.
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/det/imposto/PIS/PISAliq/CST")).size(), 1);
}

TEST(GerarXMLNFe, NFCeLeavesOutTheAnonymousConsumerAndTheEmptyDelivery)
{
    TNFe nfe = NFCeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    // The closing bracket is part of the search, so only the group's own opening tag matches and
    // not a longer name that starts alike.
    EXPECT_FALSE(xml.contains("<dest>"));
    EXPECT_FALSE(xml.contains("<entrega>"));
    EXPECT_FALSE(xml.contains("<cobr>"));
    EXPECT_FALSE(xml.contains("<dhSaiEnt>"));
    const auto v = Valores(xml);
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/mod"), QStringLiteral("65"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/tpImp"), QStringLiteral("4"));
    // Here the group comes from CSOSN and not from CST; UnknownTaxCodeRaises sets one of the two
    // and blanks the other.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/ICMS/ICMSSN102/CSOSN"), QStringLiteral("102"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/PIS/PISNT/CST"), QStringLiteral("07"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/qCom"), QStringLiteral("0.3450"));
    // 0.3450 x 49.90 = 17.2155, which rounds to 17.22, the vNF that the QR code test expects for
    // this same fixture.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/vUnCom"), QStringLiteral("49.90"));
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/pag/tPag")),
        (QStringList { QStringLiteral("01"), QStringLiteral("03") }));
    // There are two payments but one value here, so just one of them wrote a card group.
    EXPECT_EQ(Valor(v, "NFe/infNFe/pag/card/CNPJ"), QStringLiteral("01027058000191"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/pag/card/tBand"), QStringLiteral("02"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/pag/card/cAut"), QStringLiteral("123456"));
    // The layout admits no line breaks in a text: each becomes the separator.
    EXPECT_EQ(
        Valor(v, "NFe/infNFe/infAdic/infCpl"), QStringLiteral("MD-5: ABC|Valor do troco: R$2,78"));
}

TEST(GerarXMLNFe, LineBreaksBecomeTheChosenSeparator)
{
    TNFe nfe = NFCeFixture();
    // Covers the three kinds of line break and a tab. CR LF counts as one break: replaced
    // character by character it would give "A;;B". The tab becomes a blank, not a separator.
    nfe.infAdic.infCpl = QStringLiteral("A\r\nB\nC\rD\tE");
    // The third argument replaces the default separator, the "|" seen in the test above.
    const auto v = Valores(GerarXMLNFe(nfe, TVersaoDF::ve310, QStringLiteral(";")));
    EXPECT_EQ(Valor(v, "NFe/infNFe/infAdic/infCpl"), QStringLiteral("A;B;C;D E"));
}

TEST(GerarXMLNFe, ConsumerWithCpfIsIdentified)
{
    TNFe nfe = NFCeFixture();
    // The punctuation is dropped, and the 11 digits left make it a CPF element instead of a CNPJ
    // one.
    nfe.dest.CNPJCPF = QStringLiteral("123.456.789-09");
    const auto v = Valores(GerarXMLNFe(nfe, TVersaoDF::ve310));
    EXPECT_EQ(Valor(v, "NFe/infNFe/dest/CPF"), QStringLiteral("12345678909"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/dest/indIEDest"), QStringLiteral("9"));
    // The consumer has a document number but no street, so dest is written without an address; the
    // schema check below accepts that.
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/dest/enderDest/xLgr")).size(), 0);
    EXPECT_EQ(ErrosDeSchema(XML310ComAssinaturaDeForma(nfe)), "");
}

TEST(GerarXMLNFe, Layout200WritesDateAndTimeApart)
{
    TNFe nfe = NFeFixture();
    // Set to a time other than that of the fixture's dates (10:30:15), so the value read below can
    // only come from this field.
    nfe.ide.hSaiEnt = QTime(11, 5, 0);
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve200);
    const auto v = Valores(xml);
    EXPECT_TRUE(xml.contains("<infNFe versao=\"2.00\""));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/dEmi"), QStringLiteral("2026-12-12"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/dSaiEnt"), QStringLiteral("2026-12-12"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/hSaiEnt"), QStringLiteral("11:05:00"));
    // Elements that layout 3.10 has and 2.00 lacks. NFeFieldValues finds several of them for this
    // same fixture, so the version leaves them out, not missing data.
    for (const char* ausente : { "<dhEmi>", "<idDest>", "<indFinal>", "<indPres>", "<autXML>",
             "<pag>", "<vICMSDeson>", "<indIEDest>" }) {
        SCOPED_TRACE(ausente);
        EXPECT_FALSE(xml.contains(ausente));
    }
}

TEST(GerarXMLNFe, UnknownTaxCodeRaises)
{
    // Each row has one code the writer does not accept. The ICMS rows keep PIS "01" and the PIS
    // rows keep ICMS "00", so the exception can be put down to the code under test.
    const struct {
        const char* nome;
        const char* cst;
        const char* csosn;
        const char* pis;
    } casos[] = {
        { "icms_cst", "99", "", "01" },
        { "icms_csosn", "", "999", "01" },
        { "pis_by_quantity", "00", "", "03" },
        { "pis_not_a_code", "00", "", "1" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh fixture per row, so that the codes of one case do not leak into the next.
        TNFe nfe = NFeFixture();
        nfe.det[0].ICMS.CST = QString::fromLatin1(c.cst);
        nfe.det[0].ICMS.CSOSN = QString::fromLatin1(c.csosn);
        nfe.det[0].PIS.CST = QString::fromLatin1(c.pis);
        EXPECT_THROW(GerarXMLNFe(nfe, TVersaoDF::ve310), EACBrNFeException);
    }
}

// Currency keeps four decimals in an integer, so raw 255000 is 25.50. Ties go away from zero:
// 1.2350 gives 1.24 and -1.2350 gives -1.24, while 1.2345 gives 1.23. A negative that rounds to
// nothing, -0.0049, loses its sign. With no places the point goes too: 1.5 gives "2". The "big"
// raw value is above 2^53, where a double no longer holds every integer.
TEST(FormatarDecimal, PlacesAndRounding)
{
    const struct {
        const char* nome;
        int64_t bruto;
        int casas;
        const char* esperado;
    } casos[] = {
        { "two_places", 255000, 2, "25.50" },
        { "rounds_half_up", 12345, 2, "1.23" },
        { "rounds_half_away", 12350, 2, "1.24" },
        { "negative_half_away", -12350, 2, "-1.24" },
        { "negative_to_zero", -49, 2, "0.00" },
        { "four_places", 3450, 4, "0.3450" },
        { "no_places", 15000, 0, "2" },
        { "big", 99999999999990000, 2, "9999999999999.00" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(
            FormatarDecimal(Currency::FromRaw(c.bruto), c.casas), QString::fromLatin1(c.esperado));
    }
    // The number is a minimum of places here. Zeros beyond it are dropped: 7.6000 gives "7.60",
    // while 3.3333 keeps its four.
    EXPECT_EQ(FormatarDecimalVariavel(Currency::FromRaw(33333), 2), QStringLiteral("3.3333"));
    EXPECT_EQ(FormatarDecimalVariavel(Currency::FromRaw(76000), 2), QStringLiteral("7.60"));
    EXPECT_EQ(FormatarDecimalVariavel(Currency::FromRaw(16500), 2), QStringLiteral("1.65"));
}

TEST(NotasFiscais, ClearAddCountFirst)
{
    TACBrNFe componente;
    TNotasFiscais& notas = componente.NotasFiscais();
    EXPECT_EQ(notas.Count(), 0);
    // The reference is kept across the next Add on purpose, to compare its address below. It must
    // not be used after Clear.
    TNFe& primeira = notas.Add();
    primeira.ide.nNF = 1;
    notas.Add().ide.nNF = 2;
    EXPECT_EQ(notas.Count(), 2);
    // A document handed out by Add stays where it is when more are added.
    EXPECT_EQ(&notas.Items(0), &primeira);
    EXPECT_EQ(notas.Items(1).ide.nNF, 2);
    notas.Clear();
    EXPECT_EQ(notas.Count(), 0);
    // A bad index raises the standard exception, not the component's EACBrNFeException.
    EXPECT_THROW(notas.Items(0), std::out_of_range);
}

TEST(NotasFiscais, WritesValidatesAndSavesTheFirstDocument)
{
    QTemporaryDir pasta;
    TACBrNFe componente;
    componente.SetPathSchemas(QStringLiteral(PELK_SCHEMA_DIR));
    // The "xml" subfolder is not there in the fresh temporary folder and the test does not create
    // it, so the component has to before the file can be written.
    componente.SetPathSalvar(pasta.filePath(QStringLiteral("xml")));
    componente.SetFormatoAlerta(QStringLiteral("Campo:%DESCRICAO% - %MSG%"));
    componente.NotasFiscais().Add() = NFCeFixture();
    // Fills the key and the XML of the stored document; the checks below read both from it.
    componente.NotasFiscais().GerarNFe();
    TNFe& nota = componente.NotasFiscais().Items(0);
    ASSERT_EQ(nota.chave.size(), 44);
    EXPECT_TRUE(nota.XML.contains("<infCpl>MD-5: ABC|Valor do troco: R$2,78</infCpl>"));

    // Not signed yet: the schema wants the signature, so it does not pass.
    EXPECT_THROW(componente.NotasFiscais().Validar(), EACBrNFeException);
    // The stored XML is replaced through the reference. Validar passes afterwards, so it checks
    // these bytes and does not generate the document again, which would lose the signature.
    nota.XML = ComAssinaturaDeForma(nota.XML, nota.Id());
    EXPECT_NO_THROW(componente.NotasFiscais().Validar());

    const QString nome = componente.NotasFiscais().GravarXML();
    EXPECT_EQ(
        nome, pasta.filePath(QStringLiteral("xml/") + nota.chave + QStringLiteral("-nfe.xml")));
    EXPECT_EQ(nota.NomeArq, nome);
    QFile arquivo(nome);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // The file must hold the stored bytes unchanged, since a change to signed content would break
    // a real signature.
    EXPECT_EQ(arquivo.readAll(), nota.XML);
}

TEST(NotasFiscais, SavingWithoutADocumentRaises)
{
    TACBrNFe componente;
    EXPECT_THROW(componente.NotasFiscais().GravarXML(), EACBrNFeException);
}

} // namespace
