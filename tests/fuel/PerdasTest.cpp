// Losses of the station (nozzle, tank, communication), the physical stock of the
// tanks, pump interventions, the LMC book and section POSTO of ArqVerifica.ini.
#include "PostoFixture.h"
#include "rtl/IniFiles.h"
#include "support/Espera.h"

#include <atomic>
#include <chrono>
#include <thread>

// The tests set up rows either by direct SQL or through DmPosto, call the fuel module, and then
// read the tables back with Conta, Numero or Inteiros, so that what was stored is judged as well
// as what was returned. They share the connection, the DmPosto module and the clock m_relogio,
// which PostoFixture prepares again before each test together with two tanks and four nozzles.
// Time limits are tested by moving m_relogio after the row is in place. Tests that change a
// trigger or a procedure put the schema back before they end.
class PerdasTest : public PostoFixture {
protected:
    // An open communication loss that began at `inicio` on `data`.
    static void PerdaAberta(
        int id, const char* bico, const char* data, const char* inicio, int impresso = 0)
    {
        // The row has no end time and comunicacao 1, which is what makes the loss open. The column
        // id_bico stays at 1 whatever nozzle code is given, so tests that use this helper must
        // tell nozzles apart by num_bico. The values go in by marker number: the start time is %2
        // and comes before the nozzle and the date, unlike the parameter order.
        Sql(QStringLiteral("insert into bico_comunica (id, id_bico, comunicacao, inicio, num_bico, "
                           "data_movimento, impresso) values (%1, 1, 1, '%2', '%3', '%4', %5)")
                .arg(id)
                .arg(QLatin1String(inicio))
                .arg(QLatin1String(bico))
                .arg(QLatin1String(data))
                .arg(impresso));
    }
    // Counts come back through Numero as a floating-point value; the cast lets them be compared
    // with int literals.
    static int Conta(const QString& sql) { return static_cast<int>(Numero(sql)); }
};

// Pins the limit of ten minutes for an open loss. From 10:55:00 to 11:04:59 is 599 seconds, not
// reported yet; to 11:05:01 is 601 seconds, reported. The other two cases catch arithmetic on
// parts of a time: 09:50 to 11:00 is 70 minutes, and 23:55 to 00:06 is 11 minutes, though the
// clock reading itself went down.
TEST_F(PerdasTest, PerdaDeComunicacaoContaOTempoInteiro)
{
    const struct {
        const char* nome;
        const char* inicio;
        QDate hoje;
        QTime agora;
        bool reportada;
    } casos[] = {
        { "599_segundos", "10:55:00", QDate(2026, 3, 14), QTime(11, 4, 59), false },
        { "601_segundos", "10:55:00", QDate(2026, 3, 14), QTime(11, 5, 1), true },
        { "horas_entre", "09:50:00", QDate(2026, 3, 14), QTime(11, 0, 0), true },
        { "meia_noite", "23:55:00", QDate(2026, 3, 15), QTime(0, 6, 0), true },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case inserts its loss under id 1 again, so the previous one has to go first.
        Sql(QStringLiteral("delete from bico_comunica"));
        PerdaAberta(1, "01", "2026-03-14", c.inicio);
        // The clock is set after the insert and supplies "now"; in the midnight case it already
        // stands on the 15th.
        m_relogio.Set(c.hoje, c.agora);
        // The day asked for is the day of the loss and not today's, so a loss that began on the
        // 14th is still found after midnight.
        const TDateTime dia = TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0));
        EXPECT_EQ(DmPosto->VerificaComunicacaoBicos(false, false, dia), c.reportada);
        // With a Z reduction every open loss of the day counts at once.
        EXPECT_TRUE(DmPosto->VerificaComunicacaoBicos(true, false, dia));
    }
}

// A loss already printed is ignored unless the second argument asks for it, and even then only on
// its own day.
TEST_F(PerdasTest, PerdaImpressaSoComSemComunicacao)
{
    // The last argument stores impresso = 1, which sets this row apart from the losses of the
    // previous test.
    PerdaAberta(1, "01", "2026-03-14", "08:00:00", 1);
    const TDateTime dia = TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0));
    EXPECT_FALSE(DmPosto->VerificaComunicacaoBicos(true, false, dia));
    EXPECT_TRUE(DmPosto->VerificaComunicacaoBicos(true, true, dia));
    // With both flags on, the day before still finds nothing: the flags do not widen the date
    // filter.
    EXPECT_FALSE(DmPosto->VerificaComunicacaoBicos(
        true, true, TDateTime::FromDateTime(QDate(2026, 3, 13), QTime(0, 0))));
    // The last three checks take no printed flag and no date: the printed loss still counts for
    // nozzle 01 and for the station as a whole, while nozzle 02 has no record.
    EXPECT_TRUE(DmPosto->VerificaRegistroSemComunicacao(QStringLiteral("01")));
    EXPECT_FALSE(DmPosto->VerificaRegistroSemComunicacao(QStringLiteral("02")));
    EXPECT_TRUE(DmPosto->VerificaPerdaComunicacaoBicos());
}

