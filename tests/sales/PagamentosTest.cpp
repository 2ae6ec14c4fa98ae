// Classifications, payment forms and the payment lines of an order: openers, defaults,
// the counters a payment line takes from its order, and its stamp.
#include "SalesFixture.h"

#include <functional>

namespace {

// Checks the payment lines through two doors: InsereLinha writes rows straight into the table, as
// a given starting state, while the tests that append or edit through CdsPedidoFP and GravaDados
// go through the save, where a line gets its counters and stamp. Results of a save are read back
// with SQL, so they show what was stored and not what the dataset holds in memory.
class PagamentosTest : public SalesFixture {
protected:
    // Looks the field up in the payment dataset itself, so it speaks for whichever line is current
    // there; open or append a line before calling it.
    TField* Linha(const char* nome) const
    {
        return DmTrevolo->CdsPedidoFP->FieldByName(QLatin1String(nome));
    }

    // Keeps the dataset's own order, which the tests compare, and leaves the dataset at its end:
    // move to a record again before reading fields.
    static QList<int> Ids(TClientDataSet* cds)
    {
        QList<int> ids;
        for (cds->First(); !cds->Eof(); cds->Next())
            ids << cds->FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }

    // The parameters take vincular before confirmado, but the insert lists confirmado first, so
    // the last arg call swaps them: '%4' is confirmado and '%5' vincular. All lines share payment
    // form 1 and a value of 10.
    static void InsereLinha(
        int id, int pedido, int tipoDocumento, const char* vincular, const char* confirmado)
    {
        Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, "
                           "tipo_documento, confirmado, vincular) values (%1, %2, 1, 10, %3, "
                           "'%4', '%5')")
                .arg(id)
                .arg(pedido)
                .arg(tipoDocumento)
                .arg(QLatin1String(confirmado), QLatin1String(vincular)));
    }
};

struct CasoClassificacao {
    const char* nome;
    // -1 stands for all families. The type does not limit a search by id: row 7 is found under
    // type 1 although the family_1 list lacks it.
    int tipo;
    int id;
    // Narrows a list, as 13 drops out of family 1 when it is true, but has no say when an id is
    // given: 7 is missing from both listed cases and is still returned by its id.
    bool lista;
    // An empty list also means that the opener must answer false.
    QList<int> esperado; // by description
};

class ClassificacaoTest : public SalesFixture,
                          public ::testing::WithParamInterface<CasoClassificacao> { };

TEST_P(ClassificacaoTest, Opens)
{
    const CasoClassificacao& c = GetParam();
    EXPECT_EQ(DmTrevolo->Dados_PedidoClassificacao(c.tipo, c.id, c.lista), !c.esperado.isEmpty());
    QList<int> ids;
    TClientDataSet* cds = DmTrevolo->CdsPedidoClass.get();
    for (cds->First(); !cds->Eof(); cds->Next())
        ids << cds->FieldByName(QStringLiteral("ID"))->AsInteger();
    // Compares the sequence too, so a change of sort order fails here even when the same rows come
    // back.
    EXPECT_EQ(ids, c.esperado);
}

// Descriptions: DAV 13, DAV OS 14, DEVOLUCAO 15, ENTRADA 7, NOTA FISCAL 16, PRE-VENDA 12,
// VENDA CUPOM 10, VENDA NFC-E 11.
INSTANTIATE_TEST_SUITE_P(Pagamentos, ClassificacaoTest,
    ::testing::Values(CasoClassificacao { "one_by_id_whatever_its_list_flag", 1, 7, true, { 7 } },
        CasoClassificacao {
            "every_classification", -1, 0, false, { 13, 14, 15, 7, 16, 12, 10, 11 } },
        CasoClassificacao { "family_1", 1, 0, false, { 13, 14, 15, 16, 12, 10, 11 } },
        CasoClassificacao { "family_1_listed", 1, 0, true, { 14, 15, 16, 12, 10, 11 } },
        CasoClassificacao { "every_family_listed", -1, 0, true, { 14, 15, 16, 12, 10, 11 } },
        CasoClassificacao { "empty_family", 9, 0, false, {} }),
    [](const ::testing::TestParamInfo<CasoClassificacao>& info) {
        // The row's name becomes part of the test's name, where GoogleTest accepts letters, digits
        // and underscores; keep new names to those and distinct.
        return std::string(info.param.nome);
    });

