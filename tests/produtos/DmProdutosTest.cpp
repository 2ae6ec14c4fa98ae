// The products module on a copy of the template database: the sale price rule, the bar
// code and stamp of a saved product, the openers and the display formats.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// --- the price rule --------------------------------------------------------------------

struct PrecoCaso {
    const char* name;
    // 0 adds the margin to the cost, 1 takes it as a share of the sale price, and other values
    // give a price of zero.
    int tipo;
    double compra;
    // A percentage, so 30 means 30%.
    double margem;
    // Decimal places kept in the result; the type 1 rows show that further digits are cut, not
    // rounded.
    int decimais;
    double esperado;
};

// Type 0 with cost 10 and margin 30 gives 10 * 1.30 = 13. Type 1 gives 10 / (1 - 0.30) =
// 14.2857..., cut to 14.28 or 14.285 where rounding would give 14.29 or 14.286. At margin 100 the
// type 1 divisor is zero and at 150 it is negative, so both expect 0. The binary rows guard the
// cut itself: 4.35 * 100 is 434.99999999999994 in a double, and plain truncation would turn it
// into 4.34.
const PrecoCaso kPrecos[] = {
    { "markup_type0", 0, 10, 30, 2, 13 },
    { "margin_type1_cut_not_rounded", 1, 10, 30, 2, 14.28 },
    { "margin_type1_three_decimals", 1, 10, 30, 3, 14.285 },
    { "other_type_gives_zero", 2, 10, 30, 2, 0 },
    { "margin_100_type1_gives_zero", 1, 10, 100, 2, 0 },
    { "margin_over_100_type1_gives_zero", 1, 10, 150, 2, 0 },
    { "margin_100_type0_doubles", 0, 10, 100, 2, 20 },
    // Results whose binary value lies just under the cent keep that cent.
    { "binary_1_15", 0, 1.15, 0, 2, 1.15 },
    { "binary_4_35", 0, 4.35, 0, 2, 4.35 },
    { "binary_2_01_from_margin", 0, 1.005, 100, 2, 2.01 },
    { "binary_type1_11_50", 1, 8.05, 30, 2, 11.5 },
};

TEST(PrecoVendaCalculado, Table)
{
    for (const PrecoCaso& row : kPrecos) {
        SCOPED_TRACE(row.name);
        // The comparison allows a few units in the last binary place, far less than a cent, so a
        // lost digit still fails.
        EXPECT_DOUBLE_EQ(
            PrecoVendaCalculado(row.tipo, row.compra, row.margem, row.decimais), row.esperado);
    }
}

// --- the module on the database ----------------------------------------------------------

void Executa(const QString& sql)
{
    TSQLQuery q;
    // Uses the global connection, so SetUp must have assigned gConexao before the first call.
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    q.ExecSQL();
}

// Inserts by plain SQL, around the products dataset, so the dataset's defaults and its price and
// stamp rules do not run. The caller picks the id, and the sale price is fixed at 5.
void InsereProduto(int id, const QString& descricao, const QString& ativo = QStringLiteral("T"),
    const QString& combustivel = QStringLiteral("N"))
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral(
        "insert into produtos (id, descricao, codigo_ncm, ativo, combustivel,")
            << QStringLiteral("ean13, preco_venda) values (:pID, :pDesc, '21069090', :pAtivo,")
            << QStringLiteral(":pComb, :pEAN, 5)");
    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
    q.ParamByName(QStringLiteral("pDesc"))->SetAsString(descricao);
    q.ParamByName(QStringLiteral("pAtivo"))->SetAsString(ativo);
    q.ParamByName(QStringLiteral("pComb"))->SetAsString(combustivel);
    // Gives each id its own 13-digit code: id 1 becomes 7890000000001, which the opener test looks
    // up. The LL suffix keeps the sum in 64 bits.
    q.ParamByName(QStringLiteral("pEAN"))->SetAsString(QString::number(7890000000000LL + id));
    q.ExecSQL();
}

