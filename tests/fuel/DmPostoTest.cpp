// The fuel module's datasets: the openers and the rows they bring, a replaced statement
// on a plain reopen, the new-record defaults, the fueling stamp and the composite key of
// the LMC pages.
#include "PostoFixture.h"

#include <functional>
#include <vector>

namespace {

// Runs the fuel module's openers against a small station and compares the ids left in each dataset
// with an expected list. Many tests are a table of cases: the opener is called, its boolean must
// say whether rows were found, and Coluna reads the ids. The datasets are reached through DmPosto
// and keep the statement of their last opener, so each case has to call its own opener before it
// reads. The saving tests go on with Append or Edit and GravaDados, then check the stored row
// through SQL, a reopen or a stamp check.
class DmPostoTest : public PostoFixture { };

TEST_F(DmPostoTest, EveryDatasetOpensOnTheSchema)
{
    // These are opened directly, with no opener called first in this test, so the statement each
    // one already holds has to run on the schema as it stands.
    for (TClientDataSet* cds : { DmPosto->CdsAbastecimentos.get(), DmPosto->CdsAbastTemp.get(),
             DmPosto->CdsPlacasAbastec.get(), DmPosto->CdsTanquePerda.get(),
             DmPosto->CdsBicoComunica.get(), DmPosto->CdsConfigPosto.get(),
             DmPosto->CdsLivroLMC.get() }) {
        SCOPED_TRACE(cds->objectName().toStdString());
        cds->Open();
        EXPECT_TRUE(cds->Active());
        cds->Close();
    }
    // An opener returns whether it found rows, not whether it ran. Nozzle 01, pump 1 and tank 1
    // exist, so the first three give true; the last four have nothing to find and must give false
    // without failing. Dados_Bicos takes a nozzle code when given text, and a pump and a tank when
    // given two integers.
    EXPECT_TRUE(DmPosto->Dados_Bicos(QStringLiteral("01")));
    EXPECT_TRUE(DmPosto->Dados_Bomba(1));
    EXPECT_TRUE(DmPosto->Dados_Tanque(1));
    EXPECT_FALSE(DmPosto->Dados_Bomba_Lacre(1));
    EXPECT_FALSE(DmPosto->Dados_LivroLMCPag(1));
    EXPECT_FALSE(DmPosto->Dados_Bicos_Perda(5));
    EXPECT_FALSE(DmPosto->Dados_TanquePerda());
}

TEST_F(DmPostoTest, FuelingOpeners)
{
    // A fueling carries only a nozzle code, and its pump is found through the nozzle: 01 and 02
    // are on pump 1, 03 on pump 2 and 04 on pump 3. The last argument is the status. Statuses 1
    // and 3 belong in the default list, so 11, 12 and 13 stay, while 14, 15 and 17 (status 4, 2
    // and 4) drop out.
    InsereAbastecimento(11, "01", 1); // pump 1
    InsereAbastecimento(12, "03", 3); // pump 2
    InsereAbastecimento(13, "04", 1); // pump 3
    InsereAbastecimento(14, "04", 4);
    InsereAbastecimento(15, "02", 2);
    InsereAbastecimento(17, "01", 4);
    // The id decides how the other filters count. Zero lists statuses 1 and 3, narrowed by the
    // pump when that is not zero. A positive id brings that row alone: 17 has status 4 and is on
    // pump 1, yet asking for pump 2 still finds it. A negative id lifts the status filter, so all
    // six rows come.
    const struct {
        const char* name;
        int bomba;
        int id;
        QList<int> esperados;
    } casos[] = {
        { "pending_or_nf_of_every_pump", 0, 0, { 11, 12, 13 } },
        { "pending_or_nf_of_pump_3", 3, 0, { 13 } },
        { "pending_or_nf_of_pump_1", 1, 0, { 11 } },
        { "one_fueling_whatever_its_status", 0, 17, { 17 } },
        { "pump_is_ignored_for_one_fueling", 2, 17, { 17 } },
        { "missing_fueling", 0, 99, {} },
        { "negative_id_lists_everything", 0, -1, { 11, 12, 13, 14, 15, 17 } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DmPosto->Dados_Abastecimentos(c.bomba, c.id), !c.esperados.isEmpty());
        EXPECT_EQ(Coluna(DmPosto->CdsAbastecimentos.get()), c.esperados);
        // Checked in every case, the empty one included, because the opener replaces the statement
        // and the field must keep its display format through that.
        EXPECT_EQ(
            DmPosto->CdsAbastecimentos->FieldByName(QStringLiteral("LITROS"))->DisplayFormat(),
            QStringLiteral("###,###,###0.000"));
    }
}

// A concentrator code left on an old nozzle beside its replacement must not list a
// fueling twice: the pending-fueling run would put it on two coupons.
TEST_F(DmPostoTest, NozzleCodeRegisteredTwiceListsEachFuelingOnce)
{
    // Nozzle 5 repeats code 04 of nozzle 4, but on pump 2 and inactive. Fuelings 11 and 12 now
    // match two nozzles, so a plain join by code would give 11, 11, 12, 12, 13. Coluna's list is
    // compared whole, so a repeated id fails the case.
    Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, "
                       "ativo) values (5, 2, 2, '04', 'N')"));
    InsereAbastecimento(11, "04", 1);
    InsereAbastecimento(12, "04", 3);
    InsereAbastecimento(13, "01", 1);
    // The inactive nozzle still counts when filtering by pump: 11 and 12 are listed for pump 3 and
    // for pump 2 alike. Each case names its dataset because Dados_Abastecimentos and
    // Dados_Abastecimentos1 fill different ones, and both must keep the ids single.
    const struct {
        const char* name;
        std::function<bool()> abre;
        TClientDataSet* cds;
        QList<int> esperados;
    } casos[] = {
        { "every_pump", [] { return DmPosto->Dados_Abastecimentos(0, 0); },
            DmPosto->CdsAbastecimentos.get(), { 11, 12, 13 } },
        { "pump_of_the_new_nozzle", [] { return DmPosto->Dados_Abastecimentos(3, 0); },
            DmPosto->CdsAbastecimentos.get(), { 11, 12 } },
        { "pump_of_the_old_nozzle", [] { return DmPosto->Dados_Abastecimentos(2, 0); },
            DmPosto->CdsAbastecimentos.get(), { 11, 12 } },
        { "one_fueling", [] { return DmPosto->Dados_Abastecimentos(0, 11); },
            DmPosto->CdsAbastecimentos.get(), { 11 } },
        { "not_yet_on_a_coupon", [] { return DmPosto->Dados_Abastecimentos1(0, 0); },
            DmPosto->CdsAbastecimentos1.get(), { 11, 12, 13 } },
        { "not_yet_on_a_coupon_of_pump_3", [] { return DmPosto->Dados_Abastecimentos1(3, 0); },
            DmPosto->CdsAbastecimentos1.get(), { 11, 12 } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.abre());
        EXPECT_EQ(Coluna(c.cds), c.esperados);
    }
}

