// The fuel-station routines and the in-memory fuel lists of the utility unit on a
// copy of the template database, and the lists' life with the shared data module.
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Win1252.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "trevolo/TrevoloTestUtil.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Swaps the global FormatSettings for the lifetime of a scope. The destructor puts the saved copy
// back however the scope ends, including the early return of a failed ASSERT, so one table row's
// separators don't leak into the next row or test.
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings& s)
        : m_saved(FormatSettings)
    {
        // The old settings must be in m_saved before this assignment. The initializer list
        // guarantees it, since it runs ahead of the constructor body.
        FormatSettings = s;
    }
    ~ScopedFormatSettings() { FormatSettings = m_saved; }

private:
    TFormatSettings m_saved;
};

// A station: product 50 (tank 1, id 10) behind nozzles "01" (pump 1) and "02" (pump 2),
// product 60 (tank 2, id 20) behind nozzle "03" (pump 2); product 70 has no tank.
class uLibraryPosto : public TemplateDatabaseTest {
protected:
    // The base set-up comes first because Connection() is used right after it. The routines under
    // test take no connection or company argument, so both are handed over through the globals
    // gConexao and gIDEmpresa, with company 1 as the current one.
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        gConexao = Connection();
        gIDEmpresa = 1;
        // Whatever rows the template brings are cleared from these tables, so the fixed ids used
        // below can't collide and exact results such as a count of three nozzles hold.
        for (const char* tabela : { "tanques_abastec", "bombas_abastec", "bicos_abastec",
                 "abastecimentos", "placas_abastec", "registro61", "pedido_itens", "estoque" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        // Tank and pump ids (10, 20, 100, 200) differ on purpose from their numbers (1, 2). A
        // routine that confuses the two gives a visibly wrong result, as when tank 10 is looked up
        // by number and must not be found.
        Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto)"
                           " values (10, 1, 50)"));
        Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto)"
                           " values (20, 2, 60)"));
        Sql(QStringLiteral("insert into bombas_abastec (id, bomba_numero) values (100, 1)"));
        Sql(QStringLiteral("insert into bombas_abastec (id, bomba_numero) values (200, 2)"));
        // A nozzle row joins everything: id_tanque leads to the product, id_bomba to the pump, and
        // bico_concentrador is the two-character code the routines are called with. Nozzles 01 and
        // 02 share tank 10, so product 50 can be reached through two codes.
        Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador)"
                           " values (1, 10, 100, '01')"));
        Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador)"
                           " values (2, 10, 200, '02')"));
        Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador)"
                           " values (3, 20, 200, '03')"));
    }

    void TearDown() override
    {
        // Checked while the connection still exists: a routine that opened a transaction and left
        // it open fails the test here.
        EXPECT_FALSE(Connection()->InTransaction());
        // The lists are heap objects held by globals, so they outlive a test unless freed. Setting
        // the pointers to null keeps the next test from deleting them twice, and deleting null is
        // harmless for tests that made no list.
        delete gCdsEncerrantes;
        gCdsEncerrantes = nullptr;
        delete gCdsBicos;
        gCdsBicos = nullptr;
        // The global is dropped before the base tear-down so that it doesn't keep pointing at a
        // connection the fixture is finished with.
        gConexao = nullptr;
        gIDEmpresa = 0;
        TemplateDatabaseTest::TearDown();
    }

    // Litres arrive as text and go into the SQL unquoted, so a value like 10.125 reaches the
    // database exactly as written. The time column takes a full timestamp, date included, which
    // matters to the tests that bound litres by a moment.
    void Abastecimento(int id, const char* bico, int produto, int status, const char* data,
        const char* hora, const char* litros, const char* automatico = "N")
    {
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, idproduto, status_abastec,"
                           " data_abast, hora_abastec, litros, automatico)"
                           " values (%1, '%2', %3, %4, '%5', '%6', %7, '%8')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(produto)
                .arg(status)
                .arg(QLatin1String(data), QLatin1String(hora), QLatin1String(litros),
                    QLatin1String(automatico)));
    }
};

// --- in-memory lists ----------------------------------------------------------------------

