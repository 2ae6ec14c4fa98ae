// The stock, price, order, service-order and cash routines of the utility unit on a
// copy of the template database.
#include "data/uLibrary.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Seeds a few rows by plain SQL, calls one stock, price, order or cash routine, and reads the
// tables back with its own queries, so a routine is checked against what is stored. The routines
// find their database and company through the globals gConexao and gIDEmpresa, which are set
// before each test and cleared after it. The helpers write and read on that same connection. Since
// a missing row reads as zero through the numeric helpers, tests that care about the difference
// count rows as well.
class uLibraryEstoque : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as Connection() and the deletes below work on the database it
        // provides.
        TemplateDatabaseTest::SetUp();
        gConexao = Connection();
        gIDEmpresa = 1;
        // Emptied so that the fixed ids and whole-table counts of the tests meet no row of the
        // template. Generators are not reset by a delete, so a test that depends on one reads or
        // sets it itself.
        for (const char* tabela : { "produtos", "estoque", "produto_composto", "pedido",
                 "pedido_formapag", "caixa_mov", "fechamento_est", "produto_tamanho", "os_horas",
                 "produto_fornecedor", "produto_aliquota" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
    }

    void TearDown() override
    {
        // Catches a routine that left its transaction open. It has to be asked while the
        // connection is still there, and being an EXPECT it lets the cleaning below run even when
        // it fails.
        EXPECT_FALSE(Connection()->InTransaction());
        // The globals outlive the fixture object, so a pointer or total left here would be seen by
        // whatever test runs next in the process.
        gConexao = nullptr;
        gIDEmpresa = 0;
        gTotalDebitoCaixa = Currency();
        gTotalCreditoCaixa = Currency();
        TemplateDatabaseTest::TearDown();
    }

    // The first column of the first row; null when there is no row.
    QVariant Valor(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << sql;
        q.Open();
        // Emptiness is asked before the field is touched, and the value is taken out before the
        // query closes.
        const QVariant valor = q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
        q.Close();
        return valor;
    }

    // Stock and purchase price are pasted in as SQL text, which lets a test pass "null" for a NULL
    // column or "3.7" with its point. The id fills both places of %1, so product 10 is described
    // as 'PRODUTO 10'.
    void Produto(int id, const QString& estoque, const QString& precoCompra = QStringLiteral("0"))
    {
        Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, estoque, preco_compra)"
                           " values (%1, 'PRODUTO %1', '22011000', %2, %3)")
                .arg(id)
                .arg(estoque, precoCompra));
    }

    // Writes the stock row directly, id included, without drawing from the generator. Tests that
    // let a routine add rows beside these use ids such as 100 and 101 to keep them apart.
    void Estoque(int id, int empresa, int produto, double quantidade)
    {
        Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade)"
                           " values (%1, %2, %3, %4)")
                .arg(id)
                .arg(empresa)
                .arg(produto)
                .arg(quantidade));
    }

    // Answers 0 when the company has no row for the product, the same as for a row holding zero.
    double EstoqueDe(int empresa, int produto)
    {
        return Valor(QStringLiteral("select quantidade from estoque where idempresa = %1"
                                    " and idproduto = %2")
                         .arg(empresa)
                         .arg(produto))
            .toDouble();
    }

    // The text lands right after "from", so it may carry a condition too, as in "estoque where
    // idempresa = 1".
    int Linhas(const QString& tabela)
    {
        return Valor(QStringLiteral("select count(*) from ") + tabela).toInt();
    }
};

// --- stock per company ------------------------------------------------------------------