TEST_F(DmPostoTest, NozzleOpeners)
{
    // Zero leaves that filter out, and two values must both hold: pump 1 has nozzles 1 and 2, tank
    // 1 has 1 and 3, so pump 1 with tank 2 leaves only 2. The last two codes must be compared as
    // plain text. Pasted into the statement, the first would break it and the second would list
    // every nozzle; an overlong code has to find nothing rather than raise an error.
    const struct {
        const char* name;
        // A callable instead of stored arguments, since the cases use overloads with different
        // parameters.
        std::function<bool()> abre;
        QList<int> esperados;
    } casos[] = {
        { "every_nozzle", [] { return DmPosto->Dados_Bicos(); }, { 1, 2, 3, 4 } },
        { "no_filter", [] { return DmPosto->Dados_Bicos(0, 0); }, { 1, 2, 3, 4 } },
        { "pump_1", [] { return DmPosto->Dados_Bicos(1, 0); }, { 1, 2 } },
        { "tank_1", [] { return DmPosto->Dados_Bicos(0, 1); }, { 1, 3 } },
        { "pump_1_tank_2", [] { return DmPosto->Dados_Bicos(1, 2); }, { 2 } },
        { "pump_3_tank_1", [] { return DmPosto->Dados_Bicos(3, 1); }, {} },
        { "by_code", [] { return DmPosto->Dados_Bicos(QStringLiteral("03")); }, { 3 } },
        { "code_with_quote", [] { return DmPosto->Dados_Bicos(QStringLiteral("0'")); }, {} },
        { "code_longer_than_column",
            [] { return DmPosto->Dados_Bicos(QStringLiteral("01' or '1'='1")); }, {} },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.abre(), !c.esperados.isEmpty());
        EXPECT_EQ(Coluna(DmPosto->CdsBicos.get()), c.esperados);
    }
}