// Builds the two data modules anew for each test on the template database. The program's globals
// are set again each time, so a test may change them without putting them back.
class DmProdutosTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class goes first because Connection() is needed below, by the deletes as well
        // as by the modules.
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exeDir.isValid());
        SetExeDir(m_exeDir.path());
        gConexao = Connection();
        gIDEmpresa = 1;
        gTipoCalcPerc = 0;
        gMargemLucro = 30;
        // Emptied so that the record counts and fixed ids in the tests depend only on rows they
        // insert themselves.
        for (const char* tabela : { "pedido_itens", "pedido", "estoque", "produtos", "tab_cest",
                 "produto_aliquota", "produto_composto" })
            Executa(QStringLiteral("delete from %1").arg(QString::fromLatin1(tabela)));
        // DmTrevolo is created, and its decimals and mask set, before the products module.
        // SalePriceAtPost relies on the two decimals, and DisplayAndEditFormats expects this mask
        // on PRECO_VENDA.
        DmTrevolo = new TDmTrevolo();
        DmTrevolo->PAFECF->gDecimais = 2;
        DmTrevolo->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        DmProdutos = new TDmProdutos();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the products module first, then DmTrevolo, then the connection
        // pointer, and last the base class. Clearing the pointers keeps later code from reaching a
        // deleted module.
        delete DmProdutos;
        DmProdutos = nullptr;
        delete DmTrevolo;
        DmTrevolo = nullptr;
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }

    // Looks the field up on each call and refers to the current row of CdsProdutos, so the value
    // read changes when the cursor moves or the dataset is reopened.
    TField* Campo(const char* nome) const
    {
        return DmProdutos->CdsProdutos->FieldByName(QString::fromLatin1(nome));
    }

    // A new product through the products dataset, saved with the save routine.
    int GravaNovoProduto(double compra, double margem, double venda, const QString& ean = {})
    {
        // No product has id -1, so the dataset opens without rows and is ready for Append. The
        // false result is expected and therefore not checked.
        DmProdutos->Dados_Produto(-1);
        DmProdutos->CdsProdutos->Append();
        Campo("DESCRICAO")->SetAsString(QStringLiteral("CAFE TORRADO 500G"));
        Campo("CODIGO_NCM")->SetAsString(QStringLiteral("09012100"));
        Campo("ITEM_A_COMPOR")->SetAsString(QStringLiteral("N"));
        Campo("PRECO_COMPRA")->SetAsFloat(compra);
        Campo("MARGEM_LUCRO")->SetAsFloat(margem);
        // A sale price of 0 leaves the post to calculate it from cost and margin; another value
        // counts as typed and is kept.
        Campo("PRECO_VENDA")->SetAsFloat(venda);
        // Left untouched when no code is given, so that the post fills it from the id.
        if (!ean.isEmpty())
            Campo("EAN13")->SetAsString(ean);
        // Append has already assigned the id, so it can be read before saving and used later to
        // find the row again.
        const int id = Campo("ID")->AsInteger();
        // EXPECT is used because the fatal ASSERT form cannot appear in a function that returns a
        // value. After a failed save the id is still returned, and the caller's reread then fails
        // too.
        EXPECT_TRUE(GravaDados(DmProdutos->CdsProdutos.get()));
        return id;
    }

    // The stamp computed from the row as a plain query reads it back.
    static QString CarimboDoBanco(int id)
    {
        TSQLQuery q;
        // A query apart from the dataset makes the stamp cover what the database stored, not what
        // the edit buffer held.
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select * from produtos where id = :pID");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.Open();
        return GeraMD5Registro(&q);
    }

    // Reads one column directly from the table, bypassing CdsProdutos. A column name cannot be a
    // bound parameter, so it is placed in the text, while the id is bound.
    static QString StringDoBanco(int id, const QString& coluna)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select %1 from produtos where id = :pID").arg(coluna);
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.Open();
        return q.Fields(0)->AsString();
    }

    // As a member it is created before SetUp and removed after TearDown, so the directory outlasts
    // the modules that run with it.
    QTemporaryDir m_exeDir;
    ScriptedDialogs m_dialogs;
};

