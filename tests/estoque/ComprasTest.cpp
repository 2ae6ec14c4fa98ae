// Purchases and service orders of the shared data module: new-record defaults, the price
// and supplier updates of a purchase item, the checks and the openers.
#include "EstoqueFixture.h"

#include <optional>

namespace {

// Exercises purchases and service orders through DmTrevolo's datasets on a real test database. A
// test opens a dataset with one of the Dados_ calls, appends a record, fills its fields and saves
// it with GravaDados. Append fills the defaults and saving sets off the derived updates, so
// results are checked partly on the fields and partly by plain SQL through Texto and Numero. The
// fixture's clock stands at 14/03/2026 10:30 and its settings globals stay writable, so a test may
// change one before the call that reads it. A purchase has to be saved before its items are
// opened.
class ComprasTest : public EstoqueFixture {
protected:
    // The fixture's SetUp must run first, since it creates the module DmTrevolo points at. The
    // values 3 and 4 differ so that NewPurchaseDefaults would notice the two defaults being
    // swapped.
    void SetUp() override
    {
        EstoqueFixture::SetUp();
        DmTrevolo->sIDClassCompra = 3;
        DmTrevolo->sIDFPCompra = 4;
    }

    // Looks the field up by name on each call, so a read or write lands on whichever purchase is
    // current in the dataset.
    TField* Compra(const char* nome) const
    {
        return DmTrevolo->CdsCompras->FieldByName(QLatin1String(nome));
    }
    // The same lookup on the purchase items, which need Dados_ComprasItens to have been called for
    // the purchase first.
    TField* Item(const char* nome) const
    {
        return DmTrevolo->CdsComprasItens->FieldByName(QLatin1String(nome));
    }

    // A purchase from supplier 5 issued on 10/03/2026, saved; its ID.
    int GravaCompra()
    {
        // ID -1 matches no purchase, which leaves an open, empty dataset to append to.
        DmTrevolo->Dados_Compras(-1);
        DmTrevolo->CdsCompras->Append();
        Compra("IDFORNECEDOR")->SetAsInteger(5);
        // Four days before the clock's date, so a test can tell whether a value came from the
        // issue date or from today.
        Compra("DATA_EMISSAO")->SetAsDateTime(EncodeDate(2026, 3, 10));
        // Append has already assigned the ID, so it can be read before the save.
        const int id = Compra("ID")->AsInteger();
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns int.
        EXPECT_TRUE(GravaDados(DmTrevolo->CdsCompras.get()));
        return id;
    }