// The first argument of GravaPerdaComunicacaoBico is the state: 1 opens a loss and 0 closes the
// open one.
TEST_F(PerdasTest, ProcedimentoGravaEFechaAPerda)
{
    DmPosto->GravaPerdaComunicacaoBico(1, QStringLiteral("03"), 500.5);
    // A second report of silence while the loss is open must change nothing: the readings stay at
    // 500.5, not 501.
    DmPosto->GravaPerdaComunicacaoBico(1, QStringLiteral("03"), 501);
    // Code 99 belongs to no nozzle, so no row is written and the count below stays at 1.
    DmPosto->GravaPerdaComunicacaoBico(1, QStringLiteral("99"), 1);
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_comunica")), 1);
    // On opening, ei and ef both take the same reading. The product comes from the tank behind
    // nozzle 03, gasoline 101. The date is compared with the current_date of the database, which
    // the fake clock does not move.
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_comunica where id_bico = 3 and "
                                   "comunicacao = 1 and fim is null and ei = 500.5 and ef = 500.5 "
                                   "and impresso = 0 and id_produto = 101 and data_movimento = "
                                   "current_date and combustivel = 'GASOLINA COMUM'")),
        1);
    EXPECT_TRUE(DmPosto->VerificaPerdaComunicacaoBicos());
    DmPosto->GravaPerdaComunicacaoBico(0, QStringLiteral("03"), 520);
    // Closing fills in the end time and moves ef to 520, while ei keeps the 500.5 of the opening,
    // so the row spans what ran during the silence: 19.5.
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_comunica where comunicacao = 0 and "
                                   "fim is not null and ef = 520 and ei = 500.5")),
        1);
    EXPECT_FALSE(DmPosto->VerificaPerdaComunicacaoBicos());
}

// Two terminals poll nozzle 03 at once: the other one has opened its loss (at 500) and
// not committed yet when this one finds the nozzle silent too (at 501). Its commit waits
// until this one has either saved or is waiting on the nozzle (the monitoring tables
// show the statement running from this connection). There is then one open loss, the
// other terminal's.
TEST_F(PerdasTest, UmaPerdaAbertaPorBicoComDoisTerminais)
{
    // Two extra connections are needed: one holds its transaction open while the save runs on the
    // module's connection, and the other watches from outside both.
    auto outro = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
    auto monitor = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
    outro->StartTransaction();
    outro->ExecuteDirect(
        QStringLiteral("execute procedure proc_grava_perda_comunica_bc(1, '03', 500)"));
    // Written by the test's thread and read by the helper thread, hence atomic.
    std::atomic<bool> gravou { false };
    const auto esperando = [&] {
        TSQLQuery q;
        q.SetSQLConnection(monitor.get());
        // State 1 means a statement in execution, so the call already finished on the other
        // terminal does not match. The query's own text contains the procedure name too; leaving
        // out the current connection keeps it from finding itself.
        q.SQL() << QStringLiteral("select count(*) from mon$statements s where s.mon$state = 1 "
                                  "and s.mon$attachment_id <> current_connection and "
                                  "s.mon$sql_text containing 'proc_grava_perda_comunica_bc'");
        q.Open();
        const bool sim = q.Fields(0)->AsInteger() > 0;
        q.Close();
        return sim;
    };
    // The commit has to come from a second thread, because the save below can block this one until
    // the other transaction ends.
    std::thread fim([&] {
        // The bound only keeps a broken test from hanging; the verdict is the rows'.
        const auto limite
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimiteEsperaMs);
        // Any of three events ends the wait: the save returned, the save is seen running, or the
        // time limit passed. The commit follows in each case, so a blocked save gets released.
        while (!gravou && !esperando() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        outro->Commit();
    });
    DmPosto->GravaPerdaComunicacaoBico(1, QStringLiteral("03"), 501);
    gravou = true;
    // The thread uses local variables of this test by reference and commits the other terminal's
    // row, so it must finish before the rows are counted and the locals go away.
    fim.join();
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_comunica where num_bico = '03' "
                                   "and fim is null")),
        1);
    // A count of one open loss would also be met by the wrong row; the reading 500 shows that the
    // survivor is the other terminal's and not the 501 of this one.
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_comunica where ei = 500")), 1);
}

