// Block C (documents of goods) of the EFD-Contribuicoes file: per company the NF-e
// documents with their items, the period's consolidation per product of NF-e sales and
// purchases, and of the coupon sales.
//
// Every part reads the whole period at once, ordered by document or product, and walks
// the documents (or products) and their detail rows side by side: one query per part
// instead of one per document or product, which a busy year makes tens of thousands.
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "tax/uRotinas_PisCofins.h"
#include "tax/uRotinas_PisCofinsComum.h"

#include <QSet>
#include <optional>

using namespace pc;

int CstICMS(const QString& cst)
{
    const int codigo = StrToInt(cst.trimmed());
    switch (codigo) {
    case 0:
    case 10:
    case 20:
    case 40:
    case 41:
    case 60:
    case 70:
        return codigo;
    default:
        return epc::sticmsNenhum;
    }
}

int CstIPI(const QString& cst, int padrao)
{
    const QString t = cst.trimmed();
    if (t.isEmpty())
        return padrao;
    bool ok = false;
    const int codigo = t.toInt(&ok);
    return ok && epc::CstIPIValido(codigo) ? codigo : 0;
}

namespace {

epc::TACBrSituacaoTribPIS Pis(int codigo)
{
    return static_cast<epc::TACBrSituacaoTribPIS>(codigo);
}

epc::TACBrSituacaoTribCOFINS Cofins(int codigo)
{
    return static_cast<epc::TACBrSituacaoTribCOFINS>(codigo);
}

// A situation code of a coupon line: empty is `padrao`, anything else must be a whole
// number (EConvertError otherwise).
int CstCupom(const QString& cst, int padrao)
{
    const QString t = cst.trimmed();
    if (t.isEmpty())
        return padrao;
    return CstPisCofins(QString::number(StrToInt(t)), padrao);
}

// A CFOP written in an integer field: a whole number or EConvertError.
int CfopInteiro(TDataSet* ds)
{
    return StrToInt(Aparado(ds, "cfop"));
}

int Inteiro(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsInteger();
}

Currency Moeda(double valor)
{
    return Currency::FromDouble(valor);
}

// Moves `detalhe` (ordered by `chave`) to the first row whose key is not below `valor`
// and tells whether it is that key.
bool Alcanca(TDataSet& detalhe, const char* chave, int valor)
{
    TField* campo = detalhe.FieldByName(QLatin1String(chave));
    while (!detalhe.Eof() && campo->AsInteger() < valor)
        detalhe.Next();
    return !detalhe.Eof() && campo->AsInteger() == valor;
}

// --- documents and their items ---------------------------------------------------------

// The columns of a purchase or sale that C100 takes.
QString ColunasDocumento(bool entrada)
{
    return entrada ? QStringLiteral("c.id,c.idfornecedor,c.nota,c.data_compra,"
                                    "c.tipo_frete,c.status_nfe,c.valor_total,c.desconto,"
                                    "c.valor,c.base_icms,c.valor_icms,c.base_icms_st,c.devolucao,"
                                    "c.valor_icms_st,c.valor_ipi,c.valor_pis,c.valor_cofins,"
                                    "c.chave_nfe,c.valor_frete,c.valor_outros,c.valor_seguro")
                   : QStringLiteral("p.id,p.idcliente,p.status_nfe,"
                                    "p.numero_doc,p.data_entrega,p.tipo_frete,"
                                    "p.valor_total,p.desconto,p.valor,p.base_icms,p.valor_icms,"
                                    "p.base_icms_st,p.valor_icms_st,p.valor_ipi,"
                                    "p.valor_pis,p.valor_cofins,p.chave_nfe,p.valor_frete,"
                                    "p.valor_seguro,p.valor_outros");
}

// The period's purchases or sales that block C lists: the FROM and WHERE lines.
QStringList DocumentosPeriodo(bool entrada)
{
    if (entrada)
        return {
            QStringLiteral("from compras c"),
            QStringLiteral("left outer join classificacao cf on c.id_classificacao = cf.id"),
            QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
            QStringLiteral("and c.cancelado = 'N'"),
            QStringLiteral("and c.nota is not null"),
            QStringLiteral("and c.idempresa = :pEmpresa"),
            QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
        };
    return {
        QStringLiteral("from pedido p"),
        QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"),
        QStringLiteral("and p.numero_doc is not null"),
        QStringLiteral("and p.idempresa = :pEmpresa"),
        QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
    };
}

} // namespace

