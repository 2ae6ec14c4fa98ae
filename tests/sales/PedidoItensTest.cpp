// Sale order items: defaults, the refusals in their order, the tax computation by state
// and internally, the price update inside the item's save, the order's tax sums, the
// stamp and the composition rows.
#include "SalesFixture.h"
#include "rtl/Currency.h"

#include <cmath>
#include <optional>

namespace {

// A product and, when `uf` is set, its rate row for that state.
struct ProdutoFiscal {
    // Cost 1 against a price of 10 gives the margin of 90 that many rows expect: (10 - 1) / 10.
    double precoCompra = 1;
    double precoVenda = 10;
    double margemLucro = 0;
    // High enough that the stock check stays out of the way unless a test lowers it.
    double estoque = 100;
    // Percentage added to the item's total to form the ICMS ST base: 40 on 100 gives 140.
    double mva = 0;
    double reducao = 0; // the product's own base reduction
    const char* cstInterno = "000";
    const char* csosnInterno = "102";
    const char* cfopInterno = "5102";
    double aliqIcms = 18;
    const char* cstPis = "01";
    double aliqPis = 0;
    const char* cstCofins = "01";
    double aliqCofins = 0;
    double aliqIpi = 0;
    // Null means no rate row is inserted, and the fields below are then ignored.
    const char* uf = nullptr;
    const char* cstUF = "000";
    // CSOSN and CFOP differ from the internal 102 and 5102, so the codes on the saved item tell
    // which of the two computations ran.
    const char* csosnUF = "900";
    const char* cfopUF = "6102";
    double aliquotaUF = 12;
    double reducaoUF = 0;
};

// Drives items through the real save: InsereProduto prepares the product, PedidoAberto leaves a
// saved order current with its item list open, and NovoItem starts an item that a test may still
// alter before GravaDados. That order of calls matters, since a new item takes its order and
// number from what is open at the time.
class PedidoItensTest : public SalesFixture {
protected:
    static constexpr int kProduto = 50;