TEST_F(PagamentosTest, NewClassificationAndPaymentFormDefaults)
{
    // The answer is not checked: the call is here to open the dataset that Append needs.
    DmTrevolo->Dados_PedidoClassificacao(1, 0, false);
    TClientDataSet* classes = DmTrevolo->CdsPedidoClass.get();
    classes->Append();
    EXPECT_GT(classes->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(classes->FieldByName(QStringLiteral("TIPO_MOVIMENTO"))->AsInteger(), 0);
    classes->Cancel();

    // No form exists yet, so the opener answers false, but the dataset is left open and the
    // appends below work on it.
    EXPECT_FALSE(DmTrevolo->Dados_FormaPagto());
    TClientDataSet* formas = DmTrevolo->CdsFormaPag.get();
    // Saved against the alphabet, so finding CARTAO first after the reopening proves a sort by
    // description and not by insertion.
    for (const char* descricao : { "DINHEIRO", "CARTAO" }) {
        formas->Append();
        EXPECT_EQ(formas->FieldByName(QStringLiteral("ATIVO"))->AsString(), QStringLiteral("T"));
        formas->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QLatin1String(descricao));
        formas->FieldByName(QStringLiteral("FORMA_PAGTO"))->SetAsString(QLatin1String(descricao));
        ASSERT_TRUE(GravaDados(formas));
    }
    ASSERT_TRUE(DmTrevolo->Dados_FormaPagto());
    formas->First();
    EXPECT_EQ(
        formas->FieldByName(QStringLiteral("DESCRICAO"))->AsString(), QStringLiteral("CARTAO"));
    EXPECT_EQ(formas->RecordCount(), 2);
}

TEST_F(PagamentosTest, LinkedReceiptLinesAreTheCardLinesUnconfirmedFirst)
{
    InsereLinha(1, 40, 0, "N", "N");
    // Flagged to be linked and unconfirmed, so its document type 3 is what keeps it out of the
    // linked list.
    InsereLinha(2, 40, 3, "S", "N");
    EXPECT_TRUE(DmTrevolo->Dados_PedidoFP(40, false));
    EXPECT_FALSE(DmTrevolo->Dados_PedidoFP(40, true));

    InsereLinha(3, 40, 1, "S", "S");
    InsereLinha(4, 40, 2, "S", "N");
    InsereLinha(5, 40, 1, "N", "N");
    InsereLinha(6, 41, 1, "S", "N");
    ASSERT_TRUE(DmTrevolo->Dados_PedidoFP(40, true));
    // 4 comes before 3 because it is still unconfirmed, although its id is higher.
    EXPECT_EQ(Ids(DmTrevolo->CdsPedidoFP.get()), QList<int>({ 4, 3 }));

    // The order of the lines follows the TEF client in use.
    DmTrevolo->PAFECF->sTipoTef = 0;
    ASSERT_TRUE(DmTrevolo->Dados_PedidoFP(40, false));
    EXPECT_EQ(
        DmTrevolo->CdsPedidoFP->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger(), 0);
    // Among the order's lines, type 0 is the lowest and type 3 the highest, so the top row is
    // enough to tell the two sort orders apart. The lines are reopened after the switch.
    DmTrevolo->PAFECF->sTipoTef = 1;
    ASSERT_TRUE(DmTrevolo->Dados_PedidoFP(40, false));
    EXPECT_EQ(
        DmTrevolo->CdsPedidoFP->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger(), 3);
    EXPECT_EQ(DmTrevolo->CdsPedidoFP->RecordCount(), 5);
}