TEST_F(uLibraryEstoque, MissingStockRowsOfACompanyStartFromTheProductStock)
{
    Produto(1, QStringLiteral("3.7"));
    Produto(2, QStringLiteral("-3.7"));
    Produto(3, QStringLiteral("null"));
    Produto(4, QStringLiteral("12"));
    Produto(5, QStringLiteral("8.2"));
    Estoque(100, 2, 4, 9); // company 2 already counts product 4
    Estoque(101, 1, 1, 50); // another company's row

    // Product 0 asks for the whole catalogue. The quantity 0 is then not what the rows receive:
    // product 1 must end with its own 3.7.
    EXPECT_TRUE(GeraEstoqueEmpresa(0, 2, 0));

    const struct {
        const char* name;
        int produto;
        double esperado;
    } casos[] = {
        { "fraction_kept", 1, 3.7 },
        { "negative_fraction_kept", 2, -3.7 },
        { "no_stock_is_zero", 3, 0 },
        { "existing_row_kept", 4, 9 },
        { "plain", 5, 8.2 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // The count is needed beside the quantity: without a row product 3 would still read as its
        // expected 0, and a doubled row could go unseen.
        EXPECT_EQ(Valor(QStringLiteral("select count(*) from estoque where idempresa = 2"
                                       " and idproduto = %1")
                            .arg(c.produto))
                      .toInt(),
            1);
        EXPECT_DOUBLE_EQ(EstoqueDe(2, c.produto), c.esperado);
    }
    // Company 1 keeps its 50 for product 1 and gains no rows for the other products, so filling
    // company 2 stays within company 2.
    EXPECT_DOUBLE_EQ(EstoqueDe(1, 1), 50);
    EXPECT_EQ(Linhas(QStringLiteral("estoque where idempresa = 1")), 1);
    // The new rows: one id each from the generator, no snapshot yet.
    EXPECT_EQ(Valor(QStringLiteral("select count(distinct id) from estoque")).toInt(), 6);
    // The four are products 1, 2, 3 and 5. Product 4 is left out because its row was seeded by
    // hand; with the two seeded rows the table holds six.
    EXPECT_EQ(Linhas(QStringLiteral("estoque where idempresa = 2 and idproduto <> 4"
                                    " and estoque_dia = 0 and data_estoque is null")),
        4);

    // Run again, nothing new: existing rows are never touched nor doubled.
    EXPECT_TRUE(GeraEstoqueEmpresa(0, 2, 0));
    EXPECT_EQ(Linhas(QStringLiteral("estoque")), 6);
}

TEST_F(uLibraryEstoque, OneProductGetsTheGivenQuantityAndRowIdsComeFromTheGenerator)
{
    Produto(1, QStringLiteral("3.7"));
    Produto(2, QStringLiteral("5"));
    // A step of 0 reads the generator without moving it, so the new row's id can be expected as
    // exactly one more.
    const int antes
        = Valor(QStringLiteral("select gen_id(estoque_id, 0) from rdb$database")).toInt();

    // With a product named, the given 4.5 is stored and not the 3.7 of the product's own stock
    // column.
    EXPECT_TRUE(GeraEstoqueEmpresa(1, 3, 4.5));
    EXPECT_DOUBLE_EQ(EstoqueDe(3, 1), 4.5);
    EXPECT_EQ(Linhas(QStringLiteral("estoque")), 1); // product 2 left alone
    EXPECT_EQ(Valor(QStringLiteral("select id from estoque")).toInt(), antes + 1);

    // A product that does not exist creates nothing.
    EXPECT_TRUE(GeraEstoqueEmpresa(99, 3, 1));
    EXPECT_EQ(Linhas(QStringLiteral("estoque")), 1);
}

TEST_F(uLibraryEstoque, StockIsReadAndSetInTheCurrentCompanyOnly)
{
    // Both products hold 0 of their own, so the 20 and 10.5 read below can only come from the
    // company rows.
    Produto(1, QStringLiteral("0"));
    Produto(2, QStringLiteral("0"));
    Estoque(1, 1, 1, 10.5);
    Estoque(2, 2, 1, 20);

    // Neither routine takes a company as an argument; this global alone decides which row is read
    // or set.
    gIDEmpresa = 2;
    EXPECT_DOUBLE_EQ(RetornaEstoqueEmpresa(1), 20);
    EXPECT_DOUBLE_EQ(RetornaEstoqueEmpresa(2), 0); // no row in this company

    EXPECT_TRUE(AtualizaEstoqueEmpresa(1, 17.25));
    EXPECT_DOUBLE_EQ(EstoqueDe(2, 1), 17.25);
    EXPECT_DOUBLE_EQ(EstoqueDe(1, 1), 10.5);

    // No stock row to set: reported, and nothing is created.
    EXPECT_FALSE(AtualizaEstoqueEmpresa(2, 3));
    EXPECT_EQ(Linhas(QStringLiteral("estoque")), 2);

    gIDEmpresa = 1;
    EXPECT_DOUBLE_EQ(RetornaEstoqueEmpresa(1), 10.5);
}

// The comparison includes equality, so 5 asked of 5 passes and 5.01 does not. A null stock and a
// missing product both count as 0: asking 0 passes, asking 1 fails. A stock of -2 refuses even 0.
TEST_F(uLibraryEstoque, SufficientStockComparesTheProductsOwnStockColumn)
{
    Produto(1, QStringLiteral("5"));
    Produto(2, QStringLiteral("null"));
    Produto(3, QStringLiteral("-2"));
    Estoque(1, 1, 1, 1000); // the company stock is not what counts

    const struct {
        const char* name;
        int produto;
        double quantidade;
        bool esperado;
    } casos[] = {
        { "exactly_the_stock", 1, 5, true },
        { "less", 1, 4.99, true },
        { "more", 1, 5.01, false },
        { "null_stock_zero_asked", 2, 0, true },
        { "null_stock_one_asked", 2, 1, false },
        { "negative_stock", 3, 0, false },
        { "missing_product_zero_asked", 99, 0, true },
        { "missing_product", 99, 1, false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerificaEstoqueSuficiente(c.produto, c.quantidade), c.esperado);
    }
}

// --- composed cost, product look-ups, prices, sizes -------------------------------------

TEST_F(uLibraryEstoque, ComposedCostSumsQuantityTimesComponentPurchasePrice)
{
    Produto(10, QStringLiteral("0"), QStringLiteral("10.5"));
    Produto(11, QStringLiteral("0"), QStringLiteral("4"));
    Produto(12, QStringLiteral("0"), QStringLiteral("7"));
    Sql(QStringLiteral(
        "insert into produto_composto (id, id_produto, quantidade) values (1, 10, 2)"));
    Sql(QStringLiteral(
        "insert into produto_composto (id, id_produto, quantidade) values (1, 11, 0.5)"));
    // A component whose product is gone costs nothing.
    Sql(QStringLiteral(
        "insert into produto_composto (id, id_produto, quantidade) values (1, 77, 3)"));
    Sql(QStringLiteral(
        "insert into produto_composto (id, id_produto, quantidade) values (2, 12, 3)"));

    const struct {
        const char* name;
        int produto;
        double esperado;
    } casos[] = {
        { "three_components", 1, 2 * 10.5 + 0.5 * 4 },
        { "one_component", 2, 21 },
        { "no_components", 3, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(RetornaCustoComposto(c.produto), c.esperado);
    }
}

TEST_F(uLibraryEstoque, ProductTypeAndDescriptionAreZeroAndEmptyForAMissingProduct)
{
    // The accented description also checks that text passes through the connection's character set
    // unharmed in both directions.
    Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, tipoprod)"
                       " values (1, 'PÃO DE AÇÚCAR', '19059090', 2)"));
    EXPECT_EQ(RetornaTipoProduto(1), 2);
    EXPECT_EQ(RetornaDescricaoProduto(1), QStringLiteral("PÃO DE AÇÚCAR"));
    EXPECT_EQ(RetornaTipoProduto(2), 0);
    EXPECT_EQ(RetornaDescricaoProduto(2), QString());
}

