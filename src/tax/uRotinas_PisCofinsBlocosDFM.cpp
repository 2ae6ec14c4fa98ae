// Blocks D, F and M of the EFD-Contribuicoes file and the helpers block C relies on.
#include "fiscal/uDmAcBr.h"
#include "tax/uRotinas_PisCofins.h"
#include "tax/uRotinas_PisCofinsComum.h"

using namespace pc;

namespace {

// Fills blocks D, F and M and answers lookups on the item tables. D and M get only their opening
// record, marked as without data. Block F walks the companies and turns grouped rows of the
// period's orders into receipt records, with pEscrApur deciding which kinds are written. The
// remaining methods stand apart from that flow: two yes/no checks that share one query builder,
// and the preparation of an in-memory dataset held by the object.
const QStringList kReceitasPorCst = {
    QStringLiteral("select i.cst_pis,i.aliq_pis,i.cst_cofins,i.aliq_cofins,"),
    QStringLiteral("i.cfop,p.idplanocontas,"),
    QStringLiteral("sum(i.valor_total) as total_produto,"),
    QStringLiteral("sum(i.desconto) as val_desc,"),
    QStringLiteral("sum(i.base_pis) as val_base_pis,"),
    QStringLiteral("sum(i.valor_pis) as val_pis,"),
    QStringLiteral("sum(i.base_cofins) as val_base_cofins,"),
    QStringLiteral("sum(i.valor_cofins) as val_cofins"),
    QStringLiteral("from pedido p"),
    QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
    QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
    QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and p.cancelado = 'N'"),
    QStringLiteral("and p.numero_doc is not null"),
    QStringLiteral("and p.idempresa = :pEmpresa"),
    QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
    QStringLiteral("group by i.cst_pis,i.aliq_pis,i.cst_cofins,i.aliq_cofins,"),
    QStringLiteral("i.cfop,p.idplanocontas"),
};

// Rates and CFOP are not grouping columns here, so lines of one product in one document that
// differ only in those are summed into a single row. The test on cf also drops orders without a
// classification, although the join is an outer one.
const QStringList kReceitasPorItem = {
    QStringLiteral("select c.cnpj_cpf,i.idproduto,i.cst_pis,i.cst_cofins,"),
    QStringLiteral("p.idplanocontas,p.numero_doc,"),
    QStringLiteral("sum(i.valor_total) as total_produto"),
    QStringLiteral("from pedido p"),
    QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
    QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
    QStringLiteral("left outer join contato c on c.id = p.idcliente"),
    QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and p.cancelado = 'N'"),
    QStringLiteral("and p.numero_doc is not null"),
    QStringLiteral("and p.idempresa = :pEmpresa"),
    QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
    QStringLiteral("and p.valor_total > 0"),
    QStringLiteral("group by c.cnpj_cpf,i.idproduto,i.cst_pis,i.cst_cofins,"),
    QStringLiteral("p.idplanocontas,p.numero_doc"),
};

// Fills the fields that F500 and F550 share from the query's current row, without moving it. The
// receipt total is left to the caller, because each record keeps it in a field of its own.
void Receita(epc::TRegistroReceitaConsolidada* r, TSQLQuery& qry)
{
    r->CST_PIS = static_cast<epc::TACBrSituacaoTribPIS>(CstPisCofins(Texto(&qry, "cst_pis")));
    r->VL_DESC_PIS = Valor(&qry, "val_desc");
    r->VL_BC_PIS = Valor(&qry, "val_base_pis");
    r->ALIQ_PIS = Numero(&qry, "aliq_pis");
    // The contribution is the line's base at its rate, as the line shows both.
    r->VL_PIS = Contribuicao(r->VL_BC_PIS, r->ALIQ_PIS);
    r->CST_COFINS
        = static_cast<epc::TACBrSituacaoTribCOFINS>(CstPisCofins(Texto(&qry, "cst_cofins")));
    // There is one discount per item, so the same sum is declared for both PIS and COFINS.
    r->VL_DESC_COFINS = Valor(&qry, "val_desc");
    r->VL_BC_COFINS = Valor(&qry, "val_base_cofins");
    r->ALIQ_COFINS = Numero(&qry, "aliq_cofins");
    r->VL_COFINS = Contribuicao(r->VL_BC_COFINS, r->ALIQ_COFINS);
    // The order's account goes to the account field; the document model stays empty,
    // as these receipts are not per document.
    const QString conta = Aparado(&qry, "idplanocontas");
    r->COD_CTA = conta;
    const QString cfop = Aparado(&qry, "cfop");
    // Empty text is no number to StrToInt, so a row without CFOP gets 0 instead of raising an
    // error.
    r->CFOP = cfop.isEmpty() ? 0 : StrToInt(cfop);
}

// "select <tabela>.<chave> from <tabela> where <tabela>.<chave> = :pID" and the
// condition lines.
bool ExisteItem(int pID, int pTipo, const QStringList& condicao)
{
    const QString tabela = pTipo == 0 ? QStringLiteral("entprod") : QStringLiteral("saiprod");
    // With pTipo 0 the query reads "select entprod.cd_entrada from entprod where
    // entprod.cd_entrada = :pID"; any other value uses saiprod and cd_saida.
    const QString chave
        = tabela + (pTipo == 0 ? QStringLiteral(".cd_entrada") : QStringLiteral(".cd_saida"));
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select %1 from %2").arg(chave, tabela)
              << QStringLiteral("where %1 = :pID").arg(chave);
    // Each condition writes %t for the table, so one text serves both. The replacement works on a
    // copy, as replace changes the string it is called on.
    for (const QString& linha : condicao)
        qry.SQL() << QString(linha).replace(QLatin1String("%t"), tabela);
    qry.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    qry.Open();
    return !qry.Eof();
}

} // namespace

