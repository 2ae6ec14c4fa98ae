// The fuel-station management reports of the PAF-ECF support object on the virtual
// fiscal printer: the lines each prints, the rows it flags as printed (and those it
// must not flag when the printer lost them), the elapsed time of a loss of
// communication, and the look-ups over nozzles, orders and losses.
#include "PostoFixture.h"
#include "rtl/Win1252.h"

#include <functional>

namespace {

// Pads the expected lines to the width the reports print, as in AFERICAO DE BICO, 16 characters
// plus 28 for 44. PrintsItsLines trims both sides before comparing, so a padded title matches its
// bare text and Espacos(44) matches an empty line.
QString Espacos(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Adds to PostoFixture the helpers that put rows into the communication and tank-loss tables, hand
// them to a report as a dataset and read back the printed text and the printed flags. The helpers
// are public and mostly static because the lambdas of the parameter table, which stand outside the
// class, call them.
class RelatoriosPostoTest : public PostoFixture {
protected:
    void SetUp() override
    {
        PostoFixture::SetUp();
        // PrintsItsLines expects exactly one RG row in this table, so rows logged before the test
        // must go.
        Sql(QStringLiteral("delete from controledocecf"));
        // Calls recorded during the set-up would otherwise stand before the report's own, and the
        // test looks at the first and last report commands.
        Virtual().LimpaChamadas();
        // Every row of the communication table, whatever its state, so each report
        // can be given the rows it is about.
        DmPosto->QryBicoComunica->SQL().clear();
        // The order by id makes the reports walk the rows in the order the tests number them.
        DmPosto->QryBicoComunica->SQL()
            << QStringLiteral("select * from bico_comunica order by id");
    }

public:
    TFuncoesPAF& Paf() { return *DmTrevolo->PAFECF; }
    static TECFVirtual& Virtual() { return *DmAcBr->ACBrECF1->ECFVirtual(); }

    // The printed text of the last document, right-trimmed as the tape keeps it.
    static QStringList UltimoDocumento()
    {
        // The journal is asked for the range from the current COO to itself, which is one
        // document. A test that prints several reports must therefore read each one before it
        // emits the next.
        const int coo = Virtual().Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas;
    }

    // The block must appear as consecutive lines in the same order, while other lines, such as a
    // header or a footer, may stand before and after it. An empty block is found in any text that
    // has lines.
    static bool Contem(const QStringList& texto, const QStringList& bloco)
    {
        return std::search(texto.begin(), texto.end(), bloco.begin(), bloco.end()) != texto.end();
    }

    // Inserts one loss of nozzle communication, not yet printed. A null fim leaves the loss
    // without an end; ei and ef are the totalizers at its start and end, and dia is the fiscal day
    // it belongs to.
    static void Comunicacao(int id, const char* bico, const char* inicio, const char* fim,
        double ei, double ef, const char* dia = "2026-03-14")
    {
        // The arg calls fill the markers by number, not by place: %2 is the nozzle although it
        // stands after %3 and %4. %4 has no quotes in the text because its argument brings them,
        // so that a missing end becomes the SQL null and not the string 'null'. The fixed 'f'
        // format with 3 decimals keeps large totalizers out of exponent notation.
        Sql(QStringLiteral("insert into bico_comunica (id, id_bico, comunicacao, inicio, fim, "
                           "num_bico, combustivel, ei, ef, data_movimento, impresso, id_produto) "
                           "values (%1, 1, 0, '%3', %4, '%2', 'GASOLINA COMUM ADITIVADA "
                           "PREMIUM SUPER', %5, %6, '%7', 0, 101)")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(QLatin1String(inicio))
                .arg(fim ? QStringLiteral("'%1'").arg(QLatin1String(fim)) : QStringLiteral("null"))
                .arg(ei, 0, 'f', 3)
                .arg(ef, 0, 'f', 3)
                .arg(QLatin1String(dia)));
    }

    // Closing and opening again makes the dataset read the rows inserted since the last opening.
    // The pointer stays owned by DmPosto, so callers must not delete it.
    static TClientDataSet* Comunicacoes()
    {
        TClientDataSet* cds = DmPosto->CdsBicoComunica.get();
        cds->Close();
        cds->Open();
        return cds;
    }

    // Inserts an unprinted tank loss. Its date is the database's current_date, which the test's
    // clock does not set, so no expected line should depend on it.
    static void PerdaTanque(int id, int tanque, double quantidade)
    {
        Sql(QStringLiteral("insert into tanque_perdas (id, data, tanque_numero, quantidade, "
                           "impresso, num_bico, id_produto, descricao) values (%1, current_date, "
                           "%2, %3, 0, '01', 101, 'GASOLINA COMUM')")
                .arg(id)
                .arg(tanque)
                .arg(quantidade, 0, 'f', 3));
    }

protected:
    // Reads the flags by ascending id, so position 0 belongs to the lowest id.
    static QList<int> Impressos(const char* tabela)
    {
        return Inteiros(
            QStringLiteral("select impresso from %1 order by id").arg(QLatin1String(tabela)));
    }

public:
    // Sets the printer's movement day. The data are read, changed in one field and written back
    // whole, which keeps the COO and the other values as they were.
    static void MovimentoECF(TDateTime dia)
    {
        TECFVirtualDados dados = Virtual().Dados();
        dados.DataMovimento = dia;
        Virtual().SetDados(dados);
    }

protected:
    // Collects the texts of the boxes shown during a test; an empty list means the code ran
    // without a message.
    DialogosGravados m_dialogos;
};

// One row of the parameter table: what to insert, which report to call and what it must print.
struct CasoRelatorio {
    const char* nome;
    // May be empty, for a report that takes all its values as arguments.
    std::function<void()> prepara;
    std::function<void(TFuncoesPAF&)> emite;
    // Must hold every line of the report, blank ones included, since their number is compared with
    // the count of line commands sent to the printer.
    QStringList linhas;
};

// GoogleTest finds this by argument lookup when it describes a parameter; without it, it would
// dump the bytes of the struct.
void PrintTo(const CasoRelatorio& c, std::ostream* os)
{
    *os << c.nome;
}

class RelatorioPosto : public RelatoriosPostoTest,
                       public ::testing::WithParamInterface<CasoRelatorio> { };

// Each report is one management report with its lines, closed and logged.
TEST_P(RelatorioPosto, PrintsItsLines)
{
    const CasoRelatorio& caso = GetParam();
    // Calling an empty std::function throws, and the first two cases have no preparation.
    if (caso.prepara)
        caso.prepara();
    caso.emite(Paf());
    // Keeps only the commands that open, write or close a report, so that other calls the code
    // makes to the printer do not disturb the checks on order and number.
    QStringList comandos;
    for (const QString& c : Virtual().Chamadas())
        if (c.contains(QLatin1String("Relatorio")))
            comandos << c;
    EXPECT_EQ(comandos.first(), QStringLiteral("AbreRelatorioGerencial"));
    EXPECT_EQ(comandos.last(), QStringLiteral("FechaRelatorio"));
    EXPECT_EQ(comandos.count(QStringLiteral("LinhaRelatorioGerencial")), caso.linhas.size());
    QStringList esperadas = caso.linhas;
    // UltimoDocumento trims its lines too; trimming just one side would make each padded title
    // differ.
    for (QString& l : esperadas)
        l = TrimRight(l);
    // The count above proves that no line is missing or extra, and this proves their text and
    // order.
    EXPECT_TRUE(Contem(UltimoDocumento(), esperadas))
        << UltimoDocumento().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from controledocecf where sigla = 'RG'")), 1);
    EXPECT_TRUE(m_dialogos.textos.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Relatorios, RelatorioPosto,
    ::testing::Values(CasoRelatorio { "Afericao", {},
                          [](TFuncoesPAF& p) {
                              // The readings are 10 litres apart, 1224.567 to 1234.567. In the tag
                              // line they are padded to seven whole digits, while the volume has
                              // no leading zeros. The 38-character product name is cut after
                              // PREMIUM.
                              p.RelatorioAfericao(101, QStringLiteral("7"),
                                  QStringLiteral("GASOLINA COMUM ADITIVADA PREMIUM SUPER"), 10,
                                  1224.567, 1234.567);
                          },
                          { QStringLiteral("AFERICAO DE BICO") + Espacos(28), Espacos(44),
                              QStringLiteral("COD.PROD: 101"), QStringLiteral("NUM.BICO: 7"),
                              QStringLiteral("ESPPECIE: GASOLINA COMUM ADITIVADA PREMIUM"),
                              QStringLiteral("QUANTIDADE: 10,000"), Espacos(44),
                              // The calibration line writes the nozzle text unchanged.
                              QStringLiteral("#AB:B7 EI0001224,567 EF0001234,567 V10,000") } },
        CasoRelatorio { "Descontinuidade", {},
            [](TFuncoesPAF& p) {
                // The nozzle goes in as 3 and comes out as B03 in the tag line but as 3 in the
                // text line. The time is given on 30/12/1899, day zero of TDateTime, so the value
                // holds a time of day alone.
                p.RelatorioDescontinuidadeEncerrante(QStringLiteral("2"), QStringLiteral("3"),
                    QStringLiteral("TROCA DE PLACA"), QStringLiteral("J1"), QStringLiteral("J2"),
                    QStringLiteral("J3"), QStringLiteral("M1"), QStringLiteral("M2"),
                    QStringLiteral("M3"), TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0)),
                    TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(9, 5, 3)), 1000, 12.5);
            },
            { QStringLiteral("DESCONTINUIDADE DE ENCERRANTES") + Espacos(14), Espacos(44),
                QStringLiteral("Numero Bomba: 2"), QStringLiteral("Numero Bico: 3"),
                QStringLiteral("Data Ocorrencia: 14/03/2026"),
                QStringLiteral("Hora Ocorrencia: 09:05:03"),
                QStringLiteral("Motivo Ocorrencia: TROCA DE PLACA"),
                QStringLiteral("Justificativa: "), QStringLiteral("J1"), QStringLiteral("J2"),
                QStringLiteral("J3"), QStringLiteral("Medidas: "), QStringLiteral("M1"),
                QStringLiteral("M2"), QStringLiteral("M3"),
                QStringLiteral("#DE:B03 EI0001000,000 EF0000012,500") } },
        CasoRelatorio { "EstoqueFisico",
            [] {
                // The tank's number is made to differ from its id, so TA=03 proves that the line
                // prints the number and not the id 1.
                Sql(QStringLiteral("update tanques_abastec set tanque_numero = 3, est_fisico = "
                                   "1234.5 where id = 1"));
            },
            [](TFuncoesPAF& p) {
                // The report only walks the dataset it is given, so the tank has to be loaded
                // first, after the update made in the preparation.
                DmPosto->Dados_Tanque(1);
                p.RelatorioEstoqueCombustivel(DmPosto->CdsTanques.get());
            },
            { QStringLiteral("ESTOQUE FISICO DE COMBUSTÍVEIS"),
                QStringLiteral("#EF:TA=03 VOL=01.234,500 TANQUE 1") } },
        CasoRelatorio { "PerdaCombustivel", [] { RelatoriosPostoTest::PerdaTanque(1, 3, 12.25); },
            [](TFuncoesPAF& p) {
                // Loads the loss inserted by the preparation. Its 12.25 litres come out as
                // 00.012,250, two digits before the thousands point.
                DmPosto->Dados_TanquePerda();
                p.RelatorioPerdaCombustive(DmPosto->CdsTanquePerda.get());
            },
            { QStringLiteral("PERDA DE COMBUSTÍVEIS"),
                QStringLiteral("#PE:TQ=03 VOL=00.012,250 GASOLINA COMUM") } },
        CasoRelatorio { "PerdaComunicacao",
            [] { RelatoriosPostoTest::Comunicacao(1, "7", "08:10:20", nullptr, 1500.5, 1510.25); },
            [](TFuncoesPAF& p) {
                // The row has no end, and its tag carries the totalizer 1510.25 of the ef column.
                // Nozzle 7 is printed as it is in the text line and as B07 in the tag, and the
                // fuel's name is cut to 35 characters.
                p.RelatorioPerdaComunicacao(RelatoriosPostoTest::Comunicacoes());
            },
            { QStringLiteral("ALERTA: PERDA DE COMUNICACAO") + Espacos(16), Espacos(44),
                QStringLiteral("COD.PROD: 101"),
                QStringLiteral("BICO: 7-GASOLINA COMUM ADITIVADA PREMIUM SU"),
                QStringLiteral("INICIO: 08:10:20"), QStringLiteral("#PC:B07 EF0001510,250"),
                Espacos(44) } },
        CasoRelatorio { "RetornoComunicacao",
            [] {
                // Both times are on one day: 09:15:25 less 08:10:20 is 01:05:05.
                RelatoriosPostoTest::Comunicacao(1, "07", "08:10:20", "09:15:25", 1500.5, 1510.25);
            },
            [](TFuncoesPAF& p) {
                p.RelatorioRetornoComunicacao(RelatoriosPostoTest::Comunicacoes());
            },
            { QStringLiteral("ALERTA: RETORNO DE COMUNICACAO") + Espacos(14), Espacos(44),
                QStringLiteral("COD.PROD: 101"),
                QStringLiteral("BICO:07-GASOLINA COMUM ADITIVADA PREMIUM SU"),
                QStringLiteral("INICIO: 08:10:20 FIM: 09:15:25 TEMPO: 01:05:05"),
                // The return line carries the totalizer at the start of the loss.
                QStringLiteral("#RC:B07 EF0001500,500"), Espacos(44) } },
        CasoRelatorio { "SemComunicacao",
            [] {
                // Without an end in the row, the time runs to the printer's clock: 10:30:00 less
                // 08:10:20 is 02:19:40.
                RelatoriosPostoTest::Comunicacao(1, "07", "08:10:20", nullptr, 1500.5, 1510.25);
                // The movement day equals the row's default day, so the loss counts as one of the
                // current fiscal day and its time is printed with leading zeros.
                RelatoriosPostoTest::MovimentoECF(
                    TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0)));
                // The end is the printer's last event: the opening of the report.
            },
            [](TFuncoesPAF& p) { p.RelatorioSemComunicacao(RelatoriosPostoTest::Comunicacoes()); },
            { QStringLiteral("ALERTA: SEM COMUNICACAO") + Espacos(14), Espacos(44),
                QStringLiteral("COD.PROD: 101"),
                QStringLiteral("BICO: 07-GASOLINA COMUM ADITIVADA PREMIUM SU"),
                QStringLiteral("INICIO: 08:10:20 FIM: 10:30:00 TEMPO: 02:19:40"),
                QStringLiteral("#SC:B07 EF0001510,250"), Espacos(44) } }),
    [](const ::testing::TestParamInfo<CasoRelatorio>& info) {
        // Becomes the last part of the test's name, so each nome must be unique and use only
        // letters, digits and underscores.
        return std::string(info.param.nome);
    });

