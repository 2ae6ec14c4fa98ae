// Record stamp checks of the shared data module: whether a fiscal row still carries the
// stamp the system wrote, and the restamping of a sale order with its items.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "db/SqlExpr.h"
#include "rtl/SysUtils.h"

namespace {

// The rows each check type reads; pTipo indexes it. Type 4 reads no query (the
// technical-data dataset of the module).
const QStringList kSqlVerificacao[] = {
    { QStringLiteral("select * from pedido"), QStringLiteral("where pedido.id = :pID") },
    { QStringLiteral("select * from pedido_itens"),
        QStringLiteral("where pedido_itens.idpedido = :pID") },
    { QStringLiteral("select * from produtos"), QStringLiteral("where produtos.id = :pID") },
    { QStringLiteral("select * from produtos"), QStringLiteral("where produtos.id = :pID") },
    {},
    { QStringLiteral("select * from registro60m"), QStringLiteral("where registro60m.id = :pID") },
    { QStringLiteral("select * from registro60a"),
        QStringLiteral("where registro60a.id_reg60m = :pID") },
    { QStringLiteral("select * from controledocecf"),
        QStringLiteral("where controledocecf.id = :pID") },
    { QStringLiteral("select * from pedido_formapag"),
        QStringLiteral("where pedido_formapag.idpedido = :pID") },
    { QStringLiteral("select * from abastecimentos"),
        QStringLiteral("where abastecimentos.id = :pID") },
    { QStringLiteral("select * from paf_registro_a2 a"), QStringLiteral("where a.id = :pid") },
};

// The types whose rows are the children of pID, the one compared picked by pID1.
bool PorLinhaFilha(int pTipo)
{
    return pTipo == 1 || pTipo == 6 || pTipo == 8;
}

// The stored stamp of the dataset's current row against the one its values give.
bool CarimboConfere(TDataSet* dados)
{
    const QString gravado = Trim(dados->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString());
    return !gravado.isEmpty() && gravado == Trim(GeraMD5Registro(dados));
}

} // namespace

bool TDmTrevolo::VerificaMD5Registro(int pTipo, int pID, int pID1)
{
    // A type the check does not know proves nothing about any row.
    if (pTipo < 0 || pTipo > 10)
        return false;

    if (pTipo == 4) {
        if (!Dados_DadosTecnicos())
            return false;
        return CarimboConfere(CdsDadosTecnicos.get());
    }

    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() = kSqlVerificacao[pTipo];
    // Only the child row asked for: an order of a thousand items reads one, not all.
    if (PorLinhaFilha(pTipo))
        qry.SQL() << QStringLiteral("and id = :pID1");
    qry.Params()->Items(0)->SetAsInteger(pID);
    if (PorLinhaFilha(pTipo))
        qry.Params()->Items(1)->SetAsInteger(pID1);
    qry.Open();
    bool confere = false;
    if (!qry.IsEmpty()) {
        // A child row that is not among the parent's rows has nothing to check, so it
        // cannot pass as one of them.
        const bool achou
            = !PorLinhaFilha(pTipo) || qry.Locate(QStringLiteral("ID"), QVariant(pID1));
        confere = achou && CarimboConfere(&qry);
    }
    qry.Close();
    return confere;
}

bool TDmTrevolo::AjustarMD5Pedido(int IDPedido)
{
    // While set, the order and item before-post handlers only restamp the row; it must
    // not outlive this call whatever happens to the saves.
    xAtMD5 = true;
    struct Desliga {
        bool& flag;
        ~Desliga() { flag = false; }
    } desliga { xAtMD5 };

    // The order and its items are restamped together: a refused save leaves every stamp
    // as it was, and the caller hears of it instead of taking the order as restamped.
    const auto restampa = [this, IDPedido] {
        Dados_Pedido(IDPedido, 0);
        if (!CdsPedidos->IsEmpty()) {
            CdsPedidos->Edit();
            if (!GravaDados(CdsPedidos.get()))
                return false;
        }
        Dados_PedidoItens(IDPedido);
        for (CdsPedidoItens->First(); !CdsPedidoItens->Eof(); CdsPedidoItens->Next()) {
            CdsPedidoItens->Edit();
            if (!GravaDados(CdsPedidoItens.get()))
                return false;
        }
        return true;
    };
    // What the rolled-back attempt left: the refused change, and rows the datasets hold
    // as saved that the rollback took back. The next save of either dataset must not
    // carry any of it.
    const auto desfaz = [this] {
        DescartaAlteracoes(CdsPedidoItens.get());
        DescartaAlteracoes(CdsPedidos.get());
        if (CdsPedidoItens->Active())
            CdsPedidoItens->Close();
        if (CdsPedidos->Active())
            CdsPedidos->Close();
    };
    return ExecutaUnidade(restampa, desfaz);
}