TEST_F(uLibraryPosto, ListsAreMadeEmptyAndOpenWithTheirFieldsInOrder)
{
    // A tamanho of 0 means the size isn't checked, as for the integer and float fields; a string
    // field states its length.
    struct Campo {
        const char* nome;
        TFieldType tipo;
        int tamanho;
    };
    const struct {
        const char* name;
        void (*cria)();
        // The address of the global is kept, not its value: the pointer is filled when cria runs,
        // which is after this table has been built.
        TClientDataSet** lista;
        std::vector<Campo> campos;
    } casos[] = {
        { "totalizers", CriaTabelaEncerrantes, &gCdsEncerrantes,
            { { "TANQUE", ftInteger, 0 }, { "BOMBA", ftInteger, 0 }, { "BICO", ftString, 2 },
                { "EI", ftFloat, 0 }, { "EF", ftFloat, 0 }, { "AUTO", ftString, 1 } } },
        { "nozzles", CriaTabelaBicos, &gCdsBicos,
            { { "TANQUE", ftInteger, 0 }, { "BOMBA", ftInteger, 0 }, { "BICO", ftString, 2 } } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        c.cria();
        TClientDataSet* lista = *c.lista;
        ASSERT_NE(lista, nullptr);
        EXPECT_TRUE(lista->Active());
        EXPECT_TRUE(lista->IsEmpty());
        // This has to be an ASSERT: the loop below indexes campos by the list's own field count
        // and would run past the vector if the two differed.
        ASSERT_EQ(lista->FieldCount(), static_cast<int>(c.campos.size()));
        for (int i = 0; i < lista->FieldCount(); ++i) {
            EXPECT_EQ(lista->Fields(i)->FieldName(), QLatin1String(c.campos[i].nome));
            EXPECT_EQ(lista->Fields(i)->DataType(), c.campos[i].tipo);
            if (c.campos[i].tamanho > 0) {
                EXPECT_EQ(lista->Fields(i)->Size(), c.campos[i].tamanho);
            }
        }

        // Made again (a second data module), the list starts over empty.
        lista->Append();
        lista->FieldByName(QStringLiteral("TANQUE"))->SetAsInteger(1);
        lista->Post();
        // The second call may replace the object, so the checks after it read the global again
        // through c.lista and leave the local pointer alone, which could be dangling by then.
        c.cria();
        ASSERT_NE(*c.lista, nullptr);
        EXPECT_TRUE((*c.lista)->Active());
        EXPECT_TRUE((*c.lista)->IsEmpty());
    }
}

TEST_F(uLibraryPosto, TotalizersOfAnOrderPerItemOrGroupedAreAppended)
{
    // Order 7: two fuelings on nozzle 01 (one automatic), one on nozzle 03, and a
    // non-fuel item; order 8 has no fuel item.
    Abastecimento(1, "01", 50, 1, "2024-03-05", "2024-03-05 08:00:00", "10");
    Abastecimento(2, "01", 50, 1, "2024-03-05", "2024-03-05 08:10:00", "5");
    Abastecimento(3, "03", 60, 1, "2024-03-05", "2024-03-05 08:20:00", "7", "S");
    Abastecimento(4, "01", 50, 1, "2024-03-05", "2024-03-05 08:30:00", "2");
    // The third argument fills seven columns at once, from idproduto to id_abastecimento, as ready
    // SQL text. That lets a non-fuel item pass null for the tank, pump, nozzle, readings and
    // fueling.
    const auto item = [this](int id, int pedido, const char* combustivel) {
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, id_tanque,"
                           " id_bomba, id_bico, ei, ef, id_abastecimento) values (%1, %2, %3)")
                .arg(id)
                .arg(pedido)
                .arg(QLatin1String(combustivel)));
    };
    // The readings form a chain: item 1 ends at 1010.5, where item 2 begins, and each difference
    // equals the litres of its fueling (10, 5, 7 and 2). The AUTO value expected later comes from
    // the linked fueling, and number 3, on nozzle 03, is the one stored with 'S'.
    item(1, 7, "50, 10, 100, 1, 1000.5, 1010.5, 1");
    item(2, 7, "50, 10, 100, 1, 1010.5, 1015.5, 2");
    item(3, 7, "60, 20, 200, 3, 300, 307, 3");
    item(4, 7, "99, null, null, null, null, null, null");
    item(5, 8, "99, null, null, null, null, null, null");
    item(6, 9, "50, 10, 100, 1, 1015.5, 1017.5, 4");

    // Turns the list into one line of text per record so that a whole list is compared in one go.
    // Sorting by nozzle and opening reading first makes the result independent of the order in
    // which records were appended.
    const auto linhas = [](TClientDataSet* cds) {
        QStringList texto;
        cds->SetIndexFieldNames(QStringLiteral("BICO;EI"));
        for (cds->First(); !cds->Eof(); cds->Next())
            texto << QStringLiteral("T%1 B%2 %3 %4-%5 %6")
                         .arg(cds->FieldByName(QStringLiteral("TANQUE"))->AsInteger())
                         .arg(cds->FieldByName(QStringLiteral("BOMBA"))->AsInteger())
                         .arg(cds->FieldByName(QStringLiteral("BICO"))->AsString())
                         .arg(cds->FieldByName(QStringLiteral("EI"))->AsFloat())
                         .arg(cds->FieldByName(QStringLiteral("EF"))->AsFloat())
                         .arg(cds->FieldByName(QStringLiteral("AUTO"))->AsString());
        return texto;
    };

    CriaTabelaEncerrantes();
    // Ungrouped, each fuel item gives a record of its own: two for nozzle 01 and one for nozzle
    // 03. Item 4 has no tank or nozzle and is left out.
    CarregaEncerrantesPedido(gCdsEncerrantes, 7, false);
    EXPECT_EQ(linhas(gCdsEncerrantes),
        (QStringList { QStringLiteral("T1 B1 01 1000.5-1010.5 N"),
            QStringLiteral("T1 B1 01 1010.5-1015.5 N"), QStringLiteral("T2 B2 03 300-307 S") }));
    // The load must leave no record half entered in insert or edit state.
    EXPECT_EQ(gCdsEncerrantes->State(), dsBrowse);

    // The list is made anew because loading appends; without this the three ungrouped records
    // would still be there.
    CriaTabelaEncerrantes();
    // Grouped, the two items of nozzle 01 become one record running from the first opening to the
    // last closing reading: 1000.5-1010.5 and 1010.5-1015.5 give 1000.5-1015.5.
    CarregaEncerrantesPedido(gCdsEncerrantes, 7, true);
    EXPECT_EQ(linhas(gCdsEncerrantes),
        (QStringList {
            QStringLiteral("T1 B1 01 1000.5-1015.5 N"), QStringLiteral("T2 B2 03 300-307 S") }));

    // The target is not emptied; an order without fuel adds nothing.
    CarregaEncerrantesPedido(gCdsEncerrantes, 8, true);
    CarregaEncerrantesPedido(gCdsEncerrantes, 8, false);
    CarregaEncerrantesPedido(gCdsEncerrantes, 9, false);
    // Two grouped records of order 7, none from order 8 in either mode, and one from order 9 make
    // three.
    EXPECT_EQ(gCdsEncerrantes->RecordCount(), 3);
}

