// Blocks A (services) and 1 (receipts by CST and CFOP) of the EFD-Contribuicoes file.
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "tax/uRotinas_PisCofins.h"
#include "tax/uRotinas_PisCofinsComum.h"

using namespace pc;

namespace {

// The service orders of the period that go into block A.
QStringList ServicosPeriodo(const QString& colunas, bool porEmpresa)
{
    QStringList sql { colunas,
        QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
        QStringLiteral("left outer join contato c on c.id = p.idcliente"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"), QStringLiteral("and p.numdav is not null") };
    if (porEmpresa)
        sql << QStringLiteral("and p.idempresa = :pEmpresa");
    sql << QStringLiteral("and cf.apropriar_icms_ap = 'S'") << QStringLiteral("and cf.tipo = 4");
    return sql;
}

const QString kDocumento = QStringLiteral("p.id,p.idcliente,p.status_nfe,"
                                          "p.coo,p.data_entrega,p.tipo_frete,p.valor_outros,"
                                          "p.valor_total,p.desconto,p.base_iss,P.valor_iss,"
                                          "P.valor_ipi,C.cnpj_cpf,P.valor_pis,P.base_pis,"
                                          "P.base_cofins,P.valor_cofins,P.chave_nfe,"
                                          "P.valor_frete");

} // namespace

// Every service order of the period with its items merged per item columns, in the order
// of the orders and, within one, of those columns: one row per item line, and one
// without a product for an order without items. An item whose product is gone is not
// listed (produto is null) but keeps its order in. One read for the whole block, walked
// a row at a time, so a year's orders are never all in memory.
QStringList pc::ServicosComItens()
{
    const QString item = QStringLiteral("i.idproduto,pr.unidade,i.aliq_iss,i.desconto,"
                                        "i.aliq_pis,i.aliq_cofins,i.cfop,i.cst_pis,i.cst_cofins");
    QStringList sql = ServicosPeriodo(
        QStringList {
            QStringLiteral("select ") + kDocumento + QStringLiteral(",pr.id as produto,"),
            QStringLiteral("i.idproduto,pr.unidade,i.aliq_iss,"),
            QStringLiteral("i.aliq_pis,i.aliq_cofins,i.cfop,i.cst_pis,i.cst_cofins,"),
            QStringLiteral("sum(i.quantidade) as qtd_produto,"),
            QStringLiteral("sum(") + kValorItem + QStringLiteral(") as val_item,"),
            QStringLiteral("sum(i.valor_total) as total_produto,"),
            QStringLiteral("sum(coalesce(i.desconto, 0)) as val_desc,"),
            QStringLiteral("sum(i.base_iss) as val_base_iss,"),
            QStringLiteral("sum(i.valor_iss) as val_iss,"),
            QStringLiteral("sum(i.base_pis) as val_base_pis,"),
            QStringLiteral("sum(i.valor_pis) as val_pis,"),
            QStringLiteral("sum(i.base_cofins) as val_base_cofins,"),
            QStringLiteral("sum(i.valor_cofins) as val_cofins from pedido p"),
            QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
            QStringLiteral("left outer join produtos pr on pr.id = i.idproduto"),
        }
            .join(QLatin1Char('\n')),
        true);
    // Grouped in the order asked for, the rows are sorted once; the order's other
    // columns, which its id decides, close the list.
    const QString ordem = QStringLiteral("p.id,") + item;
    sql << QStringLiteral("group by ") + ordem + QStringLiteral(",pr.id,")
            + kDocumento.mid(kDocumento.indexOf(QLatin1Char(',')) + 1)
        << QStringLiteral("order by ") + ordem;
    return sql;
}

namespace {

// Receipts of the company's documents outside the ISS regime, by CST and CFOP.
const QStringList kReceitas = {
    QStringLiteral("select e.cnpj_cpf,p.status_nfe,"),
    QStringLiteral("i.cst_pis,i.cst_cofins,i.cfop,"),
    QStringLiteral("sum(i.valor_total) as total_produto,"),
    QStringLiteral("count(i.id) as quant_docs"),
    QStringLiteral("from empresa e"),
    QStringLiteral("left outer join pedido p on p.idempresa = e.id"),
    QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
    QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
    QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and p.cancelado = 'N'"),
    QStringLiteral("and p.numero_doc is not null"),
    QStringLiteral("and cf.apropriar_icms_ap = 'N'"),
    QStringLiteral("and p.valor_total > 0"),
    // Only this file's company: the other blocks cover no other.
    QStringLiteral("and e.id = :pEmpresa"),
    QStringLiteral("group by e.cnpj_cpf,p.status_nfe,"),
    QStringLiteral("i.cst_pis,i.cst_cofins,i.cfop"),
};

} // namespace

bool TSPED_PC::ExisteServicoPeriodo(int pEmpresa, TDateTime pDatai, TDateTime pDataf)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    Abre(qry, ServicosPeriodo(QStringLiteral("select distinct p.id from pedido p"), pEmpresa > 0),
        pDatai, pDataf, pEmpresa, pEmpresa > 0);
    return !qry.Eof();
}

void TSPED_PC::DadosBlocoPC_A(
    TDataSet* CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int /*CodEmp*/)
{
    epc::TBloco_A* bloco = DmAcBr->ACBrSPEDPisCofins1->Bloco_A();
    if (sProgressBar1) {
        sProgressBar1->SetMax(0);
        sProgressBar1->SetPosition(0);
    }
    epc::TRegistroA001* a001 = bloco->RegistroA001New();
    if (!ExisteServicoPeriodo(0, pDatai, pDataf)) {
        a001->IND_MOV = imSemDados;
        return;
    }
    a001->IND_MOV = imComDados;

    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    for (CdsEmpresa->First(); !CdsEmpresa->Eof(); CdsEmpresa->Next()) {
        const int empresa = CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (!ExisteServicoPeriodo(empresa, pDatai, pDataf))
            continue;
        bloco->RegistroA010New()->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));

