// The fiscal printer component over the virtual printer: activation, clock, faults,
// traffic log, and the printer state that survives a restart.
#include "ecf/ECFVirtual.h"

#include "EcfTestUtil.h"
#include "ecf/ACBrECF.h"
#include "rtl/Classes.h"
#include "rtl/GravaArquivo.h"
#include "rtl/IniFiles.h"
#include "support/FakeClock.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds the reference state that the round-trip and read-out tests share. The counters, 1234 down
// to 3, all differ, so two fields swapped on saving or loading show up as a mismatch. Changing a
// value here means changing the texts and numbers expected further down.
TECFVirtualDados ImpressoraUsada()
{
    TECFVirtualDados d;
    d.NumSerie = QStringLiteral("BE091010100011200001");
    d.Estado = TACBrECFEstado::estRequerX;
    d.COO = 1234;
    d.CCF = 987;
    d.GNF = 45;
    d.GRG = 12;
    d.CDC = 7;
    d.CRZ = 310;
    d.CRO = 3;
    // Currency keeps four decimals in an integer, so a raw value is the amount times 10000.
    d.GrandeTotal = Currency::FromRaw(1234567890123); // 123.456.789,0123
    d.DataMovimento = EncodeDate(2024, 2, 29);
    // Minus 90.5 seconds. The half second makes a store that keeps whole seconds fail the restart
    // test.
    d.DiferencaRelogioMs = -90500;
    // The second rate is raw 25000, which is 2.5, and its total is raw 1, or 0.0001, the smallest
    // amount Currency can hold. Rounding to cents anywhere on the way would lose it.
    d.Aliquotas = {
        { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"),
            Currency::FromRaw(12345678) },
        { QStringLiteral("02"), Currency::FromRaw(25000), QStringLiteral("S"),
            Currency::FromRaw(1) },
    };
    // The awkward entries are deliberate: a zero total, a negative one, and a description holding
    // a semicolon and a space that must come back whole.
    d.ComprovantesNaoFiscais = {
        { QStringLiteral("01"), QStringLiteral("Sangria"), Currency::FromRaw(500000) },
        { QStringLiteral("02"), QStringLiteral("Suprimento"), Currency() },
        { QStringLiteral("03"), QStringLiteral("Recebimento; conta"), Currency::FromRaw(-1) },
    };
    d.TotalizadoresNaoTributados = {
        { QStringLiteral("F1"), Currency::FromRaw(33300) },
        { QStringLiteral("I1"), Currency() },
    };
    // The last reduction keeps its own counters and dates, one step behind the current ones: CRZ
    // 309 against 310, COO 1200 against 1234. A reader that took the live counters instead would
    // be caught.
    TECFVirtualReducaoZ& z = d.UltimaReducaoZ;
    z.CRZ = 309;
    z.CRO = 3;
    z.COO = 1200;
    z.DataMovimento = EncodeDate(2024, 2, 28);
    // Issued twelve minutes after midnight for the previous day's movement, so the issue date and
    // the movement date differ.
    z.DataHoraEmissao = TDateTime::FromDateTime(QDate(2024, 2, 29), QTime(0, 12, 34));
    z.VendaBruta = Currency::FromRaw(15005000);
    z.GrandeTotal = Currency::FromRaw(1234567890123);
    z.TotalDescontosOPNF = Currency::FromRaw(1);
    z.TotalIsencao = Currency::FromRaw(-20000);
    z.Aliquotas = { { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"),
        Currency::FromRaw(3002500) } };
    z.NaoFiscais = { { QStringLiteral("01"), QStringLiteral("Sangria"), Currency::FromInt(30) } };
    return d;
}

// Members are built in this order and destroyed in reverse, so the component goes away while the
// temporary directory and the fake clock still exist. Keep ecf last.
class ECFVirtualTest : public ::testing::Test {
protected:
    TempExeDir exe;
    FakeClock clock { QDate(2024, 3, 1), QTime(10, 0, 0) };

