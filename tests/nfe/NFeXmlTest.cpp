// The layout XML writer: element values, groups left out, text escaping, decimals
// and, for layout 3.10, the official schema.
#include "nfe/NFeXml.h"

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

Currency C(const char* texto)
{
    // "12.34" → Currency, exact: the fixtures never pass through binary floats.
    const QString s = QString::fromLatin1(texto);
    const qsizetype ponto = s.indexOf(QLatin1Char('.'));
    const QString inteiro = ponto < 0 ? s : s.left(ponto);
    const QString fracao = ponto < 0 ? QString() : s.mid(ponto + 1);
    return Currency::FromRaw(
        inteiro.toLongLong() * 10000 + fracao.leftJustified(4, QLatin1Char('0')).toLongLong());
}

const QTimeZone kBrasilia = QTimeZone(-3 * 3600);

void PreencheEmitente(TNFe& nfe)
{
    nfe.ide.cUF = 35;
    nfe.ide.cNF = 4563;
    nfe.ide.natOp = QStringLiteral("VENDA");
    nfe.ide.serie = 1;
    nfe.ide.nNF = 123;
    nfe.ide.dEmi = QDateTime(QDate(2026, 12, 12), QTime(10, 30, 15), kBrasilia);
    nfe.ide.cMunFG = 3550308;
    nfe.ide.tpAmb = 2;
    nfe.ide.verProc = QStringLiteral("16.0.0.1");
    nfe.emit.CNPJ = QStringLiteral("12.345.678/0001-95");
    nfe.emit.xNome = QStringLiteral("RESTAURANTE EXEMPLO LTDA");
    nfe.emit.xFant = QStringLiteral("EXEMPLO");
    nfe.emit.enderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    nfe.emit.enderEmit.nro = QStringLiteral("100");
    nfe.emit.enderEmit.xBairro = QStringLiteral("CENTRO");
    nfe.emit.enderEmit.cMun = 3550308;
    nfe.emit.enderEmit.xMun = QStringLiteral("SAO PAULO");
    nfe.emit.enderEmit.UF = QStringLiteral("SP");
    nfe.emit.enderEmit.CEP = 1001000;
    nfe.emit.enderEmit.fone = QStringLiteral("(11) 3333-4444");
    nfe.emit.IE = QStringLiteral("111.222.333.444");
    nfe.emit.IM = QStringLiteral("12345");
    nfe.emit.CNAE = QStringLiteral("5611-2/01");
}

TNFeDet Item(int n, const char* cfop, const char* qtd, const char* unit, const char* total)
{
    TNFeDet det;
    det.nItem = n;
    det.prod.cProd = QString::number(n * 10);
    det.prod.xProd = QStringLiteral("PRODUTO %1").arg(n);
    det.prod.NCM = QStringLiteral("2202.10.00");
    det.prod.CFOP = QString::fromLatin1(cfop);
    det.prod.uCom = det.prod.uTrib = QStringLiteral("UN");
    det.prod.qCom = det.prod.qTrib = C(qtd);
    det.prod.vUnCom = det.prod.vUnTrib = C(unit);
    det.prod.vProd = C(total);
    return det;
}

