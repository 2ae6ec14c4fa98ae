// Stock moved for a sale's items with its movement rows, the day's stock snapshot, the
// quantity sold on a day and the pieces of the monthly stock closing.
#include "EstoqueFixture.h"
#include "support/DialogosGravados.h"

#include <QStringList>

namespace {

// Checks how stock moves and how it is recorded for a day and for a month. Itens builds the
// in-memory list of sold items that Movimenta_Estoque takes, and a test then compares three places
// that must agree: the company's row in estoque, the product's own stock and the signed rows in
// movimento_est. Several tests add a trigger that makes one row fail, to show how much is undone.
// The snapshot, sold-quantity and closing tests lay rows down with the fixture's helpers and call
// the modules directly.
class Itens {
public:
    Itens()
    {
        m_cds.AddField(QStringLiteral("IDPRODUTO"), ftInteger);
        m_cds.AddField(QStringLiteral("QUANTIDADE"), ftFloat);
        m_cds.AddField(QStringLiteral("CANCELADO"), ftString, 1);
        m_cds.CreateDataSet();
    }
    // Posts each item at once and returns the list, so calls can be chained in the order the items
    // should move.
    Itens& Add(int produto, double quantidade, const char* cancelado = "N")
    {
        m_cds.Append();
        m_cds.FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(produto);
        m_cds.FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(quantidade);
        m_cds.FieldByName(QStringLiteral("CANCELADO"))->SetAsString(QLatin1String(cancelado));
        m_cds.Post();
        return *this;
    }
    // The list keeps ownership, so it must outlive the call that uses the pointer.
    TClientDataSet* get() { return &m_cds; }

private:
    TClientDataSet m_cds;
};

class MovimentaEstoqueTest : public EstoqueFixture {
protected:
    static double Movimentos(int produto)
    {
        return Numero(
            QStringLiteral("select count(*) from movimento_est where idproduto = %1").arg(produto));
    }
    // Outputs are stored negative and inputs positive, so the sum is the net movement of the
    // product.
    static double SomaMovimentos(int produto)
    {
        return Numero(
            QStringLiteral("select sum(quantidade) from movimento_est where idproduto = %1")
                .arg(produto));
    }
};

TEST_F(MovimentaEstoqueTest, OutputAndInputMoveProductCompanyStockAndWriteRows)
{
    InsereProduto({ 1 });
    InsereEstoque(1, 1, 10);
    // The same product in company 2, which must still have 50 after company 1 moves.
    InsereEstoque(1, 2, 50);

    Itens saida;
    saida.Add(1, 3);
    // Direction 0 takes stock out and 1 puts it in.
    ASSERT_TRUE(DmTrevolo->Movimenta_Estoque(0, saida.get()));
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(1), 7);
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(1, 2), 50);
    // The product was inserted with a stock of 0 and ends at 7, not -3: it takes the company's new
    // figure instead of being moved by itself.
    EXPECT_DOUBLE_EQ(EstoqueProduto(1), 7);
    // A move also marks the product as not synchronized and fills its record hash.
    EXPECT_EQ(Texto(QStringLiteral("select sincronizado from produtos where id = 1")),
        QStringLiteral("N"));
    EXPECT_FALSE(Texto(QStringLiteral("select md5registro from produtos where id = 1")).isEmpty());
    EXPECT_EQ(Texto(QStringLiteral("select cast(data_estoque as date) from produtos where id = 1")),
        QStringLiteral("14/03/2026"));
    EXPECT_DOUBLE_EQ(SomaMovimentos(1), -3);
    EXPECT_EQ(Texto(QStringLiteral("select cast(data as date) from movimento_est")),
        QStringLiteral("14/03/2026"));
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select idempresa from movimento_est")), 1);
    // The movements dataset is closed again once the run is over.
    EXPECT_FALSE(DmProdutos->CdsMovimentoEst->Active());

    Itens entrada;
    entrada.Add(1, 5);
    ASSERT_TRUE(DmTrevolo->Movimenta_Estoque(1, entrada.get()));
    // 7 left by the output plus 5 gives 12.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(1), 12);
    EXPECT_DOUBLE_EQ(EstoqueProduto(1), 12);
    EXPECT_DOUBLE_EQ(Movimentos(1), 2);
    // Two rows, -3 and 5, net 2, which is also the change from the initial 10 to 12.
    EXPECT_DOUBLE_EQ(SomaMovimentos(1), 2);
}

