// The Z-reduction data and the fiscal-document control: the last reduction stored from
// the virtual printer, the openers and look-ups over the stored reductions, the row
// stamps, and the printer counters the support object captures.
#include "FiscalFixture.h"
#include "rtl/Classes.h"

#include <QFile>
#include <algorithm>
#include <functional>

namespace {

// Compared letter for letter with the dialog text, so any change to the message in the module has
// to be repeated here.
const QString kErro60 = QStringLiteral("Erro ao inserir registrto 60. Verifique!!!");

// Keeps the amounts below readable; values such as 20.10 are not exact in binary, so each one
// becomes a Currency before any of them is summed.
Currency Reais(double v)
{
    return Currency::FromDouble(v);
}

// Fixture for the tests that store a reduction. The data is set up so that each stored value can
// be traced to one source: similar counters differ, and the cents differ between most of the
// totals that get added together.
class ReducaoZTest : public FiscalFixture {
protected:
    // A printer that reduced day 01/03/2024 (CRZ 45) and has a rate of each type.
    TECFVirtualDados Impressora()
    {
        // The printer's current counters and its last reduction are separate sets. COO is 1240 now
        // but was 1234 at the reduction, so a test can tell which set a stored value was read
        // from.
        TECFVirtualDados d;
        d.NumSerie = kSerial;
        d.COO = 1240;
        d.CCF = 800;
        d.GNF = 30;
        d.GRG = 12;
        d.CDC = 4;
        d.CRZ = 45;
        d.CRO = 2;
        // Three rates are configured here but only 01 and 02 have a total in the reduction below.
        // Rate 03 still has to produce a line, with zero: "0700|0".
        d.Aliquotas = {
            { QStringLiteral("01"), Reais(18), QStringLiteral("T"), Currency() },
            { QStringLiteral("02"), Reais(5), QStringLiteral("S"), Currency() },
            { QStringLiteral("03"), Reais(7), QStringLiteral("T"), Currency() },
        };
        // These two totals plus the 5.05 of F1 make the OPNF line: 10 + 20.10 + 5.05 = 35.15.
        d.ComprovantesNaoFiscais = {
            { QStringLiteral("01"), QStringLiteral("Sangria"), Reais(10) },
            { QStringLiteral("02"), QStringLiteral("Suprimento"), Reais(20.10) },
        };
        d.TotalizadoresNaoTributados = { { QStringLiteral("F1"), Reais(5.05) } };
        TECFVirtualReducaoZ& z = d.UltimaReducaoZ;
        z.CRZ = 45;
        z.CRO = 2;
        z.COO = 1234;
        // The day of movement and the moment of issue fall on different dates on purpose, so a
        // header that mixed up the two columns would fail the comparison.
        z.DataMovimento = EncodeDate(2024, 3, 1);
        z.DataHoraEmissao = TDateTime::FromDateTime(QDate(2024, 3, 2), QTime(1, 2, 3));
        z.VendaBruta = Reais(1500.50);
        z.GrandeTotal = Reais(99999.99);
        // Each group of three feeds one stored line. Surcharges give AT = 1 + 2 + 3.01 = 6.01,
        // discounts DESC = 4 + 5 + 6.02 = 15.02, cancellations CANC = 7 + 8 + 9.03 = 24.03.
        z.TotalAcrescimos = Reais(1);
        z.TotalAcrescimosISSQN = Reais(2);
        z.TotalAcrescimosOPNF = Reais(3.01);
        z.TotalDescontos = Reais(4);
        z.TotalDescontosISSQN = Reais(5);
        z.TotalDescontosOPNF = Reais(6.02);
        z.TotalCancelamentos = Reais(7);
        z.TotalCancelamentosISSQN = Reais(8);
        z.TotalCancelamentosOPNF = Reais(9.03);
        z.TotalSubstituicaoTributaria = Reais(10.10);
        z.TotalNaoTributado = Reais(11.11);
        z.TotalIsencao = Reais(12.12);
        z.Aliquotas = {
            { QStringLiteral("01"), Reais(18), QStringLiteral("T"), Reais(300.25) },
            { QStringLiteral("02"), Reais(5), QStringLiteral("S"), Reais(40.40) },
        };
        // Used only when the printer's own non-fiscal totals come to zero; OPNF is then 30 + 70 =
        // 100.
        z.NaoFiscais = {
            { QStringLiteral("01"), QStringLiteral("Sangria"), Reais(30) },
            { QStringLiteral("02"), QStringLiteral("Suprimento"), Reais(70) },
        };
        return d;
    }