TEST_F(uLibraryEstoque, PriceUpdateSetsPurchaseOrSalePriceOfThatProductOnly)
{
    Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, preco_compra, preco_venda)"
                       " values (1, 'A', '22011000', 1, 2)"));
    Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, preco_compra, preco_venda)"
                       " values (2, 'B', '22011000', 1, 2)"));
    // Joins both prices into one text, so a single comparison shows whether either column moved.
    const auto precos = [this](int id) {
        return Valor(QStringLiteral("select preco_compra || '/' || preco_venda from produtos"
                                    " where id = %1")
                         .arg(id))
            .toString();
    };

    // The second argument picks the column, 0 for purchase and 1 for sale. FromRaw counts
    // ten-thousandths, so all four decimals must survive the write.
    AtualizaPrecoProduto(1, 0, Currency::FromRaw(123456)); // 12.3456
    EXPECT_DOUBLE_EQ(
        Valor(QStringLiteral("select preco_compra from produtos where id = 1")).toDouble(),
        12.3456);
    AtualizaPrecoProduto(1, 1, Currency::FromInt(25));
    EXPECT_DOUBLE_EQ(
        Valor(QStringLiteral("select preco_venda from produtos where id = 1")).toDouble(), 25);
    // Taken after the two accepted updates, so it guards product 2 against the refused call; the
    // last check compares its purchase price with the seeded 1.
    const QString outro = precos(2);

    // An unknown kind is refused before anything reaches the database.
    const QString antes = precos(1);
    EXPECT_THROW(AtualizaPrecoProduto(1, 2, Currency::FromInt(99)), EDatabaseError);
    EXPECT_EQ(precos(1), antes);
    EXPECT_EQ(precos(2), outro);
    EXPECT_DOUBLE_EQ(
        Valor(QStringLiteral("select preco_compra from produtos where id = 2")).toDouble(), 1);
}