TEST_F(DmPostoTest, NozzleLossOpeners)
{
    // Rows 1 and 3 differ only in trava_abast and rows 1 and 2 only in pendente, so a filter that
    // is ignored shows up as an extra id. Row 4 repeats the values of row 3 on another nozzle.
    const struct {
        int id;
        const char* bico;
        const char* pendente;
        const char* trava;
    } perdas[] = { { 1, "01", "S", "N" }, { 2, "01", "N", "N" }, { 3, "01", "S", "S" },
        { 4, "02", "S", "S" } };
    for (const auto& p : perdas)
        Sql(QStringLiteral("insert into bico_perdas (id, numbico, volume, pendente, trava_abast) "
                           "values (%1, '%2', 1, '%3', '%4')")
                .arg(p.id)
                .arg(QLatin1String(p.bico), QLatin1String(p.pendente), QLatin1String(p.trava)));
    // The tipo column filters on trava_abast: 1 wants 'N', 2 wants 'S' and 0 takes both. With
    // pendente 'S' on nozzle 01, rows 1 and 3 remain; tipo 2 then keeps 3, and tipo 1 keeps 1.
    const struct {
        const char* name;
        const char* bico;
        const char* pendente;
        int tipo;
        QList<int> esperados;
    } casos[] = {
        { "every_loss_of_the_nozzle", "01", "", 0, { 1, 2, 3 } },
        { "pending_and_locked", "01", "S", 2, { 3 } },
        { "pending_and_unlocked", "01", "S", 1, { 1 } },
        { "not_pending", "01", "N", 0, { 2 } },
        { "other_nozzle", "02", "", 0, { 4 } },
        { "quote_in_pending_is_data", "01", "S' or '1'='1", 0, {} },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DmPosto->Dados_Bicos_Perda(
                      QString::fromUtf8(c.bico), QString::fromUtf8(c.pendente), c.tipo),
            !c.esperados.isEmpty());
        EXPECT_EQ(Coluna(DmPosto->CdsBicoPerda.get()), c.esperados);
    }
    // With a single integer the opener looks for the loss's own id, not for a nozzle: row 2 is
    // found although it belongs to nozzle 01 and is not pending.
    EXPECT_TRUE(DmPosto->Dados_Bicos_Perda(2));
    EXPECT_EQ(Coluna(DmPosto->CdsBicoPerda.get()), QList<int> { 2 });
}

TEST_F(DmPostoTest, PumpAndTankOpeners)
{
    // Called without an argument, these openers list every row in id order; with one they bring
    // that id alone, and an unknown id such as 9 gives false.
    EXPECT_TRUE(DmPosto->Dados_Bomba());
    EXPECT_EQ(Coluna(DmPosto->CdsBombas.get()), (QList<int> { 1, 2, 3 }));
    EXPECT_TRUE(DmPosto->Dados_Bomba(2));
    EXPECT_EQ(Coluna(DmPosto->CdsBombas.get()), QList<int> { 2 });
    EXPECT_FALSE(DmPosto->Dados_Bomba(9));
    EXPECT_TRUE(DmPosto->Dados_Tanque());
    EXPECT_EQ(Coluna(DmPosto->CdsTanques.get()), (QList<int> { 1, 2 }));
    EXPECT_TRUE(DmPosto->Dados_Tanque(2));
    EXPECT_EQ(Coluna(DmPosto->CdsTanques.get()), QList<int> { 2 });
}