// A loss that began on an earlier fiscal day: the rest of that day plus the current
// day up to the printer's last event, with the carries, without leading zeros.
TEST_F(RelatoriosPostoTest, ElapsedTimeAcrossTheFiscalDay)
{
    // The earlier day is counted up to 23:59:59. From 22:30:00 that is 1:29:59, plus 0:45:10 gives
    // 1:74:69, which carries to 2:15:9. From 23:00:01 it is 0:59:58, plus 2 seconds gives 0:59:60,
    // which carries twice to 1:0:0. From 23:30:00 it is 0:29:59, plus 0:31:00 gives 1:0:59.
    const struct {
        const char* nome;
        const char* inicio;
        QTime ecf;
        const char* tempo;
    } casos[] = {
        { "example", "22:30:00", QTime(0, 45, 10), "2:15:9" },
        { "seconds_and_minutes_carry", "23:00:01", QTime(0, 0, 2), "1:0:0" },
        { "minutes_carry", "23:30:00", QTime(0, 31, 0), "1:0:59" },
        { "nothing_carries", "23:59:59", QTime(0, 0, 0), "0:0:0" },
    };
    MovimentoECF(TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0)));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case inserts id 1 again, and the report must list that row alone.
        Sql(QStringLiteral("delete from bico_comunica"));
        // The row belongs to the 13th while the printer's movement day is the 14th; this
        // difference selects the calculation across days.
        Comunicacao(1, "07", c.inicio, nullptr, 1500, 1500, "2026-03-13");
        // The printer's last event is the opening of the report.
        m_relogio.Set(QDate(2026, 3, 14), c.ecf);
        Paf().RelatorioSemComunicacao(Comunicacoes());
        const QString esperado = QStringLiteral("INICIO: %1 FIM: %2 TEMPO: %3")
                                     .arg(QLatin1String(c.inicio), c.ecf.toString(u"hh:mm:ss"),
                                         QLatin1String(c.tempo));
        // The list's contains compares whole lines, so 2:15:9 would not pass for 2:15:09.
        EXPECT_TRUE(UltimoDocumento().contains(esperado))
            << UltimoDocumento().join(QLatin1Char('\n')).toStdString();
    }
    // The report of a loss still going on flags nothing.
    EXPECT_EQ(Impressos("bico_comunica"), QList<int> { 0 });
}