// The loss is general when all the active nozzles are silent: three of four are not enough, and
// the fourth tips it.
TEST_F(PerdasTest, ComunicacaoGeralDoProcedimento)
{
    EXPECT_FALSE(DmPosto->VerificaPerdaComunicacaoGeral());
    for (const char* bico : { "01", "02", "03" })
        DmPosto->GravaPerdaComunicacaoBico(1, QLatin1String(bico), 0);
    EXPECT_FALSE(DmPosto->VerificaPerdaComunicacaoGeral());
    DmPosto->GravaPerdaComunicacaoBico(1, QStringLiteral("04"), 0);
    EXPECT_TRUE(DmPosto->VerificaPerdaComunicacaoGeral());
    // Four open losses remain in the table, but with no active nozzle left the answer goes back to
    // false.
    DmPosto->AtivaDesativaBicos(QStringLiteral("N"));
    EXPECT_FALSE(DmPosto->VerificaPerdaComunicacaoGeral());
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bicos_abastec where ativo = 'N'")), 4);
}

// Replaces the procedure by one that returns a fixed text, to pin how the module reads the answer.
// FALSE means a loss, whatever its case or surrounding blanks; an empty text or a null counts as
// no loss.
TEST_F(PerdasTest, RespostaDoProcedimentoGeralLida)
{
    const struct {
        const char* nome;
        const char* texto;
        bool perda;
    } casos[] = { { "maiusculas", "'FALSE'", true }, { "brancos", "' false '", true },
        { "verdadeiro", "'TRUE'", false }, { "vazio", "''", false }, { "nulo", "null", false } };
    // The procedure of the schema comes back whatever happens here.
    struct TRestaura {
        QString corpo;
        // Being a destructor, it also runs when an assertion leaves the test early. The stored
        // source holds the body alone, so the header with its varchar(5) result is put in front
        // again.
        ~TRestaura()
        {
            Sql(QStringLiteral("alter procedure proc_comunicacao_geral returns (liberado "
                               "varchar(5)) as ")
                + corpo);
        }
    } restaura;
    {
        // The body is read before the first alter, and the inner scope ends the query before the
        // procedure is changed.
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select rdb$procedure_source from rdb$procedures where "
                                  "rdb$procedure_name = 'PROC_COMUNICACAO_GERAL'");
        q.Open();
        restaura.corpo = q.Fields(0)->AsString();
        q.Close();
    }
    ASSERT_FALSE(restaura.corpo.isEmpty());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The result is widened to varchar(10) because ' false ' with its blanks has 7 characters
        // and would not fit in 5.
        Sql(QStringLiteral("alter procedure proc_comunicacao_geral returns (liberado "
                           "varchar(10)) as begin liberado = %1; suspend; end")
                .arg(QLatin1String(c.texto)));
        EXPECT_EQ(DmPosto->VerificaPerdaComunicacaoGeral(), c.perda);
    }
}

// A pending fueling blocks the free coupon, but not when its nozzle has an open communication
// loss.
TEST_F(PerdasTest, CupomLivreComAbastecimentoPendente)
{
    QString mensagem;
    EXPECT_TRUE(DmPosto->VerificaPermissaoImprimirCupomLivre(mensagem));
    // Status 1 is the pending state, here on nozzle 01, the same nozzle that loses communication
    // further down.
    InsereAbastecimento(1, "01", 1);
    EXPECT_FALSE(DmPosto->VerificaPermissaoImprimirCupomLivre(mensagem));
    EXPECT_EQ(mensagem, QStringLiteral("Existem abastecimentos pendentes!!"));
    DmPosto->GravaPerdaComunicacaoBico(1, QStringLiteral("01"), 0);
    // Emptied so that the last check shows the permitted call writes no message, and does not just
    // see the old one.
    mensagem.clear();
    EXPECT_TRUE(DmPosto->VerificaPermissaoImprimirCupomLivre(mensagem));
    EXPECT_TRUE(mensagem.isEmpty());
}