// A window that reopens a dataset by itself must see what the last opener chose.
TEST_F(DmPostoTest, ReplacedStatementStaysForThePlainReopen)
{
    // One fueling on pump 1 and one on pump 3, so that losing the pump filter on the reopen would
    // show 11 beside 13.
    InsereAbastecimento(11, "01", 1);
    InsereAbastecimento(13, "04", 1);
    const struct {
        const char* name;
        std::function<bool()> abre;
        TClientDataSet* cds;
        QList<int> esperados;
    } casos[] = {
        { "fuelings_of_pump_3", [] { return DmPosto->Dados_Abastecimentos(3, 0); },
            DmPosto->CdsAbastecimentos.get(), { 13 } },
        { "nozzles_of_pump_1", [] { return DmPosto->Dados_Bicos(1, 0); }, DmPosto->CdsBicos.get(),
            { 1, 2 } },
        { "every_pump", [] { return DmPosto->Dados_Bomba(); }, DmPosto->CdsBombas.get(),
            { 1, 2, 3 } },
        { "one_tank", [] { return DmPosto->Dados_Tanque(1); }, DmPosto->CdsTanques.get(), { 1 } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.abre());
        // Close and Open run no opener, so the rows can only come from the statement the dataset
        // kept. Falling back to an unfiltered one would give four nozzles instead of 1 and 2.
        c.cds->Close();
        c.cds->Open();
        EXPECT_EQ(Coluna(c.cds), c.esperados);
    }
}

// Which fuelings can still go on a coupon: pending or NF-documented, with no coupon, and
// on no live order item other than CFOP 5929.
TEST_F(DmPostoTest, FuelingsNotYetOnACoupon)
{
    enum Item { Nenhum, Vivo, PedidoCancelado, Cfop5929 };
    // Three coupon numbers (null, 0 and 321) crossed with the four item states. A coupon number of
    // 0 counts as none, just like null. With either, only a live item takes the fueling off the
    // list; with 321 it is off whatever the item.
    const struct {
        const char* name;
        int coo; // -1: null
        Item item;
        bool listado;
    } casos[] = {
        { "null_coo_no_item", -1, Nenhum, true },
        { "null_coo_live_item", -1, Vivo, false },
        { "null_coo_cancelled_order", -1, PedidoCancelado, true },
        { "null_coo_5929_item", -1, Cfop5929, true },
        { "zero_coo_no_item", 0, Nenhum, true },
        { "zero_coo_live_item", 0, Vivo, false },
        { "zero_coo_cancelled_order", 0, PedidoCancelado, true },
        { "zero_coo_5929_item", 0, Cfop5929, true },
        { "coo_no_item", 321, Nenhum, false },
        { "coo_live_item", 321, Vivo, false },
        { "coo_cancelled_order", 321, PedidoCancelado, false },
        { "coo_5929_item", 321, Cfop5929, false },
    };
    int id = 100;
    QList<int> esperados;
    for (const auto& c : casos) {
        ++id;
        // Odd ids get status 1 and even ids status 3, so both statuses that may be listed are
        // mixed through the cases: the first case is 101 with status 1, the second 102 with status
        // 3.
        InsereAbastecimento(id, "01", id % 2 ? 1 : 3, c.coo);
        if (c.listado)
            esperados << id;
        if (c.item == Nenhum)
            continue;
        // The order and its item reuse the fueling's id, since each %1 is replaced by the same
        // number. Case 102 gives order 102 and item values (102, 102, 101, '5656', 1, 102). The
        // 101 there is the product, not the first fueling.
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, cancelado) values (%1, 1, 1, 1, 1, '%2')")
                .arg(id)
                .arg(c.item == PedidoCancelado ? QStringLiteral("S") : QStringLiteral("N")));
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cfop, id_bico, "
                           "id_abastecimento) values (%1, %1, 101, '%2', 1, %1)")
                .arg(id)
                .arg(c.item == Cfop5929 ? QStringLiteral("5929") : QStringLiteral("5656")));
    }
    // Statuses 4 and 2 without a live item. They match no named case, so only the comparison of
    // the whole list can notice them if they appear.
    InsereAbastecimento(200, "01", 4);
    InsereAbastecimento(201, "01", 2);

    EXPECT_TRUE(DmPosto->Dados_Abastecimentos1(0, 0));
    // Read out before the later call with id 200 replaces the rows of the same dataset.
    const QList<int> listados = Coluna(DmPosto->CdsAbastecimentos1.get());
    // The counter starts over so that the increment inside contains gives each case the id it had
    // when inserted. The cases must be walked in the same order, once each.
    id = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listados.contains(++id), c.listado);
    }
    EXPECT_EQ(listados, esperados);
    // Asking by id skips the status filter here as well: 200 has status 4 and is still found.
    EXPECT_TRUE(DmPosto->Dados_Abastecimentos1(0, 200));
    EXPECT_EQ(Coluna(DmPosto->CdsAbastecimentos1.get()), QList<int> { 200 });
}