        Abre(qry,
            ServicosPeriodo(
                QStringLiteral("select count(distinct p.id) as total from pedido p"), true),
            pDatai, pDataf, empresa);
        const int total = qry.FieldByName(QStringLiteral("total"))->AsInteger();
        qry.Close();
        Mensagem(QStringLiteral("Registros de Saidas"));
        if (sProgressBar1)
            sProgressBar1->SetMax(total);
        int n = 0;
        int documento = 0;
        epc::TRegistroA100* a100 = nullptr; // of the current order, when it is listed
        int item = 0;
        double iss = 0;
        // What the order's items declare of PIS and COFINS.
        Currency pis, cofins;
        // Part of the order outside the ISS base: its items' ISS in that proportion. An
        // order without a total counts whole.
        double fator = 1;
        // The document's ISS is its items' ISS taken together, and so are its PIS and
        // COFINS, so the order and its items agree to the cent however the stored
        // figures were cut.
        auto fechaDocumento = [&]() {
            if (a100 && item > 0) {
                a100->VL_ISS = Currency::FromDouble(iss);
                a100->VL_PIS = pis;
                a100->VL_COFINS = cofins;
            }
        };
        TField* campoId = nullptr;
        TField* produto = nullptr;
        Percorre(qry, ServicosComItens(), pDatai, pDataf, empresa, [&]() {
            if (!campoId) {
                campoId = qry.FieldByName(QStringLiteral("id"));
                produto = qry.FieldByName(QStringLiteral("produto"));
            }
            const int id = campoId->AsInteger();
            if (n == 0 || id != documento) {
                fechaDocumento();
                // The orders before it are written and leave memory.
                bloco->GravaFeitos();
                documento = id;
                a100 = nullptr;
                item = 0;
                iss = 0;
                pis = cofins = Currency();
                ++n;
                if (sProgressBar1)
                    sProgressBar1->SetPosition(n);
                Application->ProcessMessages();
                if (!StatusAceito(&qry))
                    return;
                a100 = bloco->RegistroA100New();
                a100->IND_OPER = epc::itoPrestado;
                a100->IND_EMIT = epc::iedfProprio;
                a100->COD_PART
                    = QStringLiteral("C") + CompletaZerosEsquerda(Texto(&qry, "idcliente"), 5);
                a100->COD_SIT = epc::sdfRegular;
                a100->NUM_DOC
                    = QString::number(qry.FieldByName(QStringLiteral("coo"))->AsInteger());
                a100->CHV_NFSE = Texto(&qry, "chave_nfe");
                a100->DT_DOC = qry.FieldByName(QStringLiteral("data_entrega"))->AsDateTime();
                a100->DT_EXE_SERV = a100->DT_DOC;
                a100->IND_PGTO = epc::tpPrazo;
                a100->VL_DESC = Valor(&qry, "desconto");
                a100->VL_DOC = Valor(&qry, "valor_total");
                a100->VL_ISS = Valor(&qry, "valor_iss");
                a100->VL_BC_PIS = Valor(&qry, "base_pis");
                a100->VL_PIS = Valor(&qry, "valor_pis");
                a100->VL_BC_COFINS = Valor(&qry, "base_cofins");
                a100->VL_COFINS = Valor(&qry, "valor_cofins");
                fator = 1;
                const double valorTotal = Numero(&qry, "valor_total");
                if (Numero(&qry, "valor_outros") > 0 && valorTotal != 0)
                    fator = Numero(&qry, "base_iss") / valorTotal;
            }
            // An order without items, or an item whose product is gone, lists nothing.
            if (!a100 || produto->IsNull())
                return;
            epc::TRegistroA170* a170 = bloco->RegistroA170New();
            a170->NUM_ITEM = ++item;
            a170->COD_ITEM
                = QString::number(qry.FieldByName(QStringLiteral("idproduto"))->AsInteger());
            // Each line's quantity times its price, its discount beside it: value less
            // discount is what the line sold.
            a170->VL_ITEM = Valor(&qry, "val_item");
            a170->VL_DESC = Valor(&qry, "val_desc");
            a170->CST_PIS
                = static_cast<epc::TACBrSituacaoTribPIS>(CstPisCofins(Texto(&qry, "cst_pis")));
            a170->VL_BC_PIS = Valor(&qry, "val_base_pis");
            a170->ALIQ_PIS = Numero(&qry, "aliq_pis");
            // The order's base for the item; its contribution is that base at the rate
            // as A170 writes it, to two places.
            a170->VL_PIS = Contribuicao(a170->VL_BC_PIS, a170->ALIQ_PIS, 2);
            a170->CST_COFINS = static_cast<epc::TACBrSituacaoTribCOFINS>(
                CstPisCofins(Texto(&qry, "cst_cofins")));
            a170->VL_BC_COFINS = Valor(&qry, "val_base_cofins");
            a170->ALIQ_COFINS = Numero(&qry, "aliq_cofins");
            a170->VL_COFINS = Contribuicao(a170->VL_BC_COFINS, a170->ALIQ_COFINS, 2);
            iss += Numero(&qry, "val_iss") * fator;
            pis += a170->VL_PIS;
            cofins += a170->VL_COFINS;
        });
        fechaDocumento();
        bloco->GravaFeitos();
    }
}

