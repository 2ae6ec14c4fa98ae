// Blocks D, E, G and H of the EFD ICMS/IPI file: no transport documents, the ICMS,
// ICMS-ST and IPI balances of the period, the asset credits and the inventory.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

namespace {

TACBrSPEDFiscal* Sped()
{
    return DmAcBr->ACBrSPEDFiscal1.get();
}

// Amounts are computed in double and pass through here just before they go into a record, so the
// balance comparisons further down work on Currency.
Currency Moeda(double valor)
{
    return Currency::FromDouble(valor);
}

double Numero(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsFloat();
}

QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

// Call it after the SQL is assigned, because the three parameters are looked up by name in that
// statement, and again whenever the text is replaced. The queries use between, so documents dated
// on either end of the period are included.
void Periodo(TSQLQuery& qry, TDateTime Datai, TDateTime Dataf, int empresa)
{
    qry.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    qry.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    qry.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
}

} // namespace

void TSPED_EFD::DadosBloco_D()
{
    Sped()->Bloco_D()->RegistroD001New()->IND_MOV = imSemDados;
}

// The running totals sDebitos and sCreditos must be complete before this call, because E110 is
// built from them alone. The New calls take no parent, so their order is what puts E110 and E116
// under E100, each E210 under its E200, and E510 and E520 under E500.
void TSPED_EFD::DadosBloco_E(TClientDataSet* CdsUFST, TDateTime Datai, TDateTime Dataf,
    const QString& CodRec, const QString& CodEmp, bool pTruncado, int pINDICADOR)
{
    const int empresa = StrToInt(CodEmp.trimmed());
    TBloco_E* bloco = Sped()->Bloco_E();

    // 1.
    bloco->RegistroE001New()->IND_MOV = imComDados;
    TRegistroE100* e100 = bloco->RegistroE100New();
    e100->DT_INI = Datai;
    e100->DT_FIN = Dataf;

    // 2.
    TRegistroE110* e110 = bloco->RegistroE110New();
    e110->VL_TOT_DEBITOS = Moeda(sDebitos);
    e110->VL_TOT_CREDITOS = Moeda(sCreditos);
    // Only the balance obeys pTruncado: 150.559 of debits less 100 of credits gives 50.55 when
    // truncating. The two totals above go through Moeda either way.
    const Currency saldo
        = pTruncado ? TruncaDecimais(2, sDebitos - sCreditos) : Moeda(sDebitos - sCreditos);
    // The balance is debits less credits: 800 against 1000 gives -200 and carries a credit of 200
    // forward. A zero balance also takes this branch, so no E116 payment record is made for it.
    if (saldo <= Currency()) {
        e110->VL_SLD_CREDOR_TRANSPORTAR = -saldo;
    } else {
        e110->VL_SLD_APURADO = saldo;
        e110->VL_ICMS_RECOLHER = saldo;

        // 3.
        TRegistroE116* e116 = bloco->RegistroE116New();
        e116->COD_OR = QStringLiteral("000");
        e116->VL_OR = saldo;
        e116->DT_VCTO = Dataf;
        e116->COD_REC = CodRec;
        e116->IND_PROC = opNenhum;
        // The reference month is that of the first day of the period, with two digits for the
        // month and four for the year, so month 3 starts with 03.
        e116->MES_REF = Datai.ToQDate().toString(QStringLiteral("MMyyyy"));
    }

    // 4.
    for (CdsUFST->First(); !CdsUFST->Eof(); CdsUFST->Next()) {
        // One E200 and E210 pair is made for each row of the dataset, even when its credit and
        // debit are equal. An empty dataset makes none.
        TRegistroE200* e200 = bloco->RegistroE200New();
        e200->UF = Texto(CdsUFST, "UF");
        e200->DT_INI = Datai;
        e200->DT_FIN = Dataf;
        TRegistroE210* e210 = bloco->RegistroE210New();
        e210->IND_MOV_ST = mstComOperacaoST;
        e210->VL_OUT_CRED_ST = Moeda(Numero(CdsUFST, "CREDITO"));
        e210->VL_OUT_DEB_ST = Moeda(Numero(CdsUFST, "DEBITO"));
        // The sign is the reverse of the ICMS balance above: here it is credits less debits. A
        // credit of 30 and a debit of 100 give -70, so 70 is to be paid; zero is reported as a
        // credit to carry.
        const Currency s = e210->VL_OUT_CRED_ST - e210->VL_OUT_DEB_ST;
        if (s < Currency())
            e210->VL_ICMS_RECOL_ST = -s;
        else
            e210->VL_SLD_CRED_ST_TRANSPORTAR = s;
    }

    // 5. IPI, for industry only.
    if (pINDICADOR != 0)
        return;
    TRegistroE500* e500 = bloco->RegistroE500New();
    e500->IND_APUR = iaMensal;
    e500->DT_INI = Datai;
    e500->DT_FIN = Dataf;

    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // Makes one E510 for each CFOP and CST pair under the current E500 and returns the sum of
    // their IPI. One query object serves both calls, so it is closed before its SQL is replaced
    // and the parameters are filled again.
    const auto grupos = [&](const QStringList& sql, const QString& mensagem) {
        qry.Close();
        qry.SQL() = sql;
        Periodo(qry, Datai, Dataf, empresa);
        qry.Open();
        Mensagem(mensagem);
        if (sProgressBar1)
            sProgressBar1->SetMax(ContaRegistros(&qry));
        Currency ipi;
        int n = 0;
        // First() restarts the reading wherever the record count above left the cursor.
        for (qry.First(); !qry.Eof(); qry.Next()) {
            TRegistroE510* e510 = bloco->RegistroE510New();
            e510->CFOP = SomenteNumeros(Texto(&qry, "cfop"));
            e510->CST_IPI = Texto(&qry, "cst_ipi");
            e510->VL_CONT_IPI = Moeda(Numero(&qry, "total_produto"));
            e510->VL_BC_IPI = Moeda(Numero(&qry, "val_base_ipi"));
            e510->VL_IPI = Moeda(Numero(&qry, "val_ipi"));
            // The sum takes the Currency value just written in the record, not the database's
            // double, so the E520 totals agree with the E510 lines.
            ipi += e510->VL_IPI;
            if (sProgressBar1)
                sProgressBar1->SetPosition(++n);
            // The window stays responsive during a long period, but other event handlers may run
            // between two rows.
            Application->ProcessMessages();
        }
        return ipi;
    };
    // A document without items has nothing to group: it would give an E510 without
    // CFOP, which the file does not take.
    const Currency creditos = grupos(
        { QStringLiteral("select i.cst_ipi, i.cfop, sum(i.quantidade * i.valor) as total_produto,"),
            QStringLiteral("sum(i.base_ipi) as val_base_ipi, sum(i.valor_ipi) as val_ipi"),
            QStringLiteral("from compras c"),
            QStringLiteral("left outer join classificacao cl on cl.id = c.id_classificacao"),
            QStringLiteral("left outer join compras_itens i on i.idcompra = c.id"),
            QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
            QStringLiteral("and c.cancelado = 'N' and c.nota is not null"),
            QStringLiteral("and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N'"),
            QStringLiteral("and i.id is not null"), QStringLiteral("group by i.cst_ipi, i.cfop") },
        QStringLiteral("Registros de E500 de apuração do IPI de entrada"));
    // Sales go by delivery date, purchases by purchase date. The condition on cl also drops
    // documents without a classification, despite the left join. Both queries take only 'N', while
    // block G takes 'S', so no purchase is counted in both blocks.
    const Currency debitos = grupos(
        { QStringLiteral("select i.cst_ipi, i.cfop, sum(i.quantidade * i.valor) as total_produto,"),
            QStringLiteral("sum(i.base_ipi) as val_base_ipi, sum(i.valor_ipi) as val_ipi"),
            QStringLiteral("from pedido p"),
            QStringLiteral("left outer join classificacao cl on cl.id = p.id_classificacao"),
            QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
            QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and p.cancelado = 'N' and p.numero_doc is not null"),
            QStringLiteral("and p.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N'"),
            QStringLiteral("and i.id is not null"), QStringLiteral("group by i.cst_ipi, i.cfop") },
        QStringLiteral("Registros de E500 de apuração do IPI de saida"));

    TRegistroE520* e520 = bloco->RegistroE520New();
    e520->VL_DEB_IPI = debitos;
    e520->VL_CRED_IPI = creditos;
    // Debits of 500 and credits of 620 give -120, reported as a credit balance of 120. A zero
    // result goes to the debtor field.
    const Currency f = debitos - creditos;
    if (f < Currency())
        e520->VL_SC_IPI = -f;
    else
        e520->VL_SD_IPI = f;
}

