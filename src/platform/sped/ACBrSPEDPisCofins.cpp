// The EFD-Contribuições component: the registers the PIS/COFINS builder fills and the
// blocks of that file, written by the SPED writer shared with EFD ICMS/IPI.
#include "sped/ACBrSPEDPisCofins.h"

#include <algorithm>

namespace epc {

namespace {

// Writes the number without padding, so it suits codes of one digit. An unscoped enumerator passed
// here goes out as its numeric value, so renumbering such an enum changes the file.
QString Enum(int valor)
{
    return QString::number(valor);
}

// A code of two digits ("01", "49").
QString Cst(int valor)
{
    // Pads but does not cut: 1 becomes "01", 49 stays "49", and a value of three digits would go
    // out whole.
    return QString::number(valor).rightJustified(2, u'0');
}

// Turns an enumerator into its code by using its value as an index into codigos, so the list needs
// one code per enumerator, in the enum's order and counted from 0. With { 1, 2, 9 }, the
// enumerator of value 2 gives "9". An optional without a value gives an empty field.
template <class E>
QString Opcional(const std::optional<E>& valor, std::initializer_list<int> codigos)
{
    return valor ? Enum(codigos.begin()[int(*valor)]) : QString();
}

} // namespace

bool CstPISCOFINSValido(int codigo)
{
    // The gaps between the ranges count: 0, 10 to 48, 57 to 59, 67 to 69 and 76 to 97 are refused.
    return (codigo >= 1 && codigo <= 9) || (codigo >= 49 && codigo <= 56)
        || (codigo >= 60 && codigo <= 66) || (codigo >= 70 && codigo <= 75) || codigo == 98
        || codigo == 99;
}

QString CodigoVersao(TACBrVersaoLeiaute versao)
{
    // The code is the enumerator's position plus one, in three digits: value 2 gives "003". A
    // version inserted in the middle of the enum would therefore change the code of those after
    // it.
    return QString::number(int(versao) + 1).rightJustified(3, u'0');
}

void TRegistro0000::Campos(TLinhaSPED& l) const
{
    // Fields have no names in the file, so the order of these calls is the layout. This holds for
    // each Campos below. indNenhum has to be caught here, or its number would go out as if it were
    // a special situation.
    l.Campos << CodigoVersao(COD_VER) << Enum(TIPO_ESCRIT)
             << (IND_SIT_ESP == indNenhum ? QString() : Enum(IND_SIT_ESP));
    l.Texto(NUM_REC_ANTERIOR);
    l.Data(DT_INI);
    l.Data(DT_FIN);
    l.Texto(NOME);
    l.CNPJ(CNPJ);
    l.Texto(UF);
    l.InteiroOpcional(COD_MUN);
    l.Texto(SUFRAMA);
    l.Campos << Cst(IND_NAT_PJ) << Enum(IND_ATIV);
}

void TRegistro0100::Campos(TLinhaSPED& l) const
{
    l.Texto(NOME);
    l.CPF(CPF);
    l.Texto(CRC);
    l.CNPJ(CNPJ);
    // The list holds pointers, which avoids copying the strings. Its order is the order of the
    // fields in the file.
    for (const QString* v : { &CEP, &END, &NUM, &COMPL, &BAIRRO, &FONE, &FAX, &EMAIL })
        l.Texto(*v);
    l.InteiroOpcional(COD_MUN);
}

void TRegistro0110::Campos(TLinhaSPED& l) const
{
    // Each list follows the order of its own enum. The codes of IND_REG_CUM jump from 2 to 9,
    // which is why the enumerator's value plus one would not do.
    l.Campos << Opcional(COD_INC_TRIB, { 1, 2, 3 }) << Opcional(IND_APRO_CRED, { 1, 2 })
             << Opcional(COD_TIPO_CONT, { 1, 2 }) << Opcional(IND_REG_CUM, { 1, 2, 9 });
}

void TRegistro0140::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_EST);
    l.Texto(NOME);
    l.CNPJ(CNPJ);
    l.Texto(UF);
    l.Texto(IE);
    l.InteiroOpcional(COD_MUN);
    l.Texto(IM);
    l.Texto(SUFRAMA);
}

void TRegistroA010::Campos(TLinhaSPED& l) const
{
    l.CNPJ(CNPJ);
}