TEST_F(DmProdutosTest, NewProductDefaults)
{
    // Differs from the 30 set in SetUp, so the check on MARGEM_LUCRO shows that the default
    // follows the global at the time of the Append.
    gMargemLucro = 42.5;
    DmProdutos->Dados_Produto(-1);
    DmProdutos->CdsProdutos->Append();
    // The id is there right after Append, before anything is posted; GravaNovoProduto depends on
    // this.
    EXPECT_GT(Campo("ID")->AsInteger(), 0);
    EXPECT_EQ(Campo("ATIVO")->AsString(), QStringLiteral("T"));
    EXPECT_EQ(Campo("CONTROLAR_ESTOQUE")->AsString(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(Campo("QUANT_CAIXA")->AsFloat(), 1);
    EXPECT_DOUBLE_EQ(Campo("MARGEM_LUCRO")->AsFloat(), 42.5);
    EXPECT_EQ(Campo("IPPT")->AsString(), QStringLiteral("T"));
    EXPECT_EQ(Campo("IAT")->AsString(), QStringLiteral("T"));
    EXPECT_EQ(Campo("A_GRANEL")->AsString(), QStringLiteral("N"));
    EXPECT_EQ(Campo("COMBUSTIVEL")->AsString(), QStringLiteral("N"));
    // This field gets no default, so code that saves a new product fills it in itself, as
    // GravaNovoProduto does.
    EXPECT_TRUE(Campo("ITEM_A_COMPOR")->IsNull());
    DmProdutos->CdsProdutos->Cancel();
}

struct PostCaso {
    const char* name;
    // Copied to gTipoCalcPerc before the product is saved.
    int tipo;
    double venda; // typed sale price
    double esperado;
};

TEST_F(DmProdutosTest, SalePriceAtPost)
{
    // All rows use cost 10 and margin 30. With no typed price, type 0 gives 13, type 1 gives
    // 14.2857... cut to 14.28, and type 2 gives 0. The typed 21.99 stays although type 1 would
    // have calculated 14.28.
    const PostCaso casos[] = {
        { "type0_from_cost", 0, 0, 13 },
        { "type1_cut_to_decimals", 1, 0, 14.28 },
        { "type2_stays_zero", 2, 0, 0 },
        { "typed_price_kept", 1, 21.99, 21.99 },
    };
    for (const PostCaso& row : casos) {
        SCOPED_TRACE(row.name);
        gTipoCalcPerc = row.tipo;
        const int id = GravaNovoProduto(10, 30, row.venda);
        // Opens the product again by id, so the price compared is the saved one.
        ASSERT_TRUE(DmProdutos->Dados_Produto(id));
        EXPECT_DOUBLE_EQ(Campo("PRECO_VENDA")->AsFloat(), row.esperado);
    }
}

TEST_F(DmProdutosTest, MarginOf100UnderType1LeavesPriceAtZero)
{
    // With margin 100 the type 1 divisor is 1 - 100/100 = 0. The save must still succeed and store
    // a price of 0, not fail or store an infinite value.
    gTipoCalcPerc = 1;
    const int id = GravaNovoProduto(10, 100, 0);
    ASSERT_TRUE(DmProdutos->Dados_Produto(id));
    EXPECT_DOUBLE_EQ(Campo("PRECO_VENDA")->AsFloat(), 0);
}

TEST_F(DmProdutosTest, EmptyBarCodeTakesZeroFilledId)
{
    // The next value of the generator is 57, which makes the filled code predictable: 57 padded
    // with zeros on the left to 13 digits.
    Executa(QStringLiteral("set generator produtos_id to 56"));
    const int id = GravaNovoProduto(10, 30, 0);
    ASSERT_EQ(id, 57);
    EXPECT_EQ(StringDoBanco(id, QStringLiteral("ean13")), QStringLiteral("0000000000057"));

    // A code that was given is stored as typed and not replaced by the id.
    const int outro = GravaNovoProduto(10, 30, 0, QStringLiteral("7891234567895"));
    EXPECT_EQ(StringDoBanco(outro, QStringLiteral("ean13")), QStringLiteral("7891234567895"));
}

TEST_F(DmProdutosTest, StampAndSyncFlagOnEveryPost)
{
    gTipoCalcPerc = 1;
    const int id = GravaNovoProduto(10, 30, 0);
    const QString primeiro = StringDoBanco(id, QStringLiteral("md5registro"));
    // An MD5 value written in hexadecimal has 32 digits.
    EXPECT_EQ(primeiro.size(), 32);
    // The saved price goes from 0 to a calculated one during the post. A stamp taken before the
    // values it covers were final would not match the one computed from the stored row.
    EXPECT_EQ(primeiro, CarimboDoBanco(id));
    EXPECT_EQ(StringDoBanco(id, QStringLiteral("sincronizado")), QStringLiteral("N"));

    // Marked synchronized elsewhere, then edited: flag and stamp follow the new row.
    Executa(QStringLiteral("update produtos set sincronizado = 'S'"));
    // The update above went around the dataset, so the product is opened again to edit the row as
    // it now stands.
    ASSERT_TRUE(DmProdutos->Dados_Produto(id));
    DmProdutos->CdsProdutos->Edit();
    Campo("DESCRICAO")->SetAsString(QStringLiteral("CAFE TORRADO 1KG"));
    ASSERT_TRUE(GravaDados(DmProdutos->CdsProdutos.get()));
    const QString segundo = StringDoBanco(id, QStringLiteral("md5registro"));
    EXPECT_NE(segundo, primeiro);
    // The second stamp must match the edited row, not merely differ from the first.
    EXPECT_EQ(segundo, CarimboDoBanco(id));
    EXPECT_EQ(StringDoBanco(id, QStringLiteral("sincronizado")), QStringLiteral("N"));
}

TEST_F(DmProdutosTest, MissingRequiredFieldRefusesPost)
{
    DmProdutos->Dados_Produto(-1);
    DmProdutos->CdsProdutos->Append();
    // CODIGO_NCM is the field left out; the other fields that GravaNovoProduto sets as text are
    // filled.
    Campo("DESCRICAO")->SetAsString(QStringLiteral("SEM NCM"));
    Campo("ITEM_A_COMPOR")->SetAsString(QStringLiteral("N"));
    // Calls Post directly, so the exception itself is checked and not the result of the save
    // routine.
    EXPECT_THROW(DmProdutos->CdsProdutos->Post(), EDatabaseError);
    // The refused row is still being inserted; Cancel drops it.
    DmProdutos->CdsProdutos->Cancel();
}

TEST_F(DmProdutosTest, OpenersByIdBarCodeAllAndFuel)
{
    // Only the second product is marked as fuel, which lets the last opener be told apart from the
    // one that lists all.
    InsereProduto(1, QStringLiteral("CAFE"));
    InsereProduto(2, QStringLiteral("GASOLINA COMUM"), QStringLiteral("T"), QStringLiteral("S"));
    EXPECT_TRUE(DmProdutos->Dados_Produto(2));
    EXPECT_EQ(Campo("DESCRICAO")->AsString(), QStringLiteral("GASOLINA COMUM"));
    EXPECT_FALSE(DmProdutos->Dados_Produto(99));
    EXPECT_TRUE(DmProdutos->Dados_Produto(QStringLiteral("7890000000001")));
    EXPECT_EQ(Campo("ID")->AsInteger(), 1);
    // Must be compared as one whole bar code. Joined into the SQL text, it would make the
    // condition true for every product and return true here.
    EXPECT_FALSE(DmProdutos->Dados_Produto(QStringLiteral("1' or '1'='1")));
    // A scanned code longer than the column is no product, not a database error.
    EXPECT_FALSE(DmProdutos->Dados_Produto(QStringLiteral("(01)17890000000018(10)LOTE42")));
    EXPECT_TRUE(DmProdutos->Dados_Produto());
    EXPECT_EQ(DmProdutos->CdsProdutos->RecordCount(), 2);
    // Keeps only the product whose COMBUSTIVEL is S, hence one row where the opener above gave
    // two.
    EXPECT_TRUE(DmProdutos->Dados_ProdutoPosto());
    EXPECT_EQ(DmProdutos->CdsProdutos->RecordCount(), 1);
    EXPECT_EQ(Campo("ID")->AsInteger(), 2);
    EXPECT_TRUE(DmProdutos->Dados_ProdutoAux());
    EXPECT_EQ(DmProdutos->CdsProdutoAux->FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
        QStringLiteral("CAFE"));
}

TEST_F(DmProdutosTest, StockFollowsTheProductCursor)
{
    InsereProduto(1, QStringLiteral("A"));
    InsereProduto(2, QStringLiteral("B"));
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) "
                           "values (1, 1, 2, 7.5)"));
    // Same product but company 2, while gIDEmpresa is 1. If the stock were not limited to the
    // company, the count below would be 2.
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) "
                           "values (2, 2, 2, 99)"));
    ASSERT_TRUE(DmProdutos->Dados_Produto());
    // Moving the product cursor is enough: the stock dataset follows without being opened again.
    // Product 1 has no stock row, so it shows empty.
    DmProdutos->CdsProdutos->Locate(QStringLiteral("ID"), 1);
    EXPECT_TRUE(DmProdutos->CdsEstoque->IsEmpty());
    DmProdutos->CdsProdutos->Locate(QStringLiteral("ID"), 2);
    ASSERT_EQ(DmProdutos->CdsEstoque->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(
        DmProdutos->CdsEstoque->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat(), 7.5);
}