// --- look-ups -----------------------------------------------------------------------------

TEST_F(uLibraryPosto, NozzlePumpAndTankLookUps)
{
    EXPECT_EQ(ContaBicos(), 3);

    // The look-ups run while this table is being built, before the loop starts, so each row
    // already holds its result and the loop just compares.
    const struct {
        const char* name;
        bool obtido;
        bool esperado;
    } casos[] = {
        { "nozzle_registered", VerificaBico(QStringLiteral("02")), true },
        { "nozzle_unknown", VerificaBico(QStringLiteral("09")), false },
        { "nozzle_not_zero_filled", VerificaBico(QStringLiteral("1")), false },
        // A quote typed as a code is just text: no SQL error, nothing found.
        { "nozzle_with_quote", VerificaBico(QStringLiteral("1'")), false },
        { "nozzle_injection", VerificaBico(QStringLiteral("' or ''='")), false },
        { "nozzle_longer_than_the_column", VerificaBico(QStringLiteral("0123")), false },
        // Text comparison ignores trailing blanks, as it did for the code in quotes.
        { "nozzle_trailing_blanks", VerificaBico(QStringLiteral("02   ")), true },
        { "nozzle_empty", VerificaBico(QString()), false },
        { "pump_registered", VerificaBomba(2), true },
        { "pump_unknown", VerificaBomba(3), false },
        { "tank_registered", VerificaTanque(1), true },
        { "tank_unknown", VerificaTanque(10), false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.obtido, c.esperado);
    }

    EXPECT_EQ(RetornaBicoDoProduto(60), QStringLiteral("03"));
    // Two nozzles draw product 50 and the routine promises no order between them, so either code
    // is accepted.
    EXPECT_TRUE(RetornaBicoDoProduto(50) == QStringLiteral("01")
        || RetornaBicoDoProduto(50) == QStringLiteral("02"));
    // A product without a tank has no nozzle, and the answer is an empty string.
    EXPECT_EQ(RetornaBicoDoProduto(70), QString());

    Sql(QStringLiteral("delete from bicos_abastec"));
    EXPECT_EQ(ContaBicos(), 0);
}