    // Links a supplier to a product with an old purchase date of 01/01/2025, so a later update of
    // the date shows.
    static void InsereFornecedor(int id, int produto, int fornecedor, double valor)
    {
        Sql(QStringLiteral("insert into produto_fornecedor (id, idproduto, idfornecedor, "
                           "valor_compra, data_ultcompra) values (%1, %2, %3, %4, '2025-01-01')")
                .arg(id)
                .arg(produto)
                .arg(fornecedor)
                .arg(valor));
    }
};

TEST_F(ComprasTest, NewPurchaseDefaults)
{
    DmTrevolo->Dados_Compras(-1);
    DmTrevolo->CdsCompras->Append();
    // The ID is there straight after Append, before anything is saved.
    EXPECT_GT(Compra("ID")->AsInteger(), 0);
    EXPECT_EQ(Compra("IDEMPRESA")->AsInteger(), 1);
    EXPECT_EQ(Compra("DATA_COMPRA")->AsDateTime().Value(), EncodeDate(2026, 3, 14).Value());
    // A time is a fraction of a day, 10:30 being 0.4375, so it is compared with a tolerance. 1e-9
    // of a day is less than a tenth of a millisecond.
    EXPECT_NEAR(
        Compra("HORA_COMPRA")->AsDateTime().Value(), EncodeTime(10, 30, 0, 0).Value(), 1e-9);
    for (const char* campo :
        { "VALOR", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL" }) {
        SCOPED_TRACE(campo);
        // Checked apart from the value because an empty field can also read as 0 through AsFloat.
        EXPECT_FALSE(Compra(campo)->IsNull());
        EXPECT_EQ(Compra(campo)->AsFloat(), 0);
    }
    EXPECT_EQ(Compra("CONFIRMADA")->AsString(), QStringLiteral("N"));
    EXPECT_EQ(Compra("CANCELADO")->AsString(), QStringLiteral("N"));
    EXPECT_EQ(Compra("ID_CLASSIFICACAO")->AsInteger(), 3);
    EXPECT_EQ(Compra("ID_FORMAPAG")->AsInteger(), 4);
    EXPECT_EQ(Compra("DATA_COMPRA")->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
    // The three-decimal mask, although the fixture sets a two-decimal one on PAFECF after creating
    // the module: the fields keep the format they got at creation.
    EXPECT_EQ(Compra("VALOR_TOTAL")->DisplayFormat(), kMascaraCriacao);
    EXPECT_EQ(Compra("VALOR_TOTAL")->EditFormat(), kMascaraCriacao);
    EXPECT_EQ(Item("VALOR")->DisplayFormat(), kMascaraCriacao);
    EXPECT_EQ(DmTrevolo->CdsOSHoras->FieldByName(QStringLiteral("TEMPO_GASTO"))->DisplayFormat(),
        QStringLiteral("hh:mm"));
}

TEST_F(ComprasTest, NoNewPurchaseInAClosedMonth)
{
    // Another company's closing does not stop this one.
    Sql(QStringLiteral("insert into fechamento_est (id, mes, ano, id_produto, quantidade, "
                       "idempresa) values (1, '03', '2026', 1, 0, 2)"));
    // Company 2 has closed March 2026, but gIDEmpresa is 1, so this Append has to pass without a
    // message.
    DmTrevolo->Dados_Compras(-1);
    DmTrevolo->CdsCompras->Append();
    // Drops the new record, so the dataset is back in browse state and empty for the refused
    // Append below.
    DmTrevolo->CdsCompras->Cancel();

    // The same month closed for company 1. The test sets no date on the purchase, so March 2026
    // can only come from the fake clock.
    Sql(QStringLiteral("insert into fechamento_est (id, mes, ano, id_produto, quantidade, "
                       "idempresa) values (2, '03', '2026', 1, 0, 1)"));
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("Não é permitido movimentação de pedidos para o mes fechado!!!"),
        TMsgDlgType::mtWarning);
    // The warning comes first and then EAbort, which stops the insert. The message must therefore
    // be scripted before this call.
    EXPECT_THROW(DmTrevolo->CdsCompras->Append(), EAbort);
    // The refused Append leaves no half-made record behind: the dataset is browsing and still has
    // no rows.
    EXPECT_EQ(DmTrevolo->CdsCompras->State(), dsBrowse);
    EXPECT_EQ(DmTrevolo->CdsCompras->RecordCount(), 0);
}

TEST_F(ComprasTest, NewItemDefaults)
{
    // The item takes its IDCOMPRA from an existing purchase, so one is saved and then reopened by
    // its ID.
    const int compra = GravaCompra();
    ASSERT_TRUE(DmTrevolo->Dados_Compras(compra));
    // False only says that the purchase has no items yet. The dataset is open all the same, and
    // the Append below relies on that.
    EXPECT_FALSE(DmTrevolo->Dados_ComprasItens(compra));
    DmTrevolo->CdsComprasItens->Append();
    EXPECT_GT(Item("ID")->AsInteger(), 0);
    // Nothing in the test sets this field; it follows from the ID given to Dados_ComprasItens.
    EXPECT_EQ(Item("IDCOMPRA")->AsInteger(), compra);
    for (const char* campo : { "VALOR", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL", "ALIQ_ICMS",
             "BASE_ICMS", "VALOR_ICMS", "REDUCAO_BASE", "ALIQ_ICMS_ST", "BASE_ICMS_ST",
             "VALOR_ICMS_ST", "VALOR_PIS", "VALOR_COFINS", "VALOR_IPI", "ALIQ_IPI", "BASE_IPI",
             "BASE_PIS", "BASE_COFINS", "ALIQ_PIS", "ALIQ_COFINS", "MVA" }) {
        SCOPED_TRACE(campo);
        EXPECT_FALSE(Item(campo)->IsNull());
        EXPECT_EQ(Item(campo)->AsFloat(), 0);
    }
    EXPECT_EQ(Item("CANCELADO")->AsString(), QStringLiteral("N"));
}

TEST_F(ComprasTest, ItemUpdatesPurchasePriceAndSupplier)
{
    // precoProduto is the product's purchase price before the save, valorItem the price on the new
    // item and precoEsperado the product's price afterwards.
    struct Caso {
        const char* name;
        const char* atualizar;
        double precoProduto;
        double valorItem;
        bool produtoCarregado; // the products dataset stands on the item's product
        double precoEsperado;
    };
    // The product's price follows the item only when they differ by more than a cent, up or down.
    // From 10, both 10.005 and 10.01 leave it at 10, while 10.02 and 8.5 replace it. With the
    // setting at "N" even 12 leaves it at 10.
    const Caso casos[] = {
        { "price_differs", "S", 10, 12, true, 12 },
        { "within_a_cent", "S", 10, 10.005, true, 10 },
        { "exactly_a_cent", "S", 10, 10.01, true, 10 },
        { "just_over_a_cent", "S", 10, 10.02, true, 10.02 },
        { "lower_price", "S", 10, 8.5, true, 8.5 },
        { "setting_off", "N", 10, 12, true, 10 },
        { "products_dataset_on_another_product", "S", 10, 12, false, 12 },
    };
    // One purchase serves all the cases; each of them adds its own item to it.
    const int compra = GravaCompra();
    int proximo = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // A fresh product for each case, 101 to 107, with a companion 500 higher, so no case sees
        // prices left by an earlier one.
        const int produto = ++proximo;
        gAtualizarPreco = QLatin1String(c.atualizar);
        InsereProduto({ produto, "S", "N", 0, 0, c.precoProduto });
        // The companion already costs what the item costs. In the last case the products dataset
        // stands on 607 at 12 while the item is for 107 at 10. Comparing with the loaded product
        // would find no difference and skip the update, so the expected 12 proves that the item's
        // own product is used.
        InsereProduto({ produto + 500, "S", "N", 0, 0, c.valorItem });
        // The supplier row takes the product's number as its own ID, which is how the queries
        // below find it. Supplier 5 is the one GravaCompra puts on the purchase.
        InsereFornecedor(produto, produto, 5, 1);
        InsereFornecedor(produto + 500, produto, 6, 1); // another supplier: untouched
        DmProdutos->Dados_Produto(c.produtoCarregado ? produto : produto + 500);

        DmTrevolo->Dados_Compras(compra);
        DmTrevolo->Dados_ComprasItens(compra);
        DmTrevolo->CdsComprasItens->Append();
        Item("IDPRODUTO")->SetAsInteger(produto);
        Item("QUANTIDADE")->SetAsFloat(1);
        Item("VALOR")->SetAsFloat(c.valorItem);
        // The price and supplier updates happen as part of this save; the test makes no other call
        // for them.
        ASSERT_TRUE(GravaDados(DmTrevolo->CdsComprasItens.get()));

        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select preco_compra from produtos where id = %1").arg(produto)),
            c.precoEsperado);
        // The supplier's price takes the item's value in every case, without the cent tolerance or
        // the setting. With "within_a_cent" it becomes 10.005 while the product stays at 10.
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select valor_compra from produto_fornecedor where id = %1")
                       .arg(produto)),
            c.valorItem);
        // The purchase's issue date, not the clock's 14/03/2026. Texto returns dates in the pt-BR
        // format set by the fixture.
        EXPECT_EQ(Texto(QStringLiteral("select cast(data_ultcompra as date) from "
                                       "produto_fornecedor where id = %1")
                            .arg(produto)),
            QStringLiteral("10/03/2026"));
        // The same product's row for supplier 6 keeps its price of 1, so the update is limited to
        // the supplier of the purchase.
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select valor_compra from produto_fornecedor where id = %1")
                       .arg(produto + 500)),
            1);
    }
}