// Every document of the period with its items merged per item columns, in the order of
// the documents and, within one, of those columns: one row per item line, and one
// without a product for a document without items. The unit value is the average cost
// of purchases, the average price of sales. One read for the whole part, walked a row
// at a time, so a year's documents are never all in memory.
QStringList pc::DocumentosComItens(bool entrada)
{
    const QString d = entrada ? QStringLiteral("c") : QStringLiteral("p");
    const QString pr = entrada ? QStringLiteral("p") : QStringLiteral("pr");
    const QString item = QStringLiteral("i.idproduto,%1.unidade,i.aliq_icms,"
                                        "i.aliq_icms_st,i.aliq_ipi,i.aliq_pis,i.aliq_cofins,"
                                        "i.cst,i.cfop,i.cst_ipi,i.cst_pis,i.cst_cofins")
                             .arg(pr);
    const QString documento = ColunasDocumento(entrada);
    QStringList sql {
        QStringLiteral("select ") + documento + QLatin1Char(',') + item + QLatin1Char(','),
        QStringLiteral("sum(i.quantidade) as qtd_produto,"),
        QStringLiteral("sum(") + kValorItem + QStringLiteral(") as val_item,"),
        QStringLiteral("sum(i.valor_total) as total_produto,"),
        QStringLiteral("sum(coalesce(i.desconto, 0)) as val_desc,"),
        QStringLiteral("sum(i.base_icms) as val_base_icms,"),
        QStringLiteral("sum(i.valor_icms) as val_icms,"),
        QStringLiteral("sum(i.base_icms_st) as val_base_icms_sub,"),
        QStringLiteral("sum(i.valor_icms_st) as val_icms_sub,"),
        QStringLiteral("sum(i.base_ipi) as val_base_ipi,"),
        QStringLiteral("sum(i.valor_ipi) as val_ipi,"),
        QStringLiteral("sum(i.base_pis) as val_base_pis,"),
        QStringLiteral("sum(i.base_cofins) as val_base_cofins"),
    };
    QStringList periodo = DocumentosPeriodo(entrada);
    // The items and their products between the document's table and its conditions.
    periodo.insert(2,
        entrada ? QStringLiteral("left outer join compras_itens i on i.idcompra = c.id")
                : QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"));
    periodo.insert(3,
        entrada ? QStringLiteral("left outer join produtos p on i.idproduto = p.id")
                : QStringLiteral("left outer join produtos pr on i.idproduto = pr.id"));
    // Grouped in the order asked for, the rows are sorted once; the document's other
    // columns, which its id decides, close the list.
    const QString outras = documento.mid(documento.indexOf(QLatin1Char(',')) + 1);
    const QString ordem = d + QStringLiteral(".id,") + item;
    sql << periodo << QStringLiteral("group by ") + ordem + QLatin1Char(',') + outras
        << QStringLiteral("order by ") + ordem;
    return sql;
}

namespace {

// The item columns of a row of DocumentosComItens, found once for the whole read.
struct TCamposItem {
    explicit TCamposItem(TDataSet* ds)
    {
        auto campo = [ds](const char* nome) { return ds->FieldByName(QLatin1String(nome)); };
        idproduto = campo("idproduto");
        quantidade = campo("qtd_produto");
        desconto = campo("val_desc");
        unidade = campo("unidade");
        valItem = campo("val_item");
        cst = campo("cst");
        cfop = campo("cfop");
        baseIcms = campo("val_base_icms");
        aliqIcms = campo("aliq_icms");
        icms = campo("val_icms");
        baseSt = campo("val_base_icms_sub");
        aliqSt = campo("aliq_icms_st");
        st = campo("val_icms_sub");
        cstIpi = campo("cst_ipi");
        baseIpi = campo("val_base_ipi");
        aliqIpi = campo("aliq_ipi");
        ipi = campo("val_ipi");
        cstPis = campo("cst_pis");
        basePis = campo("val_base_pis");
        aliqPis = campo("aliq_pis");
        cstCofins = campo("cst_cofins");
        baseCofins = campo("val_base_cofins");
        aliqCofins = campo("aliq_cofins");
    }
    TField *idproduto, *quantidade, *desconto, *unidade, *valItem, *cst, *cfop;
    TField *baseIcms, *aliqIcms, *icms, *baseSt, *aliqSt, *st;
    TField *cstIpi, *baseIpi, *aliqIpi, *ipi;
    TField *cstPis, *basePis, *aliqPis, *cstCofins, *baseCofins, *aliqCofins;
};

epc::TRegistroC170* Item(
    epc::TBloco_C* bloco, const TCamposItem& f, int n, bool entrada, double fatorICMS)
{
    epc::TRegistroC170* c170 = bloco->RegistroC170New();
    c170->NUM_ITEM = QString::number(n).rightJustified(3, u'0');
    c170->COD_ITEM = QString::number(f.idproduto->AsInteger());
    const double quantidade = f.quantidade->AsFloat();
    const double desconto = f.desconto->AsFloat();
    c170->QTD = quantidade;
    c170->UNID = f.unidade->AsString();
    c170->VL_ITEM = Moeda(f.valItem->AsFloat());
    c170->VL_DESC = Moeda(desconto);
    c170->IND_MOV = mfNao;
    c170->CST_ICMS = static_cast<epc::TACBrSituacaoTribICMS>(CstICMS(f.cst->AsString()));
    c170->CFOP = SomenteNumeros(f.cfop->AsString());
    c170->VL_BC_ICMS = Moeda(f.baseIcms->AsFloat() * fatorICMS);
    c170->ALIQ_ICMS = f.aliqIcms->AsFloat();
    c170->VL_ICMS = Moeda(f.icms->AsFloat() * fatorICMS);
    c170->VL_BC_ICMS_ST = f.baseSt->AsCurrency();
    c170->ALIQ_ST = f.aliqSt->AsFloat();
    c170->VL_ICMS_ST = f.st->AsCurrency();
    c170->IND_APUR = iaMensal;
    c170->CST_IPI = static_cast<epc::TACBrSituacaoTribIPI>(
        CstIPI(f.cstIpi->AsString(), entrada ? epc::stipiEntradaOutras : epc::stipiSaidaOutras));
    c170->VL_BC_IPI = f.baseIpi->AsCurrency();
    c170->ALIQ_IPI = f.aliqIpi->AsFloat();
    c170->VL_IPI = f.ipi->AsCurrency();
    const int padrao = entrada ? 99 : 49;
    c170->CST_PIS = Pis(CstPisCofins(f.cstPis->AsString(), padrao));
    // The item's base as the document declared it; its contribution is that base at the
    // item's rate, so the line's tax always follows from its own base and rate.
    c170->VL_BC_PIS = f.basePis->AsCurrency();
    c170->ALIQ_PIS_PERC = f.aliqPis->AsFloat();
    c170->VL_PIS = Contribuicao(c170->VL_BC_PIS, c170->ALIQ_PIS_PERC);
    c170->CST_COFINS = Cofins(CstPisCofins(f.cstCofins->AsString(), padrao));
    c170->VL_BC_COFINS = f.baseCofins->AsCurrency();
    c170->ALIQ_COFINS_PERC = f.aliqCofins->AsFloat();
    c170->VL_COFINS = Contribuicao(c170->VL_BC_COFINS, c170->ALIQ_COFINS_PERC);
    return c170;
}

// --- consolidations --------------------------------------------------------------------

QStringList Produtos(bool entrada)
{
    if (entrada)
        return {
            QStringLiteral("select i.idproduto,pr.codigo_ncm,"),
            QStringLiteral("sum(") + kValorItem + QStringLiteral(") as val_prod"),
            QStringLiteral("from compras c"),
            QStringLiteral("left outer join classificacao cf on c.id_classificacao = cf.id"),
            QStringLiteral("inner join compras_itens i on i.idcompra = c.id"),
            QStringLiteral("inner join produtos pr on i.idproduto = pr.id"),
            QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
            QStringLiteral("and c.cancelado = 'N'"),
            StatusAceitoSQL(QStringLiteral("c")),
            QStringLiteral("and c.nota is not null"),
            QStringLiteral("and c.idempresa = :pEmpresa"),
            QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
            QStringLiteral("group by i.idproduto,pr.codigo_ncm"),
            QStringLiteral("order by i.idproduto,pr.codigo_ncm"),
        };
    return {
        QStringLiteral("select i.idproduto,pr.codigo_ncm,"),
        QStringLiteral("sum(") + kValorItem + QStringLiteral(") as val_prod"),
        QStringLiteral("from pedido p"),
        QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
        QStringLiteral("inner join pedido_itens i on i.idpedido = p.id"),
        QStringLiteral("inner join produtos pr on pr.id = i.idproduto"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"),
        StatusAceitoSQL(QStringLiteral("p")),
        QStringLiteral("and p.numero_doc is not null"),
        QStringLiteral("and p.idempresa = :pEmpresa"),
        QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
        QStringLiteral("group by i.idproduto,pr.codigo_ncm"),
        QStringLiteral("order by i.idproduto,pr.codigo_ncm"),
    };
}

// Per product of the period's NF-e sales, its PIS ("pis") or COFINS ("cofins") lines
// by situation, CFOP and rate: their value before discount and their discount.
QStringList DetalheVendas(const QString& tributo)
{
    const QString grupo = QStringLiteral("i.idproduto,i.cst_%1,i.cfop,i.aliq_%1").arg(tributo);
    return {
        QStringLiteral("select i.idproduto,i.cst_%1 as cst,i.cfop,i.aliq_%1 as aliq,").arg(tributo),
        QStringLiteral("sum(") + kValorItem + QStringLiteral(") as val_prod,"),
        QStringLiteral("sum(coalesce(i.desconto, 0)) as val_desc from pedido p"),
        QStringLiteral("inner join pedido_itens i on i.idpedido = p.id"),
        QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"),
        StatusAceitoSQL(QStringLiteral("p")),
        QStringLiteral("and p.numero_doc is not null"),
        QStringLiteral("and p.idempresa = :pEmpresa"),
        QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
        QStringLiteral("group by ") + grupo,
        QStringLiteral("order by ") + grupo,
    };
}

// Per product and supplier of the period's purchases, its PIS or COFINS lines.
QStringList DetalheCompras(const QString& tributo)
{
    const QString grupo
        = QStringLiteral("i.idproduto,f.cnpj_cpf,i.cst_%1,i.cfop,i.aliq_%1").arg(tributo);
    return {
        QStringLiteral("select i.idproduto,f.cnpj_cpf,i.cst_%1 as cst,i.cfop,i.aliq_%1 as aliq,")
            .arg(tributo),
        QStringLiteral("sum(") + kValorItem + QStringLiteral(") as val_prod,"),
        QStringLiteral("sum(coalesce(i.desconto, 0)) as val_desc from compras c"),
        QStringLiteral("inner join compras_itens i on i.idcompra = c.id"),
        QStringLiteral("left outer join contato f on c.idfornecedor = f.id"),
        QStringLiteral("left outer join classificacao cf on c.id_classificacao = cf.id"),
        QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
        QStringLiteral("and c.cancelado = 'N'"),
        StatusAceitoSQL(QStringLiteral("c")),
        QStringLiteral("and c.nota is not null"),
        QStringLiteral("and c.idempresa = :pEmpresa"),
        QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
        QStringLiteral("group by ") + grupo,
        QStringLiteral("order by ") + grupo,
    };
}

// Per product of the period's coupon sales, its PIS or COFINS lines. Both taxes take
// the orders delivered in the period, so C491 and C495 cover the same sales. C491 and
// C495 have no discount field: a line is worth what it sold, its discount taken off.
QStringList DetalheCupons(const QString& tributo)
{
    const QString grupo = QStringLiteral("i.idproduto,i.cst_%1,i.cfop,i.aliq_%1").arg(tributo);
    return {
        QStringLiteral("select i.idproduto,i.cst_%1 as cst,i.cfop,i.aliq_%1 as aliq,").arg(tributo),
        QStringLiteral("sum(") + kValorLiquido + QStringLiteral(") as val_prod,"),
        QStringLiteral("sum(coalesce(i.desconto, 0)) as val_desc from pedido p"),
        QStringLiteral("inner join pedido_itens i on i.idpedido = p.id"),
        QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"),
        StatusAceitoSQL(QStringLiteral("p")),
        QStringLiteral("and p.coo > 0"),
        QStringLiteral("and p.idempresa = :pEmpresa"),
        QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
        QStringLiteral("group by ") + grupo,
        QStringLiteral("order by ") + grupo,
    };
}

// The period's documents that an item row of entprod (purchases) or saiprod (sales)
// shows under ICMS-ST (base above 0, situation 10, 60 or 70) or, with `ipi`, with IPI:
// what VerificaICMSSTEntSai and VerificaIPIEntSai answer for one document, read for
// all of them at once.
QSet<int> Confirmados(bool entrada, bool ipi, TDateTime pDatai, TDateTime pDataf, int empresa)
{
    const QString t = entrada ? QStringLiteral("entprod") : QStringLiteral("saiprod");
    QStringList sql = entrada
        ? QStringList { QStringLiteral("select distinct t.cd_entrada as id from entprod t"),
              QStringLiteral("inner join compras d on d.id = t.cd_entrada"),
              QStringLiteral("where d.data_compra between :pDatai and :pDataf") }
        : QStringList { QStringLiteral("select distinct t.cd_saida as id from saiprod t"),
              QStringLiteral("inner join pedido d on d.id = t.cd_saida"),
              QStringLiteral("where d.data_entrega between :pDatai and :pDataf") };
    sql << QStringLiteral("and d.idempresa = :pEmpresa");
    if (ipi)
        sql << QStringLiteral("and t.val_IPI > 0");
    else
        sql << QStringLiteral("and t.val_base_icms_sub > 0")
            << QStringLiteral("and (t.situacao_tributaria_icms = '10' or")
            << QStringLiteral("     t.situacao_tributaria_icms = '60' or")
            << QStringLiteral("     t.situacao_tributaria_icms = '70')");
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    Abre(qry, sql, pDatai, pDataf, empresa);
    QSet<int> ids;
    for (; !qry.Eof(); qry.Next())
        ids.insert(Inteiro(&qry, "id"));
    return ids;
}

const QStringList kExisteCupom = {
    QStringLiteral("select first 1 i.idproduto from pedido p"),
    QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
    QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and p.cancelado = 'N'"),
    StatusAceitoSQL(QStringLiteral("p")),
    QStringLiteral("and p.coo > 0"),
    QStringLiteral("and p.idempresa = :pEmpresa"),
};

} // namespace

void TSPED_PC::Progresso1(int maximo, int posicao)
{
    if (!sProgressBar1)
        return;
    if (maximo >= 0)
        sProgressBar1->SetMax(maximo);
    sProgressBar1->SetPosition(posicao);
}

void TSPED_PC::DadosBlocoPC_C(TDataSet* CdsEmpresa, TDateTime pDatai, TDateTime pDataf,
    int /*CodEmp*/, int pEscrApur, bool VerificaSTIPI)
{
    epc::TBloco_C* bloco = DmAcBr->ACBrSPEDPisCofins1->Bloco_C();
    CriaCdsConsolidacao();
    Progresso1(0, 0);
    epc::TRegistroC001* c001 = bloco->RegistroC001New();
    if (pEscrApur != 2) {
        c001->IND_MOV = imSemDados;
        return;
    }
    c001->IND_MOV = imComDados;
    for (CdsEmpresa->First(); !CdsEmpresa->Eof(); CdsEmpresa->Next()) {
        const int empresa = CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger();
        epc::TRegistroC010* c010 = bloco->RegistroC010New();
        c010->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));
        c010->IND_ESCRI = epc::IndEscriConsolidado;
        if (sNotasEntrada)
            DocumentosC(bloco, true, pDatai, pDataf, empresa, VerificaSTIPI);
        DocumentosC(bloco, false, pDatai, pDataf, empresa, VerificaSTIPI);
        ConsolidacaoVendasC(bloco, pDatai, pDataf, empresa);
        if (sNotasEntrada)
            ConsolidacaoComprasC(bloco, pDatai, pDataf, empresa);
        CuponsC(bloco, pDatai, pDataf, empresa);
    }
}

