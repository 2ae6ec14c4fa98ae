// Recording fuelings with their stock, pending fuelings and their move, and the fiscal
// documentation of a fueling and its reset when a coupon is cancelled.
#include "PostoFixture.h"

#include <QDateTime>
#include <ostream>

namespace {

// What the stock tables hold of a product: company stock, product stock, day stock, and
// the sum and count of its movement rows.
struct Estoque {
    // The comparison is exact. That works because the quantities compared are whole numbers such
    // as 4980, which a double holds without rounding.
    double empresa, produto, dia, movimento, movimentos;
    bool operator==(const Estoque&) const = default;
};

// GoogleTest finds this by argument lookup and prints the named figures when a comparison fails,
// instead of the raw bytes of the struct.
void PrintTo(const Estoque& e, std::ostream* os)
{
    *os << "{empresa " << e.empresa << ", produto " << e.produto << ", dia " << e.dia
        << ", movimento " << e.movimento << ", linhas " << e.movimentos << "}";
}

// The helpers write through DmPosto and read back with separate SQL, so the tests see what was
// stored and not what a dataset still holds in memory.
class AbastecimentosTest : public PostoFixture {
protected:
    // One fueling of 10 L at 4.3999 on nozzle 01 (gasoline).
    static void Registra(const QString& nota = QString(), bool remanecente = false,
        bool automatico = false, const char* bico = "01", const char* data = "13/03/2026")
    {
        // The price has more than two decimals and the total, 999.99, is not litres times price. A
        // stored 4.39 and 43.90 therefore show that both were worked out again and not copied.
        DmPosto->RegistraAbastecimentos(QLatin1String(bico), QLatin1String(data),
            QStringLiteral("09:15:30"), 1234.567, 10, 4.3999, 999.99, remanecente, automatico,
            nota);
    }

    static int UltimoAbastecimento()
    {
        // Takes the highest id as the newest fueling, which holds as long as new rows get rising
        // ids.
        return static_cast<int>(Numero(QStringLiteral("select max(id) from abastecimentos")));
    }