TEST_F(MovimentaEstoqueTest, ItemsThatMoveNothing)
{
    struct Caso {
        const char* name;
        Produto produto;
        const char* cancelado;
    };
    // Each case has one single reason not to move: control switched off, fuel, or a cancelled
    // item.
    const Caso casos[] = {
        { "stock_not_controlled", { 11, "N" }, "N" },
        { "fuel", { 12, "S", "S" }, "N" },
        { "cancelled_item", { 13 }, "S" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        InsereProduto(c.produto);
        InsereEstoque(c.produto.id, 1, 10);
        Itens itens;
        itens.Add(c.produto.id, 4, c.cancelado);
        // Skipping an item is not a failure, so the result stays true.
        EXPECT_TRUE(DmTrevolo->Movimenta_Estoque(0, itens.get()));
        EXPECT_DOUBLE_EQ(EstoqueEmpresa(c.produto.id), 10);
        // Still the 0 it was inserted with. The company's 10 is copied to the product only when
        // something moves.
        EXPECT_DOUBLE_EQ(EstoqueProduto(c.produto.id), 0);
        EXPECT_DOUBLE_EQ(Movimentos(c.produto.id), 0);
    }
}

TEST_F(MovimentaEstoqueTest, CompositeMovesComponentsAndOwnStockBySetting)
{
    struct Caso {
        const char* name;
        const char* controlarComposto;
        double estoqueComposto;
        double movimentosComposto;
    };
    // Two composites go out. The setting decides only about the composite itself: with "S" it goes
    // from 5 to 3 with one row, with "N" it stays at 5 with none. The component moves in both
    // cases.
    const Caso casos[] = {
        { "own_stock_controlled", "S", 3, 1 },
        { "own_stock_not_controlled", "N", 5, 0 },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // Both cases use products 20 and 21, so the rows of the first have to go before the second
        // inserts them again.
        Sql(QStringLiteral("delete from movimento_est"));
        Sql(QStringLiteral("delete from estoque"));
        Sql(QStringLiteral("delete from produto_composto"));
        Sql(QStringLiteral("delete from produtos"));
        gControlarEstComp = QLatin1String(c.controlarComposto);
        // The last value is tipoprod 1, the kind whose components are moved with it.
        InsereProduto({ 20, "S", "N", 1 });
        InsereProduto({ 21 });
        InsereEstoque(20, 1, 5);
        InsereEstoque(21, 1, 10);
        InsereComponente(20, 21, 0.5);

        Itens itens;
        itens.Add(20, 2);
        ASSERT_TRUE(DmTrevolo->Movimenta_Estoque(0, itens.get()));
        // 0.5 per unit times 2 units takes 1 from the component's 10.
        EXPECT_DOUBLE_EQ(EstoqueEmpresa(21), 9);
        EXPECT_DOUBLE_EQ(EstoqueProduto(21), 9);
        EXPECT_DOUBLE_EQ(Movimentos(21), 1);
        EXPECT_DOUBLE_EQ(SomaMovimentos(21), -1);
        EXPECT_DOUBLE_EQ(EstoqueEmpresa(20), c.estoqueComposto);
        EXPECT_DOUBLE_EQ(Movimentos(20), c.movimentosComposto);
    }
}

// Moved in a company where it has no stock row yet: the row is made first from the
// product's own stock, then moved like any other.
TEST_F(MovimentaEstoqueTest, ProductWithoutCompanyStockRowGetsOneAndMoves)
{
    InsereProduto({ 30, "S", "N", 0, 8.5 });
    InsereEstoque(30, 1, 8.5); // company 1 only
    // Switched after the rows are laid down, so product 30 has stock in company 1 and none in the
    // current one.
    gIDEmpresa = 2;
    ScriptedDialogs dialogos; // nothing to say
    Itens itens;
    itens.Add(30, 2);
    ASSERT_TRUE(DmTrevolo->Movimenta_Estoque(0, itens.get()));
    // The original row plus the one made for company 2.
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select count(*) from estoque where idproduto = 30")), 2);
    // The new row starts at the product's 8.5 and the output of 2 leaves 6.5. Starting at zero
    // would have given -2.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(30, 2), 6.5);
    EXPECT_DOUBLE_EQ(EstoqueProduto(30), 6.5);
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(30, 1), 8.5);
    EXPECT_DOUBLE_EQ(SomaMovimentos(30), -2);
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select idempresa from movimento_est where idproduto = 30")), 2);

    // The next move finds the row and does not make another.
    ASSERT_TRUE(DmTrevolo->Movimenta_Estoque(1, itens.get()));
    // The input puts the 2 back, 6.5 to 8.5, and there are still two rows.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(30, 2), 8.5);
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select count(*) from estoque where idproduto = 30")), 2);
}