void TSPED_EFD::DadosBloco_G(TDateTime Datai, TDateTime Dataf, const QString& CodEmp)
{
    TBloco_G* bloco = Sped()->Bloco_G();
    TRegistroG001* g001 = bloco->RegistroG001New();
    // With the control off, the block is still opened, but marked as empty, and the database is
    // not read.
    if (!sControleBlocoG) {
        g001->IND_MOV = imSemDados;
        return;
    }
    g001->IND_MOV = imComDados;
    const int empresa = StrToInt(CodEmp.trimmed());
    // Both queries of the block share these conditions, so the G110 sum and the G125 movements
    // cover the same purchases. The lines start at "where" and use the alias cl, so they must
    // follow the classification join.
    const QStringList filtros {
        QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
        QStringLiteral("and c.cancelado = 'N' and c.nota is not null"),
        QStringLiteral("and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'S'"),
    };
    const QString classificacao
        = QStringLiteral("left outer join classificacao cl on cl.id = c.id_classificacao");

    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL()
        = QStringList { QStringLiteral("select sum(c.valor_icms) from compras c"), classificacao }
        + filtros;
    Periodo(qry, Datai, Dataf, empresa);
    qry.Open();
    TRegistroG110* g110 = bloco->RegistroG110New();
    g110->DT_INI = Datai;
    g110->DT_FIN = Dataf;
    // A sum without group by returns one row even when no purchase matches, so the field can be
    // read without testing Eof.
    g110->SOM_PARC = Moeda(qry.Fields(0)->AsFloat());
    qry.Close();

    // Each item of an asset purchase is one movement of its asset, documented by
    // that purchase alone (not by every purchase of the same product).
    qry.SQL()
        = QStringList { QStringLiteral("select c.id, c.idfornecedor, c.nota, c.chave_nfe, "
                                       "c.data_compra, i.idproduto, i.valor_icms, i.valor_icms_st"),
              QStringLiteral("from compras c"), classificacao,
              QStringLiteral("left outer join compras_itens i on i.idcompra = c.id"),
              QStringLiteral("left outer join produtos p on p.id = i.idproduto") }
        + filtros + QStringList { QStringLiteral("order by c.data_compra, c.id, i.id") };
    Periodo(qry, Datai, Dataf, empresa);
    qry.Open();
    // The item list needs its own query because the outer one is still being read. Its SQL is set
    // once; only the purchase parameter changes.
    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL() = QStringList { QStringLiteral("select i.idproduto from compras_itens i"),
        QStringLiteral("where i.idcompra = :pCompra order by i.id") };
    for (; !qry.Eof(); qry.Next()) {
        TRegistroG125* g125 = bloco->RegistroG125New();
        g125->COD_IND_BEM
            = QString::number(qry.FieldByName(QStringLiteral("idproduto"))->AsInteger());
        g125->DT_MOV = qry.FieldByName(QStringLiteral("data_compra"))->AsDateTime();
        g125->TIPO_MOV = mbcIM;
        g125->VL_IMOB_ICMS_OP = Moeda(Numero(&qry, "valor_icms"));
        g125->VL_IMOB_ICMS_ST = Moeda(Numero(&qry, "valor_icms_st"));
        g125->VL_PARC_APROP = g125->VL_IMOB_ICMS_OP;

        TRegistroG130* g130 = bloco->RegistroG130New();
        g130->IND_EMIT = edTerceiros;
        // Supplier 42 becomes F00042. An id of more than five digits is kept whole, since the
        // padding does not cut.
        g130->COD_PART = QStringLiteral("F")
            + QString::number(qry.FieldByName(QStringLiteral("idfornecedor"))->AsInteger())
                  .rightJustified(5, u'0');
        const QString chave = Texto(&qry, "chave_nfe").trimmed();
        // The access key decides the model: with a key the purchase is an electronic invoice,
        // model 55; without one it is declared as model 01.
        g130->COD_MOD = chave.isEmpty() ? QStringLiteral("01") : QStringLiteral("55");
        g130->SERIE = QStringLiteral("1");
        g130->NUM_DOC = Texto(&qry, "nota");
        g130->CHV_NFE_CTE = chave;
        g130->DT_DOC = qry.FieldByName(QStringLiteral("data_compra"))->AsDateTime();

        // The query must be closed and opened again for the new purchase id to take effect.
        itens.Close();
        itens.ParamByName(QStringLiteral("pCompra"))
            ->SetAsInteger(qry.FieldByName(QStringLiteral("id"))->AsInteger());
        itens.Open();
        // Numbering restarts for each G130 and follows the item id, giving 01, 02 and so on. A
        // purchase of three items has three G125 records, and each of them lists all three items.
        int n = 0;
        for (; !itens.Eof(); itens.Next()) {
            TRegistroG140* g140 = bloco->RegistroG140New();
            g140->NUM_ITEM = QString::number(++n).rightJustified(2, u'0');
            g140->COD_ITEM = QString::number(itens.Fields(0)->AsInteger());
        }
    }
}

