// The restaurant tables on the shared data module and in the utility unit: new-record
// defaults, saving, the openers and their filters, the items following the current
// opening, the transferred-item text and the query routines.
#include "fiscal/uFuncoesPAFECF.h"
#include "restaurant/MesasTestUtil.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QFile>

namespace {

using MesasTest = MesasFixture;

QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

int Numero(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsInteger();
}

// The ID of every row of the dataset, in its order.
QList<int> Ids(TDataSet* ds)
{
    QList<int> ids;
    // The walk moves the dataset and leaves it at its end, so a caller that depends on the current
    // row has to position it again afterwards.
    for (ds->First(); !ds->Eof(); ds->Next())
        ids << Numero(ds, "ID");
    return ids;
}

// --- new records and saving -------------------------------------------------------------

TEST_F(MesasTest, NewRecordsTakeTheirIdsAndDefaults)
{
    FakeClock relogio { QDate(2024, 5, 10), QTime(21, 15, 30) };
    // Each generator is left at the last number used, so the next record takes the one after it:
    // 40 gives table 41, 70 gives opening 71 and 700 gives item 701.
    Gerador("MESAS_ID", 40);
    Gerador("MESAS_ABERTAS_ID", 70);
    Gerador("MESAS_ITENS_ID", 700);
    Mesa(1, QStringLiteral("5"));
    Abertura(9, 1, QStringLiteral("5"), 0);
    TDmTrevolo& dm = Cria();

    dm.Dados_Mesa();
    dm.CdsMesas->Append();
    EXPECT_EQ(Numero(dm.CdsMesas.get(), "ID"), 41);
    dm.CdsMesas->Cancel();

    dm.Dados_MesasAbertas(TDateTime());
    ASSERT_EQ(Numero(dm.CdsMesasAbertas.get(), "ID"), 9);
    // An item is launched on the opening the dataset stands on.
    dm.CdsMesasItens->Append();
    EXPECT_EQ(Numero(dm.CdsMesasItens.get(), "ID"), 701);
    // ID_MESA of an item holds the ID of the opening, not of the table: 9 here, although opening 9
    // belongs to table 1.
    EXPECT_EQ(Numero(dm.CdsMesasItens.get(), "ID_MESA"), 9);
    EXPECT_EQ(Texto(dm.CdsMesasItens.get(), "CANCELADO"), QStringLiteral("N"));
    dm.CdsMesasItens->Cancel();

    // This comes after the item check because appending moves the dataset off opening 9, which the
    // item had to take its ID_MESA from.
    dm.CdsMesasAbertas->Append();
    TClientDataSet* aberta = dm.CdsMesasAbertas.get();
    EXPECT_EQ(Numero(aberta, "ID"), 71);
    EXPECT_EQ(aberta->FieldByName(QStringLiteral("DATA"))->AsDateTime(), EncodeDate(2024, 5, 10));
    // The time of day alone, with no date.
    const TDateTime hora = aberta->FieldByName(QStringLiteral("HORA"))->AsDateTime();
    EXPECT_EQ(TimeToStr(hora), QStringLiteral("21:15:30"));
    // A TDateTime counts days, so a time alone is a fraction below 1: 21:15:30 is 76530 of 86400
    // seconds, about 0.886.
    EXPECT_LT(hora.Value(), 1.0);
    // Checked apart from the value, since a null field can also read as 0 through AsInteger.
    EXPECT_FALSE(aberta->FieldByName(QStringLiteral("STATUS"))->IsNull());
    EXPECT_EQ(Numero(aberta, "STATUS"), 0);
    aberta->Cancel();
}

TEST_F(MesasTest, EachDatasetSavesIntoItsOwnTable)
{
    Mesa(1, QStringLiteral("5"));
    TDmTrevolo& dm = Cria();

    dm.Dados_Mesa();
    dm.CdsMesas->Append();
    const int idMesa = Numero(dm.CdsMesas.get(), "ID");
    dm.CdsMesas->FieldByName(QStringLiteral("NUMERO_MESA"))->SetAsString(QStringLiteral("12"));
    ASSERT_TRUE(GravaDados(dm.CdsMesas.get()));
    // The check goes to the table by SQL, so a record that stayed only in the dataset's memory
    // would not pass.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas where id = %1 and "
                                     "numero_mesa = '12'")
                          .arg(idMesa)),
        1);

    dm.Dados_MesasAbertas(TDateTime());
    dm.CdsMesasAbertas->Append();
    const int idAbertura = Numero(dm.CdsMesasAbertas.get(), "ID");
    dm.CdsMesasAbertas->FieldByName(QStringLiteral("ID_MESA"))->SetAsInteger(idMesa);
    ASSERT_TRUE(GravaDados(dm.CdsMesasAbertas.get()));
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = %1 and "
                                     "id_mesa = %2")
                          .arg(idAbertura)
                          .arg(idMesa)),
        0);

    // The new opening must still be the current row after its save, because the item takes ID_MESA
    // from it; the count below looks for exactly that idAbertura.
    dm.CdsMesasItens->Append();
    dm.CdsMesasItens->FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(3);
    dm.CdsMesasItens->FieldByName(QStringLiteral("PRECO_TOTAL"))->SetAsFloat(8.5);
    // The calculated columns are not written.
    ASSERT_TRUE(GravaDados(dm.CdsMesasItens.get()));
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens where id_mesa = %1 "
                                     "and cancelado = 'N' and id_produto = 3")
                          .arg(idAbertura)),
        1);
    EXPECT_DOUBLE_EQ(RetornaTotalMesa(idAbertura), 8.5);
}