// A component that is not a product is skipped and named in one warning; the rest of
// its composite, and the other items, move as usual.
TEST_F(MovimentaEstoqueTest, ComponentThatIsNoProductIsSkippedAndNamed)
{
    InsereProduto({ 41, "S", "N", 1 });
    InsereEstoque(41, 1, 5);
    InsereProduto({ 43 });
    InsereEstoque(43, 1, 10);
    // Product 999 is never inserted, so this component points at nothing. It comes before the
    // valid one, to show that the composite's remaining components are still handled.
    InsereComponente(41, 999, 1);
    InsereComponente(41, 43, 2);
    InsereProduto({ 42 });
    InsereEstoque(42, 1, 10);

    ScriptedDialogs dialogos;
    // The warning names the component and the composite it belongs to, so the user can find the
    // entry.
    dialogos.ExpectMessage(QStringLiteral("O estoque destes componentes não foi movimentado, "
                                          "pois não estão cadastrados como produtos:\n"
                                          "Componente 999 do produto 41"),
        TMsgDlgType::mtWarning);
    Itens itens;
    itens.Add(41, 1).Add(42, 1);
    // A skipped component does not turn the result false.
    EXPECT_TRUE(DmTrevolo->Movimenta_Estoque(0, itens.get()));
    dialogos.VerifyAndClear();

    // The composite's own stock moves too, as the fixture leaves gControlarEstComp at "S".
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(41), 4);
    EXPECT_DOUBLE_EQ(EstoqueProduto(41), 4);
    // 2 per composite times 1 sold: 10 goes to 8.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(43), 8);
    EXPECT_DOUBLE_EQ(SomaMovimentos(43), -2);
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(42), 9);
    // No product, stock row or movement was made up for the missing one.
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select count(*) from produtos")), 3);
    // A missing company row is normally created on the first move, so this makes sure that does
    // not happen for an unknown product.
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select count(*) from estoque where idproduto = 999")), 0);
    EXPECT_DOUBLE_EQ(Movimentos(999), 0);
    // No edit is left waiting in the products dataset, where a later save would send it.
    EXPECT_EQ(DmProdutos->CdsProdutos->ChangeCount(), 0);
}

// An error that is not a refused save (here the company stock update fails) stops the
// run: that item goes back whole, earlier items stay moved, later ones are not reached,
// and the result is false with nothing shown.
TEST_F(MovimentaEstoqueTest, ErrorInsideAnItemLeavesThatItemUnmovedAndEarlierOnesMoved)
{
    InsereProduto({ 40 });
    InsereEstoque(40, 1, 10);
    InsereProduto({ 41, "S", "N", 1 });
    InsereEstoque(41, 1, 5);
    InsereProduto({ 44 });
    InsereEstoque(44, 1, 10);
    InsereComponente(41, 44, 1);
    InsereProduto({ 42 });
    InsereEstoque(42, 1, 10);
    // The trigger empties idempresa on the stock row of product 44 only, so the update fails
    // there. Product 44 is reached as a component of item 41, after item 40 is done and before
    // item 42.
    Sql(QStringLiteral("create trigger trg_recusa_estoque_44 for estoque before update as "
                       "begin if (new.idproduto = 44) then new.idempresa = null; end"));

    ScriptedDialogs dialogos; // no message: the run only reports false
    Itens itens;
    itens.Add(40, 1).Add(41, 1).Add(42, 1);
    // The result is kept and the trigger dropped before the checks, so the trigger is gone
    // whichever of them fails.
    const bool ok = DmTrevolo->Movimenta_Estoque(0, itens.get());
    Sql(QStringLiteral("drop trigger trg_recusa_estoque_44"));

    EXPECT_FALSE(ok);
    // Item 40 was finished before the error and keeps its move, 10 to 9 with one row.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(40), 9);
    EXPECT_DOUBLE_EQ(Movimentos(40), 1);
    // The composite's own stock had moved inside the item; it went back with the rest.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(41), 5);
    // Back to the inserted 0. Had the product's part of the move stayed, it would read 4.
    EXPECT_DOUBLE_EQ(EstoqueProduto(41), 0);
    EXPECT_DOUBLE_EQ(Movimentos(41), 0);
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(44), 10);
    EXPECT_DOUBLE_EQ(EstoqueProduto(44), 0);
    EXPECT_DOUBLE_EQ(Movimentos(44), 0);
    // Item 42 comes after the failing one and is never started.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(42), 10);
    EXPECT_DOUBLE_EQ(Movimentos(42), 0);
    // Closing the dataset, dropping pending edits and ending the transaction must also happen on
    // the error path, or the next run would start from leftovers.
    EXPECT_FALSE(DmProdutos->CdsMovimentoEst->Active());
    EXPECT_EQ(DmProdutos->CdsProdutos->ChangeCount(), 0);
    EXPECT_FALSE(gConexao->InTransaction());
}