TEST_F(DmPostoTest, NewRecordDefaults)
{
    // Dates and times as the fields' own text of the fake clock's moment.
    const QString hoje = DateTimeToStr(EncodeDate(2026, 3, 14));
    // A time with no date part. Adding it to the date gives momento, which a new nozzle loss holds
    // in both DATA_MOVTO and HORA_MOVTO, while the other records split the moment into DATA and
    // HORA.
    const QString agora = DateTimeToStr(EncodeTime(10, 30, 0, 0));
    const QString momento
        = DateTimeToStr(EncodeDate(2026, 3, 14) + EncodeTime(10, 30, 0, 0).Value());
    // Each case opens its dataset, since a row can only be appended to an open one, and names the
    // generator its ID comes from. A field paired with QString() must get no default. For a
    // fueling that includes MD5REGISTRO: the stamp belongs to the save, not to the new record.
    const struct {
        const char* name;
        std::function<TClientDataSet*()> abre;
        const char* gerador;
        std::vector<std::pair<const char*, QString>> campos;
    } casos[] = {
        { "fueling",
            [] {
                DmPosto->Dados_Abastecimentos(0, 0);
                return DmPosto->CdsAbastecimentos.get();
            },
            "ABASTECIMENTOS_ID",
            { { "DATA", hoje }, { "HORA", agora }, { "STATUS_ABASTEC", QStringLiteral("1") },
                { "REMANECENTE", QStringLiteral("N") }, { "AUTOMATICO", QStringLiteral("N") },
                { "MD5REGISTRO", QString() } } },
        { "pending_fueling",
            [] {
                DmPosto->Dados_AbastTemp();
                return DmPosto->CdsAbastTemp.get();
            },
            "ABAST_PENDENTE_ID",
            { { "DATA", hoje }, { "HORA", agora }, { "STATUS_ABASTEC", QStringLiteral("1") },
                { "REMANECENTE", QStringLiteral("N") }, { "AUTOMATICO", QStringLiteral("N") } } },
        { "nozzle",
            [] {
                DmPosto->Dados_Bicos();
                return DmPosto->CdsBicos.get();
            },
            "BICOS_ABASTEC_ID", { { "ATIVO", QString() }, { "PRECO", QString() } } },
        { "pump",
            [] {
                DmPosto->Dados_Bomba();
                return DmPosto->CdsBombas.get();
            },
            "BOMBAS_ABASTEC_ID", { { "BOMBA_NUMERO", QString() } } },
        { "tank",
            [] {
                DmPosto->Dados_Tanque();
                return DmPosto->CdsTanques.get();
            },
            "TANQUES_ABASTEC_ID", { { "ID_PRODUTO", QString() } } },
        { "seal_of_the_pump_shown",
            [] {
                // The earlier pump case left CdsBombas listing every pump, starting at 1.
                // Narrowing it to pump 2 before opening the seals makes sure the new seal's
                // ID_BOMBA is 2 and not that of the first pump.
                DmPosto->Dados_Bomba(2);
                DmPosto->Dados_Bomba_Lacre(2);
                return DmPosto->CdsBombasLacre.get();
            },
            "BOMBAS_LACRES_ID", { { "ID_BOMBA", QStringLiteral("2") } } },
        { "intervention",
            [] {
                DmPosto->Dados_PlacaAbastec();
                return DmPosto->CdsPlacasAbastec.get();
            },
            "PLACAS_ABASTEC_ID", { { "DATA", hoje }, { "HORA", agora } } },
        { "nozzle_loss",
            [] {
                DmPosto->Dados_Bicos_Perda(QStringLiteral("01"), QString(), 0);
                return DmPosto->CdsBicoPerda.get();
            },
            "BICO_PERDAS_ID",
            { { "PENDENTE", QStringLiteral("S") }, { "DATA_MOVTO", momento },
                { "HORA_MOVTO", momento } } },
        { "concentrator_settings",
            [] {
                DmPosto->Dados_ConfigPosto();
                return DmPosto->CdsConfigPosto.get();
            },
            "CONFIG_POSTO_ID",
            { { "PORTA_CBC", QStringLiteral("0") }, { "IP_CBC", QStringLiteral("localhost") },
                { "TIPO_CBC", QStringLiteral("0") }, { "PORTA_IP_CBC", QStringLiteral("2001") },
                { "CBC_IDENTIFICADOR", QStringLiteral("N") } } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        TClientDataSet* cds = c.abre();
        cds->Append();
        // gen_id with a step of 0 reads the generator without advancing it. Append has already
        // drawn the ID, so the two are equal as long as nothing else draws from that generator in
        // between.
        EXPECT_EQ(cds->FieldByName(QStringLiteral("ID"))->AsInteger(),
            static_cast<int>(Numero(QStringLiteral("select gen_id(%1, 0) from rdb$database")
                                        .arg(QLatin1String(c.gerador)))));
        // Drawn ids have to stay clear of the small ones that tests insert by hand, such as 11 or
        // 201.
        EXPECT_GT(cds->FieldByName(QStringLiteral("ID"))->AsInteger(), 1000);
        for (const auto& [campo, valor] : c.campos)
            EXPECT_EQ(cds->FieldByName(QLatin1String(campo))->AsString(), valor) << campo;
        // Drops the new row, so nothing reaches the table and the next case starts with no edit
        // pending. The generator number stays used.
        cds->Cancel();
    }
}

TEST_F(DmPostoTest, ConcentratorSettingsRowIsSavedWithItsDefaults)
{
    EXPECT_FALSE(DmPosto->Dados_ConfigPosto());
    DmPosto->CdsConfigPosto->Append();
    // No field is set between Append and the save, so the defaults alone must make a row the table
    // accepts.
    ASSERT_TRUE(GravaDados(DmPosto->CdsConfigPosto.get()));
    EXPECT_EQ(Numero(QStringLiteral("select porta_ip_cbc from config_posto")), 2001);
    EXPECT_TRUE(DmPosto->Dados_ConfigPosto());
    EXPECT_EQ(DmPosto->CdsConfigPosto->FieldByName(QStringLiteral("IP_CBC"))->AsString(),
        QStringLiteral("localhost"));
}

TEST_F(DmPostoTest, FuelingSavedThroughTheDatasetCarriesAValidStamp)
{
    DmPosto->Dados_Abastecimentos(0, 0);
    TClientDataSet* cds = DmPosto->CdsAbastecimentos.get();
    cds->Append();
    cds->FieldByName(QStringLiteral("NUM_BICO"))->SetAsString(QStringLiteral("01"));
    // The values are demanding for a stamp over the record: 5.79 x 12.345 is 71.47755, with more
    // decimals than the fields beside it, and the description ends in a space. CarimboConfere gets
    // only the id, so it has to judge the row as stored.
    cds->FieldByName(QStringLiteral("ENCERRANTE"))->SetAsFloat(1234.567);
    cds->FieldByName(QStringLiteral("LITROS"))->SetAsFloat(12.345);
    cds->FieldByName(QStringLiteral("PRECO_UNIT"))->SetAsFloat(5.79);
    cds->FieldByName(QStringLiteral("VALOR_TOTAL"))->SetAsFloat(5.79 * 12.345);
    cds->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("GASOLINA COMUM "));
    // The fueling took place the evening before the fake clock's day, so DATA_ABAST and
    // HORA_ABASTEC differ from the DATA and HORA filled in by default.
    cds->FieldByName(QStringLiteral("DATA_ABAST"))->SetAsDateTime(EncodeDate(2026, 3, 13));
    cds->FieldByName(QStringLiteral("HORA_ABASTEC"))->SetAsDateTime(EncodeTime(23, 59, 58, 0));
    const int id = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_TRUE(GravaDados(cds));
    EXPECT_TRUE(CarimboConfere(id));

    // A later edit through the dataset stamps the row again.
    ASSERT_TRUE(DmPosto->Dados_Abastecimentos(0, id));
    // The pointer still refers to the same dataset, which the opener has just reloaded with the
    // saved row alone, so Edit acts on that row.
    cds->Edit();
    cds->FieldByName(QStringLiteral("STATUS_ABASTEC"))->SetAsInteger(2);
    ASSERT_TRUE(GravaDados(cds));
    EXPECT_TRUE(CarimboConfere(id));
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos")), 2);
}

