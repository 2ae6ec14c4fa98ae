// Sale order items of the shared data module: the item dataset, the defaults of a new
// item, the rules and the tax computation run before an item is saved, the order's tax
// sums and the composition rows under an item.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Columns of pedido_itens, in table order, then the order's COO and CCF of the join.
constexpr TColunaCampo kColunasPedidoItens[] = {
    { "ID", ftInteger, 0, true },
    { "IDPEDIDO", ftInteger, 0, true },
    { "IDPRODUTO", ftInteger, 0, true },
    { "DESCRICAO", ftString, 50, false },
    { "QUANTIDADE", ftFloat, 0, false },
    { "VALOR", ftFloat, 0, false },
    { "DESCONTO", ftFloat, 0, false },
    { "ACRESCIMO", ftFloat, 0, false },
    { "VALOR_TOTAL", ftFloat, 0, false },
    { "MARGEM", ftFloat, 0, false },
    { "VALOR_REAL", ftFloat, 0, false },
    { "TIPOPROD", ftInteger, 0, false },
    { "CANCELADO", ftFixedChar, 1, false },
    { "NUM_ITEM", ftInteger, 0, false },
    { "EAN13", ftString, 14, false },
    { "CST", ftString, 3, false },
    { "CSOSN", ftFixedChar, 3, false },
    { "CFOP", ftString, 4, false },
    { "ALIQ_ICMS", ftFloat, 0, false },
    { "BASE_ICMS", ftFloat, 0, false },
    { "VALOR_ICMS", ftFloat, 0, false },
    { "REDUCAO_BASE", ftFloat, 0, false },
    { "ALIQ_ICMS_ST", ftFloat, 0, false },
    { "BASE_ICMS_ST", ftFloat, 0, false },
    { "VALOR_ICMS_ST", ftFloat, 0, false },
    { "MVA", ftFloat, 0, false },
    { "ALIQ_PIS", ftFloat, 0, false },
    { "BASE_PIS", ftFloat, 0, false },
    { "VALOR_PIS", ftFloat, 0, false },
    { "CST_PIS", ftFixedChar, 2, false },
    { "ALIQ_COFINS", ftFloat, 0, false },
    { "BASE_COFINS", ftFloat, 0, false },
    { "VALOR_COFINS", ftFloat, 0, false },
    { "CST_COFINS", ftFixedChar, 2, false },
    { "ALIQ_IPI", ftFloat, 0, false },
    { "BASE_IPI", ftFloat, 0, false },
    { "VALOR_IPI", ftFloat, 0, false },
    { "CST_IPI", ftFixedChar, 2, false },
    { "ALIQ_ISS", ftFloat, 0, false },
    { "BASE_ISS", ftFloat, 0, false },
    { "VALOR_ISS", ftFloat, 0, false },
    { "MD5REGISTRO", ftString, 32, false },
    { "ID_BICO", ftInteger, 0, false },
    { "ID_TANQUE", ftInteger, 0, false },
    { "ID_BOMBA", ftInteger, 0, false },
    { "EI", ftFloat, 0, false },
    { "EF", ftFloat, 0, false },
    { "ID_ABASTECIMENTO", ftInteger, 0, false },
    { "ID_BICO_PERDA", ftInteger, 0, false },
    { "ID_VENDEDOR", ftInteger, 0, false },
    { "COO", ftInteger, 0, false },
    { "CCF", ftInteger, 0, false },
    { "GNF", ftInteger, 0, false },
    { "NUMSERIEECF", ftString, 30, false },
    { "UNIDADE", ftFixedChar, 3, false },
    { "VALOR_REENBOLSO", ftFloat, 0, false },
    { "VALOR_SUBSIDIO", ftFloat, 0, false },
    { "ID_COR", ftInteger, 0, false },
    { "ID_TAMANHO", ftInteger, 0, false },
    { "COO_1", ftInteger, 0, false },
    { "CCF_1", ftInteger, 0, false },
};

// ID_PEDIDO and ID_ITEMPEDIDO tie a row to its order and item. CdsPedidoCompItemNewRecord fills
// both, along with the ID and the two M2 amounts; the beam quantity and length are left to the
// caller.
constexpr TColunaCampo kColunasPedidoCompItem[] = {
    { "ID", ftInteger, 0, true },
    { "ID_PEDIDO", ftInteger, 0, true },
    { "ID_ITEMPEDIDO", ftInteger, 0, true },
    { "QUANT_VIGAS", ftFloat, 0, false },
    { "COMPRIMENTO_VIGA", ftFloat, 0, false },
    { "TOTAL_M2", ftFloat, 0, false },
    { "VALOR_M2", ftFloat, 0, false },
};

