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

const QString kDocumentos = QStringLiteral("select distinct p.id,p.idcliente,p.status_nfe,"
                                           "p.coo,p.data_entrega,p.tipo_frete,p.valor_outros,"
                                           "p.valor_total,p.desconto,p.base_iss,P.valor_iss,"
                                           "P.valor_ipi,C.cnpj_cpf,P.valor_pis,P.base_pis,"
                                           "P.base_cofins,P.valor_cofins,P.chave_nfe,"
                                           "P.valor_frete from pedido p");

// The items of every service order of the period, per order (`documento`) and item
// columns, in the order of the orders: one read for the whole block.
QStringList ItensServicos()
{
    const QString grupo = QStringLiteral("p.id,i.idproduto,pr.unidade,i.aliq_iss,i.desconto,"
                                         "i.aliq_pis,i.aliq_cofins,i.cfop,i.cst_pis,i.cst_cofins");
    return {
        QStringLiteral("select p.id as documento,i.idproduto,pr.unidade,i.aliq_iss,"),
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
        QStringLiteral("left outer join classificacao cf on p.id_classificacao = cf.id"),
        QStringLiteral("inner join pedido_itens i on i.idpedido = p.id"),
        QStringLiteral("inner join produtos pr on pr.id = i.idproduto"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"),
        QStringLiteral("and p.numdav is not null"),
        QStringLiteral("and p.idempresa = :pEmpresa"),
        QStringLiteral("and cf.apropriar_icms_ap = 'S'"),
        QStringLiteral("and cf.tipo = 4"),
        QStringLiteral("group by ") + grupo,
        QStringLiteral("order by ") + grupo,
    };
}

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
    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    for (CdsEmpresa->First(); !CdsEmpresa->Eof(); CdsEmpresa->Next()) {
        const int empresa = CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (!ExisteServicoPeriodo(empresa, pDatai, pDataf))
            continue;
        bloco->RegistroA010New()->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));

        QStringList documentos = ServicosPeriodo(kDocumentos, true);
        documentos << QStringLiteral("order by p.id");
        Abre(qry, documentos, pDatai, pDataf, empresa);
        Abre(itens, ItensServicos(), pDatai, pDataf, empresa);
        TField* itemDocumento = itens.FieldByName(QStringLiteral("documento"));
        const int total = ContaRegistros(&qry);
        Mensagem(QStringLiteral("Registros de Saidas"));
        if (sProgressBar1)
            sProgressBar1->SetMax(total);
        int n = 0;
        for (qry.First(); !qry.Eof(); qry.Next()) {
            if (sProgressBar1)
                sProgressBar1->SetPosition(++n);
            Application->ProcessMessages();
            if (!StatusAceito(&qry))
                continue;
            epc::TRegistroA100* a100 = bloco->RegistroA100New();
            a100->IND_OPER = epc::itoPrestado;
            a100->IND_EMIT = epc::iedfProprio;
            a100->COD_PART
                = QStringLiteral("C") + CompletaZerosEsquerda(Texto(&qry, "idcliente"), 5);
            a100->COD_SIT = epc::sdfRegular;
            a100->NUM_DOC = QString::number(qry.FieldByName(QStringLiteral("coo"))->AsInteger());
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
            // Part of the order outside the ISS base: its items' ISS in that proportion.
            // An order without a total counts whole.
            double fator = 1;
            const double valorTotal = Numero(&qry, "valor_total");
            if (Numero(&qry, "valor_outros") > 0 && valorTotal != 0)
                fator = Numero(&qry, "base_iss") / valorTotal;

            // The order's items: the rows of its id, the orders being read in id order.
            const int id = qry.FieldByName(QStringLiteral("id"))->AsInteger();
            while (!itens.Eof() && itemDocumento->AsInteger() < id)
                itens.Next();
            int item = 0;
            double iss = 0;
            for (; !itens.Eof() && itemDocumento->AsInteger() == id; itens.Next()) {
                epc::TRegistroA170* a170 = bloco->RegistroA170New();
                a170->NUM_ITEM = ++item;
                a170->COD_ITEM
                    = QString::number(itens.FieldByName(QStringLiteral("idproduto"))->AsInteger());
                // Each line's quantity times its price, less its discount.
                a170->VL_ITEM = Valor(&itens, "val_item");
                a170->VL_DESC = Valor(&itens, "val_desc");
                a170->CST_PIS = static_cast<epc::TACBrSituacaoTribPIS>(
                    CstPisCofins(Texto(&itens, "cst_pis")));
                a170->VL_BC_PIS = Valor(&itens, "val_base_pis");
                a170->VL_PIS = Valor(&itens, "val_pis");
                a170->ALIQ_PIS = Numero(&itens, "aliq_pis");
                a170->CST_COFINS = static_cast<epc::TACBrSituacaoTribCOFINS>(
                    CstPisCofins(Texto(&itens, "cst_cofins")));
                a170->VL_BC_COFINS = Valor(&itens, "val_base_cofins");
                a170->VL_COFINS = Valor(&itens, "val_cofins");
                a170->ALIQ_COFINS = Numero(&itens, "aliq_cofins");
                iss += Numero(&itens, "val_iss") * fator;
            }
            // The document's ISS is its items' ISS taken together.
            if (item > 0)
                a100->VL_ISS = Currency::FromDouble(iss);
        }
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