void TSPED_PC::DocumentosC(epc::TBloco_C* bloco, bool entrada, TDateTime pDatai, TDateTime pDataf,
    int empresa, bool VerificaSTIPI)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    Abre(qry,
        QStringList { QStringLiteral("select count(*) as total") } + DocumentosPeriodo(entrada),
        pDatai, pDataf, empresa);
    const int total = qry.FieldByName(QStringLiteral("total"))->AsInteger();
    qry.Close();
    Mensagem(
        entrada ? QStringLiteral("Registros de Entrada") : QStringLiteral("Registros de Saidas"));
    Progresso1(total, 0);
    QSet<int> comST, comIPI;
    if (VerificaSTIPI) {
        comST = Confirmados(entrada, false, pDatai, pDataf, empresa);
        comIPI = Confirmados(entrada, true, pDatai, pDataf, empresa);
    }

    std::optional<TCamposItem> campos;
    TField* campoId = nullptr;
    int lidos = 0;
    int documento = 0;
    bool listado = false; // the current document goes into the file
    epc::TRegistroC100* atual = nullptr; // its C100, while it is listed
    int n = 0;
    // The share of the document that is ICMS base; a document without a total counts
    // whole.
    double fator = 1;
    auto novoDocumento = [&](int id) {
        // The documents before it are written and leave memory.
        bloco->GravaFeitos();
        documento = id;
        n = 0;
        Progresso1(-1, ++lidos);
        Application->ProcessMessages();
        // A purchase without NF-e status counts; a sale only with an authorised one.
        const QString status = Aparado(&qry, "status_nfe");
        listado = entrada ? StatusAceito(&qry) : status == QLatin1String("100");
        if (!listado)
            return;
        epc::TRegistroC100* c100 = bloco->RegistroC100New();
        atual = c100;
        c100->IND_OPER = entrada ? tpEntradaAquisicao : tpSaidaPrestacao;
        if (entrada) {
            // A supplier's invoice is the supplier's; a return the company sends back
            // goes out under its own invoice.
            c100->IND_EMIT
                = Texto(&qry, "devolucao") == QLatin1String("N") ? edTerceiros : edEmissaoPropria;
            c100->COD_PART
                = QStringLiteral("F") + CompletaZerosEsquerda(Texto(&qry, "idfornecedor"), 5);
            c100->NUM_DOC = QString::number(StrToInt(Aparado(&qry, "nota")));
            c100->DT_DOC = qry.FieldByName(QStringLiteral("data_compra"))->AsDateTime();
        } else {
            c100->IND_EMIT = edEmissaoPropria;
            c100->COD_PART
                = QStringLiteral("C") + CompletaZerosEsquerda(Texto(&qry, "idcliente"), 5);
            c100->NUM_DOC = QString::number(StrToInt(Aparado(&qry, "numero_doc")));
            c100->DT_DOC = qry.FieldByName(QStringLiteral("data_entrega"))->AsDateTime();
        }
        c100->DT_E_S = c100->DT_DOC;
        const QString chave = Texto(&qry, "chave_nfe");
        c100->COD_MOD = chave.trimmed().isEmpty() ? QStringLiteral("01") : QStringLiteral("55");
        c100->COD_SIT = epc::sdfRegular;
        c100->CHV_NFE = chave;
        c100->IND_PGTO = epc::tpPrazo;
        c100->VL_DESC = Valor(&qry, "desconto");
        c100->VL_MERC = Valor(&qry, "valor_total");
        c100->IND_FRT = tfSemCobrancaFrete;
        c100->VL_SEG = Valor(&qry, "valor_seguro");
        c100->VL_OUT_DA = Valor(&qry, "valor_outros");
        c100->VL_BC_ICMS = Valor(&qry, "base_icms");
        c100->VL_ICMS = Valor(&qry, "valor_icms");
        c100->VL_PIS = Valor(&qry, "valor_pis");
        c100->VL_COFINS = Valor(&qry, "valor_cofins");
        const double valorTotal = Numero(&qry, "valor_total");
        const double ipi = Numero(&qry, "valor_ipi");
        if (VerificaSTIPI && !comST.contains(id))
            c100->VL_DOC = Moeda(valorTotal - Numero(&qry, "valor_icms_st") - ipi);
        else {
            c100->VL_DOC = Moeda(valorTotal - ipi);
            c100->VL_BC_ICMS_ST = Valor(&qry, "base_icms_st");
            c100->VL_ICMS_ST = Valor(&qry, "valor_icms_st");
        }
        if (!VerificaSTIPI || comIPI.contains(id))
            c100->VL_IPI = Moeda(ipi);
        fator = 1;
        if (Numero(&qry, "valor_outros") > 0 && valorTotal != 0)
            fator = Numero(&qry, "base_icms") / valorTotal;
    };
    Percorre(qry, DocumentosComItens(entrada), pDatai, pDataf, empresa, [&]() {
        if (!campos) {
            campos.emplace(&qry);
            campoId = qry.FieldByName(QStringLiteral("id"));
        }
        const int id = campoId->AsInteger();
        if (lidos == 0 || id != documento)
            novoDocumento(id);
        // A document without items brings one empty row: no item to list.
        if (listado && !campos->idproduto->IsNull()) {
            const epc::TRegistroC170* c170 = Item(bloco, *campos, ++n, entrada, fator);
            // A document with items declares the PIS and COFINS its items declare, so the
            // two agree to the cent however the stored figures were cut.
            if (n == 1)
                atual->VL_PIS = atual->VL_COFINS = Currency();
            atual->VL_PIS += ValorEscrito(c170->VL_PIS);
            atual->VL_COFINS += ValorEscrito(c170->VL_COFINS);
        }
    });
    bloco->GravaFeitos();
}