// The calls build on each other and can't be reordered: the first draws 1, the stored 7 then lifts
// the next to 8, the unsaved 8 still leads to 9, and the typed 20 lifts the last to 21. The row
// with a null number must not disturb the highest.
TEST_F(uLibraryEstoque, NextSizeIsOneOnAnEmptyTableThenTheHighestPlusOne)
{
    // A new database: no size, the generator at 0.
    Sql(QStringLiteral("set generator produto_tamanho_numero to 0"));
    EXPECT_EQ(RetornaProximoTamanho(), 1);
    Sql(QStringLiteral("insert into produto_tamanho (id, numero) values (1, 7)"));
    Sql(QStringLiteral("insert into produto_tamanho (id, numero) values (2, 3)"));
    Sql(QStringLiteral("insert into produto_tamanho (id, numero) values (3, null)"));
    EXPECT_EQ(RetornaProximoTamanho(), 8);
    // A number handed out is never handed out again, saved or not; one typed in above
    // the generator is passed.
    EXPECT_EQ(RetornaProximoTamanho(), 9);
    Sql(QStringLiteral("insert into produto_tamanho (id, numero) values (4, 20)"));
    EXPECT_EQ(RetornaProximoTamanho(), 21);
}

// Two suppliers share product 5, so the update has to match on both product and supplier; row 2
// keeping its price of 1 and its null date shows that it does.
TEST_F(uLibraryEstoque, SupplierPurchaseAndTaxRateRowsAreWritten)
{
    Sql(QStringLiteral("insert into produto_fornecedor (id, idproduto, idfornecedor, valor_compra)"
                       " values (1, 5, 7, 1)"));
    Sql(QStringLiteral("insert into produto_fornecedor (id, idproduto, idfornecedor, valor_compra)"
                       " values (2, 5, 8, 1)"));
    AtualizaProdutoFornecedor(5, 7, EncodeDate(2024, 3, 5), 9.75);
    EXPECT_DOUBLE_EQ(
        Valor(QStringLiteral("select valor_compra from produto_fornecedor where id = 1"))
            .toDouble(),
        9.75);
    // The date is compared inside the database, at midnight, so a time of day added to the
    // purchase date would fail here.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from produto_fornecedor where id = 1"
                                   " and data_ultcompra = '2024-03-05 00:00:00'"))
                  .toInt(),
        1);
    EXPECT_DOUBLE_EQ(
        Valor(QStringLiteral("select valor_compra from produto_fornecedor where id = 2"))
            .toDouble(),
        1);
    EXPECT_TRUE(Valor(QStringLiteral("select data_ultcompra from produto_fornecedor where id = 2"))
                    .isNull());
    // Without a row for that supplier nothing is created.
    AtualizaProdutoFornecedor(5, 9, EncodeDate(2024, 3, 5), 1);
    EXPECT_EQ(Linhas(QStringLiteral("produto_fornecedor")), 2);

    const int antes
        = Valor(QStringLiteral("select gen_id(produto_aliquota_id, 0) from rdb$database")).toInt();
    InsereProdutoAliquota(5, QStringLiteral("SP"), QStringLiteral("060"), QStringLiteral("5405"),
        18, 0, QStringLiteral("500"));
    // In SQL a null in any joined part makes the whole text null, so this one comparison covers
    // every column listed. The casts drop the decimals, letting the rate read as 18. With the
    // generator at 0 before, the text is "1|5|SP|060|5405|18|0|500".
    EXPECT_EQ(Valor(QStringLiteral("select id || '|' || idproduto || '|' || uf || '|' || cst"
                                   " || '|' || cfop || '|' || cast(aliquota as integer) || '|'"
                                   " || cast(reducao_base as integer) || '|' || csosn"
                                   " from produto_aliquota"))
                  .toString(),
        QStringLiteral("%1|5|SP|060|5405|18|0|500").arg(antes + 1));
}