    static Estoque EstoqueDe(int produto)
    {
        // The values follow the field order of Estoque. The first and third are read for company
        // 1, while the movement sum and count take in all rows of the product. With no movement
        // rows the sum is expected to read as 0.
        return { Numero(QStringLiteral("select quantidade from estoque where idproduto = %1 and "
                                       "idempresa = 1")
                            .arg(produto)),
            Numero(QStringLiteral("select estoque from produtos where id = %1").arg(produto)),
            Numero(QStringLiteral("select estoque_dia from estoque where idproduto = %1 and "
                                  "idempresa = 1")
                       .arg(produto)),
            Numero(QStringLiteral("select sum(quantidade) from movimento_est where idproduto = %1")
                       .arg(produto)),
            Numero(QStringLiteral("select count(*) from movimento_est where idproduto = %1")
                       .arg(produto)) };
    }
};

TEST_F(AbastecimentosTest, RecordsTheFuelingWithTruncatedPriceAndItsTotal)
{
    Registra();
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    // No filter is needed: the record count below proves that the one fueling just recorded is the
    // whole table.
    q.SQL() << QStringLiteral("select * from abastecimentos");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    const auto campo = [&q](const char* nome) { return q.FieldByName(QLatin1String(nome)); };
    EXPECT_EQ(campo("NUM_BICO")->AsString(), QStringLiteral("01"));
    // The price is cut and not rounded: 4.3999 becomes 4.39, and 10 litres give 43.90. Rounding
    // would have given 4.40 and 44.00.
    EXPECT_DOUBLE_EQ(campo("PRECO_UNIT")->AsFloat(), 4.39);
    EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL")->AsFloat(), 43.9);
    EXPECT_DOUBLE_EQ(campo("LITROS")->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(campo("ENCERRANTE")->AsFloat(), 1234.567);
    // DATA_ABAST and HORA_ABASTEC repeat the date and time passed in. DATA and HORA do not: they
    // hold the following day at 10:30, so the two pairs must not be mixed up.
    EXPECT_EQ(campo("DATA_ABAST")->AsDateTime(), EncodeDate(2026, 3, 13));
    EXPECT_EQ(campo("HORA_ABASTEC")->AsDateTime(), EncodeTime(9, 15, 30, 0));
    EXPECT_EQ(campo("DATA")->AsDateTime(), EncodeDate(2026, 3, 14));
    EXPECT_EQ(campo("HORA")->AsDateTime(), EncodeTime(10, 30, 0, 0));
    EXPECT_EQ(campo("IDPRODUTO")->AsInteger(), kGasolina);
    EXPECT_EQ(campo("DESCRICAO")->AsString(), QStringLiteral("GASOLINA COMUM"));
    EXPECT_EQ(campo("STATUS_ABASTEC")->AsInteger(), 1);
    // An empty note number is stored as null, not as an empty string.
    EXPECT_TRUE(campo("NOTAFISCAL_NUM")->IsNull());
    EXPECT_EQ(campo("REMANECENTE")->AsString(), QStringLiteral("N"));
    EXPECT_EQ(campo("AUTOMATICO")->AsString(), QStringLiteral("N"));
    q.Close();
    EXPECT_TRUE(CarimboConfere(UltimoAbastecimento()));
}

TEST_F(AbastecimentosTest, NoteNumberAndFlags)
{
    Registra(QStringLiteral("000123"), true, true);
    DmPosto->RegistraAbastTemporario(QStringLiteral("02"), QStringLiteral("13/03/2026"),
        QStringLiteral("09:15:30"), 10, 10, 4.3999, 0, true, false, QStringLiteral("000124"));
    // The status is 3 here, against 1 for the fueling recorded with no note number and both flags
    // off.
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos")), 3);
    EXPECT_EQ(Inteiros(QStringLiteral("select count(*) from abastecimentos where notafiscal_num "
                                      "= '000123' and remanecente = 'S' and automatico = 'S'")),
        QList<int> { 1 });
    EXPECT_TRUE(CarimboConfere(UltimoAbastecimento()));
    // A pending fueling has status 1 even with a note number, and carries no stamp; it gets one
    // when it is moved to the fuelings table.
    EXPECT_EQ(Inteiros(QStringLiteral("select status_abastec from abast_pendente where "
                                      "notafiscal_num = '000124' and remanecente = 'S' and "
                                      "automatico = 'N' and md5registro is null")),
        QList<int> { 1 });
    // The total was passed as 0, so 43.90 shows that pending fuelings get the same truncated price
    // and computed total.
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select valor_total from abast_pendente")), 43.9);
    EXPECT_EQ(Numero(QStringLiteral("select idproduto from abast_pendente")), kDiesel);
}

TEST_F(AbastecimentosTest, StockLowersByExactlyTheLitres)
{
    const Estoque antes = EstoqueDe(kGasolina);
    const Estoque diesel = EstoqueDe(kDiesel);
    Registra();
    // Nozzle 03 draws on gasoline too, so both fuelings add up on one product: 5000 - 20 = 4980,
    // with two movement rows summing to -20.
    Registra(QString(), false, false, "03");
    EXPECT_EQ(EstoqueDe(kGasolina), (Estoque { 4980, 4980, 4980, -20, 2 }));
    // The day stock starts at 0 yet ends at 4980 and not at -20: it takes over the stock that is
    // left instead of being lowered itself.
    EXPECT_EQ(antes, (Estoque { 5000, 5000, 0, 0, 0 }));
    EXPECT_EQ(EstoqueDe(kDiesel), diesel);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos")), 2);
    // A pending fueling leaves the stock alone.
    DmPosto->RegistraAbastTemporario(QStringLiteral("01"), QStringLiteral("13/03/2026"),
        QStringLiteral("09:15:30"), 10, 10, 4, 0, false, false, QString());
    EXPECT_EQ(EstoqueDe(kGasolina), (Estoque { 4980, 4980, 4980, -20, 2 }));
}

// The fueling and the stock it takes out are kept together or not at all, and the caller
// hears of a failure.
TEST_F(AbastecimentosTest, FailedStepLeavesNeitherFuelingNorStockChange)
{
    // Each trigger empties one column so that one step of the recording fails: the fueling, the
    // product, the company stock or the movement. Whichever step it is, the steps already done
    // must be undone.
    const struct {
        const char* name;
        const char* gatilho;
        const char* corpo;
        bool mostrada; // GravaDados showed it and the caller gets a silent abort
    } casos[] = {
        { "fueling_save", "trg_falha_abast",
            "for abastecimentos before insert as begin new.remanecente = null; end", true },
        { "product_save", "trg_falha_produto",
            "for produtos before update as begin new.descricao = null; end", true },
        { "company_stock_statement", "trg_falha_estoque",
            "for estoque before update as begin new.idempresa = null; end", false },
        { "movement_save", "trg_falha_movimento",
            "for movimento_est before insert as begin new.idproduto = null; end", true },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        const Estoque antes = EstoqueDe(kGasolina);
        DialogosGravados dialogos;
        {
            // The trigger lives just for this inner block. The next case must fail at its own
            // step, and the last Registra() needs a database without any of them.
            Gatilho gatilho(c.gatilho, QLatin1String(c.corpo));
            if (c.mostrada)
                EXPECT_THROW(Registra(), EAbort);
            else
                EXPECT_THROW(Registra(), EDatabaseError);
        }
        // A failure is reported once: either in a dialog followed by a silent EAbort, or as an
        // EDatabaseError with no dialog, which leaves the telling to the caller.
        EXPECT_EQ(dialogos.textos.size(), c.mostrada ? 1 : 0);
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos")), 0);
        EXPECT_EQ(EstoqueDe(kGasolina), antes);
        // A refused row left among a dataset's unsaved changes would be sent again with the next
        // save, so all three datasets must end with none.
        EXPECT_EQ(DmPosto->CdsAbastecimentos->ChangeCount(), 0);
        EXPECT_EQ(DmProdutos->CdsProdutos->ChangeCount(), 0);
        EXPECT_EQ(DmProdutos->CdsMovimentoEst->ChangeCount(), 0);
    }
    // Nothing of the failures is written by the next fueling.
    Registra();
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos")), 1);
    // Exactly one fueling of 10 litres is counted after four failed attempts: 5000 - 10 = 4990 and
    // a single movement of -10.
    EXPECT_EQ(EstoqueDe(kGasolina), (Estoque { 4990, 4990, 4990, -10, 1 }));
}

TEST_F(AbastecimentosTest, UnknownNozzleOrUnreadableDateWritesNothing)
{
    // Each case spoils one argument and keeps the others valid. "011" must not be cut down to the
    // existing "01", and 03/13/2026 must not be read month first, since the order is day, month,
    // year.
    const struct {
        const char* name;
        const char* bico;
        const char* data;
        const char* hora;
    } casos[] = {
        { "unknown_nozzle", "09", "13/03/2026", "09:15:30" },
        { "nozzle_code_too_long", "011", "13/03/2026", "09:15:30" },
        { "no_such_day", "01", "31/02/2024", "09:15:30" },
        { "month_first", "01", "03/13/2026", "09:15:30" },
        { "no_such_time", "01", "13/03/2026", "25:15:30" },
        { "empty_date", "01", "", "09:15:30" },
    };
    const Estoque antes = EstoqueDe(kGasolina);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // Any exception will do; what counts is that both ways of recording refuse the input
        // before a row is written.
        EXPECT_ANY_THROW(DmPosto->RegistraAbastecimentos(QLatin1String(c.bico),
            QLatin1String(c.data), QLatin1String(c.hora), 1, 10, 4, 40, false, false, QString()));
        EXPECT_ANY_THROW(DmPosto->RegistraAbastTemporario(QLatin1String(c.bico),
            QLatin1String(c.data), QLatin1String(c.hora), 1, 10, 4, 40, false, false, QString()));
    }
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abast_pendente")), 0);
    EXPECT_EQ(EstoqueDe(kGasolina), antes);
    // The input may be refused before the dataset is ever opened, so its change count is read only
    // when it is active.
    EXPECT_EQ(
        DmPosto->CdsAbastecimentos->Active() ? DmPosto->CdsAbastecimentos->ChangeCount() : 0, 0);
}

TEST_F(AbastecimentosTest, ChangingTheDocumentation)
{
    Registra();
    const int id = UltimoAbastecimento();
    const TDateTime emissao = EncodeDate(2026, 3, 14);
    const TDateTime horaEmissao = EncodeTime(10, 31, 0, 0);
    // The arguments after the id are the new status, the coupon number, the note number, and the
    // emission date and time.
    ASSERT_TRUE(DmPosto->AlteraStatusAbastecimento(
        id, 4, 555, QStringLiteral("NF9"), emissao, horaEmissao));

    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select * from abastecimentos where id = %1").arg(id);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("STATUS_ABASTEC"))->AsInteger(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("COO_CUPOM"))->AsInteger(), 555);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOTAFISCAL_NUM"))->AsString(), QStringLiteral("NF9"));
    // The printer's serial is not among the arguments; the call adds it to the row by itself.
    EXPECT_EQ(q.FieldByName(QStringLiteral("NUMSERIEECF"))->AsString(), kSerieECF);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime(), emissao);
    EXPECT_EQ(q.FieldByName(QStringLiteral("HORA_EMISSAO"))->AsDateTime(), horaEmissao);
    q.Close();
    EXPECT_TRUE(CarimboConfere(id));

    // Back to pending with no emission given: the emission stays, the note is cleared.
    ASSERT_TRUE(
        DmPosto->AlteraStatusAbastecimento(id, 1, 0, QString(), TDateTime(0), TDateTime(0)));
    // The query text still names this fueling, so closing and opening it again reads the row as it
    // is after the second change.
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("STATUS_ABASTEC"))->AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("COO_CUPOM"))->AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOTAFISCAL_NUM"))->AsString(), QString());
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime(), emissao);
    EXPECT_EQ(q.FieldByName(QStringLiteral("HORA_EMISSAO"))->AsDateTime(), horaEmissao);
    q.Close();
    // The stamp is checked after each change, because it has to match the row's new contents and
    // not those it was first made from.
    EXPECT_TRUE(CarimboConfere(id));
}

