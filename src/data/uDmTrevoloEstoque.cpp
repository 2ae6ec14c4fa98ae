// Stock movement of the shared data module: the stock that a sale's items take out (or a
// return puts back) with its movement rows, the day's stock snapshot and a day's sales.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QStringList>

namespace {

// Drops what a dataset still holds of work that was not saved.
void DescartaPendentes(TClientDataSet* cds)
{
    if (!cds->Active())
        return;
    if (cds->State() == dsInsert || cds->State() == dsEdit)
        cds->Cancel();
    if (cds->ChangeCount() > 0)
        cds->CancelUpdates();
}

// The product's own stock column, with the date and time it was set, saved through
// the products dataset so the product's save rules run.
bool GravaEstoqueProduto(int idProduto, double estoque)
{
    DmProdutos->Dados_Produto(idProduto);
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    produtos->Edit();
    produtos->FieldByName(QStringLiteral("ESTOQUE"))->SetAsFloat(estoque);
    produtos->FieldByName(QStringLiteral("DATA_ESTOQUE"))->SetAsDateTime(DataAtual());
    produtos->FieldByName(QStringLiteral("HORA_ESTOQUE"))->SetAsDateTime(HoraAtual());
    return GravaDados(produtos);
}

// Moves one product's stock by `quantidade` (signed as the movement goes): the product,
// its stock row in the current company and the movement row.
bool MoveProduto(int fTipoMov, int idProduto, double quantidade)
{
    // A product without a stock row in this company gets one first, from its own stock,
    // so the move lands where the company's stock is read and kept. The engine adds to
    // that row, which stays locked until the item is saved: another register moving
    // the same product waits, and the product's own stock follows the row.
    const double novo = SomaEstoqueEmpresa(idProduto, fTipoMov == 0 ? -quantidade : quantidade);
    if (!GravaEstoqueProduto(idProduto, novo))
        return false;
    return DmProdutos->Grava_TabMovEst(fTipoMov, idProduto, quantidade);
}

bool ProdutoExiste(int idProduto)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select produtos.id from produtos")
                << QStringLiteral("where produtos.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(idProduto);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

} // namespace

bool TDmTrevolo::Movimenta_Estoque(int fTipoMov, TDataSet* fItens)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    TClientDataSet* movimento = DmProdutos->CdsMovimentoEst.get();
    bool ok = true;
    // Components that are not products: nothing to move for them, and the user is told.
    QStringList semCadastro;
    try {
        DmProdutos->Dados_MovimentoEst(0);
        for (fItens->First(); !fItens->Eof(); fItens->Next()) {
            const int idProduto = fItens->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger();
            const double quantidade = fItens->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
            const QString cancelado
                = Trim(fItens->FieldByName(QStringLiteral("CANCELADO"))->AsString());

            DmProdutos->Dados_Produto(idProduto);
            if (Trim(produtos->FieldByName(QStringLiteral("CONTROLAR_ESTOQUE"))->AsString())
                    != QLatin1String("S")
                || cancelado != QLatin1String("N")
                || Trim(produtos->FieldByName(QStringLiteral("COMBUSTIVEL"))->AsString())
                    == QLatin1String("S"))
                continue;
            const bool composto
                = produtos->FieldByName(QStringLiteral("TIPOPROD"))->AsInteger() == 1;

            // The item moves whole or not at all: the product, its components and every
            // movement row in one unit of work, run again whole when another terminal
            // was moving the same stock.
            QStringList ignoradosItem;
            const auto unidade = [&] {
                ignoradosItem.clear();
                bool itemOk = true;
                if (!(composto && gControlarEstComp == QLatin1String("N")))
                    itemOk = MoveProduto(fTipoMov, idProduto, quantidade);
                if (itemOk && composto) {
                    TClientDataSet* componentes = DmProdutos->CdsProdutoComposto.get();
                    DmProdutos->Dados_ProdComposto(idProduto);
                    for (componentes->First(); itemOk && !componentes->Eof(); componentes->Next()) {
                        const int idComponente
                            = componentes->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger();
                        const double porUnidade
                            = componentes->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
                        if (!ProdutoExiste(idComponente)) {
                            ignoradosItem << QStringLiteral("Componente %1 do produto %2")
                                                 .arg(idComponente)
                                                 .arg(idProduto);
                            continue;
                        }
                        itemOk = MoveProduto(fTipoMov, idComponente, porUnidade * quantidade);
                    }
                }
                return itemOk;
            };
            // GravaDados has shown why an item failed; it stays as it was and the next
            // goes on.
            const auto desfaz = [&] {
                DescartaPendentes(produtos);
                DescartaPendentes(movimento);
            };
            if (ExecutaUnidade(unidade, desfaz))
                semCadastro << ignoradosItem;
        }
    } catch (const EDatabaseConflict&) {
        // Only inside a caller's unit of work: that unit runs again whole.
        DescartaPendentes(produtos);
        movimento->Close();
        throw;
    } catch (const std::exception&) {
        DescartaPendentes(produtos);
        ok = false;
    }
    movimento->Close();
    if (!semCadastro.isEmpty())
        MessageDlg(QStringLiteral("O estoque destes componentes não foi movimentado, pois "
                                  "não estão cadastrados como produtos:\n")
                + semCadastro.join(u'\n'),
            TMsgDlgType::mtWarning, mbOK);
    return ok;
}