TEST_F(PerdasTest, PerdaDeBicoGravadaLidaEResolvida)
{
    // This call comes before the first save in both tests of nozzle losses; the saves go through
    // the dataset CdsBicoPerda.
    DmPosto->Dados_Bicos_Perda(QStringLiteral("01"), QString(), 0);
    // The numbers are the quantity lost, then ef, then ei: 1012.5 - 1000 = 12.5, and 1015.5 -
    // 1012.5 = 3 for the next row. The letter does not decide the column pendente: both rows count
    // as pending below.
    DmPosto->AdicionaPerdaBico(QStringLiteral("01"), QStringLiteral("S"), 12.5, 1012.5, 1000);
    DmPosto->AdicionaPerdaBico(QStringLiteral("01"), QStringLiteral("N"), 3, 1015.5, 1012.5);
    const QList<int> ids = Inteiros(QStringLiteral("select id from bico_perdas order by id"));
    ASSERT_EQ(ids.size(), 2);
    QString bico;
    double ef = -1, ei = -1;
    TDateTime data, hora;
    EXPECT_TRUE(DmPosto->RetornaDadosBicoPerda(bico, ef, ei, data, hora, ids[0]));
    EXPECT_EQ(bico, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(ef, 1012.5);
    EXPECT_DOUBLE_EQ(ei, 1000);
    // An unknown id returns false and resets ef to zero, so values of the earlier read do not
    // linger.
    EXPECT_FALSE(DmPosto->RetornaDadosBicoPerda(bico, ef, ei, data, hora, 99999));
    EXPECT_EQ(ef, 0.0);
    // The quote must be taken as part of the nozzle code. Pasted into the SQL text, the condition
    // would be true for all rows and resolve both; here the two stay pending.
    DmPosto->ResolveDescontinuidade(QStringLiteral("01' or '1'='1"));
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_perdas where pendente = 'S'")), 2);
    DmPosto->ResolveDescontinuidade(QStringLiteral("01"));
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from bico_perdas where pendente = 'S'")), 0);
}

// A save the database refuses is reported and leaves nothing in the dataset's change log
// for the next, unrelated save to carry.
TEST_F(PerdasTest, PerdaDeBicoRecusadaNaoFicaPendente)
{
    DialogosGravados dialogos;
    DmPosto->Dados_Bicos_Perda(QStringLiteral("01"), QString(), 0);
    Sql(QStringLiteral("create exception e_teste_recusa 'perda recusada'"));
    // The trigger refuses nozzle 01 alone, so the save for nozzle 02 can succeed while it is still
    // active.
    Sql(QStringLiteral("create trigger t_teste_recusa for bico_perdas before insert as begin "
                       "if (new.numbico = '01') then exception e_teste_recusa; end"));
    const bool gravou
        = DmPosto->AdicionaPerdaBico(QStringLiteral("01"), QStringLiteral("S"), 12.5, 1012.5, 1000);
    // Read before the next save, which works on the same change log and would blur the result.
    const int pendentes = DmPosto->CdsBicoPerda->ChangeCount();
    // The next loss, on another nozzle, is saved alone.
    const bool seguinte
        = DmPosto->AdicionaPerdaBico(QStringLiteral("02"), QStringLiteral("N"), 3, 1015.5, 1012.5);
    // The trigger goes first because it depends on the exception. The checks wait until both are
    // dropped, so a failing assertion cannot leave them in the database for later tests.
    Sql(QStringLiteral("drop trigger t_teste_recusa"));
    Sql(QStringLiteral("drop exception e_teste_recusa"));
    EXPECT_FALSE(gravou);
    EXPECT_EQ(pendentes, 0);
    ASSERT_EQ(dialogos.textos.size(), 1);
    EXPECT_TRUE(dialogos.textos[0].contains(QStringLiteral("perda recusada")));
    EXPECT_TRUE(seguinte);
    // The list holds nozzle 2 alone: had the refused row stayed in the change log, the second save
    // would have tried it again.
    EXPECT_EQ(Inteiros(QStringLiteral("select cast(numbico as integer) from bico_perdas")),
        QList<int>({ 2 }));
}

// A fuel loss is recorded through the nozzle, which leads to its tank and product: 02 gives tank 2
// and diesel 102. The unregistered code 99 writes nothing.
TEST_F(PerdasTest, PerdaDeTanqueDoBico)
{
    DmPosto->GravaPerdaCombustivel(QStringLiteral("99"), 10);
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from tanque_perdas")), 0);
    DmPosto->GravaPerdaCombustivel(QStringLiteral("02"), 42.5);
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from tanque_perdas where tanque_numero = 2 and "
                                   "quantidade = 42.5 and num_bico = '02' and id_produto = 102 and "
                                   "descricao = 'OLEO DIESEL S10' and resolvido = 'N' and "
                                   "impresso = 0")),
        1);
    // Despite its name, the method returns true while the nozzle has an unresolved loss. Nozzle 04
    // draws from the same tank 2 and still gives false, so the state belongs to the nozzle and not
    // to the tank.
    EXPECT_TRUE(DmPosto->VerificaBicoLiberadoEstoque(QStringLiteral("02")));
    EXPECT_FALSE(DmPosto->VerificaBicoLiberadoEstoque(QStringLiteral("04")));
    DmPosto->ResolvePendenciaEstoqueCombustivel(QStringLiteral("02"));
    EXPECT_FALSE(DmPosto->VerificaBicoLiberadoEstoque(QStringLiteral("02")));
}