// An NFC-e register may have no fiscal printer at all, or one switched off: the fueling is
// documented all the same, with no printer serial.
TEST_F(AbastecimentosTest, AnNFCeRegisterWithNoPrinterDocumentsTheFueling)
{
    const struct {
        const char* nome;
        bool semModulo; // no printer module at all, rather than one switched off
    } casos[] = { { "printer_switched_off", false }, { "no_printer_module", true } };
    // The mode is a global, so the destructor sets it back to 0 however the test ends; otherwise
    // later tests would run in NFC-e mode.
    struct ModoNFCe {
        ModoNFCe() { gEmiteNFCe = 1; }
        ~ModoNFCe() { gEmiteNFCe = 0; }
    } modo;
    // The pointer is kept because the second case sets the global DmAcBr to null and the module
    // must come back afterwards.
    TDmAcBr* const modulo = DmAcBr;
    DmAcBr->ACBrECF1->Desativar();
    int id = 30;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DialogosGravados dialogos;
        // A new fueling for each case, 31 and then 32, so the row counted below cannot be one
        // documented by the case before.
        InsereAbastecimento(++id, "01", 1);
        DmAcBr = c.semModulo ? nullptr : modulo;
        // The result is stored and checked later, so that the module is back in place before any
        // of the checks run.
        const bool ok = DmPosto->AlteraStatusAbastecimento(
            id, 4, 0, QStringLiteral("000123"), EncodeDate(2026, 3, 14), EncodeTime(10, 0, 0, 0));
        DmAcBr = modulo;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(dialogos.textos.isEmpty());
        // Coalesce lets a null serial and an empty one both count as no serial.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where id = %1 and "
                                        "status_abastec = 4 and notafiscal_num = '000123' and "
                                        "coalesce(numserieecf, '') = ''")
                             .arg(id)),
            1);
        EXPECT_TRUE(CarimboConfere(id));
    }
}