// Both tables have coo and ccf, and the order's pair is declared as COO_1 and CCF_1 in the column
// table. The tables are named in full, so a statement built on this text must not give them
// aliases. It has to stay above kItensDoPedido, which copies it during initialisation.
const QString kSelectItens = QStringLiteral("select pedido_itens.*,pedido.coo,pedido.ccf");
// In the order of their numbers: the coupon routines sell the items as they come and
// cancel a cancelled one on the printer by its number.
const QStringList kItensDoPedido { kSelectItens, QStringLiteral("from pedido_itens"),
    QStringLiteral("inner join pedido on pedido.id = pedido_itens.idpedido"),
    QStringLiteral("where pedido_itens.idpedido = :pID"),
    QStringLiteral("order by pedido_itens.num_item, pedido_itens.id") };
// Both markers are filled by Dados_PedidoCompItem, and their names must match the parameters
// created in MontaPedidoItens.
const QStringList kComposicaoDoItem { QStringLiteral("select * from pedido_composicao_item"),
    QStringLiteral("where pedido_composicao_item.id_pedido = :pIDPed"),
    QStringLiteral("and pedido_composicao_item.id_itempedido = :pIDItem") };

// Digits beyond the second decimal cut, not rounded.
double Trunc2(double valor)
{
    // For example, 12.349 becomes 12.34, where rounding would give 12.35.
    return TruncaDecimais(2, valor).ToDouble();
}

// The situation of a CST: its second and third characters (the first is the origin).
QString Situacao(const QString& cst)
{
    // "060" gives "60". A code stored without its origin digit, such as "00", gives "0", which
    // matches none of the situations tested when the item is saved.
    return cst.mid(1, 2);
}

// Abort raises a silent exception, so the user sees only this warning and the code after the call
// does not run. Called from a BeforePost handler, it leaves the item unposted and still open for
// correction.
[[noreturn]] void Recusa(const QString& mensagem)
{
    MessageDlg(mensagem, TMsgDlgType::mtWarning, mbOK);
    Abort();
}

} // namespace

// Prepares the items and the composition rows under them. The fields must be declared before COO_1
// and CCF_1 are looked up to be made read-only.
void TDmTrevolo::MontaPedidoItens()
{
    LigaTriplo(QryPedidoItens.get(), DspPedidoItens.get(), CdsPedidoItens.get(),
        QStringLiteral("PEDIDO_ITENS"), kItensDoPedido);
    // The items query joins two tables, so the provider is told explicitly which of them receives
    // the changes.
    DspPedidoItens->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspPedidoItensGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsPedidoItens.get(), kColunasPedidoItens);
    // The order's counters come with the item to be read, never written back.
    for (const char* nome : { "COO_1", "CCF_1" })
        CdsPedidoItens->FieldByName(QLatin1String(nome))->SetReadOnly(true);
    // Used by the statement that reads one order. The period search binds its own parameters
    // through ParametrosPedidosPeriodo.
    CdsPedidoItens->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsPedidoItens->OnNewRecord = [this](TDataSet* ds) { CdsPedidoItensNewRecord(ds); };
    CdsPedidoItens->BeforePost = [this](TDataSet* ds) { CdsPedidoItensBeforePost(ds); };

    LigaTriplo(QryPedidoCompItem.get(), DspPedidoCompItem.get(), CdsPedidoCompItem.get(),
        QStringLiteral("PEDIDO_COMPOSICAO_ITEM"), kComposicaoDoItem);
    DeclaraCampos(CdsPedidoCompItem.get(), kColunasPedidoCompItem);
    CdsPedidoCompItem->Params()->CreateParam(ftInteger, QStringLiteral("pIDPed"));
    CdsPedidoCompItem->Params()->CreateParam(ftInteger, QStringLiteral("pIDItem"));
    CdsPedidoCompItem->OnNewRecord = [this](TDataSet* ds) { CdsPedidoCompItemNewRecord(ds); };
}

void TDmTrevolo::DspPedidoItensGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("PEDIDO_ITENS");
}