void TSPED_PC::DadosBlocoPC_1(TDateTime pDatai, TDateTime pDataf, int pEscrApur)
{
    epc::TBloco_1* bloco = DmAcBr->ACBrSPEDPisCofins1->Bloco_1();
    epc::TRegistro1001* r1001 = bloco->Registro1001New();
    if (pEscrApur == 2) {
        r1001->IND_MOV = imSemDados;
        return;
    }
    r1001->IND_MOV = imComDados;
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    Abre(qry, kReceitas, pDatai, pDataf, gIDEmpresa);
    for (; !qry.Eof(); qry.Next()) {
        epc::TRegistro1900* r = bloco->Registro1900New();
        // A numeric field: the CNPJ as stored carries dots, slash and dash.
        r->CNPJ = SomenteNumeros(Texto(&qry, "cnpj_cpf"));
        r->COD_MOD
            = Aparado(&qry, "status_nfe").isEmpty() ? QStringLiteral("01") : QStringLiteral("55");
        r->COD_SIT = epc::csffRegular;
        r->VL_TOT_REC = Valor(&qry, "total_produto");
        r->QUANT_DOC = qry.FieldByName(QStringLiteral("quant_docs"))->AsInteger();
        r->CST_PIS = static_cast<epc::TACBrSituacaoTribPIS>(CstPisCofins(Texto(&qry, "cst_pis")));
        r->CST_COFINS
            = static_cast<epc::TACBrSituacaoTribCOFINS>(CstPisCofins(Texto(&qry, "cst_cofins")));
        // "5.102" and "5102" are the same CFOP.
        const QString cfop = SomenteNumeros(Texto(&qry, "cfop"));
        r->CFOP = cfop.isEmpty() ? 0 : cfop.toInt();
    }
}