    TACBrECF ecf;

    // The model has to be chosen before activation, and choosing one deactivates the component.
    // Tests also call this again after Desativar to simulate switching back on.
    void AtivaVirtual()
    {
        ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        ecf.Ativar();
    }
};

// Constructing the printer is enough to create the state file; no SetDados call is needed first.
TEST_F(ECFVirtualTest, NewPrinterStartsFreeWithZeroCountersAndWritesItsFile)
{
    TECFVirtual nova;
    EXPECT_EQ(nova.Dados(), TECFVirtualDados());
    EXPECT_EQ(nova.Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(nova.ArquivoEstado(), exe.Path(QStringLiteral("ECFVirtual.ini")));
    EXPECT_TRUE(QFile::exists(nova.ArquivoEstado()));
}

// The inner block ends the first printer before the second is built, so what the second one knows
// can only have come from the file. The stored offset is applied to the fake clock: 10:00:00 minus
// 90.5 s gives 09:58:29.500.
TEST_F(ECFVirtualTest, RestartKeepsIdentityStateCountersAndClock)
{
    {
        TECFVirtual impressora;
        impressora.SetDados(ImpressoraUsada());
    }
    TECFVirtual reiniciada;
    EXPECT_EQ(reiniciada.Dados(), ImpressoraUsada());
    EXPECT_EQ(
        reiniciada.DataHora().ToQDateTime(), QDateTime(QDate(2024, 3, 1), QTime(9, 58, 29, 500)));
}

TEST_F(ECFVirtualTest, RestartThroughTheComponentKeepsTheState)
{
    AtivaVirtual();
    ecf.ECFVirtual()->SetDados(ImpressoraUsada());
    ecf.Desativar();

    // A different regional setting must not change what the printer remembers.
    TFormatSettings outra;
    // The separators are swapped and month and day trade places between saving and loading. A
    // state file written or parsed with regional settings would misread the grand total or the
    // dates.
    outra.DecimalSeparator = u'.';
    outra.ThousandSeparator = u',';
    outra.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    ScopedRegionalSettings regional(outra);

    TACBrECF outro;
    outro.SetModelo(TACBrECFModelo::ecfECFVirtual);
    outro.Ativar();
    EXPECT_EQ(outro.ECFVirtual()->Dados(), ImpressoraUsada());
    EXPECT_EQ(outro.Estado(), TACBrECFEstado::estRequerX);
}

// Each row damages one key of an otherwise good file. Loading must throw instead of falling back
// to a default, and must not rewrite the file, so the stored counters can still be recovered by
// hand.
TEST_F(ECFVirtualTest, UnreadableStateFileIsRefusedAndLeftAlone)
{
    struct Row {
        const char* name;
        const char* key;
        // A null value means the key's line is blanked out, which tests a missing key rather than
        // a bad one.
        const char* value;
    };
    const Row rows[] = {
        { "counter_not_a_number", "COO", "12a" },
        { "counter_negative", "CRZ", "-1" },
        { "counter_missing", "CCF", nullptr },
        { "state_out_of_range", "Estado", "42" },
        { "grand_total_with_comma", "GrandeTotal", "10,50" },
        { "movement_date_impossible", "DataMovimento", "2024-02-30" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString arquivo = exe.Path(QStringLiteral("ECFVirtual.ini"));
        // The previous row left a damaged file behind, and the constructor below would throw on
        // it. Removing it lets a fresh printer write a good one.
        QFile::remove(arquivo);
        {
            // The temporary printer is gone at the end of this statement, before the test opens
            // the file itself.
            TECFVirtual(arquivo).SetDados(ImpressoraUsada());
        }

        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray texto = f.readAll();
        f.close();
        QByteArrayList linhas = texto.split('\n');
        // Splitting at the line feed leaves the carriage return on each line, so a replaced line
        // needs its own. The equals sign in the match keeps a key from hitting a longer name that
        // begins the same way.
        for (QByteArray& linha : linhas)
            if (linha.startsWith(QByteArray(row.key) + '='))
                linha = row.value ? QByteArray(row.key) + '=' + row.value + '\r' : QByteArray();
        texto = linhas.join('\n');
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();

        // The braces matter: with parentheses, this statement would declare a new variable called
        // arquivo instead of building a printer from the path.
        EXPECT_THROW(TECFVirtual { arquivo }, EACBrECFErro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), texto);
        f.close();
    }
}

// The offset of 61250 ms is 1 min 1.25 s, so 10:00:00 reads as 10:01:01.250. After the computer's
// clock moves an hour the printer reads 11:01:01.250, which shows that the difference is kept, not
// a fixed time.
TEST_F(ECFVirtualTest, ClockFollowsTheComputerWithThePrinterOffset)
{
    AtivaVirtual();
    TECFVirtualDados d;
    d.DiferencaRelogioMs = 61250;
    ecf.ECFVirtual()->SetDados(d);
    EXPECT_EQ(ecf.DataHora().ToQDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 1, 1, 250)));
    clock.AdvanceSeconds(3600);
    EXPECT_EQ(ecf.DataHora().ToQDateTime(), QDateTime(QDate(2024, 3, 1), QTime(11, 1, 1, 250)));
}