TEST_F(uLibraryPosto, NozzleStockIsTheStockOfTheFuelInItsTank)
{
    // The stock rows belong to company 1, the current one from the set-up. The path runs from
    // nozzle code to tank, from tank to product and from product to stock, so nozzles 01 and 02
    // both report the 1234.5 of product 50.
    Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade)"
                       " values (1, 1, 50, 1234.5)"));
    Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade)"
                       " values (2, 1, 60, 80)"));
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico(QStringLiteral("01")), 1234.5);
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico(QStringLiteral("02")), 1234.5);
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico(QStringLiteral("03")), 80);
    // An unknown code gives 0, the same answer as an empty stock, so a caller can't tell the two
    // apart from the result. A code holding a quote is treated likewise and raises no SQL error.
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico(QStringLiteral("09")), 0);
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico(QStringLiteral("0'")), 0);
    // A typed code longer than the column matches no nozzle.
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico(QStringLiteral("0123456789A")), 0);
}

// --- litres, plates, Sintegra order numbers ------------------------------------------------

TEST_F(uLibraryPosto, LitresOfANozzleOnADateOrFromADateOn)
{
    // The first three rows are the ones that count: 10.125 + 4.5 = 14.625 on the 5th itself, and
    // 34.625 once the 20 litres of the 6th are added. Each later row differs from them in one
    // condition and carries a round amount, so a filter that lets it through shows in the sum.
    Abastecimento(1, "01", 50, 1, "2024-03-05", "2024-03-05 08:00:00", "10.125");
    Abastecimento(2, "01", 50, 1, "2024-03-05", "2024-03-05 18:00:00", "4.5");
    Abastecimento(3, "01", 50, 1, "2024-03-06", "2024-03-06 09:00:00", "20");
    Abastecimento(4, "01", 50, 2, "2024-03-05", "2024-03-05 10:00:00", "100"); // other status
    Abastecimento(5, "02", 50, 1, "2024-03-05", "2024-03-05 10:00:00", "200"); // other nozzle
    Abastecimento(6, "01", 60, 1, "2024-03-05", "2024-03-05 10:00:00", "300"); // other product
    Abastecimento(7, "01", 50, 1, "2024-03-04", "2024-03-04 10:00:00", "400"); // day before

    const TDateTime dia = EncodeDate(2024, 3, 5);
    const struct {
        const char* name;
        const char* bico;
        int status;
        // "N" limits the sum to the given date, while "P" takes that date and all later ones.
        const char* tipo;
        TDateTime data;
        double esperado;
    } casos[] = {
        { "on_the_date", "01", 1, "N", dia, 14.625 },
        { "from_the_date_on", "01", 1, "P", dia, 34.625 },
        { "other_status", "01", 2, "N", dia, 100 },
        { "nothing_that_day", "01", 1, "N", EncodeDate(2024, 3, 7), 0 },
        { "unknown_nozzle", "09", 1, "P", dia, 0 },
        { "nozzle_longer_than_column", "0123456789A", 1, "P", dia, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(
            RetornaLitrosBico(QLatin1String(c.bico), 50, c.status, QLatin1String(c.tipo), c.data),
            c.esperado);
    }
}

TEST_F(uLibraryPosto, LitresBoundedByTheTimeOfDayToTheSecond)
{
    // Each fueling weighs a different power of ten, so a total tells which rows were counted: 1110
    // means rows 2, 3 and 4, and 11 means rows 1 and 2.
    Abastecimento(1, "01", 50, 1, "2024-03-05", "2024-03-05 08:00:00", "1");
    Abastecimento(2, "01", 50, 1, "2024-03-05", "2024-03-05 12:30:00", "10");
    Abastecimento(3, "01", 50, 1, "2024-03-05", "2024-03-05 12:30:01", "100");
    Abastecimento(4, "01", 50, 1, "2024-03-05", "2024-03-05 18:00:00", "1000");
    Abastecimento(5, "01", 50, 1, "2024-03-06", "2024-03-06 07:00:00", "10000");

    const TDateTime dia = EncodeDate(2024, 3, 5);
    // The bound keeps hours, minutes and seconds: the milliseconds and any date part
    // are left out.
    const TDateTime meioDia = EncodeDate(2020, 1, 1) + EncodeTime(12, 30, 0, 700).Value();
    const struct {
        const char* name;
        const char* tipo;
        // 1 selects fuelings at or after the bound; the other values tried, 0 and 2, both select
        // those at or before it.
        int sentido;
        double esperado;
    } casos[] = {
        { "at_or_after", "N", 1, 1110 },
        { "at_or_before", "N", 0, 11 },
        { "other_direction_is_before", "N", 2, 11 },
        // From the date on, the bound is a moment of the date: the next day's 07:00 is
        // after 12:30 of the 5th, and not before it.
        { "from_the_date_on_after", "P", 1, 11110 },
        { "from_the_date_on_before", "P", 0, 11 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(RetornaLitrosBicoHora(QStringLiteral("01"), 50, 1, meioDia,
                             QLatin1String(c.tipo), dia, c.sentido),
            c.esperado);
    }
    EXPECT_DOUBLE_EQ(RetornaLitrosBicoHora(QStringLiteral("01"), 50, 1, meioDia,
                         QStringLiteral("N"), EncodeDate(2024, 3, 7), 1),
        0);
    // A code too long for the column must give 0 here as well, with the time bound in place, and
    // must not raise a database error.
    EXPECT_DOUBLE_EQ(RetornaLitrosBicoHora(QStringLiteral("0123456789A"), 50, 1, meioDia,
                         QStringLiteral("P"), dia, 0),
        0);
}

TEST_F(uLibraryPosto, PlateVolumesOfANozzleOnADate)
{
    int id = 0;
    // Captures by reference so that ++id hands every row a fresh key across calls. The volume is
    // raw SQL text, which allows null to be passed.
    const auto placa = [&](int bico, const char* data, const char* volume) {
        Sql(QStringLiteral("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data,"
                           " vespeb) values (%1, 10, 100, %2, '%3', %4)")
                .arg(++id)
                .arg(bico)
                .arg(QLatin1String(data), QLatin1String(volume)));
    };
    placa(1, "2024-03-05", "2.5");
    placa(1, "2024-03-05", "0.75");
    placa(1, "2024-03-06", "9");
    placa(2, "2024-03-05", "9");
    // A null volume must add nothing and must not turn the whole sum into null: 2.5 + 0.75 stays
    // 3.25.
    placa(1, "2024-03-05", "null");

    EXPECT_DOUBLE_EQ(RetornaTotalPlacas(1, EncodeDate(2024, 3, 5)), 3.25);
    // Nozzle 2 has a row on the 5th but none on the 6th, so a sum over no rows has to come back as
    // 0.
    EXPECT_DOUBLE_EQ(RetornaTotalPlacas(2, EncodeDate(2024, 3, 6)), 0);
}

// The interventions of a leftover-volume span: from a date on, or from the moment of
// the cut on, the intervention that makes the cut left out.
TEST_F(uLibraryPosto, PlateVolumesOfAPeriod)
{
    int id = 0;
    // The time is stored on 1899-12-30, day zero of TDateTime, so the column holds a pure time of
    // day and the date stands in its own column. Fuelings differ here: their time column carries
    // the real date.
    const auto placa = [&](const char* data, const char* hora, const char* volume) {
        Sql(QStringLiteral("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data,"
                           " hora, vespeb) values (%1, 10, 100, 1, '%2', '1899-12-30 %3', %4)")
                .arg(++id)
                .arg(QLatin1String(data), QLatin1String(hora), QLatin1String(volume)));
    };
    placa("2024-03-04", "12:00:00", "11");
    placa("2024-03-05", "08:00:00", "7");
    placa("2024-03-05", "09:00:00", "-500"); // the cut
    placa("2024-03-05", "10:00:00", "2");
    placa("2024-03-06", "07:00:00", "3");

    const TDateTime dia = EncodeDate(2024, 3, 5);
    // Equal to the time of the -500 row, to show that the bound is exclusive. The litres routine,
    // by contrast, includes a fueling at the bound itself.
    const TDateTime corte = EncodeTime(9, 0, 0, 0);
    const struct {
        const char* name;
        const char* tipo;
        // A null pointer means no time bound, in which case whole days are summed and the cut is
        // part of the total.
        const TDateTime* hora;
        int sentido;
        double esperado;
    } casos[] = {
        { "on_the_date", "N", nullptr, 0, 7 - 500 + 2 },
        { "from_the_date_on", "P", nullptr, 0, 7 - 500 + 2 + 3 },
        { "after_the_cut", "P", &corte, 1, 2 + 3 },
        { "after_the_cut_that_day", "N", &corte, 1, 2 },
        { "before_the_cut", "P", &corte, 0, 7 },
    };
    // The expected values in figures: -491 on the day, -488 from the day on, 5 after the cut and 7
    // before it. The 11 of the 4th stays out even of "before the cut", because the period starts
    // at the given date.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(
            RetornaTotalPlacas(1, dia, QLatin1String(c.tipo), c.hora, c.sentido), c.esperado);
    }
}