    // Writes the product directly in the table, without the product dataset. The id must be new to
    // the table; tests that need several products pass their own.
    static void InsereProduto(const ProdutoFiscal& p, int id = kProduto)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral(
            "insert into produtos (id, descricao, unidade, codigo_ncm, estoque, preco_compra, "
            "preco_venda, margem_lucro, mva, reducao_base, cst_interno, csosn_interno, "
            "cfop_interno, aliquota_icms, cst_pis, aliquota_pis, cst_cofins, aliquota_cofins, "
            "aliquota_ipi) values (:pID, 'PRODUTO', 'UN', '21069090', :pEst, :pCompra, :pVenda, "
            ":pMargem, :pMva, :pRed, :pCst, :pCsosn, :pCfop, :pIcms, :pCstPis, :pPis, "
            ":pCstCofins, :pCofins, :pIpi)");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("pEst"))->SetAsFloat(p.estoque);
        q.ParamByName(QStringLiteral("pCompra"))->SetAsFloat(p.precoCompra);
        q.ParamByName(QStringLiteral("pVenda"))->SetAsFloat(p.precoVenda);
        q.ParamByName(QStringLiteral("pMargem"))->SetAsFloat(p.margemLucro);
        q.ParamByName(QStringLiteral("pMva"))->SetAsFloat(p.mva);
        q.ParamByName(QStringLiteral("pRed"))->SetAsFloat(p.reducao);
        q.ParamByName(QStringLiteral("pCst"))->SetAsString(QLatin1String(p.cstInterno));
        q.ParamByName(QStringLiteral("pCsosn"))->SetAsString(QLatin1String(p.csosnInterno));
        q.ParamByName(QStringLiteral("pCfop"))->SetAsString(QLatin1String(p.cfopInterno));
        q.ParamByName(QStringLiteral("pIcms"))->SetAsFloat(p.aliqIcms);
        q.ParamByName(QStringLiteral("pCstPis"))->SetAsString(QLatin1String(p.cstPis));
        q.ParamByName(QStringLiteral("pPis"))->SetAsFloat(p.aliqPis);
        q.ParamByName(QStringLiteral("pCstCofins"))->SetAsString(QLatin1String(p.cstCofins));
        q.ParamByName(QStringLiteral("pCofins"))->SetAsFloat(p.aliqCofins);
        q.ParamByName(QStringLiteral("pIpi"))->SetAsFloat(p.aliqIpi);
        q.ExecSQL();
        // The rate row refers to the product, so it is added after it. Without a state there is
        // none, which is enough for an order taxed internally.
        if (p.uf)
            InsereProdutoAliquota(id, QLatin1String(p.uf), QLatin1String(p.cstUF),
                QLatin1String(p.cfopUF), p.aliquotaUF, p.reducaoUF, QLatin1String(p.csosnUF));
    }

    // Reads the current item, including one still being inserted, so tests can look at defaults
    // and change values before the save.
    TField* Item(const char* nome) const
    {
        return DmTrevolo->CdsPedidoItens->FieldByName(QLatin1String(nome));
    }

    // A saved order of this classification delivered to `uf`, left current in
    // CdsPedidos, with its (empty) item list open.
    int PedidoAberto(int classe = kClassVenda, const char* uf = "SP")
    {
        const int id = NovoPedido();
        // The classification picks the tax path: kClassNFe uses the rate row of the delivery
        // state, kClassVenda the product's internal codes and rate.
        Pedido("ID_CLASSIFICACAO")->SetAsInteger(classe);
        Pedido("IDCLIENTE")->SetAsInteger(5);
        Pedido("UF_END_ENTREGA")->SetAsString(QLatin1String(uf));
        // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
        // Loads the saved order again by its id, so the items work from the stored record.
        EXPECT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
        // The order has no items yet, so the answer is not checked; the call opens the list
        // NovoItem appends to.
        DmTrevolo->Dados_PedidoItens(id);
        return id;
    }

    // A new item of kProduto being inserted.
    void NovoItem(double quantidade, double valor, double desconto = 0, double acrescimo = 0)
    {
        // Leaves the dataset in insert state without saving. The key and the item number are
        // already filled in by the append, so a test can read them, or replace the product, before
        // GravaDados.
        DmTrevolo->CdsPedidoItens->Append();
        Item("IDPRODUTO")->SetAsInteger(kProduto);
        Item("DESCRICAO")->SetAsString(QStringLiteral("PRODUTO"));
        Item("QUANTIDADE")->SetAsFloat(quantidade);
        Item("VALOR")->SetAsFloat(valor);
        Item("DESCONTO")->SetAsFloat(desconto);
        Item("ACRESCIMO")->SetAsFloat(acrescimo);
    }
};

TEST_F(PedidoItensTest, NewItemsAreNumberedFromTheNewOrder)
{
    // The plain defaults are enough: this test is about numbering and initial values, not tax.
    InsereProduto({});
    const int pedido = PedidoAberto();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        NovoItem(1, 10);
        EXPECT_GT(Item("ID")->AsInteger(), 0);
        EXPECT_EQ(Item("IDPEDIDO")->AsInteger(), pedido);
        // The second pass expects 2 because the first item was saved in between and counts.
        EXPECT_EQ(Item("NUM_ITEM")->AsInteger(), n);
        EXPECT_EQ(Item("CANCELADO")->AsString(), QStringLiteral("N"));
        for (const char* campo :
            { "VALOR_REAL", "VALOR_TOTAL", "VALOR_REENBOLSO", "VALOR_SUBSIDIO" }) {
            SCOPED_TRACE(campo);
            // Null is checked apart from the value, so a field left empty cannot pass for a zero.
            // VALOR_TOTAL is 0 here although NovoItem has set quantity 1 and price 10: the total
            // is worked out in the save.
            EXPECT_FALSE(Item(campo)->IsNull());
            EXPECT_EQ(Item(campo)->AsFloat(), 0);
        }
        ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    }
    EXPECT_EQ(Item("VALOR")->DisplayFormat(), kMascaraCriacao);
}