// One order row with its items.
void InserePedido(int id, int empresa, const QString& entrega, const QString& confirmada,
    std::initializer_list<int> produtos)
{
    // The delivery value is passed as text and may carry a time of day. Customer, seller and
    // classification are fixed at 1.
    Executa(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, data_entrega, confirmada) values (%1, 1, 1, 1, %2, "
                           "'%3', '%4')")
                .arg(id)
                .arg(empresa)
                .arg(entrega, confirmada));
    // Item ids start just after ten times the order id, so order 1 gets 11, 12, 13. Up to ten
    // items per order stay clear of the next order's ids. A product may be repeated in the list.
    int item = id * 10;
    for (int produto : produtos)
        Executa(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) "
                               "values (%1, %2, %3)")
                    .arg(++item)
                    .arg(id)
                    .arg(produto));
}

TEST_F(DmProdutosTest, Produto2WithMovementOnly)
{
    for (int id = 1; id <= 5; ++id)
        InsereProduto(id, QStringLiteral("P%1").arg(id));
    // Delivered at 10:00, while inicio below carries 0.75 of a day, which is 18:00. The order
    // counts only if the time is dropped from the start bound.
    InserePedido(1, 1, QStringLiteral("2024-03-01 10:00"), QStringLiteral("S"), { 1, 1, 2 });
    // Falls on the last day of the period, which is included.
    InserePedido(2, 1, QStringLiteral("2024-03-31 00:00"), QStringLiteral("S"), { 3 });
    InserePedido(3, 1, QStringLiteral("2024-03-10"), QStringLiteral("N"), { 4 }); // not confirmed
    InserePedido(4, 2, QStringLiteral("2024-03-10"), QStringLiteral("S"), { 4 }); // other company
    // Midnight just after the period: it would slip in if the end were extended by a day and
    // compared inclusively.
    InserePedido(5, 1, QStringLiteral("2024-04-01"), QStringLiteral("S"), { 5 }); // after
    // Times of day on the bounds play no part: the period is the two dates.
    const TDateTime inicio = EncodeDate(2024, 3, 1) + 0.75;
    // A fraction of 0.25 is 06:00, so neither bound falls on midnight.
    const TDateTime fim = EncodeDate(2024, 3, 31) + 0.25;

    ASSERT_TRUE(DmProdutos->Dados_Produto2(inicio, fim, true));
    QList<int> ids;
    for (DmProdutos->CdsProdutos2->First(); !DmProdutos->CdsProdutos2->Eof();
         DmProdutos->CdsProdutos2->Next())
        ids << DmProdutos->CdsProdutos2->FieldByName(QStringLiteral("ID"))->AsInteger();
    // Sorted because the check is about which rows come back, not their order.
    std::sort(ids.begin(), ids.end());
    // One row comes back per order item, not per product: product 1 was ordered twice in order 1
    // and appears twice. Product 4 is missing because one of its orders is unconfirmed and the
    // other belongs to company 2.
    EXPECT_EQ(ids, (QList<int> { 1, 1, 2, 3 }));

    // Without the movement filter the dates have no effect and all five products are listed, each
    // once.
    ASSERT_TRUE(DmProdutos->Dados_Produto2(inicio, fim, false));
    EXPECT_EQ(DmProdutos->CdsProdutos2->RecordCount(), 5);
}