// An NF-e of the normal regime to a company, delivered elsewhere, paid in instalments.
TNFe NFeFixture()
{
    TNFe nfe;
    PreencheEmitente(nfe);
    nfe.ide.modelo = TModeloDF::moNFe;
    nfe.ide.indPag = 1;
    nfe.ide.dSaiEnt = nfe.ide.dEmi;
    nfe.ide.idDest = 2;
    nfe.emit.CRT = 3;
    nfe.dest.CNPJCPF = QStringLiteral("98.765.432/0001-98");
    nfe.dest.xNome = QStringLiteral("CLIENTE \"BOM\" & FILHOS <LTDA>");
    nfe.dest.enderDest.xLgr = QStringLiteral("AV BRASIL");
    nfe.dest.enderDest.nro = QStringLiteral("5");
    nfe.dest.enderDest.xCpl = QStringLiteral("  ");
    nfe.dest.enderDest.xBairro = QStringLiteral("JARDIM");
    nfe.dest.enderDest.cMun = 3304557;
    nfe.dest.enderDest.xMun = QStringLiteral("RIO DE JANEIRO");
    nfe.dest.enderDest.UF = QStringLiteral("RJ");
    nfe.dest.enderDest.CEP = 20000000;
    nfe.dest.indIEDest = 1;
    nfe.dest.IE = QStringLiteral("12.345.678");
    nfe.entrega.CNPJCPF = nfe.dest.CNPJCPF;
    nfe.entrega.xLgr = QStringLiteral("RUA DA ENTREGA");
    nfe.entrega.nro = QStringLiteral("7");
    nfe.entrega.xBairro = QStringLiteral("PORTO");
    nfe.entrega.cMun = 3304557;
    nfe.entrega.xMun = QStringLiteral("RIO DE JANEIRO");
    nfe.entrega.UF = QStringLiteral("RJ");
    nfe.autXML.append(QStringLiteral("11.222.333/0001-81"));

    TNFeDet a = Item(1, "6102", "2", "10.5", "21");
    a.prod.cEAN = a.prod.cEANTrib = QStringLiteral("7891234567895");
    a.ICMS.CST = QStringLiteral("00");
    a.ICMS.vBC = C("21");
    a.ICMS.pICMS = C("12");
    a.ICMS.vICMS = C("2.52");
    a.PIS = { QStringLiteral("01"), C("21"), C("1.65"), C("0.3465") };
    a.COFINS = { QStringLiteral("01"), C("21"), C("7.6"), C("1.596") };
    TNFeDet b = Item(2, "6403", "1.5", "3.3333", "5");
    b.prod.vDesc = C("0.5");
    b.ICMS.CST = QStringLiteral("60");
    nfe.det = { a, b };

    nfe.ICMSTot.vBC = C("21");
    nfe.ICMSTot.vICMS = C("2.52");
    nfe.ICMSTot.vProd = C("26");
    nfe.ICMSTot.vDesc = C("0.5");
    nfe.ICMSTot.vPIS = C("0.35");
    nfe.ICMSTot.vCOFINS = C("1.60");
    nfe.ICMSTot.vNF = C("25.5");
    nfe.transp.modFrete = 0;
    nfe.cobr.nFat = QStringLiteral("000123");
    nfe.cobr.vOrig = nfe.cobr.vLiq = C("25.5");
    nfe.cobr.dup = { { QStringLiteral("1/2"), QDate(2027, 1, 12), C("12.75") },
        { QStringLiteral("2/2"), QDate(2027, 2, 12), C("12.75") } };
    nfe.pag = { { QStringLiteral("05"), C("25.5"), false, {} } };
    nfe.infAdic.infCpl = QStringLiteral("MD-5: ABC");
    return nfe;
}

// An NFC-e of the Simples Nacional to an unidentified consumer, part cash, part card.
TNFe NFCeFixture()
{
    TNFe nfe;
    PreencheEmitente(nfe);
    nfe.ide.modelo = TModeloDF::moNFCe;
    nfe.ide.tpImp = 4;
    nfe.ide.indFinal = 1;
    nfe.ide.indPres = 1;
    nfe.ide.dSaiEnt = nfe.ide.dEmi;
    nfe.emit.CRT = 1;
    nfe.entrega.CNPJCPF = QStringLiteral("");
    nfe.entrega.nro = QStringLiteral("0");
    TNFeDet a = Item(1, "5102", "0.345", "49.9", "17.22");
    a.ICMS.CSOSN = QStringLiteral("102");
    a.PIS.CST = QStringLiteral("07");
    a.COFINS.CST = QStringLiteral("07");
    nfe.det = { a };
    nfe.ICMSTot.vProd = C("17.22");
    nfe.ICMSTot.vNF = C("17.22");
    nfe.transp.modFrete = 9;
    TNFePag cartao { QStringLiteral("03"), C("10"), true, {} };
    cartao.card
        = { QStringLiteral("01.027.058/0001-91"), QStringLiteral("02"), QStringLiteral("123456") };
    nfe.pag = { { QStringLiteral("01"), C("7.22"), false, {} }, cartao };
    nfe.infAdic.infCpl = QStringLiteral("MD-5: ABC\r\nValor do troco: R$2,78\r\n");
    return nfe;
}