// Brings every item of the order, cancelled ones included. Resetting sNumItemPedido to 0 works as
// "no order counted yet", which relies on real orders having a nonzero ID.
bool TDmTrevolo::Dados_PedidoItens(int fID)
{
    // Reloaded items may include some another terminal added: the next new item reads
    // the order's highest number again.
    sNumItemPedido = 0;
    return Reabre(CdsPedidoItens.get(), QryPedidoItens.get(), kItensDoPedido,
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// Reads the items of many orders at once, so the result has no single parent order. The return
// value is the one reported by Reabre.
bool TDmTrevolo::Dados_PedidoItens(
    TDateTime pDatai, TDateTime pDataf, const QString& pCaixa, int pTipo, bool ApenasConfirmados)
{
    // The tables are joined by the first condition of the "where". The text ends inside that
    // clause so that FiltraPedidosPeriodo can go on adding to it.
    QStringList sql { kSelectItens, QStringLiteral("from pedido, pedido_itens"),
        QStringLiteral("where pedido.id = pedido_itens.idpedido"),
        QStringLiteral("and pedido.data_entrega >= :pDatai") };
    // The till is passed both here and to ParametrosPedidosPeriodo. The two calls must get the
    // same value, or the conditions in the text and the bound parameters would disagree.
    FiltraPedidosPeriodo(sql, pCaixa, pTipo, ApenasConfirmados);
    // The arguments are captured by reference, so the callback is valid only while this method is
    // running.
    return Reabre(CdsPedidoItens.get(), QryPedidoItens.get(), sql,
        [&](TParams* p) { ParametrosPedidosPeriodo(p, pDatai, pDataf, pCaixa); });
}

// Numbers the item and ties it to the order current in CdsPedidos, which must already be the right
// one. sNumItem holds the last number given and sNumItemPedido the order it belongs to; the two
// must change together.
void TDmTrevolo::CdsPedidoItensNewRecord(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    // An order reopened for more items numbers them on from its highest item, never
    // again from a count that belongs to another order. That item is read once, when
    // the order's items are (re)loaded or another order gets one; the items that
    // follow count on in memory (reading it for each would read every earlier item).
    const int idPedido = CdsPedidos->FieldByName(QStringLiteral("ID"))->AsInteger();
    // If order 12 already has items up to number 4, its first new item reads 4 and becomes 5; the
    // next finds the order unchanged and becomes 6 without a query.
    if (idPedido != sNumItemPedido) {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select max(num_item) from pedido_itens")
                << QStringLiteral("where idpedido = :pID");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(idPedido);
        q.Open();
        // max() over no rows returns one row holding null, which counts as 0 here, so the first
        // item of an order gets number 1.
        const int maior = q.IsEmpty() || q.Fields(0)->IsNull() ? 0 : q.Fields(0)->AsInteger();
        q.Close();
        // Both members are set only after the query has succeeded. If it throws, the old pair
        // stays consistent and the next new item tries again.
        sNumItem = maior;
        sNumItemPedido = idPedido;
    }
    // The number is used up when the row is created, not when it is saved, so an insertion that is
    // cancelled can leave a gap.
    ++sNumItem;
    // The ID is assigned before the item is saved, so composition rows can already refer to it.
    campo("ID")->SetAsInteger(RetornaProximoID(QStringLiteral("PEDIDO_ITENS")));
    campo("IDPEDIDO")->SetAsInteger(idPedido);
    // VALOR at 0 is refused by CdsPedidoItensBeforePost, so the caller must supply a price before
    // posting. Discount and surcharge may stay at 0.
    for (const char* nome : { "VALOR", "VALOR_REAL", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL",
             "VALOR_REENBOLSO", "VALOR_SUBSIDIO" })
        campo(nome)->SetAsFloat(0);
    // RetornaValoresTributarios adds up only items holding exactly 'N', so an item without this
    // value would be missing from the order's tax sums.
    campo("CANCELADO")->SetAsString(QStringLiteral("N"));
    campo("NUM_ITEM")->SetAsInteger(sNumItem);
}

// Checks the item first, then loads the product, derives margin, total, codes and taxes, and ends
// with the order's counters and the hash. The order matters: the taxes need the total, and the
// hash needs all the fields. A refusal at any check stops the post.
void TDmTrevolo::CdsPedidoItensBeforePost(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    // With xAtMD5 set, only the hash is renewed. Prices, taxes and counters stay as stored, and no
    // check can refuse the record.
    if (!xAtMD5) {
        const int idProduto = campo("IDPRODUTO")->AsInteger();
        const double quantidade = campo("QUANTIDADE")->AsFloat();
        const double valor = campo("VALOR")->AsFloat();
        const double desconto = campo("DESCONTO")->AsFloat();
        const double acrescimo = campo("ACRESCIMO")->AsFloat();

        // Price and quantity must be above zero, while discount and surcharge may be zero. The
        // margin below divides by the price and depends on this check.
        if (desconto < 0 || acrescimo < 0 || valor <= 0 || quantidade <= 0)
            Recusa(QStringLiteral("Não é permitido valores negativos!!!"));
        // The stock is consulted only when negative stock is forbidden and xSolucaoPendentes is
        // off; otherwise the call is skipped altogether.
        if (gEstoqueNegativo == QLatin1String("N") && !xSolucaoPendentes
            && !VerificaEstoqueSuficiente(idProduto, quantidade))
            Recusa(QStringLiteral("O produto não pode fica com estoque negativo. Verifique!!!"));
        if (campo("IDPRODUTO")->IsNull() || idProduto == 0)
            Recusa(QStringLiteral("É necessário selecionar o produto!!!"));
        if (quantidade == 0 || valor == 0)
            Recusa(QStringLiteral("É necessário informar a quantidade e o preco do produto!!!"));

        // An NF-e sale is taxed by the customer's state; everything else by the
        // product's own codes. Without a state there is no state rate to use.
        const bool porEstado
            = CdsPedidos->FieldByName(QStringLiteral("TIPO_PEDIDO"))->AsInteger() == 0
            && CdsPedidos->FieldByName(QStringLiteral("MODELO"))->AsString().trimmed()
                == QLatin1String("55");
        // This dataset is loaded for the item's product and state only when porEstado is true. In
        // the other case it may hold rows of an earlier search, so each read through taxa is
        // guarded by porEstado.
        TClientDataSet* aliquota = DmProdutos->CdsProduto_Aliquota.get();
        if (porEstado) {
            const QString uf
                = CdsPedidos->FieldByName(QStringLiteral("UF_END_ENTREGA"))->AsString().trimmed();
            // An empty state is refused without a search. A successful search also leaves the
            // dataset on the rate that taxa reads below.
            if (uf.isEmpty() || !DmProdutos->Dados_Produto_Aliquota(idProduto, uf))
                Recusa(QStringLiteral(
                    "É necessário cadastrar a aliquota do produto para o estado do cliente!!!"));
        }
        // Reloads the product dataset of DmProdutos, which is shared, so whatever product was
        // loaded there before is replaced. Each read through produto depends on this call having
        // been made first.
        DmProdutos->Dados_Produto(idProduto);
        TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
        const auto produto
            = [produtos](const char* nome) { return produtos->FieldByName(QLatin1String(nome)); };
        const auto taxa
            = [aliquota](const char* nome) { return aliquota->FieldByName(QLatin1String(nome)); };

        const double precoCompra = produto("PRECO_COMPRA")->AsFloat();
        // A price equal to the purchase price is accepted; only a lower one is refused, and only
        // when the setting is "N".
        if (gPermitirValorNegativo == QLatin1String("N") && precoCompra > valor)
            Recusa(QStringLiteral("O Preco de Venda não pode ser menor que preço de compra!!!"));

        // The margin is a share of the selling price, not of the cost: sold at 150 and bought at
        // 120, it is 30 / 150 * 100 = 20. When VALOR equals VALOR_REAL, the margin registered for
        // the product is used instead.
        if (campo("VALOR_REAL")->AsFloat() != valor)
            campo("MARGEM")->SetAsFloat(Trunc2((valor - precoCompra) / valor * 100));
        else
            campo("MARGEM")->SetAsFloat(Trunc2(produto("MARGEM_LUCRO")->AsFloat()));

        // Discount and surcharge apply to the whole line, not to each unit: 3 units at 10 with
        // discount 2 and surcharge 1 give 29.
        const double total = valor * quantidade - desconto + acrescimo;
        campo("VALOR_TOTAL")->SetAsFloat(total);

        // Codes the caller already set are kept.
        const auto codigo = [&](const char* nome, const char* estadual, const char* interno) {
            // Trimmed because a fixed-width field may hold only blanks, which must count as no
            // code.
            TField* f = campo(nome);
            if (f->AsString().trimmed().isEmpty())
                f->SetAsString(
                    porEstado ? taxa(estadual)->AsString() : produto(interno)->AsString());
        };
        codigo("CST", "CST", "CST_INTERNO");
        codigo("CSOSN", "CSOSN", "CSOSN_INTERNO");
        codigo("CFOP", "CFOP", "CFOP_INTERNO");

        // The base reduction follows the state's rate in an NF-e sale, but the MVA is taken from
        // the product in both cases.
        const double reducao
            = porEstado ? taxa("REDUCAO_BASE")->AsFloat() : produto("REDUCAO_BASE")->AsFloat();
        const double mva = produto("MVA")->AsFloat();
        campo("REDUCAO_BASE")->SetAsFloat(reducao);
        campo("MVA")->SetAsFloat(mva);
        // A reduction of 25 on a total of 200 leaves a base of 150. Without a reduction the base
        // is the total itself, not cut to two decimals. PIS, COFINS, IPI and ICMS all start from
        // this base.
        double base = total;
        if (reducao > 0)
            base = Trunc2((100 - reducao) / 100 * total);

        // Unlike the codes above, the PIS and COFINS situations are replaced by the product's at
        // each save, even if the caller had set them.
        campo("CST_PIS")->SetAsString(produto("CST_PIS")->AsString());
        campo("BASE_PIS")->SetAsFloat(base);
        campo("ALIQ_PIS")->SetAsFloat(produto("ALIQUOTA_PIS")->AsFloat());
        // A base of 150 at 1.65 gives 2.475, stored as 2.47.
        campo("VALOR_PIS")->SetAsFloat(Trunc2(base * campo("ALIQ_PIS")->AsFloat() / 100));
        campo("CST_COFINS")->SetAsString(produto("CST_COFINS")->AsString());
        campo("BASE_COFINS")->SetAsFloat(base);
        campo("ALIQ_COFINS")->SetAsFloat(produto("ALIQUOTA_COFINS")->AsFloat());
        campo("VALOR_COFINS")->SetAsFloat(Trunc2(base * campo("ALIQ_COFINS")->AsFloat() / 100));
        campo("BASE_IPI")->SetAsFloat(base);
        campo("ALIQ_IPI")->SetAsFloat(produto("ALIQUOTA_IPI")->AsFloat());
        campo("VALOR_IPI")->SetAsFloat(Trunc2(base * campo("ALIQ_IPI")->AsFloat() / 100));

        // Cleared first because an edited item may carry values from an earlier save, and a
        // situation that matches neither test below must end with zeros.
        for (const char* nome : { "BASE_ICMS", "ALIQ_ICMS", "VALOR_ICMS", "BASE_ICMS_ST",
                 "ALIQ_ICMS_ST", "VALOR_ICMS_ST" })
            campo(nome)->SetAsFloat(0);
        // The rate's own situation decides, not the code the item carries.
        const QString situacao
            = Situacao(porEstado ? taxa("CST")->AsString() : produto("CST_INTERNO")->AsString());
        // One rate serves both the item's own ICMS and the ICMS ST.
        const double rate
            = porEstado ? taxa("ALIQUOTA")->AsFloat() : produto("ALIQUOTA_ICMS")->AsFloat();
        // Situation 10 passes this test and the next, so it fills both groups of fields; 00 and 20
        // fill only this one.
        if (situacao == QLatin1String("00") || situacao == QLatin1String("10")
            || situacao == QLatin1String("20")) {
            campo("BASE_ICMS")->SetAsFloat(base);
            campo("ALIQ_ICMS")->SetAsFloat(rate);
            campo("VALOR_ICMS")->SetAsFloat(Trunc2(base * rate / 100));
        }
        if (situacao == QLatin1String("10") || situacao == QLatin1String("60")
            || situacao == QLatin1String("70")) {
            // The MVA enlarges the base already reduced: 150 with an MVA of 40 gives 210, and a
            // rate of 10 then gives an ST value of 21.
            const double baseST = base + base * mva / 100;
            campo("BASE_ICMS_ST")->SetAsFloat(baseST);
            campo("ALIQ_ICMS_ST")->SetAsFloat(rate);
            campo("VALOR_ICMS_ST")->SetAsFloat(Trunc2(rate * baseST / 100));
        }

        // Inside the item's save: a save that fails leaves the price as it was.
        if (gAtualizarPreco == QLatin1String("S")
            && std::fabs(valor - produto("PRECO_VENDA")->AsFloat()) > 0.01)
            AtualizaPrecoProduto(idProduto, 1, Currency::FromDouble(valor));
        // Taken from the current order, so CdsPedidos must stand on the order this item belongs to
        // when the item is posted.
        for (const char* nome : { "COO", "CCF", "GNF" })
            campo(nome)->SetAsInteger(CdsPedidos->FieldByName(QLatin1String(nome))->AsInteger());
        campo("NUMSERIEECF")
            ->SetAsString(CdsPedidos->FieldByName(QStringLiteral("NUMSERIEECF"))->AsString());
    }
    // Outside the condition so that it runs in both modes, and last so that the hash is made from
    // the final values.
    campo("MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}

// Returns an order's tax sums through the reference arguments. Sums without a "group by" give one
// row even when nothing matches, so an order with no valid items yields zeros and true; the result
// does not tell whether there were items.
bool TDmTrevolo::RetornaValoresTributarios(double& abase_icms, double& avalor_icms,
    double& abase_icms_st, double& avalor_icms_st, double& abase_pis, double& avalor_pis,
    double& abase_cofins, double& avalor_cofins, double& abase_ipi, double& avalor_ipi,
    double& abase_iss, double& avalor_iss, int pID)
{
    // The addresses must follow the order of the sums in the select, because the results are
    // assigned by position and not by name.
    double* saidas[]
        = { &abase_icms, &avalor_icms, &abase_icms_st, &avalor_icms_st, &abase_pis, &avalor_pis,
              &abase_cofins, &avalor_cofins, &abase_ipi, &avalor_ipi, &abase_iss, &avalor_iss };
    // Done before the query so that the caller does not keep old amounts if opening it fails.
    for (double* s : saidas)
        *s = 0;

    // Only the items sold count: the order's totals must agree with the documents,
    // which are built from the valid items.
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // Adding or moving a sum here requires the same change in saidas and in the count of the loop
    // below.
    query.SQL() << QStringLiteral("select sum(i.base_icms) as base_icms,")
                << QStringLiteral("sum(i.valor_icms) as valor_icms,")
                << QStringLiteral("sum(i.base_icms_st) as base_icms_st,")
                << QStringLiteral("sum(i.valor_icms_st) as valor_icms_st,")
                << QStringLiteral("sum(i.base_pis) as base_pis,")
                << QStringLiteral("sum(i.valor_pis) as valor_pis,")
                << QStringLiteral("sum(i.base_cofins) as base_cofins,")
                << QStringLiteral("sum(i.valor_cofins) as valor_cofins,")
                << QStringLiteral("sum(i.base_ipi) as base_ipi,")
                << QStringLiteral("sum(i.valor_ipi) as valor_ipi,")
                << QStringLiteral("sum(i.base_iss) as base_iss,")
                << QStringLiteral("sum(i.valor_iss) as valor_iss")
                << QStringLiteral("from pedido_itens i")
                << QStringLiteral("where i.idpedido = :pID")
                << QStringLiteral("and i.cancelado = 'N'");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    const bool achou = !query.IsEmpty();
    if (achou) {
        // A sum over no rows, or over nulls only, is null and is returned as 0.
        for (int i = 0; i < 12; ++i)
            *saidas[i] = query.Fields(i)->IsNull() ? 0.0 : query.Fields(i)->AsFloat();
    }
    query.Close();
    return achou;
}

// An item is identified together with its order, so a pair that does not belong together finds no
// rows.
bool TDmTrevolo::Dados_PedidoCompItem(int fIDPed, int fIDItemPed)
{
    return Reabre(CdsPedidoCompItem.get(), QryPedidoCompItem.get(), kComposicaoDoItem,
        [fIDPed, fIDItemPed](TParams* p) {
            p->ParamByName(QStringLiteral("pIDPed"))->SetAsInteger(fIDPed);
            p->ParamByName(QStringLiteral("pIDItem"))->SetAsInteger(fIDItemPed);
        });
}

// Both parents are read from the current records when the row is created. The order and the item
// must therefore be selected before inserting, and moving to another item afterwards does not
// change the link.
void TDmTrevolo::CdsPedidoCompItemNewRecord(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    campo("ID")->SetAsInteger(RetornaProximoID(QStringLiteral("PEDIDO_COMPOSICAO_ITEM")));
    campo("ID_PEDIDO")->SetAsInteger(CdsPedidos->FieldByName(QStringLiteral("ID"))->AsInteger());
    campo("ID_ITEMPEDIDO")
        ->SetAsInteger(CdsPedidoItens->FieldByName(QStringLiteral("ID"))->AsInteger());
    campo("TOTAL_M2")->SetAsFloat(0);
    campo("VALOR_M2")->SetAsFloat(0);
}