// H001 and H005 are written in every case, dated at the end of the period. Without Processar the
// dataset is not touched and the inventory value is left unassigned.
void TSPED_EFD::DadosBloco_H(
    TClientDataSet* CdsInventario, bool Processar, TDateTime /*Datai*/, TDateTime Dataf)
{
    TBloco_H* bloco = Sped()->Bloco_H();
    bloco->RegistroH001New()->IND_MOV = imComDados;
    TRegistroH005* h005 = bloco->RegistroH005New();
    h005->DT_INV = Dataf;
    h005->MOT_INV = miFinalPeriodo;
    if (!Processar)
        return;
    // The value belongs to H005, the parent of the items, so the dataset is read once for the
    // total and again for the H010 records.
    const double total = TotalizaInventario(CdsInventario);
    h005->VL_INV = Moeda(total);
    // An empty inventory, or one whose total is zero or negative, keeps its H005 but lists no
    // items.
    if (total <= 0)
        return;
    for (CdsInventario->First(); !CdsInventario->Eof(); CdsInventario->Next()) {
        TRegistroH010* h010 = bloco->RegistroH010New();
        h010->COD_ITEM = QString::number(
            CdsInventario->FieldByName(QStringLiteral("cd_produto"))->AsInteger());
        h010->UNID = Texto(CdsInventario, "unidade");
        // Quantity and unit value stay as doubles; only the item total is turned into Currency.
        h010->QTD = Numero(CdsInventario, "quantidade");
        h010->VL_UNIT = Numero(CdsInventario, "valor");
        h010->VL_ITEM = Moeda(Numero(CdsInventario, "total"));
        h010->IND_PROP = piInformante;
        h010->COD_CTA = QStringLiteral("00000");
    }
}

// Adds the stored total of each row rather than multiplying quantity by value, and gives 0 for an
// empty dataset. It leaves the cursor at the end, so a caller must go back to the first row before
// reading.
double TSPED_EFD::TotalizaInventario(TClientDataSet* CdsInventario)
{
    double total = 0;
    for (CdsInventario->First(); !CdsInventario->Eof(); CdsInventario->Next())
        total += Numero(CdsInventario, "total");
    return total;
}