// A save refused by the database is shown and that item stays as it was; the next
// item still moves, and nothing of the refused item rides on its saves.
TEST_F(MovimentaEstoqueTest, RefusedSaveSkipsTheItemAndTheRunGoesOn)
{
    InsereProduto({ 50, "S", "N", 1 });
    InsereEstoque(50, 1, 5);
    InsereProduto({ 51 });
    InsereEstoque(51, 1, 10);
    InsereProduto({ 52 });
    InsereEstoque(52, 1, 10);
    // Product 51 is both the first component of item 50 and the second item by itself, so its
    // final stock shows whether anything of the refused item was kept.
    InsereComponente(50, 51, 1);
    InsereComponente(50, 52, 1);
    // Emptying codigo_ncm makes the database refuse the save of product 52, the second component,
    // when the composite and product 51 have already moved.
    Sql(QStringLiteral("create trigger trg_recusa_produto_52 for produtos before update as "
                       "begin if (new.id = 52) then new.codigo_ncm = null; end"));

    // Records the messages instead of expecting an exact one, so the test checks their number and
    // not the database's wording.
    DialogosGravados dialogos;
    Itens itens;
    itens.Add(50, 1).Add(51, 2);
    const bool ok = DmTrevolo->Movimenta_Estoque(0, itens.get());
    Sql(QStringLiteral("drop trigger trg_recusa_produto_52"));

    // True here, unlike after the error in the test above: a refused save has already been shown
    // and only skips its item.
    EXPECT_TRUE(ok);
    EXPECT_EQ(dialogos.textos.size(), 1);
    // The composite, its first component and their rows went back with the refused one.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(50), 5);
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(52), 10);
    EXPECT_DOUBLE_EQ(Movimentos(50), 0);
    EXPECT_DOUBLE_EQ(Movimentos(52), 0);
    // The second item moved alone.
    EXPECT_DOUBLE_EQ(EstoqueEmpresa(51), 8);
    EXPECT_DOUBLE_EQ(Movimentos(51), 1);
    EXPECT_DOUBLE_EQ(SomaMovimentos(51), -2);
}

// --- the day's snapshot ----------------------------------------------------------------