    // One string per header, columns joined by "|". Tests pick columns by position (coo_inicial is
    // number 3 counting from zero) and search for neighbouring pairs, so the order of the select
    // list matters.
    QStringList Cabecalhos()
    {
        return LinhasComNulos(QStringLiteral(
            "select seriaecf, contador_reinicio, contador_reducao, coo_inicial, coo_final, "
            "venda_bruta, grande_total, caixa, idempresa, sincronizado, automatica, "
            "data_emissao, hora_emissao, data_movimento from registro60m order by id"));
    }
    // Ordering by id gives the lines in the order they were stored, which the tests compare as
    // well as the values.
    QStringList LinhasTotalizadores()
    {
        return LinhasComNulos(QStringLiteral("select aliquota_trib, totalizador from registro60a "
                                             "order by id"));
    }
};

TEST_F(ReducaoZTest, StoresTheHeaderAndOneLinePerRateAndTotalizer)
{
    Virtual().SetDados(Impressora());
    // The negative id stays clear of the ids given to new rows and sorts first, so the new header
    // is found at index 1. Had its counter 99 been used, COO_INICIAL would come out as 100.
    Sql(QStringLiteral("insert into registro60m (id, seriaecf, contador_reducao, coo_final, "
                       "caixa, idempresa) values (-5, 'OUTRA', 3, 99, '009', 1)"));
    // The argument becomes the automatic flag: true stores S in the header, false stores N.
    ASSERT_TRUE(Dm().GravaDadosUltimaReducaoZ(true));
    EXPECT_TRUE(m_dialogos.pedidos.empty());

    const QStringList cabecalhos = Cabecalhos();
    ASSERT_EQ(cabecalhos.size(), 2);
    // COO_INICIAL: one past this printer's own last reduction; it has none stored (the
    // other printer's counter 99 is not its own).
    EXPECT_EQ(cabecalhos[1],
        QStringLiteral("BE0101|2|45|1|1234|1500,5|99999,99|001|1|N|S|"
                       "02/03/2024 01:02:03|02/03/2024 01:02:03|01/03/2024"));

    // Rates by position, the "S" rate read under its own letter; then the seven
    // totalizers, each the sum of its keys; OPNF from the printer's own totals.
    EXPECT_EQ(LinhasTotalizadores(),
        QStringList({ QStringLiteral("1800|300,25"), QStringLiteral("0500|40,4"),
            QStringLiteral("0700|0"), QStringLiteral("OPNF|35,15"), QStringLiteral("CANC|24,03"),
            QStringLiteral("DESC|15,02"), QStringLiteral("AT|6,01"), QStringLiteral("F|10,1"),
            QStringLiteral("N|11,11"), QStringLiteral("I|12,12") }));

    // Each line carries its header's values.
    EXPECT_EQ(LinhasComNulos(QStringLiteral(
                  "select distinct a.caixa, a.seriaecf, a.contador_reinicio, a.contador_reducao, "
                  "a.data_movimento, a.data_emissao from registro60a a")),
        QStringList { QStringLiteral("001|BE0101|2|45|01/03/2024|02/03/2024 01:02:03") });

    // The printer's text is kept beside the executable as it came.
    TStringList arquivo;
    // Loaded back and compared with the text the printer component still holds, so the save must
    // write the file without reformatting it.
    arquivo.LoadFromFile(ExePath(QStringLiteral("DadosUltimaReducaoZ.ini")));
    EXPECT_EQ(arquivo.Text(), Ecf().DadosUltimaReducaoZ());
    // The counters were captured for the new header.
    EXPECT_EQ(Dm().PAFECF->gCOO, 1240);
    // Here both the printer's current counter and the reduction have 45; it is gCOO, 1240 against
    // 1234, that shows the current counters were captured.
    EXPECT_EQ(Dm().PAFECF->gCRZ, 45);
}

TEST_F(ReducaoZTest, NonFiscalTotalFallsBackToSuprimentoAndSangria)
{
    // Both sources of the OPNF sum have to be emptied. With either the receipts or F1 left in
    // place the sum would not be zero and the fallback would not be reached.
    TECFVirtualDados d = Impressora();
    for (auto& c : d.ComprovantesNaoFiscais)
        c.Total = Currency();
    d.TotalizadoresNaoTributados.clear();
    Virtual().SetDados(d);
    ASSERT_TRUE(Dm().GravaDadosUltimaReducaoZ(false));
    EXPECT_TRUE(LinhasTotalizadores().contains(QStringLiteral("OPNF|100")));
    // The pair is sincronizado followed by automatica, so the second N is the flag passed as
    // false.
    EXPECT_TRUE(Cabecalhos().value(0).contains(QStringLiteral("|N|N|"))); // not automatic
}

TEST_F(ReducaoZTest, StoringTwiceKeepsOneHeaderAndOneSetOfLines)
{
    Virtual().SetDados(Impressora());
    ASSERT_TRUE(Dm().GravaDadosUltimaReducaoZ(false));
    // The first save is the reference. The second differs only in its argument, which limits the
    // allowed change to the automatic column.
    const QStringList primeiro = Cabecalhos();
    const QStringList linhas = LinhasTotalizadores();

    ASSERT_TRUE(Dm().GravaDadosUltimaReducaoZ(true));
    const QStringList segundo = Cabecalhos();
    ASSERT_EQ(segundo.size(), 1);
    // The first counter stays what it was; only the automatic flag changed.
    EXPECT_EQ(segundo[0].section(QLatin1Char('|'), 3, 3), QStringLiteral("1"));
    // Turning the only S back into N must give the first header exactly. A COO_INICIAL worked out
    // again from the stored reduction would be 1234 + 1 = 1235 and fail here too.
    EXPECT_EQ(
        QString(segundo[0]).replace(QStringLiteral("|S|"), QStringLiteral("|N|")), primeiro[0]);
    EXPECT_EQ(LinhasTotalizadores(), linhas);
    // Three rates plus seven totalizers; a second set of lines would make 20.
    EXPECT_EQ(Conta(QStringLiteral("registro60a")), 10);
}

TEST_F(ReducaoZTest, APrinterWithoutReductionStoresNothing)
{
    TECFVirtualDados d = Impressora();
    d.UltimaReducaoZ = TECFVirtualReducaoZ(); // NumCRZ comes empty
    Virtual().SetDados(d);
    // Without a reduction number the save reports one error and returns false, and neither table
    // receives a row.
    EXPECT_FALSE(Dm().GravaDadosUltimaReducaoZ(true));
    ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
    EXPECT_EQ(m_dialogos.pedidos[0].text, kErro60);
    EXPECT_EQ(m_dialogos.pedidos[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(Conta(QStringLiteral("registro60m")), 0);
    EXPECT_EQ(Conta(QStringLiteral("registro60a")), 0);
}

// Storing is all or nothing. Each row makes the database refuse a different insert, and afterwards
// the header, the lines and the pending changes in the datasets must all be gone.
TEST_F(ReducaoZTest, AFailureLeavesNoHalfStoredReduction)
{
    struct Row {
        const char* name;
        const char* tabela;
        const char* condicao;
    };
    // The three cases stop the save at its start, midway and at its end. In the last one the
    // header and nine of the ten lines come before the refused line I, so there is the most to
    // undo.
    const Row rows[] = {
        { "header_refused", "registro60m", "1 = 1" },
        { "rate_line_refused", "registro60a", "new.aliquota_trib = '0500'" },
        { "last_line_refused", "registro60a", "new.aliquota_trib = 'I'" },
    };
    Virtual().SetDados(Impressora());
    // Declared outside the loop so that it outlives every trigger that raises it; the database
    // will not drop an exception a trigger still depends on.
    ObjetoTemporario excecao(Connection(),
        { QStringLiteral("create exception e_teste_recusa 'linha recusada'") },
        { QStringLiteral("drop exception e_teste_recusa") });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The dialog list builds up over the whole test, so it is emptied to make the count of one
        // apply to this row alone.
        m_dialogos.Limpa();
        // Lives for one pass of the loop. It has to be dropped before the next pass creates a
        // trigger of the same name, and before the final save, which must meet no refusal.
        ObjetoTemporario gatilho(Connection(),
            { QStringLiteral("create trigger t_teste_recusa for %1 before insert as begin "
                             "if (%2) then exception e_teste_recusa; end")
                    .arg(QLatin1String(row.tabela), QLatin1String(row.condicao)) },
            { QStringLiteral("drop trigger t_teste_recusa") });

        EXPECT_FALSE(Dm().GravaDadosUltimaReducaoZ(true));
        // The save's own message, once.
        ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
        EXPECT_TRUE(m_dialogos.pedidos[0].text.contains(QStringLiteral("linha recusada")));
        EXPECT_EQ(Conta(QStringLiteral("registro60m")), 0);
        EXPECT_EQ(Conta(QStringLiteral("registro60a")), 0);
        // The datasets hold what the database holds.
        EXPECT_EQ(Dm().Cds60M->ChangeCount(), 0);
        // Changes left pending would be sent again with the next save, so a failed attempt has to
        // clear them from the datasets and not just from the tables.
        EXPECT_EQ(Dm().Cds60A->ChangeCount(), 0);
    }
    // With the refusal gone the same reduction stores whole.
    EXPECT_TRUE(Dm().GravaDadosUltimaReducaoZ(true));
    EXPECT_EQ(Conta(QStringLiteral("registro60a")), 10);
}

TEST_F(ReducaoZTest, APrinterThatStopsAnsweringStoresNothing)
{
    Virtual().SetDados(Impressora());
    // The failure comes at the reading of the non-fiscal totals, which OPNF needs. The save must
    // then return false without storing the part it could already read, and without a dialog of
    // its own.
    Virtual().InjetaFalha(
        QStringLiteral("LerTotaisComprovanteNaoFiscal"), TECFVirtualFalha::SemResposta);
    EXPECT_FALSE(Dm().GravaDadosUltimaReducaoZ(true));
    EXPECT_TRUE(m_dialogos.pedidos.empty());
    EXPECT_EQ(Conta(QStringLiteral("registro60m")), 0);
    EXPECT_EQ(Conta(QStringLiteral("registro60a")), 0);
}

// ---------------------------------------------------------------------------
// Openers and look-ups
// ---------------------------------------------------------------------------

class ReducoesGravadasTest : public FiscalFixture {
protected:
    // Inserts a header directly, bypassing the module, so ids, dates and flags are exactly those
    // given and no new-row default or stamp is applied.
    void Reducao(int id, const char* serial, int crz, int cooFinal, const char* caixa,
        const char* dia, const char* automatica)
    {
        // Quotes in the serial and register are doubled because the values go into SQL literals:
        // AB'C is written as 'AB''C' and stored as AB'C.
        Sql(QStringLiteral("insert into registro60m (id, seriaecf, contador_reducao, coo_final, "
                           "caixa, idempresa, data_movimento, automatica) values "
                           "(%1, '%2', %3, %4, '%5', 1, '%6', '%7')")
                .arg(id)
                .arg(QString::fromLatin1(serial).replace(QStringLiteral("'"), QStringLiteral("''")))
                .arg(crz)
                .arg(cooFinal)
                .arg(QString::fromLatin1(caixa).replace(QStringLiteral("'"), QStringLiteral("''")))
                .arg(QLatin1String(dia), QLatin1String(automatica)));
    }
    // Reads the rows the last opener left in the dataset and leaves the cursor at the end, so a
    // caller that needs a field afterwards has to reposition or reopen. The sort is by text, where
    // "10" precedes "2"; the tests keep to single digits.
    QStringList Ids(TClientDataSet* cds)
    {
        QStringList ids;
        for (cds->First(); !cds->Eof(); cds->Next())
            ids << cds->FieldByName(QStringLiteral("ID"))->AsString();
        // The openers give no order: compare the sets.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(ReducoesGravadasTest, FirstOperationCounterFollowsThePrintersOwnLastReduction)
{
    // Nothing is stored yet, so the count starts at 1.
    EXPECT_EQ(Dm().RetornaCOOInicialRegistro(QStringLiteral("BE0101")), QStringLiteral("1"));
    // Two printers of one store: the other printer's counter is higher.
    Reducao(1, "BE0101", 10, 25, "001", "2024-03-01", "N");
    Reducao(2, "OUTRA", 3, 40, "002", "2024-02-01", "S");
    // An import stored an older reduction of BE0101 after its newer one.
    Reducao(3, "BE0101", 8, 12, "001", "2024-02-27", "N");
    // Reduction 10 ended at 25, giving 26. Going by the last row inserted would give 12 + 1 = 13,
    // and by the highest counter in the table 40 + 1 = 41.
    EXPECT_EQ(Dm().RetornaCOOInicialRegistro(QStringLiteral("BE0101")), QStringLiteral("26"));
    EXPECT_EQ(Dm().RetornaCOOInicialRegistro(QStringLiteral("OUTRA")), QStringLiteral("41"));
    EXPECT_EQ(Dm().RetornaCOOInicialRegistro(QStringLiteral("NOVA")), QStringLiteral("1"));
}

TEST_F(ReducoesGravadasTest, LastManualReductionOfThisRegisterOnly)
{
    // A zero date means that no reduction was found; callers have to test for it before using the
    // value as a day.
    EXPECT_EQ(Dm().RetornaDataUltimaRedZ().Value(), 0.0);
    Reducao(1, "BE0101", 10, 25, "001", "2024-03-01", "N");
    Reducao(2, "BE0101", 11, 30, "001", "2024-03-03", "S"); // automatic
    Reducao(3, "OUTRA", 3, 40, "002", "2024-03-04", "N"); // another register
    // Rows 2 and 3 are both later than row 1, so either filter missing, automatic or register,
    // would change the date returned.
    EXPECT_EQ(Dm().RetornaDataUltimaRedZ().ToQDate(), QDate(2024, 3, 1));
    // The register comes from the support object at the time of the call, so changing it is
    // enough; register 003 has no reductions.
    Dm().PAFECF->gCaixa = QStringLiteral("003");
    EXPECT_EQ(Dm().RetornaDataUltimaRedZ().Value(), 0.0);
}

TEST_F(ReducoesGravadasTest, ByPeriodRegisterOrReductionOfThePrinter)
{
    Reducao(1, "BE0101", 10, 25, "001", "2024-03-01", "N");
    Reducao(2, "BE0101", 11, 30, "002", "2024-03-02", "N");
    Reducao(3, "BE0101", 12, 35, "001", "2024-03-05", "N");
    Reducao(4, "OUTRA", 12, 50, "001", "2024-03-01", "N");
    const TDateTime d1 = EncodeDate(2024, 3, 1);
    const TDateTime d3 = EncodeDate(2024, 3, 3);

    // An empty register and a reduction number of 0 both mean "no filter". The period then takes
    // rows 1, 2 and 4, and row 3 falls outside it on the 5th.
    EXPECT_TRUE(Dm().Dados_60M(d1, d3, QString(), 0));
    EXPECT_EQ(Ids(Dm().Cds60M.get()).size(), 3); // every register
    EXPECT_TRUE(Dm().Dados_60M(d1, d3, QStringLiteral("001"), 0));
    EXPECT_EQ(Ids(Dm().Cds60M.get()), (QStringList { QStringLiteral("1"), QStringLiteral("4") }));
    // A reduction number: the connected printer's, whatever the dates and register say.
    EXPECT_TRUE(
        Dm().Dados_60M(EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2), QStringLiteral("999"), 12));
    // Rows 3 and 4 both have number 12; the connected printer's serial, BE0101, decides for row 3.
    EXPECT_EQ(Ids(Dm().Cds60M.get()), QStringList { QStringLiteral("3") });
    EXPECT_FALSE(Dm().Dados_60M(d1, d3, QString(), 13));

    // With an explicit serial the connected printer plays no part, so the same number 12 now finds
    // the row of OUTRA.
    EXPECT_TRUE(Dm().Dados_60M(QStringLiteral("OUTRA"), 12));
    EXPECT_EQ(Ids(Dm().Cds60M.get()), QStringList { QStringLiteral("4") });
    // The overload with a single number looks up by id. Id 0 matches nothing and returns false,
    // which other tests use to open an empty dataset for appending.
    EXPECT_TRUE(Dm().Dados_60M(2));
    EXPECT_FALSE(Dm().Dados_60M(0));
    // The number arrives as text and is compared as an integer, so leading zeros do not matter:
    // "0011" finds reduction 11.
    EXPECT_TRUE(Dm().VerificaReducaoZGravada(QStringLiteral("0011"), QStringLiteral("BE0101")));
    EXPECT_FALSE(Dm().VerificaReducaoZGravada(QStringLiteral("11"), QStringLiteral("OUTRA")));
    // Empty text is not a number and raises a conversion error instead of returning false, so
    // callers must have a reduction number before they ask.
    EXPECT_THROW(Dm().VerificaReducaoZGravada(QString(), QStringLiteral("OUTRA")), EConvertError);
}

TEST_F(ReducoesGravadasTest, ValuesHoldingAQuoteAreLookedUpAsTyped)
{
    Reducao(1, "AB'C", 7, 25, "0'1", "2024-03-01", "N");
    // The same values without the quote. If a look-up dropped the quote, it would find this row
    // instead of row 1.
    Reducao(2, "ABC", 7, 26, "01", "2024-03-01", "N");
    const TDateTime d1 = EncodeDate(2024, 3, 1);
    EXPECT_TRUE(Dm().Dados_60M(d1, d1, QStringLiteral("0'1"), 0));
    EXPECT_EQ(Ids(Dm().Cds60M.get()), QStringList { QStringLiteral("1") });
    EXPECT_TRUE(Dm().Dados_60M(QStringLiteral("AB'C"), 7));
    EXPECT_EQ(Ids(Dm().Cds60M.get()), QStringList { QStringLiteral("1") });
    EXPECT_TRUE(Dm().VerificaReducaoZGravada(QStringLiteral("7"), QStringLiteral("AB'C")));
    // The whole text is taken as one serial. Read as SQL it would match both rows with number 7;
    // as a value it matches none.
    EXPECT_FALSE(
        Dm().VerificaReducaoZGravada(QStringLiteral("7"), QStringLiteral("AB' or 1=1 --")));
    Dm().PAFECF->gCaixa = QStringLiteral("0'1");
    EXPECT_EQ(Dm().RetornaDataUltimaRedZ().ToQDate(), QDate(2024, 3, 1));

    Sql(QStringLiteral("insert into controledocecf (id, caixa, idempresa, data) values "
                       "(1, '0''1', 1, '2024-03-01')"));
    Sql(QStringLiteral("insert into controledocecf (id, caixa, idempresa, data) values "
                       "(2, '01', 1, '2024-03-01')"));
    EXPECT_TRUE(Dm().Dados_DocECF(d1, d1, QStringLiteral("0'1")));
    EXPECT_EQ(Ids(Dm().CdsControleDoc.get()), QStringList { QStringLiteral("1") });
    // A serial longer than the column simply matches nothing.
    EXPECT_FALSE(Dm().Dados_60M(QString(40, QLatin1Char('X')), 7));
}

TEST_F(ReducoesGravadasTest, DocumentsByDayAndRegister)
{
    Sql(QStringLiteral("insert into controledocecf (id, caixa, idempresa, data) values "
                       "(1, '001', 1, '2024-03-01 00:00:00')"));
    Sql(QStringLiteral("insert into controledocecf (id, caixa, idempresa, data) values "
                       "(2, '002', 1, '2024-03-02 00:00:00')"));
    Sql(QStringLiteral("insert into controledocecf (id, caixa, idempresa, data) values "
                       "(3, '001', 1, '2024-03-04 00:00:00')"));
    // Both ends of the period count: document 2 is dated on the last day and is returned. The
    // empty register again means every register.
    EXPECT_TRUE(Dm().Dados_DocECF(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 2), QString()));
    EXPECT_EQ(
        Ids(Dm().CdsControleDoc.get()), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    // Document 2 lies inside these dates too and is left out only because of its register.
    EXPECT_TRUE(
        Dm().Dados_DocECF(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 9), QStringLiteral("001")));
    EXPECT_EQ(
        Ids(Dm().CdsControleDoc.get()), (QStringList { QStringLiteral("1"), QStringLiteral("3") }));
    EXPECT_FALSE(Dm().Dados_DocECF(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 9), QString()));
    EXPECT_TRUE(Dm().Dados_DocECF(2));
}

TEST_F(ReducoesGravadasTest, EverySaveStampsItsRow)
{
    // Four different values, so that a counter written to the wrong column shows in the row read
    // back.
    Dm().PAFECF->gCOO = 11;
    Dm().PAFECF->gGNF = 12;
    Dm().PAFECF->gGRG = 13;
    Dm().PAFECF->gCDC = 14;
    TClientDataSet* doc = Dm().CdsControleDoc.get();
    // Opens the dataset with no rows, as it must be open before Append can be called.
    Dm().Dados_DocECF(0);
    doc->Append();
    // Only this field is set by hand; the counters, register and company checked below have to be
    // filled in by the module.
    doc->FieldByName(QStringLiteral("SIGLA"))->SetAsString(QStringLiteral("RV"));
    ASSERT_TRUE(GravaDados(doc));
    const int idDoc = doc->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GT(idDoc, 0);
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select coo, gnf, grg, cdc, caixa, idempresa from "
                                            "controledocecf")),
        QStringList { QStringLiteral("11|12|13|14|001|1") });

    TClientDataSet* m = Dm().Cds60M.get();
    Dm().Dados_60M(0);
    m->Append();
    ASSERT_TRUE(GravaDados(m));
    TClientDataSet* a = Dm().Cds60A.get();
    // The line is never given its header here, yet Dados_60A finds it by the header's id further
    // down, so the module has to fill in the link. The header is therefore saved first.
    Dm().Dados_60A(0);
    a->Append();
    a->FieldByName(QStringLiteral("ALIQUOTA_TRIB"))->SetAsString(QStringLiteral("F"));
    ASSERT_TRUE(GravaDados(a));
    const int id60m = m->FieldByName(QStringLiteral("ID"))->AsInteger();
    // The new-row defaults of a header: today, now, this register and serial.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select data_emissao, hora_emissao, data_movimento, caixa, "
                                      "seriaecf, venda_bruta, grande_total, automatica, "
                                      "sincronizado from registro60m")),
        QStringList {
            QStringLiteral("05/03/2024|30/12/1899 09:30:00|05/03/2024|001|BE0101|0|0|N|N") });

    // Edited and saved again: still not synchronized, stamp recomputed.
    Sql(QStringLiteral("update registro60m set sincronizado = 'S'"));
    Dm().Dados_60M(id60m);
    m->Edit();
    m->FieldByName(QStringLiteral("COO_FINAL"))->SetAsInteger(99);
    ASSERT_TRUE(GravaDados(m));

    struct Aberto {
        const char* name;
        std::function<bool()> abre;
        TClientDataSet* cds;
    };
    // Each opener runs again before the check, so the stamp is compared with one computed from the
    // values the database returns and not from those left in memory after the save.
    const Aberto abertos[] = {
        { "controledocecf", [&] { return Dm().Dados_DocECF(idDoc); }, doc },
        { "registro60m", [&] { return Dm().Dados_60M(id60m); }, m },
        { "registro60a", [&] { return Dm().Dados_60A(id60m); }, a },
    };
    for (const Aberto& aberto : abertos) {
        SCOPED_TRACE(aberto.name);
        ASSERT_TRUE(aberto.abre());
        const QString gravado = aberto.cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString();
        // An MD5 digest written in hexadecimal has 32 digits; this also rules out an empty stamp.
        EXPECT_EQ(gravado.size(), 32);
        EXPECT_EQ(gravado, GeraMD5Registro(aberto.cds));
    }
    // The loop has just reopened the header, so this is the stored value: saving the edit turned
    // the S back into N.
    EXPECT_EQ(m->FieldByName(QStringLiteral("SINCRONIZADO"))->AsString(), QStringLiteral("N"));
}

