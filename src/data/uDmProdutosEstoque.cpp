// Stock routines of the products module: the movement rows, the day's stock snapshot of a
// product and the pieces of the monthly stock closing.
#include "data/uDmProdutos.h"
#include "data/uLibrary.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

// Records stock movements, copies a product's live quantity into its daily snapshot and writes the
// monthly closing rows, all for company gIDEmpresa. Movements and closings are rows appended to a
// client dataset and saved by GravaDados, while the snapshot and the checks run their own query on
// gConexao. An initial closing has to exist first: VerificaFechamentoAnterior stops its caller
// until the company has a closing row. GravaFechamentoInicial writes a whole closing in one save
// and GravaFechamentoProd one product's row, both through CdsFechamentoEst.
bool TDmProdutos::Grava_TabMovEst(int fTipoMov, int fIdProduto, double fQuant)
{
    TClientDataSet* cds = CdsMovimentoEst.get();
    cds->Append();
    cds->FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(fIdProduto);
    cds->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
    // The sign carries the direction: 3 with type 0 is stored as -3, with any other type as 3. A
    // negative fQuant would therefore reverse the movement.
    cds->FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(fTipoMov != 0 ? fQuant : -fQuant);
    return GravaDados(cds);
}

void TDmProdutos::Grava_EstoqueDia(int pIDProd)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // Quantity, date and time are taken by the database in one statement, so the stamp uses the
    // server's clock. A product without a stock row in this company changes nothing.
    query.SQL() << QStringLiteral("update estoque x set")
                << QStringLiteral("x.estoque_dia = x.quantidade,")
                << QStringLiteral("x.data_estoque = current_date,")
                << QStringLiteral("x.hora_estoque = current_time")
                << QStringLiteral("where x.idproduto = :pIDProd")
                << QStringLiteral("and x.idempresa = :pIDEmpresa");
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    query.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    query.ExecSQL();
}

// Any closing row of the company counts, whatever its month or product.
bool TDmProdutos::VerificaFechamentoInicial()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select * from fechamento_est")
                << QStringLiteral("where fechamento_est.idempresa = :pIDempresa");
    query.ParamByName(QStringLiteral("pIDempresa"))->SetAsInteger(gIDEmpresa);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

bool TDmProdutos::VerificaFechamentoAnterior(const QString& fMes, const QString& fAno)
{
    if (!VerificaFechamentoInicial()) {
        MessageDlg(QStringLiteral("É necessário efetuar a gravação do fechamento inicial!!!"),
            TMsgDlgType::mtWarning, mbOK);
        // Abort raises a silent exception, so the month is not looked up and the caller's
        // remaining steps are skipped as well.
        Abort();
    }
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // The + binds tighter than <<, so each ParametroTexto result joins the comparison before it as
    // one SQL line.
    query.SQL() << QStringLiteral("select * from fechamento_est")
                << QStringLiteral("where fechamento_est.mes = ")
            + ParametroTexto(QStringLiteral("pMes"))
                << QStringLiteral("and fechamento_est.ano = ")
            + ParametroTexto(QStringLiteral("pAno"))
                << QStringLiteral("and fechamento_est.idempresa = :pIDEmpresa");
    query.ParamByName(QStringLiteral("pMes"))->SetAsString(fMes);
    query.ParamByName(QStringLiteral("pAno"))->SetAsString(fAno);
    query.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

void TDmProdutos::GravaFechamentoInicial(const QString& fMes, const QString& fAno)
{
    Dados_ProdutoAux();
    Dados_FechamentoEst(0);
    TClientDataSet* fechamento = CdsFechamentoEst.get();
    for (CdsProdutoAux->First(); !CdsProdutoAux->Eof(); CdsProdutoAux->Next()) {
        // The product is read through CdsProdutos, leaving the loop's position in CdsProdutoAux
        // alone.
        Dados_Produto(CdsProdutoAux->FieldByName(QStringLiteral("ID"))->AsInteger());
        fechamento->Append();
        fechamento->FieldByName(QStringLiteral("MES"))->SetAsString(fMes);
        fechamento->FieldByName(QStringLiteral("ANO"))->SetAsString(fAno);
        fechamento->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
        fechamento->FieldByName(QStringLiteral("ID_PRODUTO"))
            ->SetAsInteger(CdsProdutos->FieldByName(QStringLiteral("ID"))->AsInteger());
        fechamento->FieldByName(QStringLiteral("QUANTIDADE"))
            ->SetAsFloat(CdsProdutos->FieldByName(QStringLiteral("ESTOQUE"))->AsFloat());
        // Post only ends the edit of this row; the database is written after the loop.
        fechamento->Post();
    }
    // One save for the whole closing: a closing that stopped half-way would count as the
    // company's initial closing while products are missing from it.
    if (!GravaDados(fechamento))
        fechamento->CancelUpdates();
}

// Errors are shown here and not passed on, and nothing is returned, so a caller looping over
// products goes on to the next one.
void TDmProdutos::GravaFechamentoProd(
    int fIDProd, const QString& fMes, const QString& fAno, double fQuant)
{
    TClientDataSet* cds = CdsFechamentoEst.get();
    try {
        Dados_FechamentoEst(0);
        cds->Append();
        cds->FieldByName(QStringLiteral("MES"))->SetAsString(fMes);
        cds->FieldByName(QStringLiteral("ANO"))->SetAsString(fAno);
        cds->FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(fIDProd);
        cds->FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(fQuant);
        cds->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
        // A failed save has told the user why; its row must not ride on a later save.
        if (!GravaDados(cds))
            cds->CancelUpdates();
    } catch (const std::exception&) {
        // If the opening itself failed, the dataset may be closed and there is nothing to undo.
        if (cds->Active()) {
            // A row still being edited is dropped by Cancel; CancelUpdates then drops one already
            // posted but not saved.
            if (cds->State() == dsInsert || cds->State() == dsEdit)
                cds->Cancel();
            cds->CancelUpdates();
        }
        MessageDlg(
            QStringLiteral("Erro ao gravar fechamento do produto: ") + QString::number(fIDProd),
            TMsgDlgType::mtWarning, mbOK);
    }
}