// Without activation Estado answers with its own value, while DataHora throws. A failed activation
// leaves the component inactive and creates no state file for the virtual printer.
TEST_F(ECFVirtualTest, NothingReachesAPrinterThatIsNotActive)
{
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_EQ(ecf.Estado(), TACBrECFEstado::estNaoInicializada);
    EXPECT_THROW(ecf.DataHora(), EACBrECFNaoInicializado);

    ecf.SetModelo(TACBrECFModelo::ecfBematech);
    EXPECT_THROW(ecf.Ativar(), EACBrECFErro);
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_FALSE(QFile::exists(exe.Path(QStringLiteral("ECFVirtual.ini"))));
}

TEST_F(ECFVirtualTest, ChangingTheModelDeactivates)
{
    AtivaVirtual();
    ecf.SetModelo(TACBrECFModelo::ecfEpson);
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_EQ(ecf.Estado(), TACBrECFEstado::estNaoInicializada);
}

TEST_F(ECFVirtualTest, NoAnswerFailsOnlyTheInjectedCalls)
{
    AtivaVirtual();
    int esperas = 0;
    // Set after activation, so only the commands below are counted.
    ecf.OnAguardandoRespostaChange = [&] { ++esperas; };
    // The failure is tied to the command name and a count of two. The Estado call between the two
    // failures succeeds and does not use one up; the third DataHora finds the count spent.
    ecf.ECFVirtual()->InjetaFalha(QStringLiteral("DataHora"), TECFVirtualFalha::SemResposta, 2);

    EXPECT_THROW(ecf.DataHora(), EACBrECFSemResposta);
    // The waiting flag must be cleared on the exception path too, otherwise the component would
    // look busy after a lost answer.
    EXPECT_FALSE(ecf.AguardandoResposta());
    EXPECT_EQ(ecf.Estado(), TACBrECFEstado::estLivre);
    EXPECT_THROW(ecf.DataHora(), EACBrECFSemResposta);
    EXPECT_NO_THROW(ecf.DataHora());

    // Commands that got no answer are still recorded, since they did reach the printer.
    EXPECT_EQ(ecf.ECFVirtual()->Chamadas(),
        QStringList({ QStringLiteral("DataHora"), QStringLiteral("Estado"),
            QStringLiteral("DataHora"), QStringLiteral("DataHora") }));
    EXPECT_EQ(esperas, 8); // on and off around each of the four commands
}