TEST_F(uLibraryPosto, FirstAndLastOrderNumberOfTheDateInTheCurrentCompany)
{
    int id = 0;
    const auto nota = [&](const char* data, const char* ordem, int empresa) {
        Sql(QStringLiteral("insert into registro61 (id, data_emissao, num_ordem, idproduto,"
                           " idempresa) values (%1, '%2', '%3', 1, %4)")
                .arg(++id)
                .arg(QLatin1String(data), QLatin1String(ordem))
                .arg(empresa));
    };
    // The numbers of the 5th are inserted out of order, so the lowest and highest can't be
    // mistaken for the first and last row stored. Number 000009 of company 2 and 000000 of the 6th
    // would become a new maximum or minimum if the company or date filter failed.
    nota("2024-03-05", "000002", 1);
    nota("2024-03-05", "000003", 1);
    nota("2024-03-05", "000001", 1);
    nota("2024-03-05", "000009", 2);
    nota("2024-03-06", "000000", 1);
    nota("2024-03-07", "000004", 1);

    const struct {
        const char* name;
        int empresa;
        TDateTime data;
        const char* primeiro;
        const char* ultimo;
    } casos[] = {
        { "three_notes", 1, EncodeDate(2024, 3, 5), "000001", "000003" },
        { "one_note", 1, EncodeDate(2024, 3, 7), "000004", "000004" },
        { "other_company", 2, EncodeDate(2024, 3, 5), "000009", "000009" },
        { "no_note", 1, EncodeDate(2024, 3, 8), "", "" },
        { "company_without_notes", 3, EncodeDate(2024, 3, 5), "", "" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // The routine takes the company from this global, so it is set for each row before the
        // call. TearDown resets it.
        gIDEmpresa = c.empresa;
        // Both outputs start with a marker text. For a day or company without notes they must come
        // back empty, which proves that the routine writes them even when it finds nothing.
        QString primeiro = QStringLiteral("antes");
        QString ultimo = QStringLiteral("antes");
        RetornaOrdemRegistro61(primeiro, ultimo, c.data);
        EXPECT_EQ(primeiro, QLatin1String(c.primeiro));
        EXPECT_EQ(ultimo, QLatin1String(c.ultimo));
    }
}

// --- meter reading text ----------------------------------------------------------------------

TEST(FormataEncerrante, TwoDigitsDotAndTheRest)
{
    TFormatSettings virgula = TFormatSettings::PtBR();
    TFormatSettings ponto = TFormatSettings::PtBR();
    // The two separators are exchanged to find out which parts of the text follow the settings.
    // 1234.5 then reads 01.234.500: the decimal sign changes, but the dot before the last three
    // whole digits is fixed and ignores ThousandSeparator.
    ponto.DecimalSeparator = u'.';
    ponto.ThousandSeparator = u',';
    const struct {
        const char* name;
        const TFormatSettings* formato;
        double valor;
        const char* esperado;
    } casos[] = {
        { "zero", &virgula, 0, "00.000,000" },
        { "example", &virgula, 1234.5, "01.234,500" },
        { "small", &virgula, 12.3456, "00.012,346" },
        { "largest_in_ten_characters", &virgula, 99999.999, "99.999,999" },
        { "rounds_up_to_six_digits", &virgula, 99999.9999, "100.000,000" },
        { "six_whole_digits_kept", &virgula, 123456.789, "123.456,789" },
        { "seven_whole_digits_kept", &virgula, 1234567.5, "1234.567,500" },
        { "negative_sign_in_front", &virgula, -5, "-00.005,000" },
        { "point_decimal_separator", &ponto, 1234.5, "01.234.500" },
    };
    // The value is rounded to three decimals, filled with zeros to at least five whole digits and
    // given a dot before the last three of them. So 12.3456 becomes 00.012,346, and 1234567.5
    // becomes 1234.567,500 with no second dot. A minus sign stands ahead of the zeros and isn't
    // counted in the filling.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the settings are restored after each row.
        ScopedFormatSettings formato(*c.formato);
        EXPECT_EQ(FormataEncerrante(c.valor), QLatin1String(c.esperado));
    }
}