// The refusals, in the order they are checked.
struct CasoRecusa {
    const char* nome;
    double quantidade;
    double valor;
    double desconto;
    // "N" refuses a quantity above the stock, "S" lets it through.
    const char* estoqueNegativo;
    // Lifts the stock refusal even under "N": 6 against a stock of 5 is then accepted.
    bool solucaoPendentes;
    // "N" refuses a price below cost and "S" allows it. "S" does not open the way to a zero price,
    // which the zero_price row still sees refused.
    const char* valorNegativo;
    // 0 stands for no product chosen.
    int produto;
    // Decides three checks at once: the warning expected, the answer of the save and whether a row
    // is stored.
    QString mensagem; // empty: accepted
};

class ItemRecusaTest : public PedidoItensTest, public ::testing::WithParamInterface<CasoRecusa> { };

TEST_P(ItemRecusaTest, RefusesOrAccepts)
{
    const CasoRecusa& caso = GetParam();
    ProdutoFiscal p;
    // Stock 5 and cost 4 are the limits the rows play against: quantity 5 just fits and 6 does
    // not, and a price of 3.99 is one cent under cost.
    p.estoque = 5;
    p.precoCompra = 4;
    InsereProduto(p);
    gEstoqueNegativo = QLatin1String(caso.estoqueNegativo);
    gPermitirValorNegativo = QLatin1String(caso.valorNegativo);
    DmTrevolo->xSolucaoPendentes = caso.solucaoPendentes;
    const int pedido = PedidoAberto();
    NovoItem(caso.quantidade, caso.valor, caso.desconto);
    // Replaces the product NovoItem has set, which is how the no_product row gets its 0.
    Item("IDPRODUTO")->SetAsInteger(caso.produto);
    ScriptedDialogs dialogos;
    if (!caso.mensagem.isEmpty())
        dialogos.ExpectMessage(caso.mensagem, TMsgDlgType::mtWarning);
    EXPECT_EQ(GravaDados(DmTrevolo->CdsPedidoItens.get()), caso.mensagem.isEmpty());
    // A false answer is not enough; the table is counted so that a refused item is known to have
    // left nothing behind.
    EXPECT_EQ(
        Numero(QStringLiteral("select count(*) from pedido_itens where idpedido = %1").arg(pedido)),
        caso.mensagem.isEmpty() ? 1 : 0);
}

// Shared by a zero price, a zero quantity and a negative discount, so zero is refused along with
// values below it.
const QString kNegativos = QStringLiteral("Não é permitido valores negativos!!!");
const QString kSemEstoque
    = QStringLiteral("O produto não pode fica com estoque negativo. Verifique!!!");

INSTANTIATE_TEST_SUITE_P(Itens, ItemRecusaTest,
    ::testing::Values(CasoRecusa { "zero_price", 1, 0, 0, "S", false, "S", 50, kNegativos },
        CasoRecusa { "zero_quantity", 0, 10, 0, "S", false, "S", 50, kNegativos },
        CasoRecusa { "negative_discount", 1, 10, -1, "S", false, "S", 50, kNegativos },
        CasoRecusa { "stock_equal", 5, 10, 0, "N", false, "S", 50, QString() },
        CasoRecusa { "stock_one_more", 6, 10, 0, "N", false, "S", 50, kSemEstoque },
        CasoRecusa { "stock_one_more_pending_day_end", 6, 10, 0, "N", true, "S", 50, QString() },
        CasoRecusa { "no_product", 1, 10, 0, "S", false, "S", 0,
            QStringLiteral("É necessário selecionar o produto!!!") },
        CasoRecusa { "price_below_cost", 1, 3.99, 0, "S", false, "N", 50,
            QStringLiteral("O Preco de Venda não pode ser menor que preço de compra!!!") },
        CasoRecusa { "price_below_cost_allowed", 1, 3.99, 0, "S", false, "S", 50, QString() }),
    [](const ::testing::TestParamInfo<CasoRecusa>& info) { return std::string(info.param.nome); });