// --- orders, payments, service orders -----------------------------------------------------

TEST_F(uLibraryEstoque, OrderNumberLookUpBindsTheTypedText)
{
    Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor,"
                       " id_classificacao, idempresa) values (1, '000123', 1, 1, 1, 1)"));
    // The match is on the exact text, leading zeros included. The quoted case would turn into a
    // condition true for every row if it were pasted into the statement; as a parameter it equals
    // no number. A text longer than the column must answer false instead of raising an error.
    const struct {
        const char* name;
        const char* numero;
        bool esperado;
    } casos[] = {
        { "registered", "000123", true },
        { "not_zero_filled", "123", false },
        { "unknown", "000124", false },
        { "quote_is_text", "' or ''='", false },
        { "longer_than_column", "00000000123", false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerificaNumeroPedido(QString::fromUtf8(c.numero)), c.esperado);
    }
}

TEST_F(uLibraryEstoque, LinkedPaymentsAreTheOrdersCardAndChequeLinesMarkedS)
{
    int id = 0;
    // Each call takes the next id from the counter captured by reference. The type is pasted
    // without quotes so that "null" gives a NULL, while the mark is always quoted.
    const auto pagamento = [&](int pedido, const char* tipo, const char* vincular) {
        Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom,"
                           " tipo_documento, vincular) values (%1, %2, 1, %3, '%4')")
                .arg(++id)
                .arg(pedido)
                .arg(QLatin1String(tipo), QLatin1String(vincular)));
    };
    pagamento(1, "1", "S");
    pagamento(1, "2", "S");
    pagamento(1, "2", "S");
    pagamento(1, "1", "N"); // not linked
    pagamento(1, "3", "S"); // neither card nor cheque
    pagamento(1, "null", "S");
    pagamento(2, "1", "S"); // another order

    // Of the six lines of order 1, one of type 1 and two of type 2 carry the S. Order 3 has no
    // lines and counts 0.
    EXPECT_EQ(ContaFormasPagVinculadas(1), 3);
    EXPECT_EQ(ContaFormasPagVinculadas(2), 1);
    EXPECT_EQ(ContaFormasPagVinculadas(3), 0);
}

TEST_F(uLibraryEstoque, ServiceOrderTimeIsTheSumOfDurationsAndWorkTextsAreJoined)
{
    // The duration and the text bring their own quotes, so a test can pass a bare null for either.
    const auto horas = [this](int id, int os, const char* tempo, const char* realizado) {
        Sql(QStringLiteral(
            "insert into os_horas (id, id_os, id_funcionario, tempo_gasto, realizado)"
            " values (%1, %2, 1, %3, %4)")
                .arg(id)
                .arg(os)
                .arg(QLatin1String(tempo), QString::fromUtf8(realizado)));
    };
    // Durations are stored as moments counted from 1899-12-30, the zero day of TDateTime, so 01:30
    // on that day is 1.5 / 24 and the next day at 02:00 is 1 + 2 / 24.
    horas(1, 10, "'1899-12-30 01:30:00'", "'Troca do óleo. '");
    horas(2, 10, "'1899-12-30 00:45:00'", "'Revisão dos freios.'");
    horas(3, 10, "null", "null");
    horas(4, 11, "'1899-12-31 02:00:00'", "'Motor'"); // more than a day

    // 1.5 and 0.75 hours make 2.25, the row of nulls adding nothing to the time or the text. The
    // texts are joined without a separator: the space between the sentences is the one stored at
    // the end of the first.
    EXPECT_DOUBLE_EQ(RetornaTempoGastoOS(10), 2.25 / 24);
    EXPECT_EQ(RetornaRealizadoOS(10), QStringLiteral("Troca do óleo. Revisão dos freios."));
    EXPECT_DOUBLE_EQ(RetornaTempoGastoOS(11), 1 + 2.0 / 24);
    EXPECT_DOUBLE_EQ(RetornaTempoGastoOS(12), 0);
    EXPECT_EQ(RetornaRealizadoOS(12), QString());
}