// --- life with the shared data module ------------------------------------------------------

using FuelListsWithDataModule = DmTrevoloFixture;

TEST_F(FuelListsWithDataModule, CreateMakesBothListsAndDestroyFreesBoth)
{
    // Any list left from earlier is removed first, so the non-null pointers after Cria() prove
    // that creating the module made them.
    delete gCdsEncerrantes;
    gCdsEncerrantes = nullptr;
    delete gCdsBicos;
    gCdsBicos = nullptr;

    Cria();
    ASSERT_NE(gCdsEncerrantes, nullptr);
    ASSERT_NE(gCdsBicos, nullptr);
    EXPECT_TRUE(gCdsEncerrantes->Active());
    EXPECT_TRUE(gCdsBicos->Active());
    EXPECT_NE(gCdsEncerrantes->FindField(QStringLiteral("AUTO")), nullptr);
    EXPECT_EQ(gCdsBicos->FieldCount(), 3);

    // The global is cleared before m_dm.reset() destroys the module, so it doesn't point at a
    // destroyed object. The module's end must then free both lists and null their pointers, since
    // a stale pointer would be deleted a second time by later code.
    DmTrevolo = nullptr;
    m_dm.reset();
    EXPECT_EQ(gCdsEncerrantes, nullptr);
    EXPECT_EQ(gCdsBicos, nullptr);
}