// Every element's text by its path ("NFe/infNFe/ide/cUF"), in document order.
QMap<QString, QStringList> Valores(const QByteArray& xml)
{
    QMap<QString, QStringList> valores;
    QStringList caminho;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            caminho << r.name().toString();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            valores[caminho.join(QLatin1Char('/'))] << r.text().toString();
        } else if (r.isEndElement()) {
            caminho.removeLast();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return valores;
}

QString Valor(const QMap<QString, QStringList>& v, const char* caminho)
{
    const QStringList lista = v.value(QString::fromLatin1(caminho));
    return lista.size() == 1 ? lista.first() : QStringLiteral("<%1 values>").arg(lista.size());
}

// A signature block that satisfies the schema (the schema requires one); the
// signing itself is tested with the signer.
QByteArray ComAssinaturaDeForma(const QByteArray& xml, const QString& id)
{
    const QByteArray assinatura
        = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
          "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
          "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
          "<Reference URI=\"#"
        + id.toLatin1()
        + "\"><Transforms>"
          "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
          "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
          "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
          "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
          "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data>"
          "<X509Certificate>AAAA</X509Certificate></X509Data></KeyInfo></Signature>";
    QByteArray resultado = xml;
    resultado.insert(resultado.lastIndexOf("</NFe>"), assinatura);
    return resultado;
}

// xmllint's verdict on the document against the official 3.10 schema.
std::string ErrosDeSchema(const QByteArray& xml)
{
    const QString schema = QStringLiteral(PELK_SCHEMA_DIR "/nfe_v3.10.xsd");
    if (!QFile::exists(schema))
        return "no schema at " + schema.toStdString() + ": run tools/fetch-nfe-schemas.sh";
    QTemporaryDir dir;
    QFile arquivo(dir.filePath(QStringLiteral("nfe.xml")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml) != xml.size())
        return "cannot write the document";
    arquivo.close();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
        { QStringLiteral("--noout"), QStringLiteral("--schema"), schema, arquivo.fileName() });
    if (!xmllint.waitForFinished(60000))
        return "xmllint did not run: " + xmllint.errorString().toStdString();
    if (xmllint.exitCode() == 0)
        return {};
    return xmllint.readAllStandardError().toStdString();
}

TEST(GerarXMLNFe, NFeFixtureValidatesAgainstTheSchema)
{
    TNFe nfe = NFeFixture();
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
    QByteArray xml = ComAssinaturaDeForma(GerarXMLNFe(nfe, TVersaoDF::ve310), nfe.Id());
    xml.replace("<natOp>VENDA</natOp>", "");
    EXPECT_NE(ErrosDeSchema(xml), "");
}

TEST(GerarXMLNFe, NFeFieldValues)
{
    TNFe nfe = NFeFixture();
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="));
    EXPECT_FALSE(xml.contains('\n'));
    EXPECT_FALSE(xml.contains("> <"));
    EXPECT_EQ(nfe.chave, QStringLiteral("35261212345678000195550010000001231000045635"));
    EXPECT_TRUE(xml.contains(
        "<infNFe versao=\"3.10\" Id=\"NFe35261212345678000195550010000001231000045635\">"));
    const auto v = Valores(xml);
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
        SCOPED_TRACE(e.caminho);
        EXPECT_EQ(Valor(v, e.caminho), QString::fromUtf8(e.valor));
    }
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
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/det/prod/qCom")),
        (QStringList { QStringLiteral("2.0000"), QStringLiteral("1.5000") }));
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/det/prod/vUnCom")),
        (QStringList { QStringLiteral("10.50"), QStringLiteral("3.3333") }));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/vDesc"), QStringLiteral("0.50"));
    // The first item has a barcode; the second, none: its required element stays, empty.
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/cEAN"), QStringLiteral("7891234567895"));
    EXPECT_TRUE(xml.contains("<cEAN></cEAN>") || xml.contains("<cEAN/>"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/ICMS/ICMS00/pICMS"), QStringLiteral("12.00"));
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
    EXPECT_FALSE(xml.contains("<dest>"));
    EXPECT_FALSE(xml.contains("<entrega>"));
    EXPECT_FALSE(xml.contains("<cobr>"));
    EXPECT_FALSE(xml.contains("<dhSaiEnt>"));
    const auto v = Valores(xml);
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/mod"), QStringLiteral("65"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/tpImp"), QStringLiteral("4"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/ICMS/ICMSSN102/CSOSN"), QStringLiteral("102"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/imposto/PIS/PISNT/CST"), QStringLiteral("07"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/qCom"), QStringLiteral("0.3450"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/det/prod/vUnCom"), QStringLiteral("49.90"));
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/pag/tPag")),
        (QStringList { QStringLiteral("01"), QStringLiteral("03") }));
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
    nfe.infAdic.infCpl = QStringLiteral("A\r\nB\nC\rD\tE");
    const auto v = Valores(GerarXMLNFe(nfe, TVersaoDF::ve310, QStringLiteral(";")));
    EXPECT_EQ(Valor(v, "NFe/infNFe/infAdic/infCpl"), QStringLiteral("A;B;C;D E"));
}

