// The pharmacy-benefit sale of the shared data module: an authorisation already used, the
// sale order of an authorisation with one item per medicine it covers, and the refund of
// an order.
#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "sales/unitVidaLink.h"

#include <QScopeGuard>

namespace {

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

} // namespace

bool TDmTrevolo::VerificaAutorizacao(const QString& NAutorizacao)
{
    // The number comes from the service's answer file: it is bound, never pasted.
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.id from pedido p")
            << QStringLiteral("where p.nautoriza_vidalink = ")
            + ParametroTexto(QStringLiteral("pAutorizacao"));
    q.ParamByName(QStringLiteral("pAutorizacao"))->SetAsString(NAutorizacao);
    q.Open();
    const bool usada = !q.IsEmpty();
    q.Close();
    return usada;
}

int TDmTrevolo::RegistraCupomAutorizaaco()
{
    const TSolicitacao& solicitacao = *DmAuxiliar->PBMVidaLink1->Solicitacao();
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();

    // Every medicine must be a product of the store before anything is written: the
    // benefit is never sold under another product's name.
    for (int i = 0; i < solicitacao.Count(); ++i) {
        const QString ean = solicitacao.Items(i)->Ean();
        if (!DmProdutos->Dados_Produto(ean)) {
            ShowMessage(QStringLiteral("Produto não encontrado para o EAN: ") + ean);
            return 0;
        }
    }

    TClientDataSet* pedido = CdsPedidos.get();
    TClientDataSet* itens = CdsPedidoItens.get();
    int id = 0;
    // The order, its items and its totals are one sale: an item refused leaves no
    // order behind that would hold the authorisation as used.
    // The quantities are the ones the benefit authorised: no weight is asked for a bulk
    // medicine, and no window waits while the sale's rows are held.
    const bool pesagemAntes = FechamentoMesa;
    FechamentoMesa = true;
    const auto restaura = qScopeGuard([this, pesagemAntes] { FechamentoMesa = pesagemAntes; });
    const auto venda = [&]() -> bool {
        Dados_Pedido(-1, 0);
        pedido->Append();
        if (DmClientes->Dados_Contato(Campo(pedido, "IDCLIENTE")->AsInteger()))
            PreencheDadosCliente(0);
        Campo(pedido, "DATA_PEDIDO")->SetAsDateTime(DataAtual());
        Campo(pedido, "HORA_PEDIDO")->SetAsDateTime(HoraAtual());
        Campo(pedido, "DATA_ENTREGA")->SetAsDateTime(DataAtual());
        Campo(pedido, "HORA_ENTREGA")->SetAsDateTime(HoraAtual());
        Campo(pedido, "VALOR")->SetAsFloat(0);
        Campo(pedido, "VALOR_TOTAL")->SetAsFloat(0);
        Campo(pedido, "NAUTORIZA_VIDALINK")->SetAsString(solicitacao.Autorizacao());
        VerificaCampos();
        if (!GravaDados(pedido))
            return false;
        id = Campo(pedido, "ID")->AsInteger();
        Dados_PedidoItens(id);

        Currency total;
        for (int i = 0; i < solicitacao.Count(); ++i) {
            const TMedicamentos& m = *solicitacao.Items(i);
            const Currency linha = TruncaDecimais(
                PAFECF->gDecimais, m.Preco_Venda().ToDouble() * m.Qtd_Autorizada());
            DmProdutos->Dados_Produto(m.Ean());
            if (produtos->IsEmpty() || !InsereItemCupom(m.Qtd_Autorizada(), 0, 0, false))
                return false;
            itens->Edit();
            Campo(itens, "VALOR")->SetAsCurrency(m.Preco_Venda());
            Campo(itens, "VALOR_TOTAL")->SetAsCurrency(linha);
            Campo(itens, "CANCELADO")->SetAsString(QStringLiteral("N"));
            Campo(itens, "VALOR_REENBOLSO")->SetAsCurrency(m.Valor_Reembolso());
            Campo(itens, "VALOR_SUBSIDIO")->SetAsCurrency(m.Preco_AReceber() + m.Valor_Subsidio());
            if (!GravaDados(itens))
                return false;
            total = total + linha;
        }

        pedido->Edit();
        Campo(pedido, "VALOR")->SetAsCurrency(total);
        Campo(pedido, "VALOR_TOTAL")->SetAsCurrency(total);
        return GravaDados(pedido);
    };
    const auto desfaz = [&] {
        id = 0;
        DescartaAlteracoes(itens);
        DescartaAlteracoes(pedido);
        // What the rolled-back attempt applied is still in the datasets as saved rows.
        Dados_PedidoItens(0);
        Dados_Pedido(0, 0);
    };
    try {
        if (ExecutaUnidade(venda, desfaz))
            return id;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowMessage(e.Message());
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
    return 0;
}

double TDmTrevolo::RetornaReembolsoVidaLink(int pID)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select")
            << QStringLiteral(
                   "coalesce(sum((i.valor_reenbolso+i.valor_subsidio)*i.quantidade),0) as Valor")
            << QStringLiteral("from pedido_itens i") << QStringLiteral("where i.idpedido = :pID");
    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    q.Open();
    const double valor = q.FieldByName(QStringLiteral("Valor"))->AsFloat();
    q.Close();
    return valor;
}