TEST_F(MesasTest, ProvidersNameTheirTables)
{
    TDmTrevolo& dm = Cria();
    QString nome;
    // The handlers are called directly, each with its own provider and query. They answer through
    // the same nome, so each one has to overwrite what the one before left there.
    dm.DspMesas->OnGetTableName(dm.DspMesas.get(), dm.QryMesas.get(), nome);
    EXPECT_EQ(nome, QStringLiteral("MESAS"));
    dm.DspMesasAbertas->OnGetTableName(dm.DspMesasAbertas.get(), dm.QryMesasAbertas.get(), nome);
    EXPECT_EQ(nome, QStringLiteral("MESAS_ABERTAS"));
    dm.DspMesasItens->OnGetTableName(dm.DspMesasItens.get(), dm.QryMesasItens.get(), nome);
    EXPECT_EQ(nome, QStringLiteral("MESAS_ITENS"));
}

// --- openers ------------------------------------------------------------------------------

TEST_F(MesasTest, OpenTablesWithAndWithoutACutOffDay)
{
    Abertura(1, 1, QStringLiteral("1"), 0, QStringLiteral("2024-05-08"));
    Abertura(2, 2, QStringLiteral("2"), 0, QStringLiteral("2024-05-10"));
    Abertura(3, 3, QStringLiteral("3"), 0, QStringLiteral("2024-05-11"));
    // Openings 4 and 5 are older than the others and within each cut-off used below, so only their
    // status, 2 or 3, can keep them out.
    Abertura(4, 4, QStringLiteral("4"), 2, QStringLiteral("2024-05-01"));
    Abertura(5, 5, QStringLiteral("5"), 3, QStringLiteral("2024-05-01"));
    TDmTrevolo& dm = Cria();

    const struct {
        const char* name;
        // A default TDateTime means no cut-off. In the third case 0.75 adds 18 hours to 10 May,
        // and the answer must stay at openings 1 and 2, without the one of 11 May.
        TDateTime corte;
        bool encontra;
        QList<int> ids;
    } casos[] = {
        { "no_cut_off_takes_every_open_one", TDateTime(), true, { 1, 2, 3 } },
        { "cut_off_keeps_that_day", EncodeDate(2024, 5, 10), true, { 1, 2 } },
        { "time_of_the_cut_off_is_ignored", EncodeDate(2024, 5, 10) + 0.75, true, { 1, 2 } },
        { "cut_off_before_every_opening", EncodeDate(2024, 5, 1), false, {} },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        EXPECT_EQ(dm.Dados_MesasAbertas(caso.corte), caso.encontra);
        QList<int> ids = Ids(dm.CdsMesasAbertas.get());
        // Sorted because the test is about which openings come, not about the order they come in.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, caso.ids);
        // The day is bound, not written into the statement.
        EXPECT_FALSE(dm.QryMesasAbertas->SQL().join(u' ').contains(u'\''));
    }
}