// The difference between book and measured stock is recorded once per nozzle of the tank, without
// sign. For tank 1, 5000 - 4991 = 9 appears twice, for nozzles 01 and 03; for tank 2, 8012 against
// 8000 gives 12 twice. A measure of zero or null means not measured and records nothing.
TEST_F(PerdasTest, ConfrontoDoEstoqueFisico)
{
    // Book stock: gasoline 5000 (nozzles 01, 03), diesel 8000 (02, 04).
    const struct {
        const char* nome;
        const char* fisico1;
        const char* fisico2;
        QList<int> perdas; // quantities, sorted
    } casos[] = {
        { "iguais", "5000", "8000", {} },
        { "diferente_dois_bicos", "4991", "8000", { 9, 9 } },
        { "nao_medido", "0", "null", {} },
        { "maior_que_o_livro", "5000", "8012", { 12, 12 } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Losses of the previous case are unresolved and would block new records, so the table is
        // emptied first.
        Sql(QStringLiteral("delete from tanque_perdas"));
        Sql(QStringLiteral("update tanques_abastec set est_fisico = %1 where id = 1")
                .arg(QLatin1String(c.fisico1)));
        Sql(QStringLiteral("update tanques_abastec set est_fisico = %1 where id = 2")
                .arg(QLatin1String(c.fisico2)));
        DmPosto->ConfrontaEstoqueFisico();
        EXPECT_EQ(Inteiros(QStringLiteral(
                      "select cast(quantidade as integer) from tanque_perdas order by quantidade")),
            c.perdas);
        // An unresolved loss blocks a second record for the same nozzle.
        DmPosto->ConfrontaEstoqueFisico();
        EXPECT_EQ(Conta(QStringLiteral("select count(*) from tanque_perdas")), c.perdas.size());
    }
    // The two rows of the last case are still there; read without the integer cast, they are
    // exactly 12.
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select min(quantidade) from tanque_perdas")), 12);
    Sql(QStringLiteral("delete from tanque_perdas"));
    // Checks that the fraction survives: 5000 - 4990.5 = 9.5, which the cast in the loop would
    // have hidden.
    Sql(QStringLiteral("update tanques_abastec set est_fisico = 4990.5 where id = 1"));
    Sql(QStringLiteral("update tanques_abastec set est_fisico = 8000 where id = 2"));
    DmPosto->ConfrontaEstoqueFisico();
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select max(quantidade) from tanque_perdas")), 9.5);
}

// A tank lacks its measure when the value is null or zero. Tank 3 starts with null and tank 1 with
// zero, while tank 2 receives 7777 and drops out of the list.
TEST_F(PerdasTest, EstoqueFisicoInformado)
{
    Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto, est_fisico) "
                       "values (3, 3, 101, null)"));
    Sql(QStringLiteral("update tanques_abastec set est_fisico = 0 where id = 1"));
    DmPosto->GravaEstoqueFisico(2, 7777);
    QString tanques;
    // True means that some tank is still without a measure. The text lists tank numbers, each
    // followed by a comma and a blank, the last one included.
    EXPECT_TRUE(DmPosto->VerificaInformacaoEstFisico(tanques));
    EXPECT_EQ(tanques, QStringLiteral("1, 3, "));
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from tanques_abastec where id = 2 and "
                                   "est_fisico = 7777 and data_estoque = current_date and "
                                   "hora_estoque is not null")),
        1);
    // Clearing removes the 7777 as well, so tank 2 joins the list.
    DmPosto->LimpaEstoqueFisicoAnterior();
    tanques.clear();
    EXPECT_TRUE(DmPosto->VerificaInformacaoEstFisico(tanques));
    EXPECT_EQ(tanques, QStringLiteral("1, 2, 3, "));
    EXPECT_DOUBLE_EQ(DmPosto->RetornaCapacidadeTanque(102), 15000);
    // The capacity is looked up by product, not by tank; a product without a tank gives zero.
    EXPECT_EQ(DmPosto->RetornaCapacidadeTanque(999), 0.0);
}