TEST_F(EstoqueFixture, DaySnapshotOfStockControlledProductsAndComponents)
{
    InsereProduto({ 1 });
    InsereProduto({ 2, "N" });
    InsereProduto({ 3, "S", "S" });
    InsereProduto({ 4, "S", "N", 1 });
    InsereProduto({ 5, "N" }); // a component: taken through its composite
    InsereComponente(4, 5, 1);
    InsereComponente(4, 999, 1); // not a product
    struct Linha {
        int produto;
        double quantidade;
        double esperado;
    };
    // Product 2 is not controlled and 3 is fuel, so both stay at 0. Product 5 is not controlled
    // either, but it gets its 6 because composite 4 uses it.
    const Linha linhas[] = { { 1, 7, 7 }, { 2, 4, 0 }, { 3, 3, 0 }, { 4, 2, 2 }, { 5, 6, 6 } };
    for (const Linha& l : linhas)
        InsereEstoque(l.produto, 1, l.quantidade);
    InsereEstoque(1, 2, 40); // another company
    Sql(QStringLiteral("insert into dados_tecnicos (id) values (1)"));
    // The date and time differ from the fake clock's, so the checks at the end can tell which of
    // the two was recorded.
    gDataECF = EncodeDate(2026, 3, 13);
    gHoraECF = EncodeTime(22, 15, 0, 0);

    DmTrevolo->AtualizaEstoquedoDia();

    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.produto);
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select estoque_dia from estoque where "
                                               "idproduto = %1 and idempresa = 1")
                                    .arg(l.produto)),
            l.esperado);
        // Rows left out of the snapshot keep an empty date as well. An expected 0 can stand for
        // "left out" because every row has a stock above zero.
        EXPECT_EQ(Texto(QStringLiteral("select data_estoque from estoque where idproduto = %1 "
                                       "and idempresa = 1")
                            .arg(l.produto))
                      .isEmpty(),
            l.esperado == 0);
    }
    // The snapshot covers the current company only; company 2's row keeps the 0 it was inserted
    // with.
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral(
                         "select estoque_dia from estoque where idproduto = 1 and idempresa = 2")),
        0);
    // The moment of the snapshot is also stored once in dados_tecnicos, with the date and time set
    // above.
    EXPECT_EQ(Texto(QStringLiteral("select cast(data_estoque as date) from dados_tecnicos")),
        QStringLiteral("13/03/2026"));
    EXPECT_EQ(Texto(QStringLiteral("select cast(hora_estoque as time) from dados_tecnicos")),
        QStringLiteral("22:15:00"));
}

// --- quantity sold on a day ------------------------------------------------------------

TEST_F(EstoqueFixture, QuantitySoldOnADay)
{
    InsereProduto({ 1 });
    InsereProduto({ 2 });
    struct Pedido {
        int id;
        const char* entrega;
        const char* confirmada;
        const char* cancelado;
        int coo;
        int empresa;
        int produto;
        double quantidade;
        const char* itemCancelado;
    };
    // Orders 1 to 3 count: 2 + 3 + 0.5 = 5.5. Each of the others fails for a single reason and has
    // a quantity of 100, so one counted by mistake would stand out at once.
    const Pedido pedidos[] = {
        { 1, "2026-03-14", "S", "N", 10, 1, 1, 2, "N" },
        { 2, "2026-03-14", "S", "N", 11, 2, 1, 3, "N" }, // other company: counts
        { 3, "2026-03-14", "S", "N", 12, 1, 1, 0.5, "S" }, // cancelled item: counts
        { 4, "2026-03-14", "N", "N", 13, 1, 1, 100, "N" }, // not confirmed
        { 5, "2026-03-14", "S", "S", 14, 1, 1, 100, "N" }, // cancelled order
        { 6, "2026-03-14", "S", "N", 0, 1, 1, 100, "N" }, // not printed
        { 7, "2026-03-13", "S", "N", 15, 1, 1, 100, "N" }, // other day
        { 8, "2026-03-14", "S", "N", 16, 1, 2, 100, "N" }, // other product
    };
    for (const Pedido& p : pedidos) {
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "data_entrega, confirmada, cancelado, coo, idempresa) values "
                           "(%1, 1, 1, 1, '%2', '%3', '%4', %5, %6)")
                .arg(p.id)
                .arg(QLatin1String(p.entrega), QLatin1String(p.confirmada),
                    QLatin1String(p.cancelado))
                .arg(p.coo)
                .arg(p.empresa));
        // The item takes the order's number both as its own ID and as its order, since each order
        // has just one.
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, "
                           "cancelado) values (%1, %1, %2, %3, '%4')")
                .arg(p.id)
                .arg(p.produto)
                .arg(p.quantidade)
                .arg(QLatin1String(p.itemCancelado)));
    }
    // A time of day on the date does not hide the day's sales.
    EXPECT_DOUBLE_EQ(DmTrevolo->CapturaQuantVendidaData(
                         1, TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(15, 0))),
        5.5);
    // A day without sales gives 0, and so does a product that does not exist.
    EXPECT_DOUBLE_EQ(DmTrevolo->CapturaQuantVendidaData(1, EncodeDate(2026, 3, 12)), 0);
    EXPECT_DOUBLE_EQ(DmTrevolo->CapturaQuantVendidaData(3, EncodeDate(2026, 3, 14)), 0);
}

// --- monthly closing pieces ------------------------------------------------------------