TEST(GerarXMLNFe, ConsumerWithCpfIsIdentified)
{
    TNFe nfe = NFCeFixture();
    nfe.dest.CNPJCPF = QStringLiteral("123.456.789-09");
    const auto v = Valores(GerarXMLNFe(nfe, TVersaoDF::ve310));
    EXPECT_EQ(Valor(v, "NFe/infNFe/dest/CPF"), QStringLiteral("12345678909"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/dest/indIEDest"), QStringLiteral("9"));
    EXPECT_EQ(v.value(QStringLiteral("NFe/infNFe/dest/enderDest/xLgr")).size(), 0);
    EXPECT_EQ(
        ErrosDeSchema(ComAssinaturaDeForma(GerarXMLNFe(nfe, TVersaoDF::ve310), nfe.Id())), "");
}

TEST(GerarXMLNFe, Layout200WritesDateAndTimeApart)
{
    TNFe nfe = NFeFixture();
    nfe.ide.hSaiEnt = QTime(11, 5, 0);
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve200);
    const auto v = Valores(xml);
    EXPECT_TRUE(xml.contains("<infNFe versao=\"2.00\""));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/dEmi"), QStringLiteral("2026-12-12"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/dSaiEnt"), QStringLiteral("2026-12-12"));
    EXPECT_EQ(Valor(v, "NFe/infNFe/ide/hSaiEnt"), QStringLiteral("11:05:00"));
    for (const char* ausente : { "<dhEmi>", "<idDest>", "<indFinal>", "<indPres>", "<autXML>",
             "<pag>", "<vICMSDeson>", "<indIEDest>" }) {
        SCOPED_TRACE(ausente);
        EXPECT_FALSE(xml.contains(ausente));
    }
}

TEST(GerarXMLNFe, UnknownTaxCodeRaises)
{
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
        TNFe nfe = NFeFixture();
        nfe.det[0].ICMS.CST = QString::fromLatin1(c.cst);
        nfe.det[0].ICMS.CSOSN = QString::fromLatin1(c.csosn);
        nfe.det[0].PIS.CST = QString::fromLatin1(c.pis);
        EXPECT_THROW(GerarXMLNFe(nfe, TVersaoDF::ve310), EACBrNFeException);
    }
}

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
    EXPECT_EQ(FormatarDecimalVariavel(Currency::FromRaw(33333), 2), QStringLiteral("3.3333"));
    EXPECT_EQ(FormatarDecimalVariavel(Currency::FromRaw(76000), 2), QStringLiteral("7.60"));
    EXPECT_EQ(FormatarDecimalVariavel(Currency::FromRaw(16500), 2), QStringLiteral("1.65"));
}

TEST(NotasFiscais, ClearAddCountFirst)
{
    TNotasFiscais notas;
    EXPECT_EQ(notas.Count(), 0);
    TNFe& primeira = notas.Add();
    primeira.ide.nNF = 1;
    notas.Add().ide.nNF = 2;
    EXPECT_EQ(notas.Count(), 2);
    // A document handed out by Add stays where it is when more are added.
    EXPECT_EQ(&notas.Items(0), &primeira);
    EXPECT_EQ(notas.Items(1).ide.nNF, 2);
    notas.Clear();
    EXPECT_EQ(notas.Count(), 0);
    EXPECT_THROW(notas.Items(0), std::out_of_range);
}

} // namespace