void TDmTrevolo::AtualizaEstoquedoDia()
{
    TSQLQuery lista;
    lista.SetSQLConnection(gConexao);
    lista.SQL() << QStringLiteral("select pr.id from produtos pr")
                << QStringLiteral("where pr.combustivel = 'N'");

    // One snapshot: every product of it or none.
    TTransacaoTrabalho transacao;
    lista.Open();
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    TClientDataSet* componentes = DmProdutos->CdsProdutoComposto.get();
    for (lista.First(); !lista.Eof(); lista.Next()) {
        const int id = lista.Fields(0)->AsInteger();
        DmProdutos->Dados_Produto(id);
        if (Trim(produtos->FieldByName(QStringLiteral("CONTROLAR_ESTOQUE"))->AsString())
            != QLatin1String("S"))
            continue;
        DmProdutos->Grava_EstoqueDia(id);
        if (produtos->FieldByName(QStringLiteral("TIPOPROD"))->AsInteger() != 1)
            continue;
        DmProdutos->Dados_ProdComposto(id);
        for (componentes->First(); !componentes->Eof(); componentes->Next()) {
            const int componente
                = componentes->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger();
            if (ProdutoExiste(componente))
                DmProdutos->Grava_EstoqueDia(componente);
        }
    }
    lista.Close();

    if (Dados_DadosTecnicos()) {
        CdsDadosTecnicos->Edit();
        CdsDadosTecnicos->FieldByName(QStringLiteral("DATA_ESTOQUE"))->SetAsDateTime(gDataECF);
        CdsDadosTecnicos->FieldByName(QStringLiteral("HORA_ESTOQUE"))->SetAsDateTime(gHoraECF);
        if (!GravaDados(CdsDadosTecnicos.get())) {
            // Shown by GravaDados; the snapshot went back with it.
            transacao.Rollback();
            DescartaPendentes(CdsDadosTecnicos.get());
            return;
        }
    }
    transacao.Commit();
}

double TDmTrevolo::CapturaQuantVendidaData(int pIDProd, TDateTime pDataMov)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select sum(i.quantidade) as quant")
                << QStringLiteral("from pedido p")
                << QStringLiteral("inner join pedido_itens i on p.id = i.idpedido")
                << QStringLiteral("where p.data_entrega = :pData")
                << QStringLiteral("and p.confirmada = 'S'")
                << QStringLiteral("and p.cancelado = 'N'") << QStringLiteral("and p.coo > 0")
                << QStringLiteral("and i.idproduto = :pIDProd");
    // Orders are delivered on a day (midnight).
    query.ParamByName(QStringLiteral("pData"))
        ->SetAsDateTime(TDateTime::FromDate(pDataMov.ToQDate()));
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    query.Open();
    TField* quant = query.FieldByName(QStringLiteral("QUANT"));
    const double total = query.IsEmpty() || quant->IsNull() ? 0.0 : quant->AsFloat();
    query.Close();
    return total;
}