// The tax computation, one named row per case.
struct CasoImposto {
    const char* nome;
    int classe; // kClassNFe: by state (to SP)
    // Built by the helpers below, which start from the defaults and change what the row is about.
    ProdutoFiscal produto;
    double quantidade;
    double valor;
    // Chooses where the margin comes from in the two Margem rows: 0 expects it worked out from
    // price and cost, 10 expects the product's own margin.
    double valorReal;
    // A code set here must survive the save: with "090" the product's "000" is not copied over it.
    const char* cstDado; // a code the caller set ("" none)
    // When filled, the test ends at the refusal, so the zeros and empty codes that follow in that
    // row are never compared.
    QString recusa;
    // Expected.
    const char* cst;
    const char* csosn;
    const char* cfop;
    // Percentage of the sale price, cut to two decimals: price 33.33 and cost 1 give 96.9997,
    // stored as 96.99. The product's own margin is cut the same way, 33.339 to 33.33.
    double margem;
    // One figure for the three columns. It is the total after the base reduction, also cut: 10
    // less 33.33% is 6.667, stored as 6.66.
    double base; // PIS/COFINS/IPI base
    // All zero for the situations ending in 60, 70 and 41. Otherwise the value is the base times
    // the rate, cut and not rounded: 6.66 at 18% is 1.1988, stored as 1.19.
    double baseIcms, aliqIcms, valorIcms;
    // Filled for the situations ending in 10, 60 and 70. A total of 100 with an MVA of 40 makes a
    // base of 140, and 18% of it is 25.2. The item's own ICMS is not taken off: situation 10
    // expects 18 and 25.2 side by side.
    double baseSt, aliqSt, valorSt;
    // Cut to cents as well: on 33.33, 1.65% is 0.5499 and gives 0.54, 7.6% is 2.533 and gives
    // 2.53, 5% is 1.6665 and gives 1.66. Rounding would change the first and the last.
    double valorPis, valorCofins, valorIpi;
};

// The MVA is 40 whatever the code, so a row expecting no ST shows that the situation rules it out
// and not a missing margin. The last two digits decide: "110" is taxed as 10 and "270" as 70.
// Passing "RJ" gives the product a rate row that does not serve an order going to SP.
ProdutoFiscal Situacao(const char* cst, const char* uf = nullptr)
{
    ProdutoFiscal p;
    p.cstInterno = cst;
    p.mva = 40;
    p.uf = uf;
    return p;
}

// The rate row is for SP, the state the test delivers to. Its rate is 18 and not the default 12,
// the same as the internal rate; the CFOP and CSOSN still tell the two apart.
ProdutoFiscal ComUF(const char* cstUF, double mva, double reducaoUF)
{
    ProdutoFiscal p;
    p.uf = "SP";
    p.cstUF = cstUF;
    p.mva = mva;
    p.reducaoUF = reducaoUF;
    p.aliquotaUF = 18;
    return p;
}

// Reduces through the product itself, for the internal path. ComUF does the same through the rate
// row, and both rows expect 6.66 and 1.19.
ProdutoFiscal Reducao(double reducao)
{
    ProdutoFiscal p;
    p.reducao = reducao;
    return p;
}

// Code 041 takes ICMS out, leaving PIS, COFINS and IPI as the taxes with a value to check.
ProdutoFiscal Contribuicoes()
{
    ProdutoFiscal p;
    p.cstInterno = "041";
    p.aliqPis = 1.65;
    p.aliqCofins = 7.6;
    p.aliqIpi = 5;
    return p;
}

// The two possible margins differ, so the result names its source: (10 - 7) / 10 is 30 from the
// price, while the product's 33.339 gives 33.33.
ProdutoFiscal Margem()
{
    ProdutoFiscal p;
    p.precoCompra = 7;
    p.margemLucro = 33.339;
    return p;
}

class ItemImpostoTest : public PedidoItensTest,
                        public ::testing::WithParamInterface<CasoImposto> { };