TEST_F(DmProdutosTest, CestAndStateRatesAreBound)
{
    InsereProduto(1, QStringLiteral("A"));
    Executa(QStringLiteral("insert into tab_cest (cest, ncm, descricao) values "
                           "('0300100', '22011000', 'AGUA')"));
    Executa(QStringLiteral("insert into tab_cest (cest, ncm, descricao) values "
                           "('1700100', '19053100', 'BISCOITO')"));
    Executa(QStringLiteral("insert into produto_aliquota (id, idproduto, uf, aliquota) "
                           "values (1, 1, 'SP', 18)"));
    Executa(QStringLiteral("insert into produto_aliquota (id, idproduto, uf, aliquota) "
                           "values (2, 1, 'RJ', 20)"));

    // An empty code applies no filter and lists both rows.
    EXPECT_TRUE(DmProdutos->Dados_Cest(QString()));
    EXPECT_EQ(DmProdutos->CdsCest->RecordCount(), 2);
    // Part of an NCM is enough: 2201 finds 22011000 and leaves out 19053100.
    EXPECT_TRUE(DmProdutos->Dados_Cest(QStringLiteral("2201")));
    EXPECT_EQ(DmProdutos->CdsCest->RecordCount(), 1);
    EXPECT_TRUE(DmProdutos->Dados_Cest(QStringLiteral("22011000")));
    EXPECT_EQ(DmProdutos->CdsCest->FieldByName(QStringLiteral("CEST"))->AsString(),
        QStringLiteral("0300100"));
    // The quotes are data and match nothing. Placed in the SQL text, they would have selected
    // every row.
    EXPECT_FALSE(DmProdutos->Dados_Cest(QStringLiteral("22' or '1'='1")));

    // An empty state lists all the rates of the product; a given state narrows them to one.
    EXPECT_TRUE(DmProdutos->Dados_Produto_Aliquota(1, QString()));
    EXPECT_EQ(DmProdutos->CdsProduto_Aliquota->RecordCount(), 2);
    EXPECT_TRUE(DmProdutos->Dados_Produto_Aliquota(1, QStringLiteral("RJ")));
    EXPECT_EQ(DmProdutos->CdsProduto_Aliquota->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(
        DmProdutos->CdsProduto_Aliquota->FieldByName(QStringLiteral("ALIQUOTA"))->AsFloat(), 20);
    // A lone quote neither breaks the statement nor matches a state.
    EXPECT_FALSE(DmProdutos->Dados_Produto_Aliquota(1, QStringLiteral("S'")));
}

TEST_F(DmProdutosTest, DisplayAndEditFormats)
{
    // This is the mask SetUp gave to PAFECF; the margin field has an edit format of its own.
    EXPECT_EQ(Campo("PRECO_VENDA")->DisplayFormat(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(Campo("MARGEM_LUCRO")->EditFormat(), QStringLiteral("##,##0.00"));

    // Returns false because the product has no components, but leaves the dataset open so that
    // Append works.
    ASSERT_FALSE(DmProdutos->Dados_ProdComposto(1));
    TClientDataSet* composto = DmProdutos->CdsProdutoComposto.get();
    composto->Append();
    TField* quantidade = composto->FieldByName(QStringLiteral("QUANTIDADE"));
    quantidade->SetAsFloat(0.5);
    // Quantities show three decimals with a decimal comma, so 0.5 reads 0,500. Above a thousand,
    // the display text adds a point as separator: 1234.5 reads 1.234,500.
    EXPECT_EQ(quantidade->Text(), QStringLiteral("0,500"));
    quantidade->SetAsFloat(1234.5);
    EXPECT_EQ(quantidade->DisplayText(), QStringLiteral("1.234,500"));
    composto->Cancel();
}

TEST_F(DmProdutosTest, RegisterNewRecordDefaults)
{
    // Changed after the modules were built and different from the 1 in SetUp, so the new row must
    // read the company when it is appended.
    gIDEmpresa = 3;
    DmProdutos->Dados_MovimentoEst(-1);
    DmProdutos->CdsMovimentoEst->Append();
    EXPECT_GT(DmProdutos->CdsMovimentoEst->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(
        DmProdutos->CdsMovimentoEst->FieldByName(QStringLiteral("IDEMPRESA"))->AsInteger(), 3);
    DmProdutos->CdsMovimentoEst->Cancel();

    InsereProduto(1, QStringLiteral("A"));
    // The product has to be current and its rates open before the rate row is appended, since the
    // new row takes its IDPRODUTO from there.
    ASSERT_TRUE(DmProdutos->Dados_Produto(1));
    DmProdutos->Dados_Produto_Aliquota(1, QString());
    DmProdutos->CdsProduto_Aliquota->Append();
    EXPECT_EQ(
        DmProdutos->CdsProduto_Aliquota->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(
        DmProdutos->CdsProduto_Aliquota->FieldByName(QStringLiteral("ALIQUOTA"))->AsFloat(), 0);
    DmProdutos->CdsProduto_Aliquota->Cancel();

    DmProdutos->Dados_Grupo();
    DmProdutos->CdsGrupo->Append();
    // Kept because opening the groups again loses the position; the id is used to find the new
    // group afterwards.
    const int grupo = DmProdutos->CdsGrupo->FieldByName(QStringLiteral("ID"))->AsInteger();
    DmProdutos->CdsGrupo->FieldByName(QStringLiteral("DESCRICAO"))
        ->SetAsString(QStringLiteral("G"));
    ASSERT_TRUE(GravaDados(DmProdutos->CdsGrupo.get()));
    DmProdutos->Dados_Grupo();
    // The group must be current before the subgroup is appended: IDGRUPO comes from the row under
    // the group cursor.
    DmProdutos->CdsGrupo->Locate(QStringLiteral("ID"), grupo);
    DmProdutos->CdsSubGrupo->Append();
    EXPECT_EQ(DmProdutos->CdsSubGrupo->FieldByName(QStringLiteral("IDGRUPO"))->AsInteger(), grupo);
    EXPECT_EQ(DmProdutos->CdsSubGrupo->FieldByName(QStringLiteral("ATIVO"))->AsString(),
        QStringLiteral("T"));
    DmProdutos->CdsSubGrupo->Cancel();
}

// Sizes take the next number, supplier rows take the product and the supplier the
// supplier window left current, component rows take the composite product.
TEST_F(DmProdutosTest, RegisterRowsTakeTheirLinks)
{
    // SetUp does not empty these two tables, so this test does it.
    Executa(QStringLiteral("delete from produto_tamanho"));
    // The numbering also depends on this generator. A value left from earlier use would shift the
    // numbers expected below.
    Executa(QStringLiteral("set generator produto_tamanho_numero to 0"));
    Executa(QStringLiteral("delete from produto_fornecedor"));
    TClientDataSet* tamanhos = DmProdutos->CdsProdutoTamanho.get();
    struct Caso {
        const char* name;
        const char* existentes; // NUMERO values already stored, "" for none
        int esperado;
    } casos[] = {
        { "empty_table_starts_at_1", "", 1 },
        { "after_the_highest", "1,4,2", 5 },
    };
    // Ids for the size rows inserted by SQL begin at 101.
    int id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // Splitting an empty string would give one empty part, and so an insert without a number;
        // SkipEmptyParts makes the first case insert nothing.
        for (const QString& numero :
            QString::fromLatin1(c.existentes).split(u',', Qt::SkipEmptyParts))
            Executa(QStringLiteral("insert into produto_tamanho (id, numero) values (%1, %2)")
                        .arg(++id)
                        .arg(numero));
        // Opened again after the inserts made by SQL. In the second case the highest number, 4,
        // decides and not the last one inserted, 2, so the new size is 5.
        DmProdutos->Dados_ProdTamanho();
        tamanhos->Append();
        EXPECT_EQ(tamanhos->FieldByName(QStringLiteral("NUMERO"))->AsInteger(), c.esperado);
        tamanhos->Cancel();
    }
    // The 5 of the size cancelled above may be on another terminal's screen: it is not
    // handed out again, so the saved size is 6 and the next one 7.
    tamanhos->Append();
    // The saved number is not compared directly; the 7 expected next shows that 6 was used.
    ASSERT_TRUE(GravaDados(tamanhos));
    tamanhos->Append();
    EXPECT_EQ(tamanhos->FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 7)
        << "a saved size counts for the next one";
    tamanhos->Cancel();

    InsereProduto(7, QStringLiteral("CAFE"));
    ASSERT_TRUE(DmProdutos->Dados_Produto(7));
    TClientDataSet* consulta = DmTrevolo->CdsConsulta.get();
    // Stands for the supplier window's result: a single row with id 42 and a name, read from
    // Firebird's one-row system table. The casts give the columns definite types.
    consulta->SetCommandText(
        QStringLiteral("select cast(42 as integer) as id, cast('TORREFACAO SUL' as varchar(50)) "
                       "as nome from rdb$database"));
    consulta->Open();
    TClientDataSet* fornecedores = DmProdutos->CdsProdutoFornecedor.get();
    DmProdutos->Dados_ProdFornecedor(7);
    fornecedores->Append();
    EXPECT_EQ(fornecedores->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger(), 7);
    fornecedores->FieldByName(QStringLiteral("IDFORNECEDOR"))->SetAsInteger(42);
    fornecedores->Post();
    // The name was never set on this row. It comes from the current row of CdsConsulta, so that
    // dataset must still be open on the supplier when the row is posted.
    EXPECT_EQ(fornecedores->FieldByName(QStringLiteral("NOME_FORNECEDOR"))->AsString(),
        QStringLiteral("TORREFACAO SUL"));
    ASSERT_TRUE(GravaDados(fornecedores));
    // Opening by product again finds the row, which shows that the save stored it with its link.
    EXPECT_TRUE(DmProdutos->Dados_ProdFornecedor(7));

    DmProdutos->Dados_ProdComposto(7);
    DmProdutos->CdsProdutoComposto->Append();
    // In this table ID holds the composite product, 7, and not a number generated for the
    // component row.
    EXPECT_EQ(DmProdutos->CdsProdutoComposto->FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    DmProdutos->CdsProdutoComposto->Cancel();
}

} // namespace