TEST_F(ECFVirtualTest, OutOfPaperRaisesTheEventOnceThenTheError)
{
    AtivaVirtual();
    int avisos = 0;
    ecf.OnErrorSemPapel = [&] { ++avisos; };
    // No count is given here, and one call uses the failure up: the first Estado throws and the
    // second passes without a further event.
    ecf.ECFVirtual()->InjetaFalha(QString(), TECFVirtualFalha::SemPapel);

    EXPECT_THROW(ecf.Estado(), EACBrECFSemPapel);
    EXPECT_EQ(avisos, 1);
    EXPECT_NO_THROW(ecf.Estado());
    EXPECT_EQ(avisos, 1);
}

TEST_F(ECFVirtualTest, TrafficGoesToTheLogBesideTheExecutable)
{
    // The log name is set before activation so that the Ativar line is captured. A bare file name
    // ends up in the executable's directory.
    ecf.SetArqLOG(QStringLiteral("acbrlog.txt"));
    AtivaVirtual();
    ecf.DataHora();
    ecf.Desativar();

    QFile log(exe.Path(QStringLiteral("acbrlog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = log.readAll().split('\n');
    ASSERT_EQ(linhas.size(), 4); // three lines and the empty tail
    // Each line is date, time, a dash and the command, ended by CR LF. Splitting at the line feed
    // leaves the CR in place, and the fake clock gives all three the same time.
    EXPECT_EQ(linhas[0], QByteArray("01/03/2024 10:00:00 - Ativar\r"));
    EXPECT_EQ(linhas[1], QByteArray("01/03/2024 10:00:00 - DataHora\r"));
    EXPECT_EQ(linhas[2], QByteArray("01/03/2024 10:00:00 - Desativar\r"));
}

// A traffic log that cannot take a command's line (the disk full, through the write
// switch aimed at the log): the command is not sent to the printer and fails saying why,
// the printer and the log are as before, and the same command goes through once there is
// room. Letting the port go still succeeds.
TEST_F(ECFVirtualTest, ACommandTheLogCannotTakeIsNotSent)
{
    struct Row {
        const char* comando;
        std::function<void(TACBrECF&)> chama;
    };
    const Row rows[] = {
        { "NumSerie", [](TACBrECF& e) { e.NumSerie(); } },
        { "LeituraX", [](TACBrECF& e) { e.LeituraX(); } },
        { "AbreCupom", [](TACBrECF& e) { e.AbreCupom(); } },
    };
    const QString log = exe.Path(QStringLiteral("acbrlog.txt"));
    // Returns the whole log, or nothing when it cannot be opened.
    auto le = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ecf.SetArqLOG(QStringLiteral("acbrlog.txt"));
    AtivaVirtual();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comando);
        ecf.ECFVirtual()->LimpaChamadas();
        const TECFVirtualDados antes = ecf.ECFVirtual()->Dados();
        const QByteArray logAntes = le();
        // The switch is on only around the one call, so the reads and the retry below run with
        // normal writing.
        qputenv(kFalhaGravacaoVariavel, "gravar@acbrlog.txt");
        try {
            row.chama(ecf);
            // A non-fatal failure, so the test carries on to the line that clears the variable. A
            // fatal one would return here and leave the switch on for later tests.
            ADD_FAILURE() << "no error with a log that cannot be written";
        } catch (const EACBrECFErro& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("o disco está cheio")))
                << e.Message().toStdString();
        }
        qunsetenv(kFalhaGravacaoVariavel);
        EXPECT_TRUE(ecf.ECFVirtual()->Chamadas().isEmpty());
        EXPECT_EQ(ecf.ECFVirtual()->Dados(), antes);
        EXPECT_EQ(le(), logAntes);

        row.chama(ecf);
        EXPECT_EQ(ecf.ECFVirtual()->Chamadas(), QStringList { QLatin1String(row.comando) });
        const QByteArray depois = le();
        EXPECT_TRUE(depois.startsWith(logAntes));
        // Looks only at what was appended after the earlier content, so a line from a previous row
        // cannot satisfy it.
        EXPECT_TRUE(depois.mid(logAntes.size()).contains(" - " + QByteArray(row.comando) + "\r\n"));
    }
    // The two directions differ: deactivating tolerates the missing line so the port is released,
    // while activating refuses and stays inactive.
    qputenv(kFalhaGravacaoVariavel, "gravar@acbrlog.txt");
    EXPECT_NO_THROW(ecf.Desativar());
    EXPECT_FALSE(ecf.Ativo());
    // Nor is the component made active without its line.
    EXPECT_THROW(ecf.Ativar(), EACBrECFErro);
    EXPECT_FALSE(ecf.Ativo());
    qunsetenv(kFalhaGravacaoVariavel);
}