// The record stamp check of the fiscal files over fuelings (type 9).
TEST_F(DmPostoTest, TheStampCheckOfAFuelingHoldsOnlyForTheRowAsSaved)
{
    DmPosto->Dados_Abastecimentos(0, 0);
    TClientDataSet* cds = DmPosto->CdsAbastecimentos.get();
    cds->Append();
    cds->FieldByName(QStringLiteral("NUM_BICO"))->SetAsString(QStringLiteral("01"));
    cds->FieldByName(QStringLiteral("LITROS"))->SetAsFloat(10);
    cds->FieldByName(QStringLiteral("VALOR_TOTAL"))->SetAsFloat(57.9);
    const int id = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_TRUE(GravaDados(cds));
    // Writes straight to the table, so no save through the dataset can renew the stamp. The set
    // clause must arrive complete, because a %2 left in it would be filled with the id.
    const auto altera = [id](const QString& set) {
        Sql(QStringLiteral("update abastecimentos %1 where id = %2").arg(set).arg(id));
    };
    // Reloads the row so that the stamp kept for the repairs below is the one in the database. An
    // MD5 written in hexadecimal has 32 digits.
    ASSERT_TRUE(DmPosto->Dados_Abastecimentos(0, id));
    const QString carimbo = cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString();
    ASSERT_EQ(carimbo.size(), 32);

    // The untouched row has to pass first, or the failures expected below would prove nothing. An
    // id with no fueling must give false.
    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(9, id, 0));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(9, id + 1000, 0));
    struct Caso {
        const char* nome;
        const char* set;
    };
    const Caso casos[] = {
        { "lower_case_stamp", "set md5registro = lower(md5registro)" },
        { "empty_stamp", "set md5registro = ''" },
        { "litres_changed_behind_the_system", "set litros = 11" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        altera(QLatin1String(c.set));
        EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(9, id, 0));
        // Puts back both columns whichever one the case changed, and checks that the row passes
        // again. Each case then starts from a valid row, and its failure comes from its own change
        // alone.
        altera(QStringLiteral("set litros = 10, md5registro = '%1'").arg(carimbo));
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(9, id, 0));
    }
}