TEST_F(PerdasTest, RegistroDeIntervencao)
{
    const TDateTime dia = TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0));
    // 30/12/1899 is day zero of TDateTime, so this value carries the time of day alone.
    const TDateTime hora = TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(9, 30));
    // The stored vespeb is ei - ef. In binary arithmetic 1502.3 - 1500 gives slightly less than
    // 2.3, yet the column must read back as exactly 2.3, hence the exact comparison below. A CNPJ
    // of 21 characters makes the save fail, with false returned and no row left.
    const struct {
        const char* nome;
        double ef, ei;
        QString cnpj;
        bool gravou;
        double vespeb;
    } casos[] = {
        { "dois_e_meio", 1500.0, 1502.5, QStringLiteral("12345678000199"), true, 2.5 },
        { "dois_e_tres", 1500.0, 1502.3, QStringLiteral("12345678000199"), true, 2.3 },
        { "cnpj_longo", 1500.0, 1502.3, QString(21, QLatin1Char('1')), false, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from placas_abastec"));
        EXPECT_EQ(DmPosto->Gera_Registro_Manutencao_Bomba(c.ef, c.ei, 1, 1, 1, dia, hora, c.cnpj,
                      QStringLiteral("123"), QStringLiteral("L1"), QStringLiteral("L2"),
                      QStringLiteral("M"), {}, {}, QStringLiteral("J"), {}, {}, QStringLiteral("X"),
                      {}, {}),
            c.gravou);
        EXPECT_EQ(Conta(QStringLiteral("select count(*) from placas_abastec")), c.gravou ? 1 : 0);
        if (c.gravou) {
            EXPECT_EQ(Numero(QStringLiteral("select vespeb from placas_abastec")), c.vespeb);
            double in = 0, out = 0;
            TDateTime quebra;
            // The row is found again by the day; in receives ei and out receives ef, and the time
            // of the break comes back apart from the date.
            EXPECT_TRUE(DmPosto->RetornaDadosDescontinuidade(in, out, quebra, 1, dia));
            EXPECT_DOUBLE_EQ(in, c.ei);
            EXPECT_DOUBLE_EQ(out, c.ef);
            EXPECT_EQ(quebra.ToQTime(), QTime(9, 30));
            // If the list were empty, value(0) would give 0 instead of reading outside it.
            const int id = Inteiros(QStringLiteral("select id from placas_abastec")).value(0);
            EXPECT_TRUE(DmPosto->Grava_Encerrante_Manutencao_Bomba(id, 1600, 100));
            EXPECT_EQ(Numero(QStringLiteral("select encerrante_in from placas_abastec")), 1600.0);
        }
    }
    // Starting from 1 shows that a search without a match sets both outputs to zero.
    double in = 1, out = 1;
    TDateTime quebra;
    EXPECT_FALSE(DmPosto->RetornaDadosDescontinuidade(in, out, quebra, 2, dia));
    EXPECT_EQ(in + out, 0.0);
}

// Follows a book through its life. With none open, the save creates one; with one open and no
// closing date, it moves the page alone; with a closing date, it also writes the three people and
// closes the book.
TEST_F(PerdasTest, LivroLMC)
{
    const TDateTime abertura = TDateTime::FromDateTime(QDate(2026, 1, 2), QTime(0, 0));
    const TDateTime fecha = TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0));
    // None open: a new book.
    DmPosto->Dados_LivroLMC();
    DmPosto->Grava_RegistroLivroLMC(1, 5, 200, abertura, TDateTime(), 1, 2, 3);
    EXPECT_EQ(Inteiros(QStringLiteral("select num_livro from livro_lmc where data_fechamento is "
                                      "null and pag_atual_impressa = 1 and quant_pag = 200")),
        QList<int>({ 5 }));
    // Page only.
    DmPosto->Dados_LivroLMC();
    // Book number 6, 100 pages and the people are passed on purpose and must be ignored: the book
    // remains number 5, on page 7, with no manager.
    DmPosto->Grava_RegistroLivroLMC(7, 6, 100, abertura, TDateTime(), 1, 2, 3);
    EXPECT_EQ(
        Inteiros(QStringLiteral("select pag_atual_impressa from livro_lmc")), QList<int>({ 7 }));
    EXPECT_EQ(Conta(QStringLiteral("select count(*) from livro_lmc where id_gerente is null")), 1);
    // Two open books: the first one returned is edited.
    Sql(QStringLiteral("insert into livro_lmc (num_livro, quant_pag, data_abertura) values (9, "
                       "50, '2026-02-01')"));
    DmPosto->Dados_LivroLMC();
    // Which of the two open books comes first is read from the dataset instead of assumed, and the
    // save must land on that one.
    const int primeiro
        = DmPosto->CdsLivroLMC->FieldByName(QStringLiteral("NUM_LIVRO"))->AsInteger();
    DmPosto->Grava_RegistroLivroLMC(8, 0, 0, abertura, fecha, 11, 12, 13);
    EXPECT_EQ(Inteiros(QStringLiteral("select num_livro from livro_lmc where data_fechamento = "
                                      "'2026-03-14' and pag_atual_impressa = 8 and id_responsavel "
                                      "= 11 and id_conferente = 12 and id_gerente = 13")),
        QList<int>({ primeiro }));
    EXPECT_EQ(
        Conta(QStringLiteral("select count(*) from livro_lmc where data_fechamento is null")), 1);
    Sql(QStringLiteral("insert into livro_lmc_pag (num_livro, num_pagina, data_pagina, "
                       "id_produto) values (5, 1, '2026-03-14', 101)"));
    // Book 5 already has a page on 14 March, so a new item there is not the first; 2 January has
    // none.
    EXPECT_FALSE(DmPosto->VerificaPrimeiroItemDataLivro(fecha));
    EXPECT_TRUE(DmPosto->VerificaPrimeiroItemDataLivro(abertura));
}