// A return of communication past midnight: the loss's times of day keep no date, so
// an end before the start is on the next day; 23:50:00 to 00:10:00 is 20 minutes. The
// report is printed on the next fiscal day.
TEST_F(RelatoriosPostoTest, ReturnOfCommunicationAcrossMidnight)
{
    MovimentoECF(TDateTime::FromDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    m_relogio.Set(QDate(2026, 3, 15), QTime(8, 0, 0));
    // The end comes from the row, so the clock's 08:00:00 must not show up in the line.
    Comunicacao(1, "07", "23:50:00", "00:10:00", 1500, 1500, "2026-03-14");
    Paf().RelatorioRetornoComunicacao(Comunicacoes());
    EXPECT_TRUE(UltimoDocumento().contains(
        QStringLiteral("INICIO: 23:50:00 FIM: 00:10:00 TEMPO: 00:20:00")))
        << UltimoDocumento().join(QLatin1Char('\n')).toStdString();
}

// Each alert flags the rows the printer took: 1 for a loss, 2 for its return; a row
// whose line the printer lost stays unflagged to be printed again. The flags are read
// in the order the report listed its rows: the tank losses are read without an order,
// and after rows were deleted and inserted again the table's natural order varies.
TEST_F(RelatoriosPostoTest, RowsFlaggedOnlyWhenThePrinterTookThem)
{
    // Static, so that the lambda below can use it without a capture.
    static QList<int> listados; // the IDs of the report's rows, as it walks them
    // Notes the ids in the order the report will meet them and passes the dataset on, so it can
    // wrap the report's argument.
    const auto lista = [](TClientDataSet* cds) {
        listados.clear();
        for (cds->First(); !cds->Eof(); cds->Next())
            listados << cds->FieldByName(QStringLiteral("ID"))->AsInteger();
        // The walk leaves the dataset past its last row; the report must receive it at the first
        // one.
        cds->First();
        return cds;
    };
    const struct {
        const char* nome;
        std::function<void(TFuncoesPAF&)> emite;
        const char* tabela;
        // Null when the printer is to take everything; the loop then also expects no message.
        const char* comando; // the command that fails
        // The count decides which row is hit. In the communication report, 3 covers the title, the
        // blank line and one line of the first row; the tank report has no blank line, so 2
        // reaches its first row. The next call succeeds, which is why the second row is flagged.
        int falhas; // how many of its next calls fail
        QList<int> impressos; // in the order the report listed the rows
    } casos[] = {
        { "loss_all_taken",
            [&](TFuncoesPAF& p) { p.RelatorioPerdaComunicacao(lista(Comunicacoes())); },
            "bico_comunica", nullptr, 0, { 1, 1 } },
        { "return_all_taken",
            [&](TFuncoesPAF& p) { p.RelatorioRetornoComunicacao(lista(Comunicacoes())); },
            "bico_comunica", nullptr, 0, { 2, 2 } },
        // Title, blank line and the first line of the first row are lost.
        { "loss_first_row_lost",
            [&](TFuncoesPAF& p) { p.RelatorioPerdaComunicacao(lista(Comunicacoes())); },
            "bico_comunica", "LinhaRelatorioGerencial", 3, { 0, 1 } },
        { "return_report_not_opened",
            [&](TFuncoesPAF& p) { p.RelatorioRetornoComunicacao(lista(Comunicacoes())); },
            "bico_comunica", "AbreRelatorioGerencial", 1, { 0, 0 } },
        { "tank_loss_all_taken",
            [&](TFuncoesPAF& p) {
                // Reloads the losses, since each case deletes and inserts the rows anew.
                DmPosto->Dados_TanquePerda();
                p.RelatorioPerdaCombustive(lista(DmPosto->CdsTanquePerda.get()));
            },
            "tanque_perdas", nullptr, 0, { 1, 1 } },
        // The title and the first row's line are lost.
        { "tank_loss_first_row_lost",
            [&](TFuncoesPAF& p) {
                DmPosto->Dados_TanquePerda();
                p.RelatorioPerdaCombustive(lista(DmPosto->CdsTanquePerda.get()));
            },
            "tanque_perdas", "LinhaRelatorioGerencial", 2, { 0, 1 } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from bico_comunica"));
        Sql(QStringLiteral("delete from tanque_perdas"));
        // Both rows have an end, so the same data serve the loss reports and the return reports.
        Comunicacao(1, "01", "08:00:00", "08:30:00", 100, 100);
        Comunicacao(2, "02", "09:00:00", "09:30:00", 200, 200);
        PerdaTanque(1, 1, 5);
        PerdaTanque(2, 2, 6);
        // Messages of the case before would spoil the check at the end of this one.
        m_dialogos.Limpa();
        if (c.comando)
            Virtual().InjetaFalha(
                QLatin1String(c.comando), TECFVirtualFalha::SemResposta, c.falhas);
        c.emite(Paf());
        // Failures not used up by this report must not reach the next case.
        Virtual().LimpaFalhas();
        QList<int> impressos;
        // Looks each flag up by id, in the order listed. A row that has vanished gives -1, which
        // no case expects.
        for (int id : listados)
            impressos << Inteiros(QStringLiteral("select impresso from %1 where id = %2")
                                      .arg(QLatin1String(c.tabela))
                                      .arg(id))
                             .value(0, -1);
        EXPECT_EQ(impressos, c.impressos);
        // A message is due exactly when a failure was injected.
        EXPECT_EQ(m_dialogos.textos.isEmpty(), c.comando == nullptr);
    }
}

TEST_F(RelatoriosPostoTest, LastTotalizerOfANozzle)
{
    // Nozzle 01 has its higher reading in the fueling, 1234.567 against 1000 in the nozzle's row;
    // nozzle 02 has it in the nozzle's row, 2000 against 300. The expected result is the higher
    // one each time, so neither source alone would pass.
    Sql(QStringLiteral("insert into abastecimentos (id, num_bico, encerrante, litros, "
                       "status_abastec, remanecente) values (1, '01', 1234.567, 10, 4, 'N')"));
    Sql(QStringLiteral("insert into abastecimentos (id, num_bico, encerrante, litros, "
                       "status_abastec, remanecente) values (2, '02', 300, 10, 4, 'N')"));
    Sql(QStringLiteral(
        "update bicos_abastec set encerrante = 1000 where bico_concentrador = '01'"));
    Sql(QStringLiteral(
        "update bicos_abastec set encerrante = 2000 where bico_concentrador = '02'"));
    const struct {
        const char* bico;
        double encerrante;
    } casos[] = { { "01", 1234.567 }, { "02", 2000 }, { "03", 0 }, { "99", 0 } };
    // Nozzles 03 and 99 get no reading in this test and must give 0 instead of an error.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bico);
        EXPECT_DOUBLE_EQ(Paf().RetornaUltimoEncerranteBico(QLatin1String(c.bico)), c.encerrante);
    }
}

TEST_F(RelatoriosPostoTest, LookUpsOverInterventionsOrdersAndLosses)
{
    // The row points to the nozzle by id 2, while the look-up is asked for the number 02, so it
    // has to get from one to the other.
    Sql(QStringLiteral("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data) "
                       "values (1, 1, 1, 2, '2026-03-14')"));
    const TDateTime dia14 = TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(0, 0));
    EXPECT_TRUE(Paf().VerificaRegistro1320(QStringLiteral("02"), dia14));
    EXPECT_FALSE(Paf().VerificaRegistro1320(QStringLiteral("01"), dia14));
    // TDateTime counts in days, so adding 1.0 asks for the 15th, which has no intervention.
    EXPECT_FALSE(Paf().VerificaRegistro1320(QStringLiteral("02"), dia14 + 1.0));
    // The quotes must be taken as part of the nozzle's number; pasted into the statement, the text
    // would change its condition and could find the row of the 14th.
    EXPECT_FALSE(Paf().VerificaRegistro1320(QStringLiteral("02' or '1'='1"), dia14 + 1.0));

    // A product that is not a fuel: order 50 has three items, but only 101 and 102 count, hence 2.
    // The item of order 51 shows that other orders are left out.
    Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) "
                       "values (103, 'ADITIVO', 'UN', '38111900', 'N')"));
    for (auto [id, pedido, produto] : { std::tuple { 1, 50, 101 }, std::tuple { 2, 50, 102 },
             std::tuple { 3, 50, 103 }, std::tuple { 4, 51, 101 } })
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) values (%1, %2, %3)")
                .arg(id)
                .arg(pedido)
                .arg(produto));
    EXPECT_EQ(Paf().RetornaTotalAbastcimentoCupom(50), 2);
    EXPECT_EQ(Paf().RetornaTotalAbastcimentoCupom(52), 0);

    // With no rows to add up, the result must be zero.
    EXPECT_EQ(Paf().RetornaVolPerdaPendente(QStringLiteral("01")), 0.0);
    for (auto [id, bico, volume, pendente] :
        { std::tuple { 1, "01", 2.5, "S" }, std::tuple { 2, "01", 1.25, "S" },
            std::tuple { 3, "01", 7.0, "N" }, std::tuple { 4, "02", 9.0, "S" } })
        Sql(QStringLiteral("insert into bico_perdas (id, numbico, volume, pendente) values "
                           "(%1, '%2', %3, '%4')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(volume)
                .arg(QLatin1String(pendente)));
    // The two pending losses of nozzle 01 give 2.5 + 1.25 = 3.75; the 7.0 is no longer pending and
    // the 9.0 belongs to nozzle 02.
    EXPECT_DOUBLE_EQ(Paf().RetornaVolPerdaPendente(QStringLiteral("01")), 3.75);
    EXPECT_EQ(Paf().RetornaVolPerdaPendente(QStringLiteral("03")), 0.0);
}

TEST_F(RelatoriosPostoTest, ClearingCommunicationEmptiesTheTable)
{
    Comunicacao(1, "01", "08:00:00", nullptr, 100, 100);
    Comunicacao(2, "02", "09:00:00", "09:30:00", 200, 200);
    // Flags the second row alone, so the table holds an open unprinted loss and an ended printed
    // one. Clearing must remove both, whatever their state.
    Paf().GravaRegistrodePerdaImpresso(2, 2);
    EXPECT_EQ(Impressos("bico_comunica"), QList<int>({ 0, 2 }));
    Paf().LimpaInformacaoPerdaComunicacao();
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from bico_comunica")), 0);
}

} // namespace