TEST_F(ComprasTest, RequiredFieldsCheck)
{
    struct Caso {
        const char* name;
        int fornecedor, classificacao, formaPag;
        // Empty means the case leaves TIPODOC unset, which is different from setting it to 0.
        std::optional<int> tipoDoc;
        bool ok;
    };
    // Zero counts as missing for the supplier, the classification and the payment form, but it is
    // a valid document type. For that field only an empty or a negative value is refused.
    const Caso casos[] = {
        { "all_filled", 5, 3, 4, 0, true },
        { "no_supplier", 0, 3, 4, 0, false },
        { "no_classification", 5, 0, 4, 1, false },
        { "no_payment_form", 5, 3, 0, 1, false },
        { "document_type_empty", 5, 3, 4, std::nullopt, false },
        { "document_type_negative", 5, 3, 4, -1, false },
    };
    DmTrevolo->Dados_Compras(-1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        DmTrevolo->CdsCompras->Append();
        // Written even when zero: Append has already put 3 and 4 in the classification and payment
        // form, and a case must be able to undo them.
        Compra("IDFORNECEDOR")->SetAsInteger(c.fornecedor);
        Compra("ID_CLASSIFICACAO")->SetAsInteger(c.classificacao);
        Compra("ID_FORMAPAG")->SetAsInteger(c.formaPag);
        if (c.tipoDoc)
            Compra("TIPODOC")->SetAsInteger(*c.tipoDoc);
        // A new script for each case, so an expected message cannot carry over, and the
        // "all_filled" case expects none.
        ScriptedDialogs dialogos;
        if (c.ok) {
            EXPECT_TRUE(DmTrevolo->VerificaCamposCompra());
        } else {
            dialogos.ExpectMessage(
                QStringLiteral("Os campos indicados com * são de preenchimento obrigatórios."),
                TMsgDlgType::mtWarning);
            EXPECT_THROW(DmTrevolo->VerificaCamposCompra(), EAbort);
        }
        dialogos.VerifyAndClear();
        // The record is never saved; dropping it gives the next case a fresh one with the defaults
        // again.
        DmTrevolo->CdsCompras->Cancel();
    }
}