TEST_F(PerdasTest, LivroLMCRecusadoNaoFicaPendente)
{
    DialogosGravados dialogos;
    const TDateTime abertura = TDateTime::FromDateTime(QDate(2026, 1, 2), QTime(0, 0));
    Sql(QStringLiteral("insert into livro_lmc (num_livro, quant_pag, data_abertura, "
                       "pag_atual_impressa) values (5, 200, '2026-01-02', 3)"));
    Sql(QStringLiteral("create exception e_teste_recusa 'livro recusado'"));
    // Page 4 is refused and other pages pass, so the same book can be saved again while the
    // trigger is active.
    Sql(QStringLiteral("create trigger t_teste_recusa for livro_lmc before update as begin "
                       "if (new.pag_atual_impressa = 4) then exception e_teste_recusa; end"));
    DmPosto->Dados_LivroLMC();
    const bool gravou = DmPosto->Grava_RegistroLivroLMC(4, 0, 0, abertura, TDateTime(), 1, 2, 3);
    // Taken before the second save. That save follows without reloading the book, so the refusal
    // must leave the dataset usable as well as free of changes.
    const int pendentes = DmPosto->CdsLivroLMC->ChangeCount();
    // The next page moves from what the database holds, page 3, to 5.
    const bool seguinte = DmPosto->Grava_RegistroLivroLMC(5, 0, 0, abertura, TDateTime(), 1, 2, 3);
    Sql(QStringLiteral("drop trigger t_teste_recusa"));
    Sql(QStringLiteral("drop exception e_teste_recusa"));
    EXPECT_FALSE(gravou);
    EXPECT_EQ(pendentes, 0);
    ASSERT_EQ(dialogos.textos.size(), 1);
    EXPECT_TRUE(dialogos.textos[0].contains(QStringLiteral("livro recusado")));
    EXPECT_TRUE(seguinte);
    EXPECT_EQ(
        Inteiros(QStringLiteral("select pag_atual_impressa from livro_lmc")), QList<int>({ 5 }));
}

// Covers the layout written to the settings file, one numbered group of tank, pump and nozzle keys
// per nozzle, and its reading by the fiscal side.
TEST_F(PerdasTest, SecaoPostoDoArqVerifica)
{
    // The settings file already exists in lower case; it is the one updated.
    QFile::remove(ExePath(QStringLiteral("ArqVerifica.ini")));
    {
        // The inner scope closes the file, so its content is on disk before the module opens it.
        QFile ini(ExePath(QStringLiteral("arqverifica.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[GERAL]\r\nDECIMAIS=2\r\n");
    }
    Sql(QStringLiteral("delete from bicos_abastec where id = 4"));
    // Tank number and id now differ, which proves that the file carries the number: 00007, not
    // 00001.
    Sql(QStringLiteral("update tanques_abastec set tanque_numero = 7 where id = 1"));
    DmPosto->GravaArquivoConfigPosto();
    const QString arquivo = ExePath(QStringLiteral("arqverifica.ini"));
    EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("ArqVerifica.INI"))));
    TIniFile ini(arquivo);
    const auto le = [&](const QString& chave) {
        // The stored values are coded; passing them through CodificaArqVerifica gives the plain
        // text, such as 00007.
        return CodificaArqVerifica(ini.ReadString(QStringLiteral("POSTO"), chave, QString()));
    };
    // A set, because the test does not fix which nozzle gets which key; it does require that the
    // three parts of a group belong together. Nozzle 01, on tank 7 and pump 1, gives
    // 00007/00001/01.
    QSet<QString> triplos;
    for (int n = 1; n <= 3; ++n)
        triplos << le(QStringLiteral("TANQUE_%1").arg(n)) + QLatin1Char('/')
                + le(QStringLiteral("BOMBA_%1").arg(n)) + QLatin1Char('/')
                + le(QStringLiteral("BICO_%1").arg(n));
    EXPECT_EQ(triplos,
        QSet<QString>({ QStringLiteral("00007/00001/01"), QStringLiteral("00002/00001/02"),
            QStringLiteral("00007/00002/03") }));
    // Writing the station's section must leave the other sections as they were.
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("DECIMAIS"), QString()),
        QStringLiteral("2"));
    // Two nozzles now: key 3 stays from before.
    Sql(QStringLiteral("delete from bicos_abastec where id = 3"));
    DmPosto->GravaArquivoConfigPosto();
    EXPECT_FALSE(le(QStringLiteral("BICO_3")).isEmpty());
    EXPECT_TRUE(le(QStringLiteral("BICO_4")).isEmpty());
    // The fiscal front reads the layout back into its nozzle list, one row per
    // registered nozzle.
    DmTrevolo->PAFECF->LeArquivoINI();
    ASSERT_NE(gCdsBicos, nullptr);
    // The file still has three groups, but two nozzles are registered, so the leftover third one
    // does not become a row.
    EXPECT_EQ(gCdsBicos->RecordCount(), 2);
    QSet<QString> lidos;
    for (gCdsBicos->First(); !gCdsBicos->Eof(); gCdsBicos->Next())
        lidos << gCdsBicos->FieldByName(QStringLiteral("BICO"))->AsString();
    EXPECT_TRUE(lidos.contains(le(QStringLiteral("BICO_1"))));
    // An empty station leaves the file alone.
    Sql(QStringLiteral("delete from bicos_abastec"));
    DmPosto->GravaArquivoConfigPosto();
    EXPECT_FALSE(le(QStringLiteral("BICO_2")).isEmpty());
}