TEST_F(MesasTest, ItemsFollowTheCurrentOpening)
{
    Abertura(1, 1, QStringLiteral("1"), 0);
    Abertura(2, 2, QStringLiteral("2"), 0);
    Item(10, 1, 5);
    // A cancelled item still belongs to the opening's list, so 11 is expected next to 10; it is
    // the totals that leave it out.
    Item(11, 1, 6, QStringLiteral("S"));
    Item(20, 2, 7);
    TDmTrevolo& dm = Cria();

    ASSERT_TRUE(dm.Dados_MesasAbertas(TDateTime()));
    // Only the openings are moved here. The items are never asked for inside the loop, so what Ids
    // finds must have been loaded by the change of current opening.
    for (TClientDataSet* abertas = dm.CdsMesasAbertas.get(); !abertas->Eof(); abertas->Next()) {
        const int id = Numero(abertas, "ID");
        SCOPED_TRACE(id);
        QList<int> itens = Ids(dm.CdsMesasItens.get());
        std::sort(itens.begin(), itens.end());
        EXPECT_EQ(itens, id == 1 ? QList<int>({ 10, 11 }) : QList<int>({ 20 }));
    }
    EXPECT_TRUE(dm.Dados_MesasItens(2));
    // False means that no item was found, not that the opening failed: the dataset stays active
    // and empty.
    EXPECT_FALSE(dm.Dados_MesasItens(99));
    EXPECT_TRUE(dm.CdsMesasItens->Active());
}

TEST_F(MesasTest, RegisteredTablesAllCome)
{
    TDmTrevolo& dm = Cria();
    // The false answer comes from an empty table. The second call has to read the database again
    // to see the two rows inserted in between.
    EXPECT_FALSE(dm.Dados_Mesa());
    Mesa(1, QStringLiteral("1"), QStringLiteral("VARANDA"));
    Mesa(2, QStringLiteral("2"), QStringLiteral("SALAO"));
    EXPECT_TRUE(dm.Dados_Mesa());
    EXPECT_EQ(dm.CdsMesas->RecordCount(), 2);
}

TEST_F(MesasTest, TransferredItemsSayWhereTheyCameFrom)
{
    Abertura(1, 1, QStringLiteral("1"), 0);
    Item(10, 1, 5, QStringLiteral("N"), 7, QStringLiteral("5"));
    Item(11, 1, 5);
    Item(12, 1, 5, QStringLiteral("N"), 0, QStringLiteral("9"));
    Item(13, 1, 5, QStringLiteral("N"), 7, QStringLiteral("MESA DA JANELA FUNDO"));
    TDmTrevolo& dm = Cria();
    dm.Dados_MesasItens(1);

    const struct {
        int id;
        // "Mesa Transf. " takes 13 of the 30 characters, which leaves 17 for the number: "MESA DA
        // JANELA FUNDO" is cut after "FU".
        const char* transferida;
    } casos[] = {
        { 10, "Mesa Transf. 5" }, { 11, "" },
        { 12, "" }, // a number with no origin opening is not a transfer
        { 13, "Mesa Transf. MESA DA JANELA FU" }, // the column holds 30 characters
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.id);
        ASSERT_TRUE(dm.CdsMesasItens->Locate(QStringLiteral("ID"), caso.id));
        EXPECT_EQ(Texto(dm.CdsMesasItens.get(), "TRANSFERIDA"), QLatin1String(caso.transferida));
        EXPECT_TRUE(dm.CdsMesasItens->FieldByName(QStringLiteral("INFORMA"))->IsNull());
    }
}