TEST_P(ItemImpostoTest, Computes)
{
    const CasoImposto& c = GetParam();
    InsereProduto(c.produto);
    PedidoAberto(c.classe, "SP");
    NovoItem(c.quantidade, c.valor);
    // Set after NovoItem, which does not touch this field, and before the save that reads it.
    Item("VALOR_REAL")->SetAsFloat(c.valorReal);
    // Tests for an empty text. The code is left alone then, so that the save fills it from the
    // product or the rate row.
    if (*c.cstDado)
        Item("CST")->SetAsString(QLatin1String(c.cstDado));
    // Taken before the save, because the queries below look the stored row up by it.
    const int id = Item("ID")->AsInteger();
    ScriptedDialogs dialogos;
    if (!c.recusa.isEmpty()) {
        dialogos.ExpectMessage(c.recusa, TMsgDlgType::mtWarning);
        EXPECT_FALSE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
        return;
    }
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    // Both readers query the table and not the dataset, so the checks see the values as the
    // columns store them.
    const auto numero = [id](const char* coluna) {
        return Numero(QStringLiteral("select %1 from pedido_itens where id = %2")
                          .arg(QLatin1String(coluna))
                          .arg(id));
    };
    // Trimmed so that padding in a column does not count as a difference.
    const auto texto = [id](const char* coluna) {
        return Texto(QStringLiteral("select %1 from pedido_itens where id = %2")
                         .arg(QLatin1String(coluna))
                         .arg(id))
            .trimmed();
    };
    EXPECT_EQ(texto("cst"), QLatin1String(c.cst));
    EXPECT_EQ(texto("csosn"), QLatin1String(c.csosn));
    EXPECT_EQ(texto("cfop"), QLatin1String(c.cfop));
    EXPECT_DOUBLE_EQ(numero("margem"), c.margem);
    // Price times quantity with no reduction: the base reduction lowers the tax bases but leaves
    // the item's total alone.
    EXPECT_DOUBLE_EQ(numero("valor_total"), c.quantidade * c.valor);
    for (const char* coluna : { "base_pis", "base_cofins", "base_ipi" }) {
        SCOPED_TRACE(coluna);
        EXPECT_DOUBLE_EQ(numero(coluna), c.base);
    }
    EXPECT_DOUBLE_EQ(numero("base_icms"), c.baseIcms);
    EXPECT_DOUBLE_EQ(numero("aliq_icms"), c.aliqIcms);
    EXPECT_DOUBLE_EQ(numero("valor_icms"), c.valorIcms);
    EXPECT_DOUBLE_EQ(numero("base_icms_st"), c.baseSt);
    EXPECT_DOUBLE_EQ(numero("aliq_icms_st"), c.aliqSt);
    EXPECT_DOUBLE_EQ(numero("valor_icms_st"), c.valorSt);
    EXPECT_DOUBLE_EQ(numero("valor_pis"), c.valorPis);
    EXPECT_DOUBLE_EQ(numero("valor_cofins"), c.valorCofins);
    EXPECT_DOUBLE_EQ(numero("valor_ipi"), c.valorIpi);
    // Compared with the stamp StampDaLinha gives for the stored row, after the tax values are in
    // place.
    EXPECT_EQ(texto("md5registro"), StampDaLinha(QStringLiteral("pedido_itens"), id));
}

// Expected when an order taxed by state finds no rate row for its delivery state. The same product
// sold under kClassVenda is accepted and taxed internally.
const QString kSemAliquota
    = QStringLiteral("É necessário cadastrar a aliquota do produto para o estado do cliente!!!");