void TSPED_PC::ConsolidacaoVendasC(
    epc::TBloco_C* bloco, TDateTime pDatai, TDateTime pDataf, int empresa)
{
    TSQLQuery produtos;
    produtos.SetSQLConnection(gConexao);
    Abre(produtos, Produtos(false), pDatai, pDataf, empresa);
    TSQLQuery pis;
    pis.SetSQLConnection(gConexao);
    Abre(pis, DetalheVendas(QStringLiteral("pis")), pDatai, pDataf, empresa);
    TSQLQuery cofins;
    cofins.SetSQLConnection(gConexao);
    Abre(cofins, DetalheVendas(QStringLiteral("cofins")), pDatai, pDataf, empresa);

    Mensagem(QStringLiteral("Consolidação de saídas"));
    Progresso1(ContaRegistros(&produtos), 0);
    TClientDataSet* lista = CdsConsolidacao.get();
    TField* lCst = lista->FieldByName(QStringLiteral("CST"));
    TField* lCfop = lista->FieldByName(QStringLiteral("CFOP"));
    TField* lItem = lista->FieldByName(QStringLiteral("VL_ITEM"));
    TField* lDesc = lista->FieldByName(QStringLiteral("VL_DESC"));
    TField* lBc = lista->FieldByName(QStringLiteral("VL_BC"));
    TField* lAliq = lista->FieldByName(QStringLiteral("ALIQ"));
    TField* lValor = lista->FieldByName(QStringLiteral("VL"));

    // The product's lines of one tax merged per situation, CFOP and rate: lines at two
    // rates stay apart, or one of the rates would be applied to both. The CFOP is kept
    // and looked up by its digits, so "5.10" and "510" are one line and neither can
    // collide with the other in the list's unique index. A line's base is its value
    // less its discount, and its contribution that base at its rate.
    auto consolida = [&](TSQLQuery& detalhe, int produto) {
        lista->EmptyDataSet();
        for (bool tem = Alcanca(detalhe, "idproduto", produto);
             tem && Inteiro(&detalhe, "idproduto") == produto;
             tem = (detalhe.Next(), !detalhe.Eof())) {
            const QString cst = Aparado(&detalhe, "cst");
            const QString cfop = SomenteNumeros(Texto(&detalhe, "cfop"));
            const double aliq = Numero(&detalhe, "aliq");
            if (lista->Locate(QStringLiteral("CST;CFOP;ALIQ"), QVariantList { cst, cfop, aliq }))
                lista->Edit();
            else {
                lista->Append();
                lCst->SetAsString(cst);
                lCfop->SetAsString(cfop);
                lAliq->SetAsFloat(aliq);
                for (TField* f : { lItem, lDesc, lBc, lValor })
                    f->SetAsFloat(0);
            }
            lItem->SetAsCurrency(lItem->AsCurrency() + Valor(&detalhe, "val_prod"));
            lDesc->SetAsCurrency(lDesc->AsCurrency() + Valor(&detalhe, "val_desc"));
            const Currency base = lItem->AsCurrency() - lDesc->AsCurrency();
            lBc->SetAsCurrency(base);
            lValor->SetAsCurrency(Contribuicao(base, lAliq->AsFloat()));
            lista->Post();
        }
    };
    auto cfopLista = [&] { return lCfop->AsString().isEmpty() ? 0 : StrToInt(lCfop->AsString()); };

    int lidos = 0;
    for (produtos.First(); !produtos.Eof(); produtos.Next()) {
        const int produto = Inteiro(&produtos, "idproduto");
        epc::TRegistroC180* c180 = bloco->RegistroC180New();
        c180->COD_MOD = QStringLiteral("55");
        c180->DT_DOC_INI = pDatai;
        c180->DT_DOC_FIN = pDataf;
        c180->COD_ITEM = QString::number(produto);
        c180->COD_NCM = Aparado(&produtos, "codigo_ncm");
        c180->VL_TOT_ITEM = Valor(&produtos, "val_prod");

        consolida(pis, produto);
        for (lista->First(); !lista->Eof(); lista->Next()) {
            epc::TRegistroC181* c181 = bloco->RegistroC181New();
            c181->CST_PIS = Pis(CstPisCofins(lCst->AsString()));
            c181->CFOP = cfopLista();
            c181->VL_ITEM = lItem->AsCurrency();
            c181->VL_DESC = lDesc->AsCurrency();
            c181->VL_BC_PIS = lBc->AsCurrency();
            c181->ALIQ_PIS = lAliq->AsFloat();
            c181->VL_PIS = lValor->AsCurrency();
        }
        consolida(cofins, produto);
        for (lista->First(); !lista->Eof(); lista->Next()) {
            epc::TRegistroC185* c185 = bloco->RegistroC185New();
            c185->CST_COFINS = Cofins(CstPisCofins(lCst->AsString()));
            c185->CFOP = cfopLista();
            c185->VL_ITEM = lItem->AsCurrency();
            c185->VL_DESC = lDesc->AsCurrency();
            c185->VL_BC_COFINS = lBc->AsCurrency();
            c185->ALIQ_COFINS = lAliq->AsFloat();
            c185->VL_COFINS = lValor->AsCurrency();
        }
        Progresso1(-1, ++lidos);
        Application->ProcessMessages();
    }
}