TEST_F(ReducoesGravadasTest, ProcedureMarksReductionsWithoutFlagAsManual)
{
    // The flag is given as null explicitly, so no column default can fill it before the procedure
    // runs.
    Sql(QStringLiteral("insert into registro60m (id, idempresa, automatica) values (1, 1, null)"));
    Dm().GravaReducaoZNaoAutomatica();
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select automatica from registro60m")),
        QStringList { QStringLiteral("N") });
}

TEST_F(FiscalFixture, ReductionDatesAndMoneyTakeTheSharedFormats)
{
    // A module made with a settings file, so the money mask is not empty.
    {
        // The inner block closes the file before the module is created; until then the text could
        // still be in the write buffer and the module would read an incomplete file.
        QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[GERAL]\r\nDECIMAIS=2\r\n");
    }
    // A module of its own, since the settings file has to exist before the constructor runs.
    TDmTrevolo dm;
    // With an empty mask the two money rows could pass by comparing empty with empty.
    ASSERT_FALSE(dm.PAFECF->gMascaraDec.isEmpty());
    struct Row {
        TClientDataSet* cds;
        const char* campo;
        QString formato;
    };
    const Row rows[] = {
        { dm.Cds60M.get(), "DATA_MOVIMENTO", QStringLiteral("dd/mm/yyyy") },
        { dm.Cds60A.get(), "HORA_EMISSAO", QStringLiteral("hh:mm") },
        { dm.CdsPDV.get(), "DATA_SB", QStringLiteral("dd/mm/yyyy") },
        { dm.CdsRegistroA2.get(), "DATA_MOVIMENTO", QStringLiteral("dd/mm/yyyy") },
        { dm.Cds60M.get(), "VENDA_BRUTA", dm.PAFECF->gMascaraDec },
        { dm.Cds60A.get(), "TOTALIZADOR", dm.PAFECF->gMascaraDec },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.campo);
        EXPECT_EQ(row.cds->FieldByName(QLatin1String(row.campo))->DisplayFormat(), row.formato);
    }
}