// --- cash and month closing ---------------------------------------------------------------

TEST_F(uLibraryEstoque, CashDayTotalsSumDebitsAndCreditsOfThatDateOnly)
{
    int id = 0;
    // The debit or credit letter comes with its own quotes so that a null can be stored, and the
    // amount is text so that it reaches the database with its exact decimals.
    const auto movimento = [&](const char* data, const char* dc, const char* valor) {
        Sql(QStringLiteral("insert into caixa_mov (id, id_caixa, data_mov, dc, valor, idfunc)"
                           " values (%1, 1, '%2', %3, %4, 1)")
                .arg(++id)
                .arg(QLatin1String(data), QLatin1String(dc), QLatin1String(valor)));
    };
    movimento("2024-03-05", "'C'", "100.10");
    movimento("2024-03-05", "'C'", "50");
    movimento("2024-03-05", "'D'", "30.25");
    movimento("2024-03-05", "'D'", "0.0001");
    movimento("2024-03-05", "'X'", "999"); // neither debit nor credit
    movimento("2024-03-05", "null", "999");
    movimento("2024-03-06", "'C'", "77");

    // Debits are 30.25 + 0.0001 = 30.2501, raw 302501, and credits 100.10 + 50 = 150.10, raw
    // 1501000. The 0.0001 is the smallest step of Currency and would vanish under rounding to
    // cents. Adding 0.75 to a date makes it 18:00 of the same day.
    const struct {
        const char* name;
        TDateTime data;
        Currency debito;
        Currency credito;
    } casos[] = {
        { "busy_day", EncodeDate(2024, 3, 5), Currency::FromRaw(302501),
            Currency::FromRaw(1501000) },
        { "time_of_day_ignored", EncodeDate(2024, 3, 5) + 0.75, Currency::FromRaw(302501),
            Currency::FromRaw(1501000) },
        { "credits_only", EncodeDate(2024, 3, 6), Currency(), Currency::FromInt(77) },
        { "no_movement", EncodeDate(2024, 3, 7), Currency(), Currency() },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // Totals of an earlier call never leak into a day that lacks them.
        gTotalDebitoCaixa = Currency::FromInt(-1);
        gTotalCreditoCaixa = Currency::FromInt(-1);
        // The totals come back through the two globals, so on a day without movement the -1 set
        // above must have been replaced by 0.
        TotalizaCaixaDia(c.data);
        EXPECT_EQ(gTotalDebitoCaixa, c.debito);
        EXPECT_EQ(gTotalCreditoCaixa, c.credito);
    }
}

TEST_F(uLibraryEstoque, MonthClosingChecksTwoDigitMonthYearAndCurrentCompany)
{
    // Month and year are stored as text, the month with its leading zero, so a date in March has
    // to be looked up as '03' and not '3'.
    Sql(QStringLiteral("insert into fechamento_est (id, mes, ano, id_produto, idempresa)"
                       " values (1, '03', '2024', 1, 1)"));
    Sql(QStringLiteral("insert into fechamento_est (id, mes, ano, id_produto, idempresa)"
                       " values (2, '11', '2024', 1, 2)"));
    // The day and hour don't matter: 31 March plus 0.99, about 23:45, still falls in March. Each
    // of company, year and month is varied alone against the March row, and the November row
    // repeats the company check with a month that needs no padding.
    const struct {
        const char* name;
        int empresa;
        TDateTime data;
        bool esperado;
    } casos[] = {
        { "fifth_of_march", 1, EncodeDate(2024, 3, 5), true },
        { "last_day_late_hour", 1, EncodeDate(2024, 3, 31) + 0.99, true },
        { "other_company", 2, EncodeDate(2024, 3, 5), false },
        { "other_year", 1, EncodeDate(2023, 3, 5), false },
        { "other_month", 1, EncodeDate(2024, 4, 1), false },
        { "two_digit_month_other_company", 2, EncodeDate(2024, 11, 30), true },
        { "two_digit_month_current_company", 1, EncodeDate(2024, 11, 30), false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // The company is switched for each case because the routine receives only the date.
        gIDEmpresa = c.empresa;
        EXPECT_EQ(VerificaFechamentoMes(c.data), c.esperado);
    }
}

} // namespace