void TSPED_PC::ConsolidacaoComprasC(
    epc::TBloco_C* bloco, TDateTime pDatai, TDateTime pDataf, int empresa)
{
    TSQLQuery produtos;
    produtos.SetSQLConnection(gConexao);
    Abre(produtos, Produtos(true), pDatai, pDataf, empresa);
    TSQLQuery pis;
    pis.SetSQLConnection(gConexao);
    Abre(pis, DetalheCompras(QStringLiteral("pis")), pDatai, pDataf, empresa);
    TSQLQuery cofins;
    cofins.SetSQLConnection(gConexao);
    Abre(cofins, DetalheCompras(QStringLiteral("cofins")), pDatai, pDataf, empresa);

    Mensagem(QStringLiteral("Consolidação de entradas"));
    Progresso1(ContaRegistros(&produtos), 0);
    int lidos = 0;
    for (produtos.First(); !produtos.Eof(); produtos.Next()) {
        const int produto = Inteiro(&produtos, "idproduto");
        epc::TRegistroC190* c190 = bloco->RegistroC190New();
        c190->COD_MOD = QStringLiteral("55");
        c190->DT_REF_INI = pDatai;
        c190->DT_REF_FIN = pDataf;
        c190->COD_ITEM = QString::number(produto);
        c190->COD_NCM = Aparado(&produtos, "codigo_ncm");
        c190->VL_TOT_ITEM = Valor(&produtos, "val_prod");

        for (bool tem = Alcanca(pis, "idproduto", produto);
             tem && Inteiro(&pis, "idproduto") == produto; tem = (pis.Next(), !pis.Eof())) {
            epc::TRegistroC191* c191 = bloco->RegistroC191New();
            c191->CNPJ_CPF_PART = SomenteNumeros(Texto(&pis, "cnpj_cpf"));
            c191->CST_PIS = Pis(CstPisCofins(Texto(&pis, "cst")));
            c191->CFOP = CfopInteiro(&pis);
            // The value before discount, the discount beside it, and the base that is
            // the two together; the contribution is that base at the line's rate.
            c191->VL_ITEM = Valor(&pis, "val_prod");
            c191->VL_DESC = Valor(&pis, "val_desc");
            c191->VL_BC_PIS = c191->VL_ITEM - c191->VL_DESC;
            c191->ALIQ_PIS = Numero(&pis, "aliq");
            c191->VL_PIS = Contribuicao(c191->VL_BC_PIS, c191->ALIQ_PIS);
        }
        for (bool tem = Alcanca(cofins, "idproduto", produto);
             tem && Inteiro(&cofins, "idproduto") == produto;
             tem = (cofins.Next(), !cofins.Eof())) {
            epc::TRegistroC195* c195 = bloco->RegistroC195New();
            c195->CNPJ_CPF_PART = SomenteNumeros(Texto(&cofins, "cnpj_cpf"));
            c195->CST_COFINS = Cofins(CstPisCofins(Texto(&cofins, "cst")));
            c195->CFOP = CfopInteiro(&cofins);
            c195->VL_ITEM = Valor(&cofins, "val_prod");
            c195->VL_DESC = Valor(&cofins, "val_desc");
            c195->VL_BC_COFINS = c195->VL_ITEM - c195->VL_DESC;
            c195->ALIQ_COFINS = Numero(&cofins, "aliq");
            c195->VL_COFINS = Contribuicao(c195->VL_BC_COFINS, c195->ALIQ_COFINS);
        }
        Progresso1(-1, ++lidos);
        Application->ProcessMessages();
    }
}