TEST_F(FuelListsWithDataModule, TheNozzleListIsFilledFromTheSettingsFileAtCreate)
{
    Sql(QStringLiteral("delete from bicos_abastec"));
    // The registered nozzle has neither tank nor pump, so the values 1 and 2 checked below can't
    // come from this table.
    Sql(QStringLiteral("insert into bicos_abastec (id, bico_concentrador) values (1, '01')"));
    QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each value is stored in the encoded form CodificaArqVerifica gives, under keys ending in the
    // entry number, and the text is written as Windows-1252 bytes. Plain values here wouldn't
    // match what the reader of this file decodes.
    ini.write(ToWin1252(QStringLiteral("[POSTO]\r\nTANQUE_1=")
        + CodificaArqVerifica(QStringLiteral("1")) + QStringLiteral("\r\nBOMBA_1=")
        + CodificaArqVerifica(QStringLiteral("2")) + QStringLiteral("\r\nBICO_1=")
        + CodificaArqVerifica(QStringLiteral("01")) + QStringLiteral("\r\n")));
    // Closing flushes the text to disk. It has to happen before Cria(), which reads the file while
    // the module is being created.
    ini.close();
    Cria();
    ASSERT_NE(gCdsBicos, nullptr);
    ASSERT_EQ(gCdsBicos->RecordCount(), 1);
    gCdsBicos->First();
    EXPECT_EQ(gCdsBicos->FieldByName(QStringLiteral("TANQUE"))->AsInteger(), 1);
    EXPECT_EQ(gCdsBicos->FieldByName(QStringLiteral("BOMBA"))->AsInteger(), 2);
    EXPECT_EQ(gCdsBicos->FieldByName(QStringLiteral("BICO"))->AsString(), QStringLiteral("01"));
    Sql(QStringLiteral("delete from bicos_abastec"));
}

} // namespace