// The file has the basic keys but no lists and no last reduction. Those may be absent and take the
// defaults of a new record, unlike a missing counter, which is refused. Estado 2 is estLivre, the
// default, and the empty movement date loads as no date.
TEST_F(ECFVirtualTest, AStateFileWithoutTotalsLoadsAsAPrinterThatTookNothing)
{
    const QString arquivo = exe.Path(QStringLiteral("ECFVirtual.ini"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ECFVirtual]\r\nNumSerie=ANTIGA\r\nEstado=2\r\nCOO=7\r\nCCF=1\r\nGNF=0\r\n"
            "GRG=0\r\nCDC=0\r\nCRZ=2\r\nCRO=1\r\nGrandeTotal=10.5\r\nDataMovimento=\r\n"
            "DiferencaRelogioMs=0\r\n");
    f.close();

    TECFVirtual antiga(arquivo);
    TECFVirtualDados esperado;
    esperado.NumSerie = QStringLiteral("ANTIGA");
    esperado.COO = 7;
    esperado.CCF = 1;
    esperado.CRZ = 2;
    esperado.CRO = 1;
    // The file's 10.5 is raw 105000.
    esperado.GrandeTotal = Currency::FromRaw(105000);
    EXPECT_EQ(antiga.Dados(), esperado);
    EXPECT_TRUE(antiga.TextoUltimaReducaoZ().isEmpty());
}

// Widths differ by counter: six digits for COO, CCF, GNF and GRG, four for CDC and CRZ, three for
// CRO.
TEST_F(ECFVirtualTest, CountersComeAsZeroFilledTexts)
{
    AtivaVirtual();
    ecf.ECFVirtual()->SetDados(ImpressoraUsada());
    EXPECT_EQ(ecf.NumCupom(), QStringLiteral("001234"));
    EXPECT_EQ(ecf.NumCCF(), QStringLiteral("000987"));
    EXPECT_EQ(ecf.NumGNF(), QStringLiteral("000045"));
    EXPECT_EQ(ecf.NumGRG(), QStringLiteral("000012"));
    EXPECT_EQ(ecf.NumCDC(), QStringLiteral("0007"));
    EXPECT_EQ(ecf.NumCRZ(), QStringLiteral("0310"));
    EXPECT_EQ(ecf.NumCRO(), QStringLiteral("003"));
}