void TSPED_PC::CuponsC(epc::TBloco_C* bloco, TDateTime pDatai, TDateTime pDataf, int empresa)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    Abre(qry, kExisteCupom, pDatai, pDataf, empresa);
    if (qry.Eof())
        return;
    epc::TRegistroC490* c490 = bloco->RegistroC490New();
    c490->DT_DOC_INI = pDatai;
    c490->DT_DOC_FIN = pDataf;
    c490->COD_MOD = QStringLiteral("2D");
    if (sProgressBar2)
        sProgressBar2->SetPosition(25);

    Abre(qry, DetalheCupons(QStringLiteral("pis")), pDatai, pDataf, empresa);
    for (; !qry.Eof(); qry.Next()) {
        epc::TRegistroC491* c491 = bloco->RegistroC491New();
        c491->COD_ITEM = QString::number(Inteiro(&qry, "idproduto"));
        c491->CST_PIS = Pis(CstCupom(Texto(&qry, "cst"), 99));
        c491->CFOP = CfopInteiro(&qry);
        c491->VL_ITEM = Valor(&qry, "val_prod");
        c491->VL_BC_PIS = c491->VL_ITEM;
        c491->ALIQ_PIS = Numero(&qry, "aliq");
        c491->VL_PIS = Contribuicao(c491->VL_BC_PIS, c491->ALIQ_PIS);
    }
    if (sProgressBar2)
        sProgressBar2->SetPosition(29);

    Abre(qry, DetalheCupons(QStringLiteral("cofins")), pDatai, pDataf, empresa);
    for (; !qry.Eof(); qry.Next()) {
        epc::TRegistroC495* c495 = bloco->RegistroC495New();
        c495->COD_ITEM = QString::number(Inteiro(&qry, "idproduto"));
        c495->CST_COFINS = Cofins(CstCupom(Texto(&qry, "cst"), 50));
        c495->CFOP = CfopInteiro(&qry);
        c495->VL_ITEM = Valor(&qry, "val_prod");
        c495->VL_BC_COFINS = c495->VL_ITEM;
        c495->ALIQ_COFINS = Numero(&qry, "aliq");
        c495->VL_COFINS = Contribuicao(c495->VL_BC_COFINS, c495->ALIQ_COFINS);
    }
    if (sProgressBar2)
        sProgressBar2->SetPosition(30);
}
