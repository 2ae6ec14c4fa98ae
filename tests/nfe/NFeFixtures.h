// Invoice fixtures of the NF-e tests: an NF-e to a company and an NFC-e to an
// unidentified consumer, both of layout 3.10.
#pragma once

#include "nfe/NFeDocumento.h"
#include "nfe/NFeXml.h"

#include <QByteArray>
#include <QTimeZone>

// Builds the two invoices the NF-e tests start from, with amounts that add up so that schema and
// authority checks can accept them. PreencheEmitente fills the part both share, Item makes one
// product line, and NFeFixture and NFCeFixture add recipient, taxes, totals and payment. C turns
// the decimal texts into Currency. XML310ComAssinaturaDeForma then writes the XML and puts a
// placeholder signature in it for tests that need the shape of a signed document but not a real
// signature. Each fixture is returned by value, so a test may change its copy freely.
inline Currency C(const char* texto)
{
    // "12.34" → Currency, exact: the fixtures never pass through binary floats.
    const QString s = QString::fromLatin1(texto);
    // -1 when there is no point; the whole text is then the integer part and the fraction is
    // empty.
    const qsizetype ponto = s.indexOf(QLatin1Char('.'));
    const QString inteiro = ponto < 0 ? s : s.left(ponto);
    const QString fracao = ponto < 0 ? QString() : s.mid(ponto + 1);
    // Raw units are ten-thousandths: "12.34" gives 12 × 10000 + 3400 = 123400, and "5" gives
    // 50000. Texts must be non-negative with at most four decimals, since the fraction is added
    // whatever the sign and leftJustified pads but does not cut.
    return Currency::FromRaw(
        inteiro.toLongLong() * 10000 + fracao.leftJustified(4, QLatin1Char('0')).toLongLong());
}

// A fixed offset of three hours behind UTC, without daylight saving, so written dates are the same
// on any machine.
inline const QTimeZone kBrasilia = QTimeZone(-3 * 3600);

// State, date, CNPJ, series, number and code feed the access key, so changing one here changes the
// key of both fixtures.
inline void PreencheEmitente(TNFe& nfe)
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
    // The emitter's numbers keep the punctuation of typed text; the schema takes digits, so
    // FixturesPass also shows that the writer strips it.
    nfe.emit.CNPJ = QStringLiteral("12.345.678/0001-95");
    nfe.emit.xNome = QStringLiteral("RESTAURANTE EXEMPLO LTDA");
    nfe.emit.xFant = QStringLiteral("EXEMPLO");
    nfe.emit.enderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    nfe.emit.enderEmit.nro = QStringLiteral("100");
    nfe.emit.enderEmit.xBairro = QStringLiteral("CENTRO");
    nfe.emit.enderEmit.cMun = 3550308;
    nfe.emit.enderEmit.xMun = QStringLiteral("SAO PAULO");
    nfe.emit.enderEmit.UF = QStringLiteral("SP");
    // Held as a number, the CEP 01001000 loses its leading zero, and the writer has to restore the
    // eight digits.
    nfe.emit.enderEmit.CEP = 1001000;
    nfe.emit.enderEmit.fone = QStringLiteral("(11) 3333-4444");
    nfe.emit.IE = QStringLiteral("111.222.333.444");
    nfe.emit.IM = QStringLiteral("12345");
    nfe.emit.CNAE = QStringLiteral("5611-2/01");
}

// The total is given and not worked out, because quantity times price may need rounding: 1.5 ×
// 3.3333 is 4.99995 and stands as 5. The item number also makes the code and the description, so
// item 2 is "20", "PRODUTO 2".
inline TNFeDet Item(int n, const char* cfop, const char* qtd, const char* unit, const char* total)
{
    TNFeDet det;
    det.nItem = n;
    det.prod.cProd = QString::number(n * 10);
    det.prod.xProd = QStringLiteral("PRODUTO %1").arg(n);
    det.prod.NCM = QStringLiteral("2202.10.00");
    det.prod.CFOP = QString::fromLatin1(cfop);
    // Commercial and taxable unit, quantity and price are kept equal in these fixtures.
    det.prod.uCom = det.prod.uTrib = QStringLiteral("UN");
    det.prod.qCom = det.prod.qTrib = C(qtd);
    det.prod.vUnCom = det.prod.vUnTrib = C(unit);
    det.prod.vProd = C(total);
    return det;
}