TEST_F(DmPostoTest, LmcPageIsUpdatedByItsCompositeKey)
{
    // The page number also ends the date: page 2 is dated 2026-03-12.
    for (int pagina : { 1, 2, 3 })
        Sql(QStringLiteral("insert into livro_lmc_pag (num_livro, num_pagina, data_pagina, "
                           "id_produto, est_fechamento) values (7, %1, '2026-03-1%1', 101, 100)")
                .arg(pagina));
    // The same page number, date, product and stock in book 8. An update keyed on any of these
    // without the book would change this row too.
    Sql(QStringLiteral("insert into livro_lmc_pag (num_livro, num_pagina, data_pagina, "
                       "id_produto, est_fechamento) values (8, 2, '2026-03-12', 101, 100)"));
    ASSERT_TRUE(DmPosto->Dados_LivroLMCPag(7));
    TClientDataSet* cds = DmPosto->CdsLivroLMCPag.get();
    EXPECT_EQ(cds->RecordCount(), 3);
    ASSERT_TRUE(cds->Locate(QStringLiteral("NUM_PAGINA"), 2));
    cds->Edit();
    cds->FieldByName(QStringLiteral("EST_FECHAMENTO"))->SetAsFloat(42.5);
    ASSERT_TRUE(GravaDados(cds));
    // Book and page are packed into one number, 7 x 10 + 2 = 72. Had the page of book 8 been
    // changed as well, 82 would be in the list.
    EXPECT_EQ(Inteiros(QStringLiteral("select num_livro * 10 + num_pagina from livro_lmc_pag "
                                      "where est_fechamento = 42.5")),
        QList<int> { 72 });
    // Four rows were inserted with 100 and one was changed, so three must remain: pages 1 and 3 of
    // book 7 and page 2 of book 8.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from livro_lmc_pag where "
                                    "est_fechamento = 100")),
        3);
}