TEST_F(MesasTest, DisplayFormats)
{
    // Written before the module is created, so that DECIMAIS=3 is there for it to read; the three
    // decimals expected of QUANT come from this value.
    Escreve(QStringLiteral("ArqVerifica.ini"), QStringLiteral("[GERAL]\r\nDECIMAIS=3\r\n"));
    TDmTrevolo& dm = Cria();
    const QString dinheiro = dm.PAFECF->gMascaraDec;
    // The money columns are compared with this mask, so without the check an empty mask would
    // match columns that were given no format at all.
    ASSERT_FALSE(dinheiro.isEmpty());

    const struct {
        TClientDataSet* cds;
        const char* campo;
        QString exibicao;
        QString edicao;
        QString mascara;
    } casos[] = {
        { dm.CdsMesasAbertas.get(), "DATA", QStringLiteral("dd/mm/yyyy"), QString(),
            QStringLiteral("!99/99/0000;1; ") },
        { dm.CdsMesasAbertas.get(), "HORA", QStringLiteral("hh:mm"), QString(),
            QStringLiteral("!90:00;1;") },
        { dm.CdsMesasAbertas.get(), "VALOR", dinheiro, dinheiro, QString() },
        { dm.CdsMesasItens.get(), "PRECO_UNIT", dinheiro, dinheiro, QString() },
        { dm.CdsMesasItens.get(), "PRECO_TOTAL", dinheiro, dinheiro, QString() },
        { dm.CdsMesasItens.get(), "QUANT", QStringLiteral("###,###,###0.000"),
            QStringLiteral("###,###,###0.000"), QString() },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.campo);
        const TField* f = caso.cds->FieldByName(QLatin1String(caso.campo));
        EXPECT_EQ(f->DisplayFormat(), caso.exibicao);
        EXPECT_EQ(f->EditFormat(), caso.edicao);
        EXPECT_EQ(f->EditMask(), caso.mascara);
    }
}

// --- looking tables up ------------------------------------------------------------------