// ---------------------------------------------------------------------------
// Printer counters
// ---------------------------------------------------------------------------

TEST_F(FiscalFixture, CountersZeroedInNfceModeWithoutThePrinter)
{
    TFuncoesPAF& paf = *Dm().PAFECF;
    // A value other than zero in all seven counters, so that one the capture skipped would show up
    // as 7.
    paf.gCDC = paf.gCOO = paf.gGNF = paf.gGRG = paf.gCCF = paf.gCRZ = paf.gCRO = 7;
    Ecf().Desativar();
    // Argument 1 selects the mode without a printer. The printer is switched off first, so an
    // attempt to read it would not go unnoticed: no dialog may appear.
    paf.CapturaContadoresECF(1);
    EXPECT_EQ(
        std::vector<int>({ paf.gCDC, paf.gCOO, paf.gGNF, paf.gGRG, paf.gCCF, paf.gCRZ, paf.gCRO }),
        std::vector<int>(7, 0));
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(FiscalFixture, CountersReadInOrderAndKeptWhenThePrinterStops)
{
    // Numbered 1 to 7 in the order the vectors below list the counters, so two swapped reads would
    // show at once.
    TECFVirtualDados d = Virtual().Dados();
    d.CDC = 1;
    d.COO = 2;
    d.GNF = 3;
    d.GRG = 4;
    d.CCF = 5;
    d.CRZ = 6;
    d.CRO = 7;
    Virtual().SetDados(d);
    TFuncoesPAF& paf = *Dm().PAFECF;
    paf.CapturaContadoresECF(0);
    EXPECT_EQ(
        std::vector<int>({ paf.gCDC, paf.gCOO, paf.gGNF, paf.gGRG, paf.gCCF, paf.gCRZ, paf.gCRO }),
        std::vector<int>({ 1, 2, 3, 4, 5, 6, 7 }));

    // CCF, CRZ and CRO keep their old values in the printer too, so the comparison of counters
    // cannot tell whether they were read again; the call list further down settles that.
    d.CDC = 10;
    d.COO = 20;
    d.GNF = 30;
    d.GRG = 40;
    Virtual().SetDados(d);
    // Drops the calls of the first capture, so the list checked below belongs to the second one
    // alone.
    Virtual().LimpaChamadas();
    // The fourth read fails: the three before it are new, the rest keep their values.
    Virtual().InjetaFalha(QStringLiteral("NumGRG"), TECFVirtualFalha::SemResposta);
    paf.CapturaContadoresECF(0);
    EXPECT_EQ(
        std::vector<int>({ paf.gCDC, paf.gCOO, paf.gGNF, paf.gGRG, paf.gCCF, paf.gCRZ, paf.gCRO }),
        std::vector<int>({ 10, 20, 30, 4, 5, 6, 7 }));
    // The failed read is the last call: the capture stops there instead of trying the three
    // remaining counters, which also keeps it to a single warning.
    EXPECT_EQ(Virtual().Chamadas(),
        QStringList({ QStringLiteral("NumCDC"), QStringLiteral("NumCupom"),
            QStringLiteral("NumGNF"), QStringLiteral("NumGRG") }));
    ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
    EXPECT_EQ(m_dialogos.pedidos[0].text, QStringLiteral("Erro ao comunicar com o ECF!"));
    EXPECT_EQ(m_dialogos.pedidos[0].type, TMsgDlgType::mtWarning);
}

} // namespace