TEST_F(DmPostoTest, DisplayFormatsAndMasks)
{
    // None of these datasets is opened here, so their fields must already exist with their
    // settings. Dates and times have an input mask and no edit format; quantities and amounts have
    // no mask but two formats, shown with a point before the decimals and edited with a comma.
    const struct {
        TClientDataSet* cds;
        const char* campo;
        const char* exibicao;
        const char* mascara;
        const char* edicao;
    } casos[] = {
        { DmPosto->CdsBombasLacre.get(), "DATA_APLIC", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsLivroLMC.get(), "DATA_ABERTURA", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsLivroLMC.get(), "DATA_FECHAMENTO", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsLivroLMCPag.get(), "DATA_PAGINA", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsAbastecimentos.get(), "DATA", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsAbastecimentos1.get(), "DATA", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsTanques.get(), "DATA_ESTOQUE", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { DmPosto->CdsAbastecimentos.get(), "HORA", "hh:mm", "!90:00;1;", "" },
        { DmPosto->CdsAbastecimentos1.get(), "HORA_EMISSAO", "hh:mm", "!90:00;1;", "" },
        { DmPosto->CdsAbastecimentos1.get(), "HORA_ABASTEC", "hh:mm", "!90:00;1;", "" },
        { DmPosto->CdsAbastecimentos.get(), "LITROS", "###,###,###0.000", "", "###,###,###0,000" },
        { DmPosto->CdsAbastecimentos1.get(), "ENCERRANTE", "###,###,###0.000", "",
            "###,###,###0,000" },
        { DmPosto->CdsAbastecimentos.get(), "VALOR_TOTAL", "###,###,###0.000", "",
            "###,###,###0,000" },
        { DmPosto->CdsTanques.get(), "EST_FISICO", "###,###,###0.000", "", "###,###,###0,000" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cds->objectName().toStdString() + "." + c.campo);
        TField* f = c.cds->FieldByName(QLatin1String(c.campo));
        EXPECT_EQ(f->DisplayFormat(), QLatin1String(c.exibicao));
        EXPECT_EQ(f->EditMask(), QLatin1String(c.mascara));
        EXPECT_EQ(f->EditFormat(), QLatin1String(c.edicao));
    }
}

} // namespace