void TRegistroA100::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_OPER) << Enum(IND_EMIT);
    l.Texto(COD_PART);
    l.Campos << Cst(COD_SIT);
    for (const QString* v : { &SER, &SUB, &NUM_DOC, &CHV_NFSE })
        l.Texto(*v);
    l.Data(DT_DOC);
    l.Data(DT_EXE_SERV);
    l.Valor(VL_DOC);
    // Indexed by the enumerator: the third kind of payment has value 2 but goes out as "9".
    static const char* const kPgto[] = { "0", "1", "9" };
    l.Campos << QLatin1String(kPgto[IND_PGTO]);
    for (const Currency* v : { &VL_DESC, &VL_BC_PIS, &VL_PIS, &VL_BC_COFINS, &VL_COFINS,
             &VL_PIS_RET, &VL_COFINS_RET, &VL_ISS })
        l.Valor(*v);
}

void TRegistroA170::Campos(TLinhaSPED& l) const
{
    l.Inteiro(NUM_ITEM);
    l.Texto(COD_ITEM);
    l.Texto(DESCR_COMPL);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    // The two empty fields hold their places. Without them CST_PIS and what follows would move two
    // positions to the left.
    l.Vazio(); // NAT_BC_CRED: only for credits
    l.Vazio(); // IND_ORIG_CRED
    l.Campos << Cst(CST_PIS);
    l.Valor(VL_BC_PIS);
    l.Decimal(ALIQ_PIS, 2);
    l.Valor(VL_PIS);
    l.Campos << Cst(CST_COFINS);
    l.Valor(VL_BC_COFINS);
    l.Decimal(ALIQ_COFINS, 2);
    l.Valor(VL_COFINS);
    l.Texto(COD_CTA);
    l.Vazio(); // COD_CCUS
}

void TRegistro1900::Campos(TLinhaSPED& l) const
{
    l.CNPJ(CNPJ);
    for (const QString* v : { &COD_MOD, &SER, &SUB_SER })
        l.Texto(*v);
    // The document's situation is padded like a tax code, so 0 goes out as "00".
    l.Campos << Cst(COD_SIT);
    l.Valor(VL_TOT_REC);
    l.Inteiro(QUANT_DOC);
    l.Campos << Cst(CST_PIS) << Cst(CST_COFINS);
    l.CFOP(CFOP);
    l.Texto(INF_COMPL);
    l.Texto(COD_CTA);
}

void TRegistroF010::Campos(TLinhaSPED& l) const
{
    l.CNPJ(CNPJ);
}

void TRegistroReceitaConsolidada::Campos(TLinhaSPED& l) const
{
    // The revenue is read from m_receita, and the fields after it run in two parallel groups, PIS
    // then COFINS: tax code, discount, base, rate and value.
    l.Valor(m_receita);
    l.Campos << Cst(CST_PIS);
    l.Valor(VL_DESC_PIS);
    l.Valor(VL_BC_PIS);
    l.Decimal(ALIQ_PIS, 4);
    l.Valor(VL_PIS);
    l.Campos << Cst(CST_COFINS);
    l.Valor(VL_DESC_COFINS);
    l.Valor(VL_BC_COFINS);
    l.Decimal(ALIQ_COFINS, 4);
    l.Valor(VL_COFINS);
    l.Texto(COD_MOD);
    l.CFOP(CFOP);
    l.Texto(COD_CTA);
    l.Texto(INFO_COMPL);
}

void TRegistroF525::Campos(TLinhaSPED& l) const
{
    l.Valor(VL_REC);
    // Values 0 to 4 give "01" to "05", and value 5 jumps to "99". A new enumerator needs its entry
    // here at the same position.
    static const char* const kIndRec[] = { "01", "02", "03", "04", "05", "99" };
    l.Campos << QLatin1String(kIndRec[IND_REC]);
    l.CNPJCPF(CNPJ_CPF, "CNPJ_CPF");
    l.Texto(NUM_DOC);
    l.Texto(COD_ITEM);
    l.Valor(VL_REC_DET);
    l.Campos << Cst(CST_PIS) << Cst(CST_COFINS);
    l.Texto(INFO_COMPL);
    l.Texto(COD_CTA);
}

QString TRegistroF525::Identificacao() const
{
    return QStringLiteral("receita do documento %1").arg(NUM_DOC.trimmed());
}

bool CstIPIValido(int codigo)
{
    // Not the same set as CstPISCOFINSValido: 0 is valid here, while 6 to 9, 56 and 98 are not.
    // The two checks can't stand in for each other.
    return (codigo >= 0 && codigo <= 5) || (codigo >= 49 && codigo <= 55) || codigo == 99;
}

