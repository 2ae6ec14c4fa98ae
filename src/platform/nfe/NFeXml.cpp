// Writes an electronic invoice as the layout's XML: schema element order, UTF-8,
// no whitespace between elements, "." decimals with the layout's places.
#include "nfe/NFeXml.h"

#include "nfe/NFeChave.h"

#include <QTimeZone>
#include <QXmlStreamWriter>
#include <cstdlib>

// Turns an invoice into the layout's XML and supplies the decimal arithmetic behind it.
// GerarXMLNFe runs one Escritor, which first computes the access key and check digit, stores them
// in the caller's invoice, and then writes the groups in schema order through small element
// helpers. TotaisDosItens is separate: it returns totals computed from the items, while the writer
// prints whatever ICMSTot already holds. The two must agree on which tax groups carry amounts and
// on rounding to two places, or the printed totals would not match the printed items. An
// unsupported tax code raises EACBrNFeException.
QString SoDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    return digitos;
}

// Works on the raw integer, which counts ten-thousandths, so no floating point takes part. Halves
// round away from zero: 1.2350 with two places is raw 12350, divisor 100, (12350 + 50) / 100 =
// 124, written "1.24". Places outside 0 to 4 are brought into that range.
QString FormatarDecimal(Currency valor, int casas)
{
    casas = qBound(0, casas, 4);
    int64_t divisor = 1;
    for (int i = casas; i < 4; ++i)
        divisor *= 10;
    const int64_t bruto = valor.Raw();
    const int64_t absoluto = (bruto < 0 ? -bruto : bruto);
    // Rounding is done on the absolute value and the sign put back later, because integer division
    // truncates toward zero and adding half to a negative number would round it the wrong way.
    const int64_t arredondado = (absoluto + divisor / 2) / divisor;
    int64_t escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    QString texto = QString::number(arredondado / escala);
    // The remainder needs its leading zeros back: 1.05 gives 105, and 105 % 100 is 5, which must
    // be written "05".
    if (casas > 0)
        texto += QLatin1Char('.')
            + QString::number(arredondado % escala).rightJustified(casas, QLatin1Char('0'));
    // A negative amount that rounds to nothing loses its sign: -0.0040 with two places is "0.00",
    // not "-0.00".
    if (bruto < 0 && arredondado != 0)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

// The same rounding as FormatarDecimal, but kept as a value: raw 12350 with two places becomes
// 12400. Both must round alike, since totals are summed from these values and items are printed by
// the other.
Currency ArredondarDecimal(Currency valor, int casas)
{
    casas = qBound(0, casas, 4);
    int64_t divisor = 1;
    for (int i = casas; i < 4; ++i)
        divisor *= 10;
    const int64_t bruto = valor.Raw();
    const int64_t absoluto = (bruto < 0 ? -bruto : bruto);
    const int64_t arredondado = (absoluto + divisor / 2) / divisor * divisor;
    return Currency::FromRaw(bruto < 0 ? -arredondado : arredondado);
}

// Multiplies in 128 bits because the product of two raw values can exceed 64 bits. Halves round
// away from zero. For 1.2345 x 10.0000 the raw product is 1234500000; adding 500000 and dividing
// by 1000000 gives 1235 cents, that is 12.35.
Currency ValorBrutoItem(Currency quantidade, Currency unitario)
{
    // Both carry four places: the product has eight, of which two are kept.
    const __int128 produto = static_cast<__int128>(quantidade.Raw()) * unitario.Raw();
    const __int128 absoluto = produto < 0 ? -produto : produto;
    constexpr __int128 kCentavo = 1000000;
    const __int128 centavos = (absoluto + kCentavo / 2) / kCentavo;
    // Cents go back to four places: 1235 cents are raw 123500.
    const int64_t raw = static_cast<int64_t>(centavos * 100);
    return Currency::FromRaw(produto < 0 ? -raw : raw);
}

namespace {

// Which amounts of an item's ICMS the writer puts in its group (ICMSNormal and
// ICMSSimples below): the own tax (vBC, vICMS), the substitute's (vBCST, vICMSST).
struct TCamposICMS {
    bool proprio = false;
    bool st = false;
};

// A filled CSOSN takes precedence over the CST, as in Escritor::ICMS. The code lists mirror the
// groups that ICMSNormal and ICMSSimples write with amounts, so a code added there has to be added
// here too. Codes not listed, such as 40 or 102, contribute nothing to the totals.
TCamposICMS CamposICMS(const TNFeICMS& icms)
{
    const QString csosn = icms.CSOSN.trimmed();
    if (!csosn.isEmpty()) {
        if (csosn == QLatin1String("201") || csosn == QLatin1String("202")
            || csosn == QLatin1String("203"))
            return { false, true };
        if (csosn == QLatin1String("900"))
            return { true, true };
        return {};
    }
    const QString cst = icms.CST.trimmed();
    if (cst == QLatin1String("00") || cst == QLatin1String("20") || cst == QLatin1String("51"))
        return { true, false };
    if (cst == QLatin1String("10") || cst == QLatin1String("70") || cst == QLatin1String("90"))
        return { true, true };
    if (cst == QLatin1String("30"))
        return { false, true };
    return {};
}

// Whether the PIS or COFINS group of the item carries a value (Aliq and Outr groups).
bool ContribuicaoComValor(const TNFeContribuicao& c)
{
    // Requires exactly two digits, as Contribuicao does. The codes below are the ones it writes in
    // its Aliq and Outr groups, and the two lists have to stay the same; codes 04 to 09 are
    // written without a value and so are not summed.
    const QString cst = c.CST.trimmed();
    if (cst.size() != 2 || SoDigitos(cst) != cst)
        return false;
    const int codigo = cst.toInt();
    return codigo == 1 || codigo == 2 || codigo == 49 || (codigo >= 50 && codigo <= 56)
        || (codigo >= 60 && codigo <= 67) || (codigo >= 70 && codigo <= 75) || codigo == 98
        || codigo == 99;
}

} // namespace

// Adds up the items into a new totals record without touching the invoice. The approximate tax
// total is not computed but carried over from the invoice.
TNFeICMSTot TotaisDosItens(const TNFe& nfe)
{
    // Each amount is rounded before it is added, because the items are printed with two places.
    // Three freights of 0.3333 print as 0.33 each and must total 0.99; summing first would give
    // 1.00.
    const auto c = [](Currency v) { return ArredondarDecimal(v, 2); };
    TNFeICMSTot t;
    t.vTotTrib = nfe.ICMSTot.vTotTrib;
    for (const TNFeDet& det : nfe.det) {
        const TNFeProd& p = det.prod;
        // An item's product value counts toward the total just when its indTot is 1; its other
        // amounts are added either way.
        if (p.indTot == 1)
            t.vProd += c(p.vProd);
        t.vFrete += c(p.vFrete);
        t.vSeg += c(p.vSeg);
        t.vDesc += c(p.vDesc);
        t.vOutro += c(p.vOutro);
        const TCamposICMS campos = CamposICMS(det.ICMS);
        if (campos.proprio) {
            t.vBC += c(det.ICMS.vBC);
            t.vICMS += c(det.ICMS.vICMS);
        }
        if (campos.st) {
            t.vBCST += c(det.ICMS.vBCST);
            t.vST += c(det.ICMS.vICMSST);
        }
        if (ContribuicaoComValor(det.PIS))
            t.vPIS += c(det.PIS.vValor);
        if (ContribuicaoComValor(det.COFINS))
            t.vCOFINS += c(det.COFINS.vValor);
    }
    // Discounts and exempted ICMS are subtracted; substitute tax, freight, insurance, other costs,
    // import tax and IPI are added. The item's own ICMS, PIS and COFINS do not enter the sum. With
    // products 100.00, discount 10.00 and freight 5.00, the invoice is worth 95.00.
    t.vNF
        = t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI;
    return t;
}

QString FormatarDecimalVariavel(Currency valor, int minimo)
{
    int casas = 4;
    int64_t resto = valor.Raw();
    while (casas > minimo && resto % 10 == 0) {
        resto /= 10;
        --casas;
    }
    return FormatarDecimal(valor, casas);
}

namespace {

const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// "2026-12-12T10:30:00-03:00": the layout wants whole-hour offsets written as ±hh:00.
QString DataHoraUTC(const QDateTime& dt)
{
    // The offset is written by hand from its absolute value, with the sign apart: -10800 seconds
    // is 180 minutes, written "-03:00".
    const int offset = dt.offsetFromUtc();
    const int minutos = std::abs(offset) / 60;
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2")
              .arg(minutos / 60, 2, 10, QLatin1Char('0'))
              .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

// Writes one invoice and is used once. It keeps a reference to the caller's invoice, not a copy,
// so the key and check digit set by Gerar remain there afterwards. The group methods share the one
// stream writer: each opens its elements with Abre and must close them with the same number of
// Fecha calls, or what follows ends up nested in the wrong place.
class Escritor {
public:
    Escritor(TNFe& nfe, TVersaoDF versao, const QString& quebraDeLinha)
        : m_nfe(nfe)
        , m_versao(versao)
        , m_quebraDeLinha(quebraDeLinha)
        , m_w(&m_xml)
    {
    }

    QByteArray Gerar();

private:
    // Splits the layouts in two: 3.10, and any other version, which is written in the older form.
    bool V310() const { return m_versao == TVersaoDF::ve310; }
    // The layout's text: no leading or trailing blanks, no control characters.
    QString Texto(const QString& s) const
    {
        QString t = s.trimmed();
        // The pair is replaced before the single characters, or it would yield two separators:
        // with ";" as the separator, "a\r\nb" must become "a;b" and not "a;;b".
        t.replace(QStringLiteral("\r\n"), m_quebraDeLinha);
        t.replace(QLatin1Char('\n'), m_quebraDeLinha);
        t.replace(QLatin1Char('\r'), m_quebraDeLinha);
        // Runs after the line breaks are replaced, so a separator made of control characters also
        // ends up as blanks.
        for (QChar& c : t)
            if (c.unicode() < 0x20)
                c = QLatin1Char(' ');
        return t;
    }
    // Writes the element even when the text is empty; Opt is the one that leaves it out. The
    // stream writer does the XML escaping.
    void El(const QString& nome, const QString& valor) { m_w.writeTextElement(nome, Texto(valor)); }
    void El(const QString& nome, int valor) { m_w.writeTextElement(nome, QString::number(valor)); }
    void Opt(const QString& nome, const QString& valor)
    {
        // Judged on the cleaned text, so a value of blanks counts as absent.
        if (!Texto(valor).isEmpty())
            El(nome, valor);
    }
    void Dec(const QString& nome, Currency v, int casas) { El(nome, FormatarDecimal(v, casas)); }
    // Rates get two places, or up to four when the value has them: 18 is "18.00" and 1.6525 stays
    // "1.6525".
    void Taxa(const QString& nome, Currency v) { El(nome, FormatarDecimalVariavel(v, 2)); }
    void Abre(const QString& nome) { m_w.writeStartElement(nome); }
    void Fecha() { m_w.writeEndElement(); }
    // CNPJ when the document has more than 11 digits, CPF otherwise.
    void CNPJCPF(const QString& documento)
    {
        // Punctuation is removed before counting, so a formatted CPF is not taken for a CNPJ
        // because of its dots and dash.
        const QString d = SoDigitos(documento);
        El(d.size() > 11 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), d);
    }

    void Ide();
    void Emit();
    void Dest();
    void Entrega();
    void AutXML();
    void Det(const TNFeDet& det);
    void ICMS(const TNFeICMS& icms);
    void ICMSNormal(const TNFeICMS& icms);
    void ICMSSimples(const TNFeICMS& icms);
    void ICMSST(const TNFeICMS& icms);
    void Contribuicao(const QString& tributo, const TNFeContribuicao& c);
    void Total();
    void Transp();
    void Cobr();
    void Pag();
    void InfAdic();
    void Endereco(const QString& grupo, const TNFeEndereco& e);

    TNFe& m_nfe;
    TVersaoDF m_versao;
    QString m_quebraDeLinha;
    // Must stay declared before the writer, which receives its address in the constructor.
    QByteArray m_xml;
    QXmlStreamWriter m_w;
};

// The key comes first because the Id attribute and the cDV element are both written from it.
// Calling the groups in another order would break the schema's sequence. If a group raises, the
// new key and check digit are already in the invoice but no XML is returned.
QByteArray Escritor::Gerar()
{
    TNFeIde& ide = m_nfe.ide;
    m_nfe.chave = GerarChaveAcesso(ide.cUF, ide.dEmi.date(), m_nfe.emit.CNPJ,
        ModeloDFCodigo(ide.modelo).toInt(), ide.serie, ide.nNF, TpEmisCodigo(ide.tpEmis), ide.cNF);
    // The check digit is the key's last digit, so it cannot be taken before the key is made.
    ide.cDV = m_nfe.chave.right(1).toInt();

    m_w.setAutoFormatting(false);
    m_w.writeStartDocument();
    m_w.writeStartElement(QStringLiteral("NFe"));
    // Called right after the start of NFe so that the declaration lands on that element and its
    // children inherit it.
    m_w.writeDefaultNamespace(kNamespace);
    Abre(QStringLiteral("infNFe"));
    m_w.writeAttribute(QStringLiteral("versao"), VersaoDFTexto(m_versao));
    m_w.writeAttribute(QStringLiteral("Id"), m_nfe.Id());
    Ide();
    Emit();
    Dest();
    Entrega();
    AutXML();
    for (const TNFeDet& det : m_nfe.det)
        Det(det);
    Total();
    Transp();
    Cobr();
    Pag();
    InfAdic();
    Fecha(); // infNFe
    Fecha(); // NFe
    m_w.writeEndDocument();
    // The stream writer ends the document with a line break; the layout wants none.
    while (m_xml.endsWith('\n'))
        m_xml.chop(1);
    return m_xml;
}

void Escritor::Ide()
{
    const TNFeIde& ide = m_nfe.ide;
    Abre(QStringLiteral("ide"));
    El(QStringLiteral("cUF"), ide.cUF);
    // Padded to eight digits: 1234 is written "00001234".
    El(QStringLiteral("cNF"), QString::number(ide.cNF).rightJustified(8, QLatin1Char('0')));
    El(QStringLiteral("natOp"), ide.natOp);
    El(QStringLiteral("indPag"), ide.indPag);
    El(QStringLiteral("mod"), ModeloDFCodigo(ide.modelo));
    El(QStringLiteral("serie"), ide.serie);
    El(QStringLiteral("nNF"), ide.nNF);
    // Layout 3.10 has date and time with offset in one element, whereas the older form writes the
    // date alone and puts the exit time in an element of its own.
    if (V310()) {
        El(QStringLiteral("dhEmi"), DataHoraUTC(ide.dEmi));
        // An NFC-e is handed over at the counter: it has no exit date of its own.
        if (ide.dSaiEnt.isValid() && ide.modelo == TModeloDF::moNFe)
            El(QStringLiteral("dhSaiEnt"), DataHoraUTC(ide.dSaiEnt));
    } else {
        El(QStringLiteral("dEmi"), ide.dEmi.date().toString(Qt::ISODate));
        if (ide.dSaiEnt.isValid()) {
            El(QStringLiteral("dSaiEnt"), ide.dSaiEnt.date().toString(Qt::ISODate));
            if (ide.hSaiEnt.isValid())
                El(QStringLiteral("hSaiEnt"), ide.hSaiEnt.toString(QStringLiteral("HH:mm:ss")));
        }
    }
    El(QStringLiteral("tpNF"), ide.tpNF);
    if (V310())
        El(QStringLiteral("idDest"), ide.idDest);
    El(QStringLiteral("cMunFG"), ide.cMunFG);
    El(QStringLiteral("tpImp"), ide.tpImp);
    El(QStringLiteral("tpEmis"), TpEmisCodigo(ide.tpEmis));
    El(QStringLiteral("cDV"), ide.cDV);
    El(QStringLiteral("tpAmb"), ide.tpAmb);
    El(QStringLiteral("finNFe"), ide.finNFe);
    if (V310()) {
        El(QStringLiteral("indFinal"), ide.indFinal);
        El(QStringLiteral("indPres"), ide.indPres);
    }
    El(QStringLiteral("procEmi"), ide.procEmi);
    El(QStringLiteral("verProc"), ide.verProc);
    // Contingency needs both the moment and the justification; with either missing, neither is
    // written. The older form carries the time without an offset.
    if (ide.dhCont.isValid() && !Texto(ide.xJust).isEmpty()) {
        El(QStringLiteral("dhCont"),
            V310() ? DataHoraUTC(ide.dhCont)
                   : ide.dhCont.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        El(QStringLiteral("xJust"), ide.xJust);
    }
    Fecha();
}

void Escritor::Endereco(const QString& grupo, const TNFeEndereco& e)
{
    Abre(grupo);
    El(QStringLiteral("xLgr"), e.xLgr);
    El(QStringLiteral("nro"), e.nro);
    Opt(QStringLiteral("xCpl"), e.xCpl);
    El(QStringLiteral("xBairro"), e.xBairro);
    El(QStringLiteral("cMun"), e.cMun);
    El(QStringLiteral("xMun"), e.xMun);
    El(QStringLiteral("UF"), e.UF);
    // The number has lost its leading zeros, so they are restored: 1310100 becomes "01310100".
    // Zero or less means there is no postal code.
    if (e.CEP > 0)
        El(QStringLiteral("CEP"), QString::number(e.CEP).rightJustified(8, QLatin1Char('0')));
    // The country's name depends on its code: without a code, the name is left out as well.
    if (e.cPais > 0) {
        El(QStringLiteral("cPais"), e.cPais);
        Opt(QStringLiteral("xPais"), e.xPais);
    }
    Opt(QStringLiteral("fone"), SoDigitos(e.fone));
    Fecha();
}

void Escritor::Emit()
{
    const TNFeEmit& emit = m_nfe.emit;
    Abre(QStringLiteral("emit"));
    CNPJCPF(emit.CNPJ);
    El(QStringLiteral("xNome"), emit.xNome);
    Opt(QStringLiteral("xFant"), emit.xFant);
    Endereco(QStringLiteral("enderEmit"), emit.enderEmit);
    // Digits win, but a text without any, such as "ISENTO", is kept as it is and not emptied.
    El(QStringLiteral("IE"), SoDigitos(emit.IE).isEmpty() ? Texto(emit.IE) : SoDigitos(emit.IE));
    Opt(QStringLiteral("IEST"), SoDigitos(emit.IEST));
    // The CNAE is written just together with a municipal registration; alone it is dropped.
    if (!Texto(emit.IM).isEmpty()) {
        El(QStringLiteral("IM"), emit.IM);
        Opt(QStringLiteral("CNAE"), SoDigitos(emit.CNAE));
    }
    El(QStringLiteral("CRT"), emit.CRT);
    Fecha();
}

void Escritor::Dest()
{
    const TNFeDest& dest = m_nfe.dest;
    // A consumer who gave no document is not identified at all (NFC-e).
    if (SoDigitos(dest.CNPJCPF).isEmpty())
        return;
    Abre(QStringLiteral("dest"));
    CNPJCPF(dest.CNPJCPF);
    if (V310())
        Opt(QStringLiteral("xNome"), dest.xNome);
    else
        El(QStringLiteral("xNome"), dest.xNome);
    const TNFeEndereco& e = dest.enderDest;
    // The older form writes the address in any case, while in 3.10 an address without a street is
    // left out.
    if (!V310() || !Texto(e.xLgr).isEmpty())
        Endereco(QStringLiteral("enderDest"), e);
    if (V310()) {
        // In 3.10 the state registration appears just for indicator 1; the older form has no
        // indicator and writes the element even when it is empty.
        El(QStringLiteral("indIEDest"), dest.indIEDest);
        if (dest.indIEDest == 1)
            El(QStringLiteral("IE"), SoDigitos(dest.IE));
    } else {
        El(QStringLiteral("IE"), SoDigitos(dest.IE));
    }
    Opt(QStringLiteral("ISUF"), SoDigitos(dest.ISUF));
    Opt(QStringLiteral("email"), dest.email);
    Fecha();
}

void Escritor::Entrega()
{
    const TNFeEntrega& e = m_nfe.entrega;
    // A delivery place without a street is no place: the group is left out.
    if (Texto(e.xLgr).isEmpty() || SoDigitos(e.CNPJCPF).isEmpty())
        return;
    Abre(QStringLiteral("entrega"));
    CNPJCPF(e.CNPJCPF);
    El(QStringLiteral("xLgr"), e.xLgr);
    El(QStringLiteral("nro"), e.nro);
    Opt(QStringLiteral("xCpl"), e.xCpl);
    El(QStringLiteral("xBairro"), e.xBairro);
    El(QStringLiteral("cMun"), e.cMun);
    El(QStringLiteral("xMun"), e.xMun);
    El(QStringLiteral("UF"), e.UF);
    Fecha();
}

// Each reader gets a group of its own, and an entry without digits is skipped so that no empty
// document is written.
void Escritor::AutXML()
{
    // The authorised readers exist from layout 3.10 on.
    if (!V310())
        return;
    for (const QString& documento : m_nfe.autXML) {
        if (SoDigitos(documento).isEmpty())
            continue;
        Abre(QStringLiteral("autXML"));
        CNPJCPF(documento);
        Fecha();
    }
}

// Writes one item: the product group, then the taxes, then the free text. Quantities have four
// fixed places and unit prices two to four, while amounts have two, the rounding TotaisDosItens
// assumes.
void Escritor::Det(const TNFeDet& det)
{
    const TNFeProd& p = det.prod;
    Abre(QStringLiteral("det"));
    m_w.writeAttribute(QStringLiteral("nItem"), QString::number(det.nItem));
    Abre(QStringLiteral("prod"));
    El(QStringLiteral("cProd"), p.cProd);
    El(QStringLiteral("cEAN"), p.cEAN);
    El(QStringLiteral("xProd"), p.xProd);
    El(QStringLiteral("NCM"), SoDigitos(p.NCM));
    if (V310())
        Opt(QStringLiteral("CEST"), SoDigitos(p.CEST));
    Opt(QStringLiteral("EXTIPI"), p.EXTIPI);
    El(QStringLiteral("CFOP"), SoDigitos(p.CFOP));
    El(QStringLiteral("uCom"), p.uCom);
    El(QStringLiteral("qCom"), FormatarDecimal(p.qCom, 4));
    El(QStringLiteral("vUnCom"), FormatarDecimalVariavel(p.vUnCom, 2));
    Dec(QStringLiteral("vProd"), p.vProd, 2);
    El(QStringLiteral("cEANTrib"), p.cEANTrib);
    El(QStringLiteral("uTrib"), p.uTrib);
    El(QStringLiteral("qTrib"), FormatarDecimal(p.qTrib, 4));
    El(QStringLiteral("vUnTrib"), FormatarDecimalVariavel(p.vUnTrib, 2));
    // Optional amounts appear when greater than zero; a zero element is left out altogether.
    if (p.vFrete > Currency())
        Dec(QStringLiteral("vFrete"), p.vFrete, 2);
    if (p.vSeg > Currency())
        Dec(QStringLiteral("vSeg"), p.vSeg, 2);
    if (p.vDesc > Currency())
        Dec(QStringLiteral("vDesc"), p.vDesc, 2);
    if (p.vOutro > Currency())
        Dec(QStringLiteral("vOutro"), p.vOutro, 2);
    El(QStringLiteral("indTot"), p.indTot);
    Fecha(); // prod
    Abre(QStringLiteral("imposto"));
    ICMS(det.ICMS);
    Contribuicao(QStringLiteral("PIS"), det.PIS);
    Contribuicao(QStringLiteral("COFINS"), det.COFINS);
    Fecha(); // imposto
    Opt(QStringLiteral("infAdProd"), det.infAdProd);
    Fecha(); // det
}

// Picks the tax regime by whether a CSOSN is filled, the same choice CamposICMS makes for the
// totals. The outer element is opened and closed here, the inner group by the method called.
void Escritor::ICMS(const TNFeICMS& icms)
{
    Abre(QStringLiteral("ICMS"));
    if (!Texto(icms.CSOSN).isEmpty())
        ICMSSimples(icms);
    else
        ICMSNormal(icms);
    Fecha();
}

// Writes the substitute's elements into the group its caller has already opened, and so opens and
// closes nothing itself. The margin and the base reduction are left out when zero.
void Escritor::ICMSST(const TNFeICMS& icms)
{
    El(QStringLiteral("modBCST"), icms.modBCST);
    if (icms.pMVAST > Currency())
        Taxa(QStringLiteral("pMVAST"), icms.pMVAST);
    if (icms.pRedBCST > Currency())
        Taxa(QStringLiteral("pRedBCST"), icms.pRedBCST);
    Dec(QStringLiteral("vBCST"), icms.vBCST, 2);
    Taxa(QStringLiteral("pICMSST"), icms.pICMSST);
    Dec(QStringLiteral("vICMSST"), icms.vICMSST, 2);
}

// Each CST selects a group element and the amounts in it. The header lambda opens that group and
// the single Fecha at the end closes it, so every branch has to open exactly one. A change in
// which branches write amounts must be repeated in CamposICMS.
void Escritor::ICMSNormal(const TNFeICMS& icms)
{
    const QString cst = Texto(icms.CST);
    // The own tax in the order of groups 00, 10, 20 and 70, with the reduction before the base.
    const auto proprio = [&](bool comReducao) {
        El(QStringLiteral("modBC"), icms.modBC);
        if (comReducao)
            Taxa(QStringLiteral("pRedBC"), icms.pRedBC);
        Dec(QStringLiteral("vBC"), icms.vBC, 2);
        Taxa(QStringLiteral("pICMS"), icms.pICMS);
        Dec(QStringLiteral("vICMS"), icms.vICMS, 2);
    };
    const auto cabecalho = [&](const QString& grupo) {
        Abre(grupo);
        El(QStringLiteral("orig"), icms.orig);
        El(QStringLiteral("CST"), cst);
    };
    if (cst == QLatin1String("00")) {
        cabecalho(QStringLiteral("ICMS00"));
        proprio(false);
    } else if (cst == QLatin1String("10")) {
        cabecalho(QStringLiteral("ICMS10"));
        proprio(false);
        ICMSST(icms);
    } else if (cst == QLatin1String("20")) {
        cabecalho(QStringLiteral("ICMS20"));
        proprio(true);
    } else if (cst == QLatin1String("30")) {
        cabecalho(QStringLiteral("ICMS30"));
        ICMSST(icms);
    } else if (cst == QLatin1String("40") || cst == QLatin1String("41")
        || cst == QLatin1String("50")) {
        // Codes 40, 41 and 50 share this group; the CST element inside still tells them apart.
        cabecalho(QStringLiteral("ICMS40"));
    } else if (cst == QLatin1String("51")) {
        cabecalho(QStringLiteral("ICMS51"));
        // Written out instead of calling the lambda, because here the reduction is optional: it
        // appears when greater than zero.
        El(QStringLiteral("modBC"), icms.modBC);
        if (icms.pRedBC > Currency())
            Taxa(QStringLiteral("pRedBC"), icms.pRedBC);
        Dec(QStringLiteral("vBC"), icms.vBC, 2);
        Taxa(QStringLiteral("pICMS"), icms.pICMS);
        Dec(QStringLiteral("vICMS"), icms.vICMS, 2);
    } else if (cst == QLatin1String("60")) {
        cabecalho(QStringLiteral("ICMS60"));
        // The amounts withheld earlier are written as a pair: one above zero brings both, and if
        // neither is, both are left out.
        if (icms.vBCSTRet > Currency() || icms.vICMSSTRet > Currency()) {
            Dec(QStringLiteral("vBCSTRet"), icms.vBCSTRet, 2);
            Dec(QStringLiteral("vICMSSTRet"), icms.vICMSSTRet, 2);
        }
    } else if (cst == QLatin1String("70")) {
        cabecalho(QStringLiteral("ICMS70"));
        proprio(true);
        ICMSST(icms);
    } else if (cst == QLatin1String("90")) {
        cabecalho(QStringLiteral("ICMS90"));
        // In group 90 the base precedes the reduction, unlike the order in the lambda. The own tax
        // and the substitute's are each optional, decided by whether one of their amounts is above
        // zero.
        if (icms.vBC > Currency() || icms.vICMS > Currency()) {
            El(QStringLiteral("modBC"), icms.modBC);
            Dec(QStringLiteral("vBC"), icms.vBC, 2);
            if (icms.pRedBC > Currency())
                Taxa(QStringLiteral("pRedBC"), icms.pRedBC);
            Taxa(QStringLiteral("pICMS"), icms.pICMS);
            Dec(QStringLiteral("vICMS"), icms.vICMS, 2);
        }
        if (icms.vBCST > Currency() || icms.vICMSST > Currency())
            ICMSST(icms);
    } else {
        throw EACBrNFeException(QStringLiteral("CST de ICMS inválido: \"%1\"").arg(cst));
    }
    Fecha();
}

// The counterpart of ICMSNormal for the Simples codes, with the same rule of one group opened per
// branch and closed at the end. Several codes share a group: 103, 300 and 400 go into ICMSSN102,
// and 203 into ICMSSN202, with the real code kept in the CSOSN element.
void Escritor::ICMSSimples(const TNFeICMS& icms)
{
    const QString csosn = Texto(icms.CSOSN);
    const auto cabecalho = [&](const QString& grupo) {
        Abre(grupo);
        El(QStringLiteral("orig"), icms.orig);
        El(QStringLiteral("CSOSN"), csosn);
    };
    const auto credito = [&] {
        Taxa(QStringLiteral("pCredSN"), icms.pCredSN);
        Dec(QStringLiteral("vCredICMSSN"), icms.vCredICMSSN, 2);
    };
    if (csosn == QLatin1String("101")) {
        cabecalho(QStringLiteral("ICMSSN101"));
        credito();
    } else if (csosn == QLatin1String("102") || csosn == QLatin1String("103")
        || csosn == QLatin1String("300") || csosn == QLatin1String("400")) {
        cabecalho(QStringLiteral("ICMSSN102"));
    } else if (csosn == QLatin1String("201")) {
        cabecalho(QStringLiteral("ICMSSN201"));
        // The credit comes after the substitute's elements, which is the order of this group.
        ICMSST(icms);
        credito();
    } else if (csosn == QLatin1String("202") || csosn == QLatin1String("203")) {
        cabecalho(QStringLiteral("ICMSSN202"));
        ICMSST(icms);
    } else if (csosn == QLatin1String("500")) {
        cabecalho(QStringLiteral("ICMSSN500"));
        if (icms.vBCSTRet > Currency() || icms.vICMSSTRet > Currency()) {
            Dec(QStringLiteral("vBCSTRet"), icms.vBCSTRet, 2);
            Dec(QStringLiteral("vICMSSTRet"), icms.vICMSSTRet, 2);
        }
    } else if (csosn == QLatin1String("900")) {
        cabecalho(QStringLiteral("ICMSSN900"));
        // Three independent parts, each left out when its amounts are not above zero: own tax,
        // substitute's tax and credit.
        if (icms.vBC > Currency() || icms.vICMS > Currency()) {
            El(QStringLiteral("modBC"), icms.modBC);
            Dec(QStringLiteral("vBC"), icms.vBC, 2);
            if (icms.pRedBC > Currency())
                Taxa(QStringLiteral("pRedBC"), icms.pRedBC);
            Taxa(QStringLiteral("pICMS"), icms.pICMS);
            Dec(QStringLiteral("vICMS"), icms.vICMS, 2);
        }
        if (icms.vBCST > Currency() || icms.vICMSST > Currency())
            ICMSST(icms);
        if (icms.vCredICMSSN > Currency())
            credito();
    } else {
        throw EACBrNFeException(QStringLiteral("CSOSN de ICMS inválido: \"%1\"").arg(csosn));
    }
    Fecha();
}

// Serves both PIS and COFINS, since their groups differ just in name: "PIS" yields the elements
// PISAliq, pPIS and vPIS. An item without a CST gets no group at all.
void Escritor::Contribuicao(const QString& tributo, const TNFeContribuicao& c)
{
    const QString cst = Texto(c.CST);
    if (cst.isEmpty())
        return;
    const QString aliquota = QStringLiteral("p") + tributo;
    const QString valor = QStringLiteral("v") + tributo;
    Abre(tributo);
    const int codigo = cst.toInt();
    // The number alone is not enough to judge by: "1" also converts to 1, but the layout's codes
    // have two digits, so it is refused.
    if (cst.size() != 2 || SoDigitos(cst) != cst)
        throw EACBrNFeException(QStringLiteral("CST de %1 inválido: \"%2\"").arg(tributo, cst));
    if (codigo == 1 || codigo == 2) {
        Abre(tributo + QStringLiteral("Aliq"));
        El(QStringLiteral("CST"), cst);
        Dec(QStringLiteral("vBC"), c.vBC, 2);
        Taxa(aliquota, c.pAliq);
        Dec(valor, c.vValor, 2);
    } else if (codigo >= 4 && codigo <= 9) {
        Abre(tributo + QStringLiteral("NT"));
        El(QStringLiteral("CST"), cst);
    } else if (codigo == 49 || (codigo >= 50 && codigo <= 56) || (codigo >= 60 && codigo <= 67)
        || (codigo >= 70 && codigo <= 75) || codigo == 98 || codigo == 99) {
        Abre(tributo + QStringLiteral("Outr"));
        El(QStringLiteral("CST"), cst);
        Dec(QStringLiteral("vBC"), c.vBC, 2);
        Taxa(aliquota, c.pAliq);
        Dec(valor, c.vValor, 2);
    } else {
        // Code 03 is taxed by quantity, which the orders do not carry.
        throw EACBrNFeException(QStringLiteral("CST de %1 inválido: \"%2\"").arg(tributo, cst));
    }
    // Two elements are open at this point, the inner group and the tax itself.
    Fecha();
    Fecha();
}

// Prints the totals stored in the invoice and recomputes nothing, so they have to be filled before
// the XML is generated. Most are written even at zero; the approximate tax total appears when
// above zero.
void Escritor::Total()
{
    const TNFeICMSTot& t = m_nfe.ICMSTot;
    Abre(QStringLiteral("total"));
    Abre(QStringLiteral("ICMSTot"));
    Dec(QStringLiteral("vBC"), t.vBC, 2);
    Dec(QStringLiteral("vICMS"), t.vICMS, 2);
    if (V310())
        Dec(QStringLiteral("vICMSDeson"), t.vICMSDeson, 2);
    Dec(QStringLiteral("vBCST"), t.vBCST, 2);
    Dec(QStringLiteral("vST"), t.vST, 2);
    Dec(QStringLiteral("vProd"), t.vProd, 2);
    Dec(QStringLiteral("vFrete"), t.vFrete, 2);
    Dec(QStringLiteral("vSeg"), t.vSeg, 2);
    Dec(QStringLiteral("vDesc"), t.vDesc, 2);
    Dec(QStringLiteral("vII"), t.vII, 2);
    Dec(QStringLiteral("vIPI"), t.vIPI, 2);
    Dec(QStringLiteral("vPIS"), t.vPIS, 2);
    Dec(QStringLiteral("vCOFINS"), t.vCOFINS, 2);
    Dec(QStringLiteral("vOutro"), t.vOutro, 2);
    Dec(QStringLiteral("vNF"), t.vNF, 2);
    if (t.vTotTrib > Currency())
        Dec(QStringLiteral("vTotTrib"), t.vTotTrib, 2);
    Fecha();
    Fecha();
}

void Escritor::Transp()
{
    Abre(QStringLiteral("transp"));
    El(QStringLiteral("modFrete"), m_nfe.transp.modFrete);
    Fecha();
}

// The invoice part needs a number to be written, but instalments can stand without it. With
// neither there is no group.
void Escritor::Cobr()
{
    const TNFeCobr& c = m_nfe.cobr;
    const bool temFatura = !Texto(c.nFat).isEmpty();
    if (!temFatura && c.dup.isEmpty())
        return;
    Abre(QStringLiteral("cobr"));
    if (temFatura) {
        Abre(QStringLiteral("fat"));
        El(QStringLiteral("nFat"), c.nFat);
        Dec(QStringLiteral("vOrig"), c.vOrig, 2);
        if (c.vDesc > Currency())
            Dec(QStringLiteral("vDesc"), c.vDesc, 2);
        Dec(QStringLiteral("vLiq"), c.vLiq, 2);
        Fecha();
    }
    for (const TNFeDup& d : c.dup) {
        Abre(QStringLiteral("dup"));
        Opt(QStringLiteral("nDup"), d.nDup);
        // An instalment without a valid due date is still written, without that element.
        if (d.dVenc.isValid())
            El(QStringLiteral("dVenc"), d.dVenc.toString(Qt::ISODate));
        Dec(QStringLiteral("vDup"), d.vDup, 2);
        Fecha();
    }
    Fecha();
}

void Escritor::Pag()
{
    // The payment group exists from layout 3.10 on.
    if (!V310())
        return;
    // Repeats the whole group for each payment; the card details go inside when the payment is
    // flagged as having them, and each of them may be missing.
    for (const TNFePag& p : m_nfe.pag) {
        Abre(QStringLiteral("pag"));
        El(QStringLiteral("tPag"), p.tPag);
        Dec(QStringLiteral("vPag"), p.vPag, 2);
        if (p.temCard) {
            Abre(QStringLiteral("card"));
            Opt(QStringLiteral("CNPJ"), SoDigitos(p.card.CNPJ));
            Opt(QStringLiteral("tBand"), p.card.tBand);
            Opt(QStringLiteral("cAut"), p.card.cAut);
            Fecha();
        }
        Fecha();
    }
}

void Escritor::InfAdic()
{
    const TNFeInfAdic& i = m_nfe.infAdic;
    // Both texts being blank leaves the group out, so that an empty one is not written.
    if (Texto(i.infAdFisco).isEmpty() && Texto(i.infCpl).isEmpty())
        return;
    Abre(QStringLiteral("infAdic"));
    Opt(QStringLiteral("infAdFisco"), i.infAdFisco);
    Opt(QStringLiteral("infCpl"), i.infCpl);
    Fecha();
}

} // namespace

// Takes the invoice by non-const reference because generating also sets its key and check digit. A
// new writer is made for each call, so nothing carries over from one document to the next.
QByteArray GerarXMLNFe(TNFe& nfe, TVersaoDF versao, const QString& quebraDeLinha)
{
    return Escritor(nfe, versao, quebraDeLinha).Gerar();
}