// The component keeps its own copy of each list. The first access fills it, the LerTotais calls
// refresh it, and a new activation drops it.
TEST_F(ECFVirtualTest, TotalsListsFollowThePrinterInItsOrder)
{
    AtivaVirtual();
    // A new printer knows its two standard voucher kinds and no rate.
    EXPECT_TRUE(ecf.Aliquotas().isEmpty());
    ASSERT_EQ(ecf.ComprovantesNaoFiscais().size(), 2);
    EXPECT_EQ(ecf.ComprovantesNaoFiscais()[0].Indice, QStringLiteral("01"));
    EXPECT_EQ(ecf.ComprovantesNaoFiscais()[0].Descricao, QStringLiteral("Sangria"));
    EXPECT_EQ(ecf.ComprovantesNaoFiscais()[1].Descricao, QStringLiteral("Suprimento"));

    ecf.ECFVirtual()->SetDados(ImpressoraUsada());
    // The lists read before stay until read again.
    EXPECT_TRUE(ecf.Aliquotas().isEmpty());
    ecf.LerTotaisAliquota();
    ecf.LerTotaisComprovanteNaoFiscal();
    ecf.LerTotaisTotalizadoresNaoTributados();

    const QList<TACBrECFAliquota>& aliquotas = ecf.Aliquotas();
    ASSERT_EQ(aliquotas.size(), 2);
    EXPECT_EQ(aliquotas[0].Indice, QStringLiteral("01"));
    EXPECT_EQ(aliquotas[0].Aliquota, 18.0);
    EXPECT_EQ(aliquotas[0].Tipo, QStringLiteral("T"));
    // The lists expose plain doubles, so converting raw 12345678 has to give exactly the double
    // written here.
    EXPECT_EQ(aliquotas[0].Total, 1234.5678);
    EXPECT_EQ(aliquotas[1].Aliquota, 2.5);
    EXPECT_EQ(aliquotas[1].Tipo, QStringLiteral("S"));
    EXPECT_EQ(aliquotas[1].Total, 0.0001);
    ASSERT_EQ(ecf.ComprovantesNaoFiscais().size(), 3);
    EXPECT_EQ(ecf.ComprovantesNaoFiscais()[0].Total, 50.0);
    EXPECT_EQ(ecf.ComprovantesNaoFiscais()[2].Descricao, QStringLiteral("Recebimento; conta"));
    ASSERT_EQ(ecf.TotalizadoresNaoTributados().size(), 2);
    EXPECT_EQ(ecf.TotalizadoresNaoTributados()[0].Indice, QStringLiteral("F1"));
    EXPECT_EQ(ecf.TotalizadoresNaoTributados()[0].Total, 3.33);

    // Switched off and on, the component asks the printer again.
    ecf.Desativar();
    AtivaVirtual();
    // Clears what activation recorded, so the single entry expected below is the read triggered by
    // Aliquotas itself.
    ecf.ECFVirtual()->LimpaChamadas();
    EXPECT_EQ(ecf.Aliquotas().size(), 2);
    EXPECT_EQ(ecf.ECFVirtual()->Chamadas(), QStringList { QStringLiteral("LerTotaisAliquota") });
}

// The reduction comes as INI text written with the regional settings in force, the opposite of the
// state file. Writing and reading both happen under the same guard, so amounts parse back to the
// same numbers whichever decimal separator is used.
TEST_F(ECFVirtualTest, LastReductionTextIsReadInTheRegionalSettings)
{
    struct Row {
        const char* name;
        QChar decimal;
        const char* vendaBruta;
        const char* emissao;
    };
    const Row rows[] = {
        { "brazilian", u',', "1500,50", "29/02/2024 00:12:34" },
        { "point_decimal", u'.', "1500.50", "29/02/2024 00:12:34" },
    };
    AtivaVirtual();
    ecf.ECFVirtual()->SetDados(ImpressoraUsada());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TFormatSettings regional = TFormatSettings::PtBR();
        regional.DecimalSeparator = row.decimal;
        ScopedRegionalSettings guarda(regional);

        TStringList linhas;
        linhas.SetText(ecf.DadosUltimaReducaoZ());
        TMemIniFile ini;
        ini.SetStrings(linhas);
        const QString ecfSec = QStringLiteral("ECF");
        // The counters are those of the reduction, 309 and not the current 310, padded to the same
        // widths as the single read-outs.
        EXPECT_EQ(
            ini.ReadString(ecfSec, QStringLiteral("NumCRZ"), QString()), QStringLiteral("0309"));
        EXPECT_EQ(
            ini.ReadString(ecfSec, QStringLiteral("NumCRO"), QString()), QStringLiteral("003"));
        EXPECT_EQ(
            ini.ReadString(ecfSec, QStringLiteral("NumCOO"), QString()), QStringLiteral("001200"));
        EXPECT_EQ(ini.ReadString(ecfSec, QStringLiteral("DataHoraEmissao"), QString()),
            QLatin1String(row.emissao));
        EXPECT_EQ(
            ini.ReadDateTime(ecfSec, QStringLiteral("DataHoraEmissao"), TDateTime()).ToQDateTime(),
            QDateTime(QDate(2024, 2, 29), QTime(0, 12, 34)));
        EXPECT_EQ(ini.ReadDateTime(ecfSec, QStringLiteral("DataMovimento"), TDateTime()).ToQDate(),
            QDate(2024, 2, 28));
        EXPECT_EQ(ini.ReadString(
                      QStringLiteral("Totalizadores"), QStringLiteral("VendaBruta"), QString()),
            QLatin1String(row.vendaBruta));
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("Totalizadores"), QStringLiteral("GrandeTotal"), 0),
            123456789.0123);
        EXPECT_EQ(
            ini.ReadFloat(QStringLiteral("Totalizadores"), QStringLiteral("TotalDescontosOPNF"), 0),
            0.0001);
        EXPECT_EQ(
            ini.ReadFloat(QStringLiteral("OutrasICMS"), QStringLiteral("TotalIsencao"), 0), -2.0);
        // The key joins index, type and the rate times 100 in four digits: 01, T and 18.00 give
        // 01T1800. The value is that rate's total, raw 3002500.
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("Aliquotas"), QStringLiteral("01T1800"), 0), 300.25);
        // Here the key is the index and the description joined by an underscore.
        EXPECT_EQ(
            ini.ReadFloat(QStringLiteral("NaoFiscais"), QStringLiteral("01_Sangria"), 0), 30.0);
    }

    // A printer that never reduced has nothing to tell.
    ecf.ECFVirtual()->SetDados(TECFVirtualDados());
    EXPECT_TRUE(ecf.DadosUltimaReducaoZ().isEmpty());
}