void TRegistroC010::Campos(TLinhaSPED& l) const
{
    l.CNPJ(CNPJ);
    // The enum counts from 0 and the file from 1, so the first enumerator goes out as "1".
    l.Campos << Enum(int(IND_ESCRI) + 1);
}

void TRegistroC100::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_OPER) << Enum(IND_EMIT);
    l.Texto(COD_PART);
    l.Texto(COD_MOD);
    l.Campos << Cst(COD_SIT);
    for (const QString* v : { &SER, &NUM_DOC, &CHV_NFE })
        l.Texto(*v);
    l.Data(DT_DOC);
    l.Data(DT_E_S);
    l.Valor(VL_DOC);
    static const char* const kPgto[] = { "0", "1", "9" };
    l.Campos << QLatin1String(kPgto[IND_PGTO]);
    l.Valor(VL_DESC);
    l.Valor(VL_ABAT_NT);
    l.Valor(VL_MERC);
    // The same scheme as kPgto, with four entries: value 3 goes out as "9".
    static const char* const kFrete[] = { "0", "1", "2", "9" };
    l.Campos << QLatin1String(kFrete[IND_FRT]);
    for (const Currency* v : { &VL_FRT, &VL_SEG, &VL_OUT_DA, &VL_BC_ICMS, &VL_ICMS, &VL_BC_ICMS_ST,
             &VL_ICMS_ST, &VL_IPI, &VL_PIS, &VL_COFINS, &VL_PIS_ST, &VL_COFINS_ST })
        l.Valor(*v);
}

QString TRegistroC100::Identificacao() const
{
    return IdentificaDocumento(COD_MOD, SER, NUM_DOC);
}

TSentidoCFOP TRegistroC100::Sentido() const
{
    // Any operation other than tpSaidaPrestacao counts as an entry.
    return IND_OPER == tpSaidaPrestacao ? TSentidoCFOP::scSaida : TSentidoCFOP::scEntrada;
}

void TRegistroC170::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_ITEM);
    l.Texto(COD_ITEM);
    l.Texto(DESCR_COMPL);
    l.Decimal(QTD, 5);
    l.Texto(UNID);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    l.Campos << Enum(IND_MOV);
    // Here the enumerator's own value is the code, in three digits: 0 gives "000" and 10 gives
    // "010". sticmsNenhum is tested first because it must leave the field empty instead of
    // printing its number.
    l.Campos << (CST_ICMS == sticmsNenhum ? QString()
                                          : QString::number(int(CST_ICMS)).rightJustified(3, u'0'));
    l.CFOP(CFOP);
    l.Texto(COD_NAT);
    l.Valor(VL_BC_ICMS);
    l.Decimal(ALIQ_ICMS, 2);
    l.Valor(VL_ICMS);
    l.Valor(VL_BC_ICMS_ST);
    l.Decimal(ALIQ_ST, 2);
    l.Valor(VL_ICMS_ST);
    l.Campos << Enum(IND_APUR) << Cst(CST_IPI);
    l.Texto(COD_ENQ);
    l.Valor(VL_BC_IPI);
    l.Decimal(ALIQ_IPI, 2);
    l.Valor(VL_IPI);
    l.Campos << Cst(CST_PIS);
    l.Valor(VL_BC_PIS);
    // The rate in percent and the pair of quantity and rate per quantity are each written. This
    // method does not choose between the two ways of taxing, so whoever fills the register decides
    // which fields carry a value. COFINS below works the same way.
    l.Decimal(ALIQ_PIS_PERC, 4);
    l.Decimal(QUANT_BC_PIS, 3);
    l.Decimal(ALIQ_PIS_R, 4);
    l.Valor(VL_PIS);
    l.Campos << Cst(CST_COFINS);
    l.Valor(VL_BC_COFINS);
    l.Decimal(ALIQ_COFINS_PERC, 4);
    l.Decimal(QUANT_BC_COFINS, 3);
    l.Decimal(ALIQ_COFINS_R, 4);
    l.Valor(VL_COFINS);
    l.Texto(COD_CTA);
}

void TRegistroItemPeriodo::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_MOD);
    l.Data(m_inicio);
    l.Data(m_fim);
    for (const QString* v : { &COD_ITEM, &COD_NCM, &EX_IPI })
        l.Texto(*v);
    l.Valor(VL_TOT_ITEM);
}

QString TRegistroC180::Identificacao() const
{
    return QStringLiteral("vendas consolidadas do item %1").arg(COD_ITEM.trimmed());
}