TEST_F(AbastecimentosTest, NoFuelingNamedChangesNoRow)
{
    InsereAbastecimento(11, "01", 1);
    InsereAbastecimento(12, "03", 3);
    // Packs a row into one number: fueling 11 with status 1 and no coupon number reads 11000 + 10
    // + 9 = 11019. Had the call below reached it, it would read 11047.
    const QString estado
        = QStringLiteral("select id * 1000 + status_abastec * 10 + coalesce(coo_cupom, 9) from "
                         "abastecimentos order by id");
    const QList<int> antes = Inteiros(estado);
    // Zero, a negative id and an id with no row are all answered with false, not with an
    // exception.
    for (int id : { 0, -1, 99 }) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(
            DmPosto->AlteraStatusAbastecimento(id, 4, 7, QString(), TDateTime(0), TDateTime(0)));
        EXPECT_EQ(Inteiros(estado), antes);
        // The printer serial is not part of the packed number, so it is checked apart: documenting
        // a fueling would have filled it in.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where numserieecf "
                                        "is not null")),
            0);
    }
}

// The coupon sale saves its item and the fueling's status together: a status save that
// fails must say so and take the caller's work with it.
TEST_F(AbastecimentosTest, FailureInsideTheCallersTransactionRollsBack)
{
    InsereAbastecimento(11, "01", 1);
    DialogosGravados dialogos;
    bool ok = true;
    {
        // Declared before the transaction, so it is destroyed after it: the trigger is still there
        // while the work is rolled back, and goes once that is over.
        Gatilho gatilho("trg_falha_status",
            QStringLiteral("for abastecimentos before update as begin new.remanecente = null; "
                           "end"));
        TTransacaoTrabalho transacao;
        // This order stands for the caller's own work, which shares the transaction with the
        // status change.
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa) values (900, 1, 1, 1, 1)"));
        // A failed save is shown in one dialog and returned as false, without an exception, so the
        // caller has to look at the result before it commits.
        ok = DmPosto->AlteraStatusAbastecimento(
            11, 4, 555, QString(), EncodeDate(2026, 3, 14), EncodeTime(10, 0, 0, 0));
        if (ok)
            transacao.Commit();
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(dialogos.textos.size(), 1);
    // The block was left without Commit(), so the order inserted before the failing call is gone
    // too and the fueling keeps the status it was inserted with.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos")), 1);
    EXPECT_EQ(DmPosto->CdsAbastecimentos->ChangeCount(), 0);
    // The next change goes through on its own.
    EXPECT_TRUE(DmPosto->AlteraStatusAbastecimento(
        11, 4, 555, QString(), EncodeDate(2026, 3, 14), EncodeTime(10, 0, 0, 0)));
    EXPECT_TRUE(CarimboConfere(11));
}