TEST_F(MesasTest, LocalizaIDMesaFindsTheOpenOpeningOfANumber)
{
    // Number 5 has a closed opening with a lower ID than its open one, so a search that ignored
    // the status could stop at 1 instead of 2.
    Abertura(1, 1, QStringLiteral("5"), 3);
    Abertura(2, 1, QStringLiteral("5"), 0);
    Abertura(3, 2, QStringLiteral("7"), 2);
    Abertura(4, 3, QStringLiteral("8"), 0);
    Abertura(5, 4, QStringLiteral("8"), 0);
    Abertura(6, 5, QStringLiteral("O'Hara"), 0);
    TDmTrevolo& dm = Cria();

    const struct {
        const char* name;
        QString numero;
        // The answers that count as right, with 0 for no open opening. Number 8 is open on two
        // tables and no order is promised between them, so either 4 or 5 will do.
        QList<int> aceitos;
    } casos[] = {
        { "open_one_among_closed_ones", QStringLiteral("5"), { 2 } },
        { "only_closed_ones", QStringLiteral("7"), { 0 } },
        { "unknown_number", QStringLiteral("99"), { 0 } },
        { "two_tables_same_number", QStringLiteral("8"), { 4, 5 } },
        { "quote_is_text_not_sql", QStringLiteral("5'"), { 0 } },
        { "quote_inside_a_number", QStringLiteral("O'Hara"), { 6 } },
        { "injection_attempt", QStringLiteral("x' or '1'='1"), { 0 } },
        { "longer_than_the_column", QStringLiteral("1234567890123456789012345"), { 0 } },
        { "trailing_blanks_do_not_count", QStringLiteral("5").leftJustified(30, u' '), { 2 } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        // Starts at a value no case accepts, so a call that threw could not be taken for a correct
        // 0.
        int id = -1;
        EXPECT_NO_THROW(id = dm.LocalizaIDMesa(caso.numero));
        EXPECT_TRUE(caso.aceitos.contains(id)) << id;
    }
}

TEST_F(MesasTest, VerificaMesaAbertaBothWays)
{
    Abertura(1, 1, QStringLiteral("1"), 3);
    Abertura(2, 1, QStringLiteral("1"), 0);
    Abertura(3, 2, QStringLiteral("2"), 2);
    Abertura(4, 2, QStringLiteral("2"), 3);
    Cria();

    const struct {
        const char* name;
        int idMesa;
        bool aberta;
        int idAbertura;
    } casos[] = {
        { "open_table", 1, true, 2 },
        { "only_ended_and_closed_openings", 2, false, 0 },
        { "never_opened", 3, false, 0 },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        // The -1 shows that the routine writes its output also when it answers false: the cases
        // without an open opening expect 0 there.
        int idAbertura = -1;
        EXPECT_EQ(VerificaMesaAberta(idAbertura, caso.idMesa), caso.aberta);
        EXPECT_EQ(idAbertura, caso.idAbertura);
    }
}

TEST_F(MesasTest, RetornaTotalMesaLeavesCancelledItemsOut)
{
    Item(1, 1, 10.25);
    Item(2, 1, 2.5);
    Item(3, 1, 100, QStringLiteral("S"));
    Item(4, 2, 30, QStringLiteral("S"));
    Item(5, 2, 40, QStringLiteral("S"));
    // The items are inserted without any opening row, so the total has to come from the items
    // alone, picked by ID_MESA.
    Item(6, 4, 0.1);
    Item(7, 4, 0.2);
    Cria();

    const struct {
        const char* name;
        int idAbertura;
        double total;
    } casos[] = {
        { "active_items_only", 1, 12.75 },
        { "every_item_cancelled", 2, 0 },
        { "no_items", 3, 0 },
        { "cents_add_up", 4, 0.3 },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        // Adding 0.1 and 0.2 as doubles gives 0.30000000000000004, so the totals are compared
        // within a small tolerance instead of exactly.
        EXPECT_NEAR(RetornaTotalMesa(caso.idAbertura), caso.total, 1e-9);
    }
}

// The refresh writes only the openings whose total changed, and its statements stay
// prepared from one refresh to the next, still reading what was launched since.
TEST_F(MesasTest, RefreshWritesChangedTotalsWithStatementsKeptPrepared)
{
    Mesa(1, QStringLiteral("1"));
    Mesa(2, QStringLiteral("2"));
    Abertura(1, 1, QStringLiteral("1"), 0);
    Abertura(2, 2, QStringLiteral("2"), 0);
    Item(1, 1, 10.25);
    Item(2, 1, 2.5);
    Item(3, 2, 4);
    // Opening 2 already stores what its one item adds up to, so the first refresh has nothing to
    // write there. Opening 1 still has to go to 12.75.
    Sql(QStringLiteral("update mesas_abertas set valor = 4 where id = 2"));
    TDmTrevolo& dm = Cria();
    dm.Dados_Mesa();
    dm.Dados_MesasAbertas(TDateTime());
    // In Firebird rdb$record_version tells which transaction wrote the row as it stands. It
    // changes even when an update writes the same value again, which a look at VALOR could not
    // reveal.
    const auto versao = [&](int id) {
        return Inteiro(
            QStringLiteral("select rdb$record_version from mesas_abertas where id = %1").arg(id));
    };
    // The total comes back in whole cents, 12.75 as 1275, so it can be compared exactly.
    const auto valor = [&](int id) {
        return Inteiro(
            QStringLiteral("select cast(valor * 100 as integer) from mesas_abertas where id = %1")
                .arg(id));
    };
    // The ids of this connection's prepared statements that write the totals.
    const auto preparadas = [&] {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        // The searched words are joined from two pieces because this query is itself listed in
        // mon$statements. Written whole, they would occur in its own text and it would count
        // itself.
        q.SQL() << QStringLiteral("select s.mon$statement_id from mon$statements s")
                << QStringLiteral("where s.mon$attachment_id = current_connection")
                << QStringLiteral("and s.mon$sql_text containing 'execute ' || 'block'");
        q.Open();
        QList<qint64> ids;
        for (; !q.Eof(); q.Next())
            ids << q.Fields(0)->AsLargeInt();
        return ids;
    };
    const int versao2 = versao(2);

    ASSERT_TRUE(dm.AtualizaTotaisMesasAbertas());
    EXPECT_EQ(valor(1), 1275);
    EXPECT_EQ(valor(2), 400);
    EXPECT_EQ(versao(2), versao2);
    // Preparing a statement again would give it a new id, so finding this same list after the
    // second refresh shows that the statement was kept.
    const QList<qint64> primeira = preparadas();
    ASSERT_EQ(primeira.size(), 1);

    const int versao1 = versao(1);
    // Raises opening 2 from 4 to 5.50 and leaves opening 1 alone. The kept statement must see the
    // new item, and this time only the version of row 2 may change.
    Item(4, 2, 1.5);
    ASSERT_TRUE(dm.AtualizaTotaisMesasAbertas());
    EXPECT_EQ(valor(1), 1275);
    EXPECT_EQ(valor(2), 550);
    EXPECT_EQ(versao(1), versao1);
    EXPECT_NE(versao(2), versao2);
    EXPECT_EQ(preparadas(), primeira);
}

TEST_F(MesasTest, NumberAndStatusOfAnOpening)
{
    Abertura(1, 1, QStringLiteral("12A"), 0);
    Abertura(2, 2, QStringLiteral("13"), 0);
    Cria();
    EXPECT_EQ(RetornaNumeroMesa(1), QStringLiteral("12A"));
    EXPECT_EQ(RetornaNumeroMesa(99), QString());

    AtualizaStatusMesa(1, 3);
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 1")), 3);
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 2")), 0);
    int idAbertura = 0;
    // The second argument is the ID of the table, not of the opening; both are 1 here. With its
    // only opening at status 3, table 1 counts as free.
    EXPECT_FALSE(VerificaMesaAberta(idAbertura, 1));
}

// --- the order pad's writes against another terminal ------------------------------------

double Real(TSQLConnection* conexao, const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(conexao);
    q.SQL() << sql;
    q.Open();
    // -1 stands for no row, so a missing opening cannot be mistaken for a stored total of 0.
    return q.IsEmpty() ? -1 : q.Fields(0)->AsFloat();
}

TEST_F(MesasTest, OpeningATableOpenedElsewhereIsRefusedUntilItEnds)
{
    Mesa(1, QStringLiteral("1"));
    Cria();
    // The openings are loaded before the other terminal writes, so the module's datasets know
    // nothing of opening 10. The refusal has to come from a fresh look at the database.
    m_dm->Dados_MesasAbertas(TDateTime());
    // A second connection to the same database file plays the other terminal.
    auto outra = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
    // 1899-12-30 is day zero of TDateTime, so HORA carries the time of day alone, as a new record
    // in the dataset does.
    outra->ExecuteDirect(QStringLiteral(
        "insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa) "
        "values (10, 1, '2024-05-10', '1899-12-30 12:00:00', 30, 0, '1')"));
    ScriptedDialogs dialogs; // nothing is shown: the window tells the user

    // The first argument, 0, asks for a new opening of table 1. The last two are quantity and unit
    // price: one at 10 here, two at 10 in the accepted call below, which gives the stored 20.
    EXPECT_EQ(m_dm->RegistraItemMesa(0, 1, 1, QStringLiteral("PRATO"), 1, 10),
        TDmTrevolo::TResultadoMesa::MesaJaAberta);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_abertas")), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens")), 0);
    // A refused write must leave nothing pending in the datasets, or the next save would send the
    // abandoned opening and item along.
    EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
    EXPECT_EQ(m_dm->CdsMesasItens->ChangeCount(), 0);

    // Status 3 frees the table. The next call then creates an opening of its own instead of adding
    // to number 10.
    outra->ExecuteDirect(QStringLiteral("update mesas_abertas set status = 3 where id = 10"));
    EXPECT_EQ(m_dm->RegistraItemMesa(0, 1, 1, QStringLiteral("PRATO"), 2, 10),
        TDmTrevolo::TResultadoMesa::Gravado);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_abertas where id_mesa = 1 and "
                                     "status = 0 and numero_mesa = '1' and valor = 20")),
        1);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens i join mesas_abertas a "
                                     "on a.id = i.id_mesa where a.status = 0")),
        1);
}