// A return of communication counts when the loss is closed, was printed and belongs to the current
// day; the steps add these conditions one at a time.
TEST_F(PerdasTest, RetornoDeComunicacaoEAfericoes)
{
    EXPECT_FALSE(DmPosto->VerificaRetornoComunicacaoBico(false));
    Sql(QStringLiteral("insert into bico_comunica (id, id_bico, comunicacao, inicio, fim, "
                       "num_bico, data_movimento, impresso) values (1, 1, 0, '08:00', '09:00', "
                       "'01', '2026-03-14', 0)"));
    EXPECT_FALSE(DmPosto->VerificaRetornoComunicacaoBico(false));
    Sql(QStringLiteral("update bico_comunica set impresso = 1"));
    EXPECT_TRUE(DmPosto->VerificaRetornoComunicacaoBico(false));
    // The row stays the same and the clock moves to the next day, which alone turns the answer
    // back to false.
    m_relogio.Set(QDate(2026, 3, 15), QTime(8, 0));
    EXPECT_FALSE(DmPosto->VerificaRetornoComunicacaoBico(false));

    InsereAbastecimento(1, "01", 2);
    InsereAbastecimento(2, "01", 2);
    InsereAbastecimento(3, "01", 4);
    InsereAbastecimento(4, "02", 2);
    // The total is a number of fuelings, not litres: two rows of status 2 give 2, although each
    // has 10 litres. The row with status 4 and the one on nozzle 02 stay out.
    EXPECT_EQ(DmPosto->RetornaTotalAfericoesBico(QStringLiteral("01")), 2);
    EXPECT_EQ(DmPosto->RetornaTotalAfericoesBico(QStringLiteral("03")), 0);
}

TEST_F(PerdasTest, VendaDeCombustivelResolvePendenciaDoEstoque)
{
    const QString bicoGasolina = RetornaBicoDoProduto(kGasolina);
    ASSERT_FALSE(bicoGasolina.isEmpty());
    DmPosto->GravaPerdaCombustivel(bicoGasolina, 5);
    DmPosto->GravaPerdaCombustivel(QStringLiteral("02"), 5);
    ASSERT_TRUE(DmPosto->VerificaBicoLiberadoEstoque(bicoGasolina));
    TClientDataSet itens;
    itens.AddField(QStringLiteral("IDPRODUTO"), ftInteger, 0);
    itens.CreateDataSet();
    // The unknown product comes first, so the method has to pass over it and still reach gasoline.
    for (int produto : { 999, kGasolina }) {
        itens.Append();
        itens.FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(produto);
        itens.Post();
    }
    DmPosto->VerificaResolvePennciaEstoqueCombustivel(&itens);
    EXPECT_FALSE(DmPosto->VerificaBicoLiberadoEstoque(bicoGasolina));
    // Diesel was not among the items sold, so its loss stays unresolved.
    EXPECT_TRUE(DmPosto->VerificaBicoLiberadoEstoque(QStringLiteral("02")));
}