TEST_F(AbastecimentosTest, CancelledCouponPutsItsNozzleFuelingsBackToPending)
{
    const TDateTime emissao = EncodeDate(2026, 3, 14);
    for (int id : { 21, 22, 23 }) {
        InsereAbastecimento(id, "01", 1);
        // All three start as documented with status 4 and coupon numbers 91, 92 and 93, so a reset
        // is visible in both columns.
        ASSERT_TRUE(DmPosto->AlteraStatusAbastecimento(
            id, 4, 70 + id, QString(), emissao, EncodeTime(9, 0, 0, 0)));
    }
    // Nozzle and fueling are put into the statement unquoted, so the text "null" becomes a real
    // SQL null and "1" a number.
    const auto item = [](int id, int pedido, const char* bico, const char* abast) {
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cfop, id_bico, "
                           "id_abastecimento) values (%1, %2, 101, '5656', %3, %4)")
                .arg(id)
                .arg(pedido)
                .arg(QLatin1String(bico), QLatin1String(abast)));
    };
    item(1, 500, "1", "21"); // the cancelled coupon's fueling
    item(2, 500, "3", "null"); // a nozzle item without its fueling
    item(3, 500, "3", "0");
    item(4, 500, "null", "22"); // not a nozzle item
    item(5, 501, "1", "23"); // another coupon
    item(6, 502, "null", "null");
    // Fueling 21 reads 21000 + 400 + 91 = 21491 before the reset and 21000 + 100 + 0 = 21100 after
    // it.
    const QString estado = QStringLiteral(
        "select id * 1000 + status_abastec * 100 + coo_cupom from abastecimentos order by id");
    const QList<int> antes = Inteiros(estado);

    // Order 502 has an item with neither nozzle nor fueling, and 999 has no items at all; both
    // calls must pass without changing a row.
    DmPosto->RetornaStatusAbastecCupom(502);
    DmPosto->RetornaStatusAbastecCupom(999);
    EXPECT_EQ(Inteiros(estado), antes);

    DmPosto->RetornaStatusAbastecCupom(500);
    // Just fueling 21 goes back. Number 22 is named by an item of the same order that has no
    // nozzle, and 23 belongs to order 501, so both keep status 4 and their coupon.
    EXPECT_EQ(Inteiros(estado), (QList<int> { 21100, 22492, 23493 }));
    // The reset keeps the emission, so all three rows still match. The time column carries the day
    // 1899-12-30, the zero date of TDateTime.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where data_emissao = "
                                    "'2026-03-14' and hora_emissao = '1899-12-30 09:00:00'")),
        3);
    for (int id : { 21, 22, 23 })
        EXPECT_TRUE(CarimboConfere(id)) << id;
}