TEST_F(EstoqueFixture, InitialClosingWritesEveryProductsStock)
{
    // Company 1 has no closing rows yet, so the initial closing is still to be made.
    EXPECT_FALSE(DmProdutos->VerificaFechamentoInicial());
    InsereProduto({ 1, "S", "N", 0, 4 });
    InsereProduto({ 2, "N", "N", 0, 0 });
    InsereProduto({ 3, "S", "S", 0, 12.5 });

    DmProdutos->GravaFechamentoInicial(QStringLiteral("02"), QStringLiteral("2026"));

    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select count(*) from fechamento_est")), 3);
    // Every product gets a row, including one with control off and zero stock and one marked as
    // fuel, which the daily snapshot leaves out.
    for (const auto& [produto, quantidade] :
        { std::pair { 1, 4.0 }, std::pair { 2, 0.0 }, std::pair { 3, 12.5 } }) {
        SCOPED_TRACE(produto);
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select quantidade from fechamento_est where "
                                               "id_produto = %1 and mes = '02' and ano = '2026' "
                                               "and idempresa = 1")
                                    .arg(produto)),
            quantidade);
    }
    EXPECT_TRUE(DmProdutos->VerificaFechamentoInicial());
    // The check is per company: the rows written for company 1 do not count for company 2.
    gIDEmpresa = 2;
    EXPECT_FALSE(DmProdutos->VerificaFechamentoInicial());
}

// A closing that stopped half-way would pass for the company's initial closing.
TEST_F(EstoqueFixture, InitialClosingIsWrittenWholeOrNotAtAll)
{
    for (int id : { 1, 2, 3 })
        InsereProduto({ id, "S", "N", 0, 5 });
    // Only product 2's row is refused, while 1 and 3 would be accepted, so any row left in the
    // table would mean a partial closing.
    Sql(QStringLiteral("create trigger trg_recusa_fechamento_2 for fechamento_est before insert "
                       "as begin if (new.id_produto = 2) then new.idempresa = null; end"));
    DialogosGravados dialogos;
    DmProdutos->GravaFechamentoInicial(QStringLiteral("02"), QStringLiteral("2026"));
    Sql(QStringLiteral("drop trigger trg_recusa_fechamento_2"));

    // The refusal is shown once for the whole closing and does not reach the caller as an
    // exception.
    EXPECT_EQ(dialogos.textos.size(), 1);
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select count(*) from fechamento_est")), 0);
    EXPECT_FALSE(DmProdutos->VerificaFechamentoInicial());
    // The rows not written are dropped from the dataset too, so a later save cannot send them.
    EXPECT_EQ(DmProdutos->CdsFechamentoEst->ChangeCount(), 0);
}

TEST_F(EstoqueFixture, PreviousClosingCheck)
{
    {
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(
            QStringLiteral("É necessário efetuar a gravação do fechamento inicial!!!"),
            TMsgDlgType::mtWarning);
        // With no closing at all the check warns and aborts, whichever month is asked for. The
        // plain true or false further down needs at least one closing.
        EXPECT_THROW(
            DmProdutos->VerificaFechamentoAnterior(QStringLiteral("02"), QStringLiteral("2026")),
            EAbort);
    }
    // Writes a closing for a single product. Product 7 has no row in produtos, so the closing does
    // not depend on one, and this row is enough to get past the initial check.
    DmProdutos->GravaFechamentoProd(7, QStringLiteral("02"), QStringLiteral("2026"), 3);
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select quantidade from fechamento_est where "
                                           "id_produto = 7 and idempresa = 1")),
        3);
    struct Caso {
        const char* name;
        const char* mes;
        const char* ano;
        int empresa;
        bool esperado;
    };
    // Month and year must both match the stored '02' and '2026'. Odd or overlong text is compared
    // as it stands and gives false, not an error.
    const Caso casos[] = {
        { "closed_month", "02", "2026", 1, true },
        { "other_month", "03", "2026", 1, false },
        { "other_year", "02", "2025", 1, false },
        { "quote_in_month_is_data", "0'2", "2026", 1, false },
        { "text_longer_than_column", "02 or 1=1", "2026", 1, false },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        gIDEmpresa = c.empresa;
        EXPECT_EQ(DmProdutos->VerificaFechamentoAnterior(
                      QString::fromUtf8(c.mes), QString::fromUtf8(c.ano)),
            c.esperado);
    }
}

} // namespace