INSTANTIATE_TEST_SUITE_P(Itens, ItemImpostoTest,
    ::testing::Values(
        CasoImposto { "nfe_without_rate_row_refused", kClassNFe, Situacao("000", "RJ"), 1, 10, 0,
            "", kSemAliquota, "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "coupon_same_item_taxed_internally", kClassVenda, Situacao("000", "RJ"), 1,
            10, 0, "", QString(), "000", "102", "5102", 90, 10, 10, 18, 1.8, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "situation_00", kClassVenda, Situacao("000"), 2, 50, 0, "", QString(), "000",
            "102", "5102", 98, 100, 100, 18, 18, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "situation_10", kClassVenda, Situacao("110"), 2, 50, 0, "", QString(), "110",
            "102", "5102", 98, 100, 100, 18, 18, 140, 18, 25.2, 0, 0, 0 },
        CasoImposto { "situation_20", kClassVenda, Situacao("020"), 2, 50, 0, "", QString(), "020",
            "102", "5102", 98, 100, 100, 18, 18, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "situation_60", kClassVenda, Situacao("060"), 2, 50, 0, "", QString(), "060",
            "102", "5102", 98, 100, 0, 0, 0, 140, 18, 25.2, 0, 0, 0 },
        CasoImposto { "situation_70", kClassVenda, Situacao("270"), 2, 50, 0, "", QString(), "270",
            "102", "5102", 98, 100, 0, 0, 0, 140, 18, 25.2, 0, 0, 0 },
        CasoImposto { "situation_41", kClassVenda, Situacao("041"), 2, 50, 0, "", QString(), "041",
            "102", "5102", 98, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "by_state_060_mva40_total100", kClassNFe, ComUF("060", 40, 0), 4, 25, 0, "",
            QString(), "060", "900", "6102", 96, 100, 0, 0, 0, 140, 18, 25.2, 0, 0, 0 },
        CasoImposto { "by_state_reduction_33_33_on_10", kClassNFe, ComUF("020", 0, 33.33), 1, 10, 0,
            "", QString(), "020", "900", "6102", 90, 6.66, 6.66, 18, 1.19, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "reduction_33_33_on_10", kClassVenda, Reducao(33.33), 1, 10, 0, "", QString(),
            "000", "102", "5102", 90, 6.66, 6.66, 18, 1.19, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "pis_cofins_ipi_cut", kClassVenda, Contribuicoes(), 1, 33.33, 0, "",
            QString(), "041", "102", "5102", 96.99, 33.33, 0, 0, 0, 0, 0, 0, 0.54, 2.53, 1.66 },
        CasoImposto { "margin_from_price", kClassVenda, Margem(), 1, 10, 0, "", QString(), "000",
            "102", "5102", 30, 10, 10, 18, 1.8, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "margin_from_product", kClassVenda, Margem(), 1, 10, 10, "", QString(), "000",
            "102", "5102", 33.33, 10, 10, 18, 1.8, 0, 0, 0, 0, 0, 0 },
        CasoImposto { "code_already_set_kept", kClassVenda, Situacao("000"), 1, 10, 0, "090",
            QString(), "090", "102", "5102", 90, 10, 10, 18, 1.8, 0, 0, 0, 0, 0, 0 }),
    [](const ::testing::TestParamInfo<CasoImposto>& info) { return std::string(info.param.nome); });

TEST_F(PedidoItensTest, PriceUpdateNeedsMoreThanOneCent)
{
    struct Caso {
        const char* nome;
        double valor;
        double esperado;
    };
    // The product's price is 10. A difference of 0.005 is within the cent and keeps it; 0.02
    // passes the limit in either direction, so a lower price is taken over too.
    const Caso casos[] = {
        { "half_a_cent_keeps", 10.005, 10 },
        { "two_cents_update", 10.02, 10.02 },
        { "two_cents_below_update", 9.98, 9.98 },
    };
    gAtualizarPreco = QStringLiteral("S");
    // Raised before each insert, giving every case a fresh product that still costs 10; a shared
    // one would carry the price the case before had saved.
    int produto = kProduto;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ProdutoFiscal p;
        InsereProduto(p, ++produto);
        PedidoAberto();
        NovoItem(1, caso.valor);
        // NovoItem always sets kProduto, which this test never inserts, so the case's own product
        // has to replace it before the save.
        Item("IDPRODUTO")->SetAsInteger(produto);
        ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select preco_venda from produtos where id = %1").arg(produto)),
            caso.esperado);
    }
    // With the setting off, even a difference of 2 leaves the price at 10.
    gAtualizarPreco = QStringLiteral("N");
    InsereProduto({}, ++produto);
    PedidoAberto();
    NovoItem(1, 12);
    Item("IDPRODUTO")->SetAsInteger(produto);
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    EXPECT_EQ(
        Numero(QStringLiteral("select preco_venda from produtos where id = %1").arg(produto)), 10);
}