TEST_F(AbastecimentosTest, MovingPendingFuelingsStampsThem)
{
    // The litres also set the meter reading, 100 plus litres, so each pending fueling has a
    // reading of its own.
    const auto pendente = [](const char* bico, double litros) {
        DmPosto->RegistraAbastTemporario(QLatin1String(bico), QStringLiteral("13/03/2026"),
            QStringLiteral("22:10:00"), 100 + litros, litros, 5.5, 0, true, true, QString());
    };
    pendente("01", 3.25);
    pendente("02", 7);
    pendente("01", 1.5);
    // Adds up the two pending fuelings of nozzle 01, 3.25 + 1.5 = 4.75, and leaves out the 7
    // litres of nozzle 02. A nozzle with nothing pending gives 0.
    EXPECT_DOUBLE_EQ(DmPosto->RetornaVolAbastPendente(QStringLiteral("01")), 4.75);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaVolAbastPendente(QStringLiteral("03")), 0);
    // The quotes must be matched as part of the nozzle code. Taken as SQL, the condition would
    // hold for every row and give 11.75.
    EXPECT_DOUBLE_EQ(DmPosto->RetornaVolAbastPendente(QStringLiteral("0' or '1'='1")), 0);
    InsereAbastecimento(11, "01", 1); // an older fueling of the nozzle, never stamped

    // Moves the pending fuelings of the named nozzle out of the pending table; those of nozzle 02
    // stay there.
    DmPosto->MoveAbastecimentosTemporarios(QStringLiteral("01"));

    EXPECT_DOUBLE_EQ(DmPosto->RetornaVolAbastPendente(QStringLiteral("01")), 0);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaVolAbastPendente(QStringLiteral("02")), 7);
    // The moved rows get new ids above 11, which tells them from the older fueling of the same
    // nozzle.
    const QList<int> movidos = Inteiros(
        QStringLiteral("select id from abastecimentos where num_bico = '01' and id > 11"));
    // Stops the test when nothing was moved, since the loop below would pass on an empty list.
    ASSERT_EQ(movidos.size(), 2);
    for (int id : movidos)
        EXPECT_TRUE(CarimboConfere(id)) << id;
    EXPECT_EQ(Numero(QStringLiteral("select sum(litros) from abastecimentos where id > 11")), 4.75);
    // The move stamps the rows it brings in and must not stamp an older row that had no stamp.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where id = 11 and "
                                    "md5registro is null")),
        1);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where remanecente = 'S' "
                                    "and automatico = 'S'")),
        2);
}

// The pending-fueling run walks CdsAbastecimentos1 while each fueling is documented
// through CdsAbastecimentos.
TEST_F(AbastecimentosTest, WalkingTheSecondListWhileTheFirstReopens)
{
    // The ids are inserted out of order and alternate between two nozzles: odd ones on 01, even
    // ones on 04.
    for (int id : { 31, 35, 32, 34, 33 })
        InsereAbastecimento(id, id % 2 ? "01" : "04", 1);
    ASSERT_TRUE(DmPosto->Dados_Abastecimentos1(0, 0));
    TClientDataSet* lista = DmPosto->CdsAbastecimentos1.get();
    // A first walk with no changes in between records the list's order, whatever it is, as the
    // measure for the second walk.
    QList<int> ordem;
    for (lista->First(); !lista->Eof(); lista->Next())
        ordem << lista->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_EQ(ordem.size(), 5);

    QList<int> percorridos;
    for (lista->First(); !lista->Eof(); lista->Next()) {
        const int id = lista->FieldByName(QStringLiteral("ID"))->AsInteger();
        percorridos << id;
        // This reopens the first dataset during the walk. Were its position or rows shared with
        // the second one, the walk would skip, repeat or end early, and the two id lists would
        // differ.
        EXPECT_TRUE(DmPosto->AlteraStatusAbastecimento(
            id, 4, 600 + id, QString(), EncodeDate(2026, 3, 14), EncodeTime(11, 0, 0, 0)));
    }
    EXPECT_EQ(percorridos, ordem);
    // The coupon number is derived from the id, so a number saved on the wrong fueling would lower
    // the count below five.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where status_abastec = "
                                    "4 and coo_cupom = 600 + id")),
        5);
}

} // namespace