TEST_F(MesasTest, WritesOnAnOpeningThatLeftStatusZeroElsewhereAreRefused)
{
    const struct {
        const char* name;
        const char* outraTerminal; // what the other terminal did to opening 10
    } casos[] = {
        { "ended_without_items", "update mesas_abertas set status = 2 where id = 10" },
        { "closed_into_a_sale", "update mesas_abertas set status = 3 where id = 10" },
        { "removed", "delete from mesas_abertas where id = 10" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Abertura(10, 1, QStringLiteral("1"), 0);
        Abertura(11, 2, QStringLiteral("2"), 0);
        Item(20, 10, 20);
        Item(21, 11, 5);
        // Opening 11 keeps a stored total of 0 although it has an item worth 5. If the refused
        // transfer touched the destination's total, the 0 expected at the end would no longer
        // hold.
        Sql(QStringLiteral("update mesas_abertas set valor = 20 where id = 10"));
        Cria();
        m_dm->Dados_MesasAbertas(TDateTime());
        // CancelaItemMesa takes no argument and TransfereItemMesa only the destination, so both
        // work on the current rows: opening 10 and its item 20.
        ASSERT_TRUE(m_dm->CdsMesasAbertas->Locate(QStringLiteral("ID"), 10));
        {
            // The other terminal acts after the openings were loaded, so opening 10 still looks
            // open in memory. The inner block ends its connection before the writes are tried.
            auto outra = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
            outra->ExecuteDirect(QString::fromLatin1(caso.outraTerminal));
        }
        ScriptedDialogs dialogs;
        using R = TDmTrevolo::TResultadoMesa;
        EXPECT_EQ(
            m_dm->RegistraItemMesa(10, 1, 1, QStringLiteral("PRATO"), 1, 9), R::AberturaEncerrada);
        EXPECT_EQ(m_dm->CancelaItemMesa(), R::AberturaEncerrada);
        EXPECT_EQ(m_dm->TransfereItemMesa(11), R::AberturaEncerrada);

        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens")), 2);
        // Item 20 must be untouched by all three attempts: still on opening 10, so not
        // transferred, and still 'N', so not cancelled.
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens where id = 20 and "
                                         "id_mesa = 10 and cancelado = 'N'")),
            1);
        EXPECT_DOUBLE_EQ(
            Real(Connection(), QStringLiteral("select valor from mesas_abertas where id = 11")), 0);
        EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
        EXPECT_EQ(m_dm->CdsMesasItens->ChangeCount(), 0);
    }
}