QString TRegistroC190::Identificacao() const
{
    return QStringLiteral("compras consolidadas do item %1").arg(COD_ITEM.trimmed());
}

namespace {

// The fields after the CFOP that C181, C185, C191, C195, C491 and C495 share, from the
// tax base on (C181 to C195 have a discount before it).
void Contribuicao(TLinhaSPED& l, Currency base, double aliq, double quantBc, double aliqQuant,
    Currency valor, const QString& conta)
{
    // The three doubles in the middle can be swapped by a caller without any complaint from the
    // compiler: they are the rate in percent, the taxed quantity and the rate per quantity, in
    // that order. The PIS and COFINS registers differ only in the members they pass.
    l.Valor(base);
    l.Decimal(aliq, 4);
    l.Decimal(quantBc, 3);
    l.Decimal(aliqQuant, 4);
    l.Valor(valor);
    l.Texto(conta);
}

} // namespace

void TRegistroC181::Campos(TLinhaSPED& l) const
{
    l.Campos << Cst(CST_PIS);
    l.CFOP(CFOP);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    Contribuicao(l, VL_BC_PIS, ALIQ_PIS, QUANT_BC_PIS, ALIQ_PIS_QUANT, VL_PIS, COD_CTA);
}

void TRegistroC185::Campos(TLinhaSPED& l) const
{
    l.Campos << Cst(CST_COFINS);
    l.CFOP(CFOP);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    Contribuicao(
        l, VL_BC_COFINS, ALIQ_COFINS, QUANT_BC_COFINS, ALIQ_COFINS_QUANT, VL_COFINS, COD_CTA);
}

void TRegistroC191::Campos(TLinhaSPED& l) const
{
    // The participant's number comes ahead of the tax code; from there on the fields match those
    // of C181.
    l.CNPJCPF(CNPJ_CPF_PART, "CNPJ_CPF_PART");
    l.Campos << Cst(CST_PIS);
    l.CFOP(CFOP);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    Contribuicao(l, VL_BC_PIS, ALIQ_PIS, QUANT_BC_PIS, ALIQ_PIS_QUANT, VL_PIS, COD_CTA);
}

void TRegistroC195::Campos(TLinhaSPED& l) const
{
    l.CNPJCPF(CNPJ_CPF_PART, "CNPJ_CPF_PART");
    l.Campos << Cst(CST_COFINS);
    l.CFOP(CFOP);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    Contribuicao(
        l, VL_BC_COFINS, ALIQ_COFINS, QUANT_BC_COFINS, ALIQ_COFINS_QUANT, VL_COFINS, COD_CTA);
}

void TRegistroC490::Campos(TLinhaSPED& l) const
{
    l.Data(DT_DOC_INI);
    l.Data(DT_DOC_FIN);
    l.Texto(COD_MOD);
}

void TRegistroC491::Campos(TLinhaSPED& l) const
{
    // The item's code opens the record, and VL_ITEM is followed directly by the tax base, with no
    // discount between them.
    l.Texto(COD_ITEM);
    l.Campos << Cst(CST_PIS);
    l.CFOP(CFOP);
    l.Valor(VL_ITEM);
    Contribuicao(l, VL_BC_PIS, ALIQ_PIS, QUANT_BC_PIS, ALIQ_PIS_QUANT, VL_PIS, COD_CTA);
}

void TRegistroC495::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_ITEM);
    l.Campos << Cst(CST_COFINS);
    l.CFOP(CFOP);
    l.Valor(VL_ITEM);
    Contribuicao(
        l, VL_BC_COFINS, ALIQ_COFINS, QUANT_BC_COFINS, ALIQ_COFINS_QUANT, VL_COFINS, COD_CTA);
}

// 0150, 0190 and 0200 are not in this list because they are created as children of a 0140, where
// Ordena puts them in order.
TBloco_0::TBloco_0(TACBrSPEDBase* dono)
    : TBlocoSPED(dono, u'0',
        { QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0100"),
            QStringLiteral("0110"), QStringLiteral("0140") })
{
}

TRegistro0000* TBloco_0::Registro0000New()
{
    TRegistro0000* r = Novo<TRegistro0000>();
    // The period is copied when the register is created, so the component's dates must be set
    // before this call. A later change to them does not reach the register.
    r->DT_INI = Dono()->DT_INI();
    r->DT_FIN = Dono()->DT_FIN();
    return r;
}