// An NF-e of the normal regime to a company, delivered elsewhere, paid in instalments.
inline TNFe NFeFixture()
{
    TNFe nfe;
    PreencheEmitente(nfe);
    nfe.ide.modelo = TModeloDF::moNFe;
    nfe.ide.indPag = 1;
    nfe.ide.dSaiEnt = nfe.ide.dEmi;
    // Goes with the addresses: the emitter is in SP and the recipient in RJ.
    nfe.ide.idDest = 2;
    nfe.emit.CRT = 3;
    nfe.dest.CNPJCPF = QStringLiteral("98.765.432/0001-98");
    // Holds the characters XML has to escape, to be found unchanged in print.
    nfe.dest.xNome = QStringLiteral("CLIENTE \"BOM\" & FILHOS <LTDA>");
    nfe.dest.enderDest.xLgr = QStringLiteral("AV BRASIL");
    nfe.dest.enderDest.nro = QStringLiteral("5");
    // Blanks alone, a complement with nothing to write.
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

    // 2 × 10.5 = 21, the base of the three taxes: 12% is 2.52, 1.65% is 0.3465 and 7.6% is 1.596.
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

    // The base counts the first item alone, as the second has no ICMS base. Products are 21 + 5 =
    // 26, less the discount of 0.5 gives 25.5. PIS and COFINS are the item values rounded to
    // cents, 0.3465 to 0.35 and 1.596 to 1.60.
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
    // Two instalments of 12.75 make up the 25.5 of the invoice.
    nfe.cobr.dup = { { QStringLiteral("1/2"), QDate(2027, 1, 12), C("12.75") },
        { QStringLiteral("2/2"), QDate(2027, 2, 12), C("12.75") } };
    nfe.pag = { { QStringLiteral("05"), C("25.5"), false, {} } };
    nfe.infAdic.infCpl = QStringLiteral("MD-5: ABC");
    return nfe;
}

// An NFC-e of the Simples Nacional to an unidentified consumer, part cash, part card.
inline TNFe NFCeFixture()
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
    // 0.345 × 49.9 is 17.2155, rounded to 17.22.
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
    // 7.22 in cash and 10 on the card make the total of 17.22; a test that changes the total has
    // to change a payment too.
    nfe.pag = { { QStringLiteral("01"), C("7.22"), false, {} }, cartao };
    // Carries line breaks inside and at the end, which the writer has to turn into text the schema
    // accepts.
    nfe.infAdic.infCpl = QStringLiteral("MD-5: ABC\r\nValor do troco: R$2,78\r\n");
    return nfe;
}

// A signature block that satisfies the schema (the schema requires one); the
// signing itself is tested with the signer.
inline QByteArray ComAssinaturaDeForma(const QByteArray& xml, const QString& id)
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
    // The last closing tag is the root's, so the block becomes the final child of NFe, after
    // infNFe, where the schema wants it. The Reference points at the Id of infNFe.
    resultado.insert(resultado.lastIndexOf("</NFe>"), assinatura);
    return resultado;
}

// The 3.10 document of `nfe` with that block; the key is worked out first.
inline QByteArray XML310ComAssinaturaDeForma(TNFe& nfe)
{
    // A statement of its own, because Id() on the next line reads the key this call puts into nfe.
    const QByteArray xml = GerarXMLNFe(nfe, TVersaoDF::ve310);
    return ComAssinaturaDeForma(xml, nfe.Id());
}