TEST_F(ComprasTest, ProductTaxDataForAState)
{
    InsereProduto({ 1 });
    // The only rate row: product 1 in SP. A different state or product has to come back empty.
    InsereProdutoAliquota(1, QStringLiteral("SP"), QStringLiteral("060"), QStringLiteral("1403"),
        18, 33.33, QString());
    struct Caso {
        const char* name;
        const char* uf;
        int produto;
        const char* cst;
        const char* cfop;
        double aliquota, reducao;
    };
    // A lookup that finds nothing gives empty codes and zero rates, not an error. The state with a
    // quote in it is just one more state without a row.
    const Caso casos[] = {
        { "state_with_rate", "SP", 1, "060", "1403", 18, 33.33 },
        { "other_state", "RJ", 1, "", "", 0, 0 },
        { "other_product", "SP", 2, "", "", 0, 0 },
        { "quote_in_state", "S'P", 1, "", "", 0, 0 },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // Starting values that no case expects, so an output the call failed to fill would show up
        // even where the answer is empty or zero.
        QString cst = QStringLiteral("x"), cfop = QStringLiteral("x");
        double aliquota = -1, reducao = -1;
        DmTrevolo->RetornaCSTCFOPItemCompra(
            cst, cfop, aliquota, reducao, QString::fromUtf8(c.uf), c.produto);
        EXPECT_EQ(cst, QLatin1String(c.cst));
        EXPECT_EQ(cfop, QLatin1String(c.cfop));
        EXPECT_DOUBLE_EQ(aliquota, c.aliquota);
        EXPECT_DOUBLE_EQ(reducao, c.reducao);
    }
}