TEST_F(PedidoItensTest, AnItemWhoseSaveFailsLeavesThePriceAsItWas)
{
    gAtualizarPreco = QStringLiteral("S");
    InsereProduto({});
    const int pedido = PedidoAberto();
    // The append has already given the item its key, so the statement below can occupy that key
    // before the save. The price of 15 would update the product if the save went through.
    NovoItem(1, 15);
    // Another terminal took the item's key meanwhile: the insert fails in the apply.
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) values (%1, %2, 1)")
            .arg(Item("ID")->AsInteger())
            .arg(pedido));
    // Records the dialogs shown, and the failed save must show exactly one.
    DialogosGravados dialogos;
    EXPECT_FALSE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    EXPECT_EQ(dialogos.textos.size(), 1);
    // The price update belongs to the item's save, so when the insert fails the product must still
    // cost 10.
    EXPECT_EQ(
        Numero(QStringLiteral("select preco_venda from produtos where id = %1").arg(kProduto)), 10);
}

TEST_F(PedidoItensTest, ItemsCarryTheOrderCountersAndReadItsCOO)
{
    InsereProduto({});
    const int pedido = PedidoAberto();
    Sql(QStringLiteral("update pedido set coo = 321, ccf = 45, gnf = 6, numserieecf = 'BE0001' "
                       "where id = %1")
            .arg(pedido));
    // The counters were written with SQL, behind the dataset's back, so the order is loaded again
    // before the item takes them.
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(pedido, 0));
    NovoItem(1, 10);
    const int id = Item("ID")->AsInteger();
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    EXPECT_EQ(Numero(QStringLiteral("select coo from pedido_itens where id = %1").arg(id)), 321);
    EXPECT_EQ(Numero(QStringLiteral("select ccf from pedido_itens where id = %1").arg(id)), 45);
    EXPECT_EQ(Numero(QStringLiteral("select gnf from pedido_itens where id = %1").arg(id)), 6);
    EXPECT_EQ(Texto(QStringLiteral("select numserieecf from pedido_itens where id = %1").arg(id)),
        QStringLiteral("BE0001"));

    // The joined counters are read, never written: an edit of the item saves.
    Sql(QStringLiteral("update pedido set coo = 400, ccf = 50 where id = %1").arg(pedido));
    // Reopened so that the joined columns bring the order's new counters.
    ASSERT_TRUE(DmTrevolo->Dados_PedidoItens(pedido));
    // COO_1 follows the order, now 400, while the item's own COO keeps the 321 it was saved with.
    EXPECT_EQ(Item("COO_1")->AsInteger(), 400);
    EXPECT_EQ(Item("CCF_1")->AsInteger(), 50);
    EXPECT_EQ(Item("COO")->AsInteger(), 321);
    DmTrevolo->CdsPedidoItens->Edit();
    Item("DESCRICAO")->SetAsString(QStringLiteral("OUTRA"));
    // Switched on for this one save and put back right after it, so that no later save runs with
    // it.
    DmTrevolo->xAtMD5 = true;
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    DmTrevolo->xAtMD5 = false;
    EXPECT_EQ(Texto(QStringLiteral("select md5registro from pedido_itens where id = %1").arg(id)),
        StampDaLinha(QStringLiteral("pedido_itens"), id));
}

TEST_F(PedidoItensTest, TaxSumsLeaveCancelledItemsOut)
{
    double v[12];
    // Filled with 7 beforehand, so the zeros below can come from nowhere but the call.
    for (double& x : v)
        x = 7;
    // Order 999 has no items: the answer is still true and all twelve sums are zero.
    EXPECT_TRUE(DmTrevolo->RetornaValoresTributarios(
        v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], 999));
    for (double x : v)
        EXPECT_EQ(x, 0);

    // Same sequence as the output arguments, base before value for each tax, so v[i] matches the
    // i-th column; change both together.
    const char* colunas
        = "base_icms, valor_icms, base_icms_st, valor_icms_st, base_pis, valor_pis, "
          "base_cofins, valor_cofins, base_ipi, valor_ipi, base_iss, valor_iss";
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cancelado, %1) values "
                       "(1, 5, 1, 'N', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)")
            .arg(QLatin1String(colunas)));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cancelado, %1) values "
                       "(2, 5, 1, 'N', 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120)")
            .arg(QLatin1String(colunas)));
    // Cancelled: counting it would add 100 to all the sums.
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cancelado, %1) values "
                       "(3, 5, 1, 'S', 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100)")
            .arg(QLatin1String(colunas)));
    // Gives none of the tax columns a value, and must not spoil the sums of the other items.
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cancelado) values "
                       "(4, 5, 1, 'N')"));
    EXPECT_TRUE(DmTrevolo->RetornaValoresTributarios(
        v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], 5));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Items 1 and 2 hold i + 1 and ten times that, so the first sum is 1 + 10 = 11 and the
        // last 12 + 120 = 132.
        EXPECT_DOUBLE_EQ(v[i], 11.0 * (i + 1));
    }
}