TEST_F(PagamentosTest, APaymentLineTakesTheOrderCountersOnEverySave)
{
    const int pedido = GravaPedido();
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(pedido, 0));
    EXPECT_FALSE(DmTrevolo->Dados_PedidoFP(pedido, false));
    DmTrevolo->CdsPedidoFP->Append();
    // Kept because the dataset is reopened later, while the queries below must follow this same
    // line.
    const int id = Linha("ID")->AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(Linha("IDPEDIDO")->AsInteger(), pedido);
    for (const char* campo : { "VALOR", "TROCO", "DESCONTO" })
        EXPECT_EQ(Linha(campo)->AsFloat(), 0) << campo;
    EXPECT_EQ(Linha("CONFIRMADO")->AsString(), QStringLiteral("N"));
    EXPECT_EQ(Linha("VINCULAR")->AsString(), QStringLiteral("N"));
    Linha("ID_FORMAPAG_CUPOM")->SetAsInteger(1);
    Linha("VALOR")->SetAsFloat(25.5);
    Linha("DESCRICAO")->SetAsString(QStringLiteral("DINHEIRO"));
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoFP.get()));
    EXPECT_EQ(Numero(QStringLiteral("select coo from pedido_formapag where id = %1").arg(id)), 0);

    // The coupon is printed: the next save of the line carries its counters.
    DmTrevolo->CdsPedidos->Edit();
    Pedido("COO")->SetAsInteger(88);
    Pedido("CCF")->SetAsInteger(9);
    Pedido("GNF")->SetAsInteger(3);
    Pedido("NUMSERIEECF")->SetAsString(QStringLiteral("BE0002"));
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
    ASSERT_TRUE(DmTrevolo->Dados_PedidoFP(pedido, false));
    // No field is changed on purpose: the save itself has to bring the counters, not an edit of
    // the line.
    DmTrevolo->CdsPedidoFP->Edit();
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoFP.get()));
    EXPECT_EQ(Numero(QStringLiteral("select coo from pedido_formapag where id = %1").arg(id)), 88);
    EXPECT_EQ(Numero(QStringLiteral("select ccf from pedido_formapag where id = %1").arg(id)), 9);
    EXPECT_EQ(Numero(QStringLiteral("select gnf from pedido_formapag where id = %1").arg(id)), 3);
    EXPECT_EQ(
        Texto(QStringLiteral("select numserieecf from pedido_formapag where id = %1").arg(id)),
        QStringLiteral("BE0002"));
    EXPECT_EQ(
        Texto(QStringLiteral("select md5registro from pedido_formapag where id = %1").arg(id)),
        StampDaLinha(QStringLiteral("pedido_formapag"), id));
}

TEST_F(PagamentosTest, APaymentLineTakesItsOwnOrdersCountersWhateverOrderIsCurrent)
{
    // Two orders with no counter in common, so a value taken from the wrong one shows up at once.
    const int pedido = GravaPedido();
    const int outro = GravaPedido();
    Sql(QStringLiteral("update pedido set coo = 88, ccf = 9, gnf = 3, numserieecf = 'BE0002' "
                       "where id = %1")
            .arg(pedido));
    Sql(QStringLiteral("update pedido set coo = 501, ccf = 77, gnf = 12, numserieecf = 'OUTRA' "
                       "where id = %1")
            .arg(outro));
    InsereLinha(900, pedido, 0, "N", "N");
    struct Caso {
        const char* name;
        // Returns void because the ASSERT macros used inside the cases need a function without a
        // result.
        std::function<void()> posiciona;
    };
    const Caso casos[] = {
        { "orders_on_another_order", [&] { ASSERT_TRUE(DmTrevolo->Dados_Pedido(outro, 0)); } },
        { "orders_closed", [&] { DmTrevolo->CdsPedidos->Close(); } },
        { "orders_on_its_order", [&] { ASSERT_TRUE(DmTrevolo->Dados_Pedido(pedido, 0)); } },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case saved; otherwise a save that wrote no counters would still
        // find 88|9|3|BE0002 in the row and pass.
        Sql(QStringLiteral("update pedido_formapag set coo = 0, ccf = 0, gnf = 0, numserieecf = "
                           "null where id = 900"));
        ASSERT_TRUE(DmTrevolo->Dados_PedidoFP(pedido, false));
        // Runs after the line is loaded and before it is saved, so the order dataset moves or
        // closes in between. With it closed, the counters have to come from the line's own order
        // in the table.
        c.posiciona();
        DmTrevolo->CdsPedidoFP->Edit();
        Linha("VALOR")->SetAsFloat(12);
        ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidoFP.get()));
        EXPECT_EQ(Texto(QStringLiteral("select coo || '|' || ccf || '|' || gnf || '|' || "
                                       "numserieecf from pedido_formapag where id = 900")),
            QStringLiteral("88|9|3|BE0002"));
        EXPECT_EQ(Texto(QStringLiteral("select md5registro from pedido_formapag where id = 900")),
            StampDaLinha(QStringLiteral("pedido_formapag"), 900));
    }
}

} // namespace