TEST_F(ComprasTest, NFeKeyCheck)
{
    const int compra = GravaCompra();
    const QString chave = QStringLiteral("35260312345678000199550010000001231000001234");
    // Written by SQL because GravaCompra does not fill the key.
    Sql(QStringLiteral("update compras set chave_nfe = '%1' where id = %2").arg(chave).arg(compra));
    struct Caso {
        const char* name;
        QString chave;
        bool esperado;
    };
    // The second key differs from the saved one only in its last four digits, so the whole text
    // must match. The last one is the 44-character key three times over, 132 characters, and has
    // to give false instead of an error.
    const Caso casos[] = {
        { "existing_key", chave, true },
        { "other_key", QStringLiteral("35260312345678000199550010000001231000009999"), false },
        { "quote_is_data", QStringLiteral("x' or '1'='1"), false },
        { "longer_than_column", chave.repeated(3), false },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DmTrevolo->VerificaExisteNFeChave(c.chave), c.esperado);
    }
}

// --- service orders --------------------------------------------------------------------

TEST_F(ComprasTest, ServiceOrderDefaultsHoursAndTotals)
{
    TClientDataSet* os = DmTrevolo->CdsOS.get();
    TClientDataSet* horas = DmTrevolo->CdsOSHoras.get();
    DmTrevolo->Dados_OS(-1);
    os->Append();
    // Read before the save, because the hours and the later reopening both need it.
    const int id = os->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(os->FieldByName(QStringLiteral("IDEMPRESA"))->AsInteger(), 1);
    EXPECT_EQ(os->FieldByName(QStringLiteral("DATA_OS"))->AsDateTime().Value(),
        EncodeDate(2026, 3, 14).Value());
    EXPECT_NEAR(os->FieldByName(QStringLiteral("HORA_OS"))->AsDateTime().Value(),
        EncodeTime(10, 30, 0, 0).Value(), 1e-9);
    for (const char* campo : { "VALOR_COBRADO", "DESCONTO", "ACRESCIMO", "OUTROS", "VALOR_PAGO" }) {
        SCOPED_TRACE(campo);
        EXPECT_FALSE(os->FieldByName(QLatin1String(campo))->IsNull());
        EXPECT_EQ(os->FieldByName(QLatin1String(campo))->AsFloat(), 0);
    }
    EXPECT_EQ(os->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);
    os->FieldByName(QStringLiteral("ID_CONTATO"))->SetAsInteger(9);
    ASSERT_TRUE(GravaDados(os));

    // Two work periods: 08:00 to 10:30 and 13:00 to 14:15.
    DmTrevolo->Dados_OSHoras(id);
    struct Periodo {
        int hi, mi, hf, mf;
        const char* realizado;
        const char* tempo;
    };
    // The first text ends in a space on purpose: closing the order joins the texts with nothing
    // between them.
    const Periodo periodos[] = { { 8, 0, 10, 30, "Troca de peça. ", "02:30:00" },
        { 13, 0, 14, 15, "Teste final.", "01:15:00" } };
    for (const Periodo& p : periodos) {
        SCOPED_TRACE(p.realizado);
        horas->Append();
        // The order's ID comes from Dados_OSHoras, so each new period is tied to the order without
        // the test setting it.
        EXPECT_EQ(horas->FieldByName(QStringLiteral("ID_OS"))->AsInteger(), id);
        EXPECT_EQ(horas->FieldByName(QStringLiteral("DATA_OS"))->AsDateTime().Value(),
            EncodeDate(2026, 3, 14).Value());
        EXPECT_EQ(horas->FieldByName(QStringLiteral("DATA_TRAB"))->AsDateTime().Value(),
            EncodeDate(2026, 3, 14).Value());
        horas->FieldByName(QStringLiteral("ID_FUNCIONARIO"))->SetAsInteger(2);
        // Only the start and the end are set. The time spent is worked out when the period is
        // saved: 08:00 to 10:30 gives 02:30:00.
        horas->FieldByName(QStringLiteral("HORA_INICIO"))
            ->SetAsDateTime(EncodeTime(p.hi, p.mi, 0, 0));
        horas->FieldByName(QStringLiteral("HORA_FIM"))->SetAsDateTime(EncodeTime(p.hf, p.mf, 0, 0));
        horas->FieldByName(QStringLiteral("REALIZADO"))
            ->SetAsString(QString::fromUtf8(p.realizado));
        ASSERT_TRUE(GravaDados(horas));
        const int idHora = horas->FieldByName(QStringLiteral("ID"))->AsInteger();
        EXPECT_EQ(
            Texto(QStringLiteral("select cast(tempo_gasto as time) from os_horas where id = %1")
                      .arg(idHora)),
            QLatin1String(p.tempo));
    }
    // Reopened so that the count comes from the saved rows and not from what the dataset still
    // held.
    ASSERT_TRUE(DmTrevolo->Dados_OSHoras(id));
    EXPECT_EQ(horas->RecordCount(), 2);

    // Closing the order (STATUS 5) sums the time spent and gathers the work done.
    ASSERT_TRUE(DmTrevolo->Dados_OS(id));
    os->Edit();
    os->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(5);
    ASSERT_TRUE(GravaDados(os));
    // 02:30 and 01:15 make 03:45. The order's field was never set here, so the sum comes from
    // saving it with status 5.
    EXPECT_EQ(
        Texto(QStringLiteral("select cast(tempo_gasto as time) from ord_servico where id = %1")
                  .arg(id)),
        QStringLiteral("03:45:00"));
    EXPECT_EQ(Texto(QStringLiteral("select realizado from ord_servico where id = %1").arg(id)),
        QStringLiteral("Troca de peça. Teste final."));
}