// Expects the new child to be the last of pai->Filhos, so it must run after each addition, before
// another child is added. Example: with 0150, 0200 and a new 0150, the new one steps over the
// 0200, stops at the first 0150, and the list becomes 0150, 0150, 0200.
void TBloco_0::Ordena(TRegistroSPED* pai)
{
    static const QStringList ordem
        = { QStringLiteral("0150"), QStringLiteral("0190"), QStringLiteral("0200") };
    auto& filhos = pai->Filhos;
    // A type missing from ordem would get -1 and sort ahead of the three listed, so a new kind of
    // child needs an entry there.
    const int tipo = int(ordem.indexOf(filhos.back()->REG()));
    // The children before the new one are in order already: it goes right after the
    // last one of its type or an earlier one. Looked for from the end, a list made in
    // the file's order (the usual case) costs one comparison per register, not a walk
    // of every item listed so far.
    auto destino = filhos.end() - 1;
    // The strict comparison stops at a sibling of the same type, which keeps registers of one type
    // in the order they were created.
    while (destino != filhos.begin() && ordem.indexOf((*(destino - 1))->REG()) > tipo)
        --destino;
    // Moves the new entry to destino and shifts those after it by one. Only the list's pointers
    // move, so the register the caller receives stays where it is.
    std::rotate(destino, filhos.end() - 1, filhos.end());
}

TRegistro0150* TBloco_0::Registro0150New(const QString& codPart)
{
    // Needs a 0140 to exist already: the register goes under the latest one. That same parent then
    // files it in m_0150 under its code and has its children sorted. The methods for 0190 and 0200
    // follow the same steps with their own index.
    TRegistro0150* r = NovoFilho<TRegistro0150, TRegistro0140>();
    auto* pai = static_cast<TRegistro0140*>(Ultimo(QStringLiteral("0140")));
    r->COD_PART = codPart;
    pai->m_0150.Adiciona(codPart, r);
    Ordena(pai);
    return r;
}

TRegistro0190* TBloco_0::Registro0190New(const QString& unid)
{
    TRegistro0190* r = NovoFilho<TRegistro0190, TRegistro0140>();
    auto* pai = static_cast<TRegistro0140*>(Ultimo(QStringLiteral("0140")));
    r->UNID = unid;
    pai->m_0190.Adiciona(unid, r);
    Ordena(pai);
    return r;
}

TRegistro0200* TBloco_0::Registro0200New(const QString& codItem)
{
    TRegistro0200* r = NovoFilho<TRegistro0200, TRegistro0140>();
    auto* pai = static_cast<TRegistro0140*>(Ultimo(QStringLiteral("0140")));
    r->COD_ITEM = codItem;
    pai->m_0200.Adiciona(codItem, r);
    Ordena(pai);
    return r;
}

} // namespace epc

TACBrSPEDPisCofins::TACBrSPEDPisCofins()
    : m_bloco0(this)
    , m_blocoA(this)
    , m_blocoC(this)
    , m_blocoD(this)
    , m_blocoF(this)
    , m_blocoI(this, u'I')
    , m_blocoM(this)
    , m_blocoP(this, u'P')
    , m_bloco1(this)
{
}

TACBrSPEDPisCofins::~TACBrSPEDPisCofins() = default;

std::vector<TBlocoSPED*> TACBrSPEDPisCofins::Blocos()
{
    // The version follows the latest 0000 until block 0 is written. After that, or when there is
    // no 0000, the stored m_versao stands, so a later change to COD_VER no longer alters the set
    // of blocks.
    if (!m_bloco0.Gravado())
        if (const auto* r0000
            = static_cast<const epc::TRegistro0000*>(m_bloco0.Ultimo(QStringLiteral("0000"))))
            m_versao = r0000->COD_VER;
    // Blocks I and P came with version 2.00 (code 003); from then on every block of the
    // layout is in the file, in the order 0 A C D F I M P 1 9, one without data as its
    // opening with indicator 1 and its closing.
    if (m_versao < epc::vlVersao200)
        return { &m_bloco0, &m_blocoA, &m_blocoC, &m_blocoD, &m_blocoF, &m_blocoM, &m_bloco1 };
    // The order of the list matters, as it is the order of the blocks in the file. Code 002 gives
    // the seven blocks above and code 003 these nine; block 9 is in neither list. The pointers
    // refer to members of the component, so the caller must not delete them.
    return { &m_bloco0, &m_blocoA, &m_blocoC, &m_blocoD, &m_blocoF, &m_blocoI, &m_blocoM, &m_blocoP,
        &m_bloco1 };
}