void TSPED_PC::DadosBlocoPC_D()
{
    DmAcBr->ACBrSPEDPisCofins1->Bloco_D()->RegistroD001New()->IND_MOV = imSemDados;
}

void TSPED_PC::DadosBlocoPC_M()
{
    DmAcBr->ACBrSPEDPisCofins1->Bloco_M()->RegistroM001New()->IND_MOV = imSemDados;
}

// pEscrApur 0 writes F500 and F525, 1 writes F550, and 2 leaves just the opening record without
// data. Any other value still writes an F010 per company, with nothing under it.
void TSPED_PC::DadosBlocoPC_F(
    TDataSet* CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int /*CodEmp*/, int pEscrApur)
{
    epc::TBloco_F* bloco = DmAcBr->ACBrSPEDPisCofins1->Bloco_F();
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    epc::TRegistroF001* f001 = bloco->RegistroF001New();
    if (pEscrApur == 2) {
        f001->IND_MOV = imSemDados;
        return;
    }
    f001->IND_MOV = imComDados;
    for (CdsEmpresa->First(); !CdsEmpresa->Eof(); CdsEmpresa->Next()) {
        const int empresa = CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger();
        // Comes before the company's receipts, which belong under it, and is written even when the
        // queries return no row.
        bloco->RegistroF010New()->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));
        if (pEscrApur != 0 && pEscrApur != 1)
            continue;
        Abre(qry, kReceitasPorCst, pDatai, pDataf, empresa);
        for (; !qry.Eof(); qry.Next()) {
            if (pEscrApur == 0) {
                epc::TRegistroF500* r = bloco->RegistroF500New();
                r->VL_REC_CAIXA = Valor(&qry, "total_produto");
                Receita(r, qry);
            } else {
                epc::TRegistroF550* r = bloco->RegistroF550New();
                r->VL_REC_COMP = Valor(&qry, "total_produto");
                Receita(r, qry);
            }
        }
        if (pEscrApur != 0)
            continue;
        // The same query object is opened again, so the loop above must be finished with its rows
        // by now.
        Abre(qry, kReceitasPorItem, pDatai, pDataf, empresa);
        for (; !qry.Eof(); qry.Next()) {
            epc::TRegistroF525* r = bloco->RegistroF525New();
            r->VL_REC = Valor(&qry, "total_produto");
            // Both amounts are the row's sum: two lines of 60 and 40 for one product in one
            // document, with equal CSTs, give 100 in each.
            r->VL_REC_DET = r->VL_REC;
            r->IND_REC = epc::crItemVendido;
            // A numeric field: the document as stored carries its punctuation.
            r->CNPJ_CPF = SomenteNumeros(Texto(&qry, "cnpj_cpf"));
            r->NUM_DOC = Texto(&qry, "numero_doc");
            r->COD_ITEM = Texto(&qry, "idproduto");
            r->CST_PIS
                = static_cast<epc::TACBrSituacaoTribPIS>(CstPisCofins(Texto(&qry, "cst_pis")));
            r->CST_COFINS = static_cast<epc::TACBrSituacaoTribCOFINS>(
                CstPisCofins(Texto(&qry, "cst_cofins")));
        }
    }
}