// Every row fails once and then succeeds. Both attempts must appear in the printer's record under
// the exact command name, which is also the name that InjetaFalha matches.
TEST_F(ECFVirtualTest, EveryReadOutIsLoggedAndCanFail)
{
    struct Row {
        const char* comando;
        std::function<void(TACBrECF&)> chama;
    };
    const Row rows[] = {
        { "NumCupom", [](TACBrECF& e) { e.NumCupom(); } },
        { "NumCCF", [](TACBrECF& e) { e.NumCCF(); } },
        { "NumGNF", [](TACBrECF& e) { e.NumGNF(); } },
        { "NumGRG", [](TACBrECF& e) { e.NumGRG(); } },
        { "NumCDC", [](TACBrECF& e) { e.NumCDC(); } },
        { "NumCRZ", [](TACBrECF& e) { e.NumCRZ(); } },
        { "NumCRO", [](TACBrECF& e) { e.NumCRO(); } },
        { "DadosUltimaReducaoZ", [](TACBrECF& e) { e.DadosUltimaReducaoZ(); } },
        { "LerTotaisAliquota", [](TACBrECF& e) { e.LerTotaisAliquota(); } },
        { "LerTotaisComprovanteNaoFiscal", [](TACBrECF& e) { e.LerTotaisComprovanteNaoFiscal(); } },
        { "LerTotaisTotalizadoresNaoTributados",
            [](TACBrECF& e) { e.LerTotaisTotalizadoresNaoTributados(); } },
    };
    ecf.SetArqLOG(QStringLiteral("acbrlog.txt"));
    AtivaVirtual();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comando);
        const QString comando = QLatin1String(row.comando);
        // Clears the calls of the previous row, so exactly two entries are expected.
        ecf.ECFVirtual()->LimpaChamadas();
        ecf.ECFVirtual()->InjetaFalha(comando, TECFVirtualFalha::SemResposta);
        EXPECT_THROW(row.chama(ecf), EACBrECFSemResposta);
        EXPECT_NO_THROW(row.chama(ecf));
        EXPECT_EQ(ecf.ECFVirtual()->Chamadas(), QStringList({ comando, comando }));
    }
    QFile log(exe.Path(QStringLiteral("acbrlog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("LerTotaisTotalizadoresNaoTributados\r\n"));
}

} // namespace