TEST_F(PedidoItensTest, CompositionRowsHangUnderTheCurrentItem)
{
    InsereProduto({});
    const int pedido = PedidoAberto();
    NovoItem(1, 10);
    const int item = Item("ID")->AsInteger();
    // The item is saved and stays current, so the composition row appended below has a stored item
    // to hang under.
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoItens.get()));
    // Nothing is there yet, hence false, but the call leaves the dataset open for this order and
    // item, and the append takes both ids.
    EXPECT_FALSE(DmTrevolo->Dados_PedidoCompItem(pedido, item));
    DmTrevolo->CdsPedidoCompItem->Append();
    TClientDataSet* comp = DmTrevolo->CdsPedidoCompItem.get();
    EXPECT_GT(comp->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(comp->FieldByName(QStringLiteral("ID_PEDIDO"))->AsInteger(), pedido);
    EXPECT_EQ(comp->FieldByName(QStringLiteral("ID_ITEMPEDIDO"))->AsInteger(), item);
    EXPECT_EQ(comp->FieldByName(QStringLiteral("TOTAL_M2"))->AsFloat(), 0);
    EXPECT_EQ(comp->FieldByName(QStringLiteral("VALOR_M2"))->AsFloat(), 0);
    EXPECT_EQ(comp->FieldByName(QStringLiteral("TOTAL_M2"))->DisplayFormat(),
        QStringLiteral("###,##0.00"));
    comp->FieldByName(QStringLiteral("QUANT_VIGAS"))->SetAsFloat(3);
    ASSERT_TRUE(GravaDados(comp));
    EXPECT_TRUE(DmTrevolo->Dados_PedidoCompItem(pedido, item));
    // The order alone is not enough to match: another item's number under the same order finds
    // nothing.
    EXPECT_FALSE(DmTrevolo->Dados_PedidoCompItem(pedido, item + 1));
}

TEST_F(PedidoItensTest, ItemsByPeriodFollowTheOrderFilters)
{
    // Two orders alike except for their number and COO: order 1 has 10 and order 2 has 0, as if no
    // coupon had been printed for it.
    for (int id : { 1, 2 })
        Sql(QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, "
            "id_classificacao, idempresa, data_entrega, confirmada, coo, modelo, "
            "caixa) values (%1, '%1', 5, 2, 10, 1, '2026-03-10', 'S', %2, '2D', '001')")
                .arg(id)
                .arg(id == 1 ? 10 : 0));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) values (11, 1, 1)"));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) values (21, 2, 1)"));
    ASSERT_TRUE(DmTrevolo->Dados_PedidoItens(
        EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), QString(), 0, true));
    // With the last argument true, order 2 and its COO of 0 are left out, so item 11 is the one
    // remaining.
    EXPECT_EQ(DmTrevolo->CdsPedidoItens->RecordCount(), 1);
    EXPECT_EQ(Item("ID")->AsInteger(), 11);
    EXPECT_EQ(Item("COO_1")->AsInteger(), 10);
    ASSERT_TRUE(DmTrevolo->Dados_PedidoItens(
        EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), QStringLiteral("001"), 1, false));
    // Naming the register and passing false brings the items of both orders, with or without a
    // COO.
    EXPECT_EQ(DmTrevolo->CdsPedidoItens->RecordCount(), 2);
    // A lone quote matches no register: the search must answer false, and the quote must not break
    // the query's text.
    EXPECT_FALSE(DmTrevolo->Dados_PedidoItens(
        EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), QStringLiteral("'"), 1, false));
}

} // namespace