bool TSPED_PC::VerificaICMSSTEntSai(int pID, int pTipo)
{
    // The parentheses around the three codes matter: without them the "or" would let items of
    // other documents match. Base and code must both hold on the same item row.
    return ExisteItem(pID, pTipo,
        { QStringLiteral("and %t.val_base_icms_sub > 0"),
            QStringLiteral("and (%t.situacao_tributaria_icms = '10' or"),
            QStringLiteral("     %t.situacao_tributaria_icms = '60' or"),
            QStringLiteral("     %t.situacao_tributaria_icms = '70')") });
}

bool TSPED_PC::VerificaIPIEntSai(int pID, int pTipo)
{
    return ExisteItem(pID, pTipo, { QStringLiteral("and %t.val_IPI > 0") });
}

// Each successful call leaves the dataset open and empty. Fields and index are set up once, on the
// first call, so rows from an earlier use are lost but the structure stays.
void TSPED_PC::CriaCdsConsolidacao()
{
    // The dataset has to be open before it can be emptied, hence the creation when it is inactive.
    auto esvazia = [this] {
        if (!CdsConsolidacao->Active())
            CdsConsolidacao->CreateDataSet();
        CdsConsolidacao->EmptyDataSet();
        CdsConsolidacao->SetActive(true);
    };
    if (!CdsConsolidacao) {
        CdsConsolidacao = std::make_unique<TClientDataSet>();
        try {
            CdsConsolidacao->AddField(QStringLiteral("CST"), ftString, 3);
            // Four characters hold a CFOP without its dot, "5102" and not "5.102".
            CdsConsolidacao->AddField(QStringLiteral("CFOP"), ftString, 4);
            for (const char* campo : { "VL_ITEM", "VL_DESC", "VL_BC", "ALIQ", "VL" })
                CdsConsolidacao->AddField(QLatin1String(campo), ftFloat);
            CdsConsolidacao->CreateDataSet();
            // Added once the dataset exists. The key allows one row per CST, CFOP and rate:
            // 01/5102/1.65 and 01/5102/0.65 can stand together, but a second 01/5102/1.65 is
            // refused, so amounts for an existing key must be added to its row.
            CdsConsolidacao->AddIndex(
                QStringLiteral("IDXCST"), QStringLiteral("CST;CFOP;ALIQ"), ixUnique);
            CdsConsolidacao->SetIndexName(QStringLiteral("IDXCST"));
        } catch (...) {
            // Left empty and open all the same; the caller gets the first error.
            try {
                esvazia();
            } catch (...) {
            }
            // A failure while emptying was swallowed just above, so this rethrows the error that
            // stopped the setup.
            throw;
        }
    }
    esvazia();
}