TEST_F(ComprasTest, ServiceOrdersOfAPeriod)
{
    struct Ordem {
        int id;
        int dia;
        int status;
    };
    // Status 0 falls on days 1, 10 and 21, status 5 on day 10 and status 2 on day 20, all in March
    // 2026. Day 10 has two orders, for the one-day case.
    const Ordem ordens[] = { { 1, 1, 0 }, { 2, 10, 5 }, { 3, 10, 0 }, { 4, 20, 2 }, { 5, 21, 0 } };
    // The day is padded to two digits, so day 1 gives '2026-03-01'.
    for (const Ordem& o : ordens)
        Sql(QStringLiteral("insert into ord_servico (id, id_contato, data_os, status, idempresa) "
                           "values (%1, 1, '2026-03-%2', %3, 1)")
                .arg(o.id)
                .arg(o.dia, 2, 10, QLatin1Char('0'))
                .arg(o.status));
    struct Caso {
        const char* name;
        int de, ate, status;
        int quantos;
    };
    // Status 6 and above lists every status, and both ends of the period count. Days 1 to 20 hold
    // orders 1 to 4; with status 0 only orders 1 and 3 remain, as order 5 is on day 21.
    const Caso casos[] = {
        { "every_status", 1, 20, 6, 4 },
        { "status_above_6_lists_all", 1, 31, 9, 5 },
        { "status_0", 1, 20, 0, 2 },
        { "status_5", 1, 31, 5, 1 },
        { "one_day_inclusive", 10, 10, 6, 2 },
        { "none", 11, 19, 6, 0 },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // A time of day on the bounds does not move them off the day.
        const bool achou
            = DmTrevolo->Dados_OS(TDateTime::FromDateTime(QDate(2026, 3, c.de), QTime(18, 0)),
                TDateTime::FromDateTime(QDate(2026, 3, c.ate), QTime(9, 0)), c.status);
        // In "one_day_inclusive" the start at 18:00 is later than the end at 09:00, yet both
        // orders of day 10 must be found.
        EXPECT_EQ(achou, c.quantos > 0);
        EXPECT_EQ(DmTrevolo->CdsOS->RecordCount(), c.quantos);
    }
    // The form with a single ID ignores period and status, and returns false when there is no such
    // order.
    ASSERT_TRUE(DmTrevolo->Dados_OS(4));
    EXPECT_EQ(DmTrevolo->CdsOS->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 2);
    EXPECT_FALSE(DmTrevolo->Dados_OS(99));
}

} // namespace