TEST_F(MesasTest, TotalsQueryNamesNoIndexAndTheOptimizerUsesOurs)
{
    // A PLAN clause that names an index makes the statement fail on a database without that index.
    // The search is for the bare letters, so a name containing "plan" would fail here too.
    for (const QString& linha : TDmTrevolo::kSqlTotaisMesasAbertas)
        EXPECT_FALSE(linha.contains(QStringLiteral("plan"), Qt::CaseInsensitive))
            << linha.toStdString();
    // Each call prepares the statement in a new query, so the plan follows the index statistics of
    // that moment.
    auto plano = [&] {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() = TDmTrevolo::kSqlTotaisMesasAbertas;
        return q.Plan();
    };
    const struct {
        const char* name;
        const char* preparo;
    } casos[] = {
        { "new_database", nullptr },
        // Years of closed openings and their items, with the statistics brought up to date.
        { "long_history_with_statistics",
            "execute block as declare n integer = 0; begin while (n < 3000) do begin "
            "insert into mesas_abertas (id, id_mesa, valor, status, numero_mesa) values "
            "(5000 + :n, 1, 0, 3, '1'); insert into mesas_itens (id, id_mesa, id_produto, "
            "preco_total, cancelado) values (5000 + :n, 5000 + :n, 1, 1, 'N'); n = n + 1; "
            "end end" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        // The block adds 3000 closed openings with one item each, numbered 5000 to 7999 and so
        // clear of the single open one. These rows hold just two status values, 3 and 0, which
        // makes the status index look unselective, the very case where an optimizer may turn to a
        // full scan.
        if (caso.preparo) {
            Sql(QString::fromLatin1(caso.preparo));
            Abertura(1, 1, QStringLiteral("1"), 0);
            Item(1, 1, 10);
            // Firebird does not refresh an index's selectivity as rows are inserted, so without
            // these statements the optimizer would still judge by the figures from before the
            // history was added.
            Sql(QStringLiteral("set statistics index ix_mesas_abertas_status"));
            Sql(QStringLiteral("set statistics index ix_mesas_itens_id_mesa"));
            Sql(QStringLiteral("set statistics index pk_mesas_abertas"));
        }
        const QString p = plano();
        EXPECT_TRUE(p.contains(QStringLiteral("A INDEX (IX_MESAS_ABERTAS_STATUS)")))
            << p.toStdString();
        EXPECT_TRUE(p.contains(QStringLiteral("I INDEX (IX_MESAS_ITENS_ID_MESA)")))
            << p.toStdString();
    }
}

TEST_F(MesasTest, TotalsComeAlsoFromADatabaseWithoutOurIndexes)
{
    Cria();
    // The suite's database: the same tables, none of the indexes this project adds.
    const QString arquivo = DatabaseFixture::TempDir() + QStringLiteral("/SEM_INDICES.GDB");
    // QFile::copy does not overwrite, so a file left by an earlier run would make the copy fail.
    QFile::remove(arquivo);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("PELK_TEMPLATE_DB"), arquivo));
    // The copy takes over the permissions of its source, and a read-only template would give a
    // database that the statements below could not change.
    QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
    auto suite = DatabaseFixture::Connect(arquivo);
    // Both indexes are dropped first. The rows then cover three cases: item 20 counts, item 21 is
    // cancelled, and item 22 belongs to an opening with status 2.
    for (const char* sql :
        { "drop index ix_mesas_abertas_status", "drop index ix_mesas_itens_id_mesa",
            "delete from mesas_itens", "delete from mesas_abertas",
            "insert into mesas_abertas (id, id_mesa, valor, status, numero_mesa) values (10, 1, 0, "
            "0, '1')",
            "insert into mesas_abertas (id, id_mesa, valor, status, numero_mesa) values (11, 2, 0, "
            "2, '2')",
            "insert into mesas_itens (id, id_mesa, id_produto, preco_total, cancelado) values (20, "
            "10, 1, 5.5, 'N')",
            "insert into mesas_itens (id, id_mesa, id_produto, preco_total, cancelado) values (21, "
            "10, 1, 7, 'S')",
            "insert into mesas_itens (id, id_mesa, id_produto, preco_total, cancelado) values (22, "
            "11, 1, 3, 'N')" })
        suite->ExecuteDirect(QString::fromLatin1(sql));

    // The module reads through gConexao, so swapping the global is enough to send it to the other
    // database.
    gConexao = suite.get();
    QHash<int, TDmTrevolo::TTotalMesaAberta> totais;
    EXPECT_NO_THROW(totais = m_dm->TotaisMesasAbertas());
    // Put back before the assertion, which leaves the test at once when it fails; the global would
    // then still point at a connection that ends with this function.
    gConexao = Connection();
    ASSERT_EQ(totais.size(), 1);
    // The two figures follow different rules: itens counts the cancelled item too, giving 2, while
    // total adds only the active one, 5.5. Opening 11 is not open and so has no entry.
    EXPECT_EQ(totais.value(10).itens, 2);
    EXPECT_DOUBLE_EQ(totais.value(10).total, 5.5);
}

} // namespace
