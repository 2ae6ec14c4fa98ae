// The checks of the fiscal printer before a coupon and the printer's fiscal day, on the
// virtual printer and the process's copy of the template database.
#include "FiscalFixture.h"
#include "rtl/IniFiles.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <tuple>

namespace {

// Puts the virtual printer in one known state for every test below: grand total 1000.00, the day
// of 5 March 2024 open, and a last reduction numbered 12, with CRO 2 and gross sales of 350.10,
// done on 4 March at 23:00. The expected values of the tests are worked out from these numbers, so
// changing one here means going through the case tables too.
class VerificacoesTest : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // The printer data is kept in a global, so it is reset before and after each test.
        // Otherwise a check could compare with what an earlier test in the same process had read.
        gDadosECF = TDadosECF();
        // This is a copy. Changes to it reach the printer only through SetDados, which is why the
        // tests below read, change and write back the whole structure.
        TECFVirtualDados d = Virtual().Dados();
        d.GrandeTotal = Currency::FromDouble(1000.0);
        d.DataMovimento = EncodeDate(2024, 3, 5);
        d.UltimaReducaoZ.CRZ = 12;
        d.UltimaReducaoZ.CRO = 2;
        d.UltimaReducaoZ.VendaBruta = Currency::FromDouble(350.10);
        d.UltimaReducaoZ.DataMovimento = EncodeDate(2024, 3, 4);
        d.UltimaReducaoZ.DataHoraEmissao = TDateTime::FromDateTime(QDate(2024, 3, 4), QTime(23, 0));
        Virtual().SetDados(d);
    }
    void TearDown() override
    {
        gDadosECF = TDadosECF();
        FiscalFixture::TearDown();
    }

public:
    using FiscalFixture::Virtual;
    // Public, like Virtual above, because the prepara functions of the case table are free lambdas
    // that get the test by reference and reach it from outside the class.
    TFuncoesPAF& Paf() { return *Dm().PAFECF; }

    // The settings file as the cash register was set up: this serial and grand total.
    void GravaIni(const QString& serial, const QString& gt, bool posto = false)
    {
        // Opening for writing creates the file or empties an old one, so nothing from earlier
        // settings remains. A failed ASSERT_TRUE returns from this helper only; the calling test
        // carries on with the failure recorded.
        QFile f(ExeDir() + QStringLiteral("ArqVerifica.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        Paf().gPosto = posto;
        Paf().GravaArqINI(serial, gt, QString(), 17);
    }

    // A printer straight from the factory: it has sold but never done a reduction.
    void SemReducaoZ()
    {
        TECFVirtualDados d = Virtual().Dados();
        // Only the last reduction is wiped. The grand total of 1000.00 and the open day stay as
        // SetUp left them.
        d.UltimaReducaoZ = TECFVirtualReducaoZ();
        Virtual().SetDados(d);
    }

    // Stores a reduction in the database for the printer's serial, the other side of the
    // comparison with the printer's last one. vb goes into the SQL as a bare number, so it needs a
    // decimal point: "350,10" would be read as two values. A test that stores two rows must give
    // them different ids.
    void ZNoBanco(int crz, int cro, const QString& vb, int id = 7)
    {
        // Each arg fills the lowest marker still left, so the serial goes to %1 and the id, given
        // last, to %5, although %5 stands first in the values.
        Sql(QStringLiteral("insert into registro60m (id, seriaecf, contador_reducao, "
                           "contador_reinicio, venda_bruta, coo_final, caixa, idempresa) values "
                           "(%5, '%1', %2, %3, %4, 1, '001', 1)")
                .arg(kSerial)
                .arg(crz)
                .arg(cro)
                .arg(vb)
                .arg(id));
    }
};

// One run of the check: prepara changes the state left by SetUp, and the rest is what must come
// out. An empty gtNoIni means that the settings file is not read back for that case.
struct CasoVerificacao {
    const char* nome;
    std::function<void(VerificacoesTest&)> prepara;
    bool resultado;
    const char* mensagem;
    const char* gtNoIni; // the grand total the settings file holds afterwards
};

class VerificacoesPAFECFTest : public VerificacoesTest,
                               public ::testing::WithParamInterface<CasoVerificacao> { };

TEST_P(VerificacoesPAFECFTest, ComparesThePrinterWithTheSettings)
{
    const CasoVerificacao& caso = GetParam();
    // Runs after SetUp, so a case states only how it differs from the common printer state.
    caso.prepara(*this);
    QString mensagem;
    EXPECT_EQ(Paf().VerificacoesPAFECF(mensagem), caso.resultado);
    EXPECT_EQ(mensagem, QString::fromUtf8(caso.mensagem));
    if (caso.gtNoIni[0] != '\0') {
        // A second object reads the file again, so the comparison sees what was really written and
        // not the value Paf() still holds in memory.
        TFuncoesPAF lido;
        lido.LeArquivoINI();
        EXPECT_EQ(lido.gGT, QString::fromLatin1(caso.gtNoIni));
    }
}

// The printer always stands at 1000.00. A file with 1000,005 is 0.005 away and passes without a
// look at the reductions, while 999,98 is 0.02 away and makes the result depend on the stored
// reduction. If that agrees, the file is brought to 1000,00; if not, it must keep 999,98, so that
// a refused check does not repair itself on the next try.
const CasoVerificacao kCasosVerificacao[] = {
    { "NoSettingsFile", [](VerificacoesTest&) {}, false,
        "Arquivo de configuração não encontrado. Verifique!", "" },
    { "FirstCheckAfterStartReadsThePrinter",
        [](VerificacoesTest& t) { t.GravaIni(QStringLiteral("BE0101"), "1000,00"); }, true, "",
        "1000,00" },
    { "SerialMismatch",
        [](VerificacoesTest& t) { t.GravaIni(QStringLiteral("XX9999"), "1000,00"); }, false,
        "Serial do ECF não confere. Verifique!", "" },
    { "GrandTotalHalfACentOffPasses",
        [](VerificacoesTest& t) { t.GravaIni(QStringLiteral("BE0101"), "1000,005"); }, true, "",
        "" },
    { "GrandTotalMovedWithTheZAgreeingIsStored",
        [](VerificacoesTest& t) {
            t.GravaIni(QStringLiteral("BE0101"), "999,98");
            // Counter 12, CRO 2 and 350.10 are exactly what SetUp gave the printer, so the moved
            // total is accepted.
            t.ZNoBanco(12, 2, QStringLiteral("350.10"));
        },
        true, "", "1000,00" },
    { "GrandTotalMovedWithAnotherZIsRefused",
        [](VerificacoesTest& t) {
            t.GravaIni(QStringLiteral("BE0101"), "999,98");
            // Only the counter differs, 11 stored against 12 on the printer.
            t.ZNoBanco(11, 2, QStringLiteral("350.10"));
        },
        false, "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!", "999,98" },
    { "GrandTotalMovedWithOtherGrossSalesIsRefused",
        [](VerificacoesTest& t) {
            t.GravaIni(QStringLiteral("BE0101"), "999,98");
            // One centavo of difference in the gross sales, 350.11 against 350.10, is enough to
            // refuse.
            t.ZNoBanco(12, 2, QStringLiteral("350.11"));
        },
        false, "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!", "999,98" },
    { "GrandTotalMovedWithTheRestartCounterBehindIsRefused",
        [](VerificacoesTest& t) {
            t.GravaIni(QStringLiteral("BE0101"), "999,98");
            // The stored row has CRO 3 while the printer is at 2; the other two values agree.
            t.ZNoBanco(12, 3, QStringLiteral("350.10"));
        },
        false, "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!", "999,98" },
    { "GrandTotalMovedOnAPrinterWithNoZAgreesWithNoZStored",
        [](VerificacoesTest& t) {
            // With no reduction on the printer and no row in the database both sides read as 0, 0
            // and 0.00, which counts as agreement.
            t.SemReducaoZ();
            t.GravaIni(QStringLiteral("BE0101"), "999,98");
        },
        true, "", "1000,00" },
    { "GrandTotalMovedOnAPrinterWithNoZAndAZStoredIsRefused",
        [](VerificacoesTest& t) {
            t.SemReducaoZ();
            t.GravaIni(QStringLiteral("BE0101"), "999,98");
            // Now the database knows reduction 12 while the printer answers zeros, so the two
            // sides disagree.
            t.ZNoBanco(12, 2, QStringLiteral("350.10"));
        },
        false, "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!", "999,98" },
    { "PrinterDateOtherThanTodayIsOnlyReported",
        [](VerificacoesTest& t) {
            t.GravaIni(QStringLiteral("BE0101"), "1000,00");
            TECFVirtualDados d = t.Virtual().Dados();
            // 86400000 ms is 24 x 60 x 60 x 1000, one whole day of clock difference. The check
            // still returns true but fills the message, so a caller must not take a message as a
            // refusal.
            d.DiferencaRelogioMs = 86400000;
            t.Virtual().SetDados(d);
        },
        true, "A Data ECF não confere. Verifique!", "" },
};

INSTANTIATE_TEST_SUITE_P(Casos, VerificacoesPAFECFTest, ::testing::ValuesIn(kCasosVerificacao),
    [](const ::testing::TestParamInfo<CasoVerificacao>& info) {
        // The name becomes part of the test's name, so it must be unique in the table and made of
        // letters, digits and underscores.
        return std::string(info.param.nome);
    });

TEST_F(VerificacoesTest, TheWaitWindowIsShownWhileTheZIsCompared)
{
    // Records showing and closing in one list, so the final comparison also proves their order and
    // that each happened once.
    struct Janela : TJanelaEsperaPAF {
        QStringList eventos;
        void Mostra(const QString& m, int largura, int altura, const QColor& fonte,
            const QColor& painel) override
        {
            eventos << QStringLiteral("%1|%2x%3|%4|%5")
                           .arg(m)
                           .arg(largura)
                           .arg(altura)
                           .arg(fonte.name(), painel.name());
        }
        void Fecha() override { eventos << QStringLiteral("fecha"); }
    } janela;
    // Paf() keeps a bare pointer to this local object, so it has to be cleared before the test
    // ends. The check in between uses EXPECT, which does not return on failure, so the clearing is
    // reached.
    Paf().JanelaEspera = &janela;
    // 10,00 is far from the printer's 1000.00, which forces the comparison of reductions. No row
    // is stored, so it ends in a refusal, and the window must be closed on that path too.
    GravaIni(kSerial, QStringLiteral("10,00"));
    QString mensagem;
    EXPECT_FALSE(Paf().VerificacoesPAFECF(mensagem));
    Paf().JanelaEspera = nullptr;
    EXPECT_EQ(janela.eventos,
        QStringList(
            { QStringLiteral(
                  "Aguarde... GT Invalido. Conferindo dados do sistema!|550x150|#ffffff|#c0c0c0"),
                QStringLiteral("fecha") }));
}

TEST_F(VerificacoesTest, TheLastZOfThePrinterIsKeptInTempEcf)
{
    // The -1 values show that the call really wrote its results: 0 is a valid answer for a printer
    // without reductions, so it could not tell an untouched variable from a filled one.
    int crz = -1, cro = -1;
    double vb = -1;
    Paf().CapturaDadosUltimaZECF(crz, cro, vb);
    EXPECT_EQ(crz, 12);
    EXPECT_EQ(cro, 2);
    EXPECT_DOUBLE_EQ(vb, 350.10);
    EXPECT_TRUE(QFile::exists(ExeDir() + QStringLiteral("TempECF.ini")));
}

TEST_F(VerificacoesTest, APrinterThatNeverDidAZHasNoCounters)
{
    SemReducaoZ();
    int crz = -1, cro = -1;
    double vb = -1;
    Paf().CapturaDadosUltimaZECF(crz, cro, vb);
    EXPECT_EQ(crz, 0);
    EXPECT_EQ(cro, 0);
    EXPECT_DOUBLE_EQ(vb, 0);
}

TEST_F(VerificacoesTest, TheSerialIsBoundNotPastedIntoTheQuery)
{
    ZNoBanco(12, 2, QStringLiteral("350.10"));
    int crz = -1, cro = -1;
    double vb = -1;
    // Pasted into the SQL text, this serial would close the quotes and make the condition true for
    // the stored row, giving 12 and 2. Bound as a parameter it is just a serial that no row has,
    // so all three values come back as zero.
    Paf().CapturaDadosUltimaZBanco(crz, cro, vb, QStringLiteral("X' or '1'='1"));
    EXPECT_EQ(std::make_tuple(crz, cro, vb), std::make_tuple(0, 0, 0.0));
    Paf().CapturaDadosUltimaZBanco(crz, cro, vb, kSerial);
    EXPECT_EQ(std::make_tuple(crz, cro), std::make_tuple(12, 2));
    EXPECT_DOUBLE_EQ(vb, 350.10);
}

TEST_F(VerificacoesTest, TheLastZIsTheHighestCounterNotTheLastStored)
{
    // An import stored reduction 9 after reduction 12.
    ZNoBanco(12, 2, QStringLiteral("350.10"), 7);
    // The lower counter has the higher id. A query that took the newest row by id would return 9,
    // 2 and 120.00 here.
    ZNoBanco(9, 2, QStringLiteral("120.00"), 8);
    int crz = -1, cro = -1;
    double vb = -1;
    Paf().CapturaDadosUltimaZBanco(crz, cro, vb, kSerial);
    EXPECT_EQ(std::make_tuple(crz, cro), std::make_tuple(12, 2));
    EXPECT_DOUBLE_EQ(vb, 350.10);
}

// ---------------------------------------------------------------------------
// Fiscal day
// ---------------------------------------------------------------------------

struct CasoJornada {
    const char* nome;
    int movimentoDia; // of March 2024; 0: no day open
    TACBrECFEstado estado;
    bool aberta;
};

// Runs over the printer state of VerificacoesTest, with the test clock standing on 5 March 2024.
class JornadaTest : public VerificacoesTest, public ::testing::WithParamInterface<CasoJornada> { };

TEST_P(JornadaTest, TheDayIsOpenOnlyFromTodayOn)
{
    TECFVirtualDados d = Virtual().Dados();
    // Day 0 stands for an empty date, as a printer with no open day reports it.
    d.DataMovimento
        = GetParam().movimentoDia > 0 ? EncodeDate(2024, 3, GetParam().movimentoDia) : TDateTime();
    d.Estado = GetParam().estado;
    Virtual().SetDados(d);
    EXPECT_EQ(Paf().VerificaJornadaFiscal(), GetParam().aberta);
    // A closed day is told by the return value alone; no dialog may appear.
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

// With today at 5 March, day 4 is past and closed. Day 5 is open when the printer is free or
// selling, but not while it still requires the X. Day 6 is open even in that same state, so the
// state matters for today's date and not for a later one.
INSTANTIATE_TEST_SUITE_P(Casos, JornadaTest,
    ::testing::Values(CasoJornada { "Yesterday", 4, TACBrECFEstado::estLivre, false },
        CasoJornada { "TodayFree", 5, TACBrECFEstado::estLivre, true },
        CasoJornada { "TodayXRequired", 5, TACBrECFEstado::estRequerX, false },
        CasoJornada { "TodaySelling", 5, TACBrECFEstado::estVenda, true },
        CasoJornada { "Tomorrow", 6, TACBrECFEstado::estRequerX, true },
        CasoJornada { "NoDayOpen", 0, TACBrECFEstado::estLivre, false }),
    [](const ::testing::TestParamInfo<CasoJornada>& info) { return std::string(info.param.nome); });

TEST_F(VerificacoesTest, APrinterFailureOnTheDayShowsItsMessageAndAborts)
{
    // The failure hits the read of the day's date. The method shows the message and then throws
    // EAbort, so a caller cannot mistake a silent printer for a closed day.
    Virtual().InjetaFalha(QStringLiteral("DataMovimento"), TECFVirtualFalha::SemResposta);
    EXPECT_THROW(Paf().VerificaJornadaFiscal(), EAbort);
    EXPECT_EQ(
        m_dialogos.textos, QStringList(QStringLiteral("Erro ao comunicar com a impressora!!!")));
}

TEST_F(VerificacoesTest, APastDayAsksForAZAndAReductionOfTodayBlocks)
{
    TECFVirtualDados d = Virtual().Dados();
    d.DataMovimento = EncodeDate(2024, 3, 4);
    Virtual().SetDados(d);
    // The state follows from the dates: an open day of 4 March, seen on 5 March, requires the Z.
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estRequerZ);
    d.DataMovimento = TDateTime();
    // No day is open and the last reduction was issued today, which blocks the printer for the
    // rest of the date.
    d.UltimaReducaoZ.DataHoraEmissao = TDateTime::FromDateTime(QDate(2024, 3, 5), QTime(8, 0));
    Virtual().SetDados(d);
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estBloqueada);
    // Only the clock moves and no data is written, so the state must be worked out when it is
    // asked for and not kept from the last SetDados.
    m_relogio.Set(QDate(2024, 3, 6), QTime(8, 0));
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estLivre);
}

// ---------------------------------------------------------------------------
// Printer and register look-ups
// ---------------------------------------------------------------------------

TEST_F(VerificacoesTest, APrinterSwitchedOffIsReportedAndKeptOff)
{
    EXPECT_TRUE(Paf().VerificaImpressoraLigada());
    EXPECT_EQ(Paf().sControleECFAtivo, 0);
    Virtual().SetLigada(false);
    EXPECT_FALSE(Paf().VerificaImpressoraLigada());
    // A failed check leaves the connection inactive. The check after switching on again must bring
    // it back by itself, with no activation from the test.
    EXPECT_FALSE(Ecf().Ativo());
    Virtual().SetLigada(true);
    EXPECT_TRUE(Paf().VerificaImpressoraLigada());
}

TEST_F(VerificacoesTest, ReadsFailingShowTheirMessages)
{
    // Three failures for the three reads below. The first two show a dialog, while the date and
    // time read hands its text back in mensagem; that is why only two texts are expected at the
    // end.
    Virtual().InjetaFalha(QString(), TECFVirtualFalha::SemResposta, 3);
    EXPECT_FALSE(Paf().VerificaCupomAberto());
    EXPECT_DOUBLE_EQ(Paf().RetornaVBECF(), 0);
    QString mensagem, data, hora;
    EXPECT_FALSE(Paf().RetornaDataHoraECF(mensagem, data, hora));
    EXPECT_EQ(mensagem, QStringLiteral("Falha na comunicação com o ECF"));
    EXPECT_EQ(m_dialogos.textos,
        QStringList({ QStringLiteral("Erro ao cominicar com o ECF!"),
            QStringLiteral("Erro na comunicação com o ECF!!") }));
}

TEST_F(VerificacoesTest, ReadsThePrinterClockAndDay)
{
    TECFVirtualDados d = Virtual().Dados();
    d.VendaBruta = Currency::FromDouble(12.34);
    Virtual().SetDados(d);
    QString mensagem, data, hora;
    EXPECT_TRUE(Paf().RetornaDataHoraECF(mensagem, data, hora));
    EXPECT_EQ(data + QLatin1Char(' ') + hora, QStringLiteral("05/03/2024 09:30:00"));
    EXPECT_DOUBLE_EQ(Paf().RetornaVBECF(), 12.34);
    EXPECT_FALSE(Paf().VerificaCupomAberto());
}

TEST_F(VerificacoesTest, CompanyOfThePrinterAndOfTheRegister)
{
    // Without a row for this printer in dados_pdv the answer is 0, not an error.
    EXPECT_EQ(Paf().RetornaIDEmpresa(), 0);
    Sql(QStringLiteral("insert into dados_pdv (caixa, idempresa, serial_ecf, ativo, "
                       "sincronizado) values ('007', 3, '%1', 'S', 'N')")
            .arg(kSerial));
    EXPECT_EQ(Paf().RetornaIDEmpresa(), 3);
    // The look-up by printer also sets the register number from the row it found, so it changes
    // state as well as returning the company.
    EXPECT_EQ(Paf().gCaixa, QStringLiteral("007"));
    EXPECT_EQ(Paf().RetornaIDEmpresaCaixa(), 3);
}

TEST_F(VerificacoesTest, CountsTheBlocoXFilesWaiting)
{
    // A folder that does not exist counts as no files waiting.
    Paf().gPathArqMenu = ExeDir() + QStringLiteral("nenhuma/");
    EXPECT_EQ(Paf().RetornaQuantArqXML(0), 0);
    Paf().gPathArqMenu = ExeDir();
    for (const char* nome : { "REDUCAO_1.xml", "REDUCAO_2.xml", "ESTOQUE_1.xml", "OUTRO.xml" }) {
        QFile f(ExeDir() + QLatin1String(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits the pattern must not be counted, so the result for kind 0 stays at
    // the two REDUCAO files. Kind 1 counts the ESTOQUE file, and OUTRO.xml belongs to neither.
    QDir().mkdir(ExeDir() + QStringLiteral("REDUCAO_pasta.xml"));
    EXPECT_EQ(Paf().RetornaQuantArqXML(0), 2);
    EXPECT_EQ(Paf().RetornaQuantArqXML(1), 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Document log
// ---------------------------------------------------------------------------

namespace {

// hora is the time of the printer event; dataLogada and horaLogada are what must be stored for a
// document of the given tipo.
struct CasoDocumento {
    const char* nome;
    QTime hora;
    int tipo;
    QDate dataLogada;
    QTime horaLogada;
};

class DocumentoTest : public VerificacoesTest,
                      public ::testing::WithParamInterface<CasoDocumento> { };

TEST_P(DocumentoTest, LogsTheDocumentJustBeforeThePrinterEvent)
{
    const CasoDocumento& caso = GetParam();
    gDataECF = EncodeDate(2024, 3, 5);
    // 30 December 1899 is day zero of TDateTime, so the value holds a time of day and no date.
    gHoraECF = TDateTime::FromDateTime(QDate(1899, 12, 30), caso.hora);
    TECFVirtualDados d = Virtual().Dados();
    d.COO = 41;
    d.GNF = 7;
    Virtual().SetDados(d);
    ASSERT_TRUE(Paf().GravaDadosDocECF(QStringLiteral("CN"), caso.tipo));
    const QString esperado = QStringLiteral("CN|41|7|%1|%2|%3|%4|%5")
                                 .arg(caso.dataLogada.day())
                                 .arg(caso.dataLogada.month())
                                 .arg(caso.horaLogada.hour())
                                 .arg(caso.horaLogada.minute())
                                 .arg(caso.horaLogada.second());
    // The date and time are taken apart in the query and joined with bars, so one string
    // comparison covers the whole row. Seconds can carry a fraction in Firebird, hence the cast to
    // integer.
    EXPECT_EQ(LinhasComNulos(QStringLiteral(
                  "select sigla, coo, gnf, extract(day from data), extract(month from data), "
                  "extract(hour from hora), extract(minute from hora), "
                  "cast(extract(second from hora) as integer) from controledocecf")),
        QStringList(esperado));
    // The moved time is also written back to the globals, date included. The next document of the
    // same event starts from there.
    EXPECT_EQ(gHoraECF.ToQDateTime().time(), caso.horaLogada);
    EXPECT_EQ(gDataECF.ToQDate(), caso.dataLogada);
}

// Kind 0 is logged one second before the event, kind 1 two seconds before and kind 5 at its exact
// time. Going back from 00:00:00 gives 23:59:59 of 4 March, so the date has to move along with the
// time.
INSTANTIATE_TEST_SUITE_P(Casos, DocumentoTest,
    ::testing::Values(CasoDocumento { "OneSecondBefore", QTime(10, 0, 0), 0, QDate(2024, 3, 5),
                          QTime(9, 59, 59) },
        CasoDocumento {
            "TwoSecondsBefore", QTime(10, 0, 0), 1, QDate(2024, 3, 5), QTime(9, 59, 58) },
        CasoDocumento {
            "OtherKindsAsTheEvent", QTime(10, 0, 0), 5, QDate(2024, 3, 5), QTime(10, 0, 0) },
        CasoDocumento { "MidnightFallsOnThePreviousDay", QTime(0, 0, 0), 0, QDate(2024, 3, 4),
            QTime(23, 59, 59) }),
    [](const ::testing::TestParamInfo<CasoDocumento>& info) {
        return std::string(info.param.nome);
    });

TEST_F(VerificacoesTest, TwoDocumentsOfOneEventLandASecondApart)
{
    gDataECF = EncodeDate(2024, 3, 5);
    gHoraECF = TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(10, 0, 0));
    ASSERT_TRUE(Paf().GravaDadosDocECF(QStringLiteral("RG"), 0));
    ASSERT_TRUE(Paf().GravaDadosDocECF(QStringLiteral("CN"), 0));
    // The first call moves 10:00:00 to 09:59:59 and the second moves that to 09:59:58, so the
    // document logged second carries the earlier time.
    EXPECT_EQ(gHoraECF.ToQDateTime().time(), QTime(9, 59, 58));
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 2);
}

TEST_F(VerificacoesTest, AFailedSaveIsNoLoggedDocument)
{
    gDataECF = EncodeDate(2024, 3, 5);
    gHoraECF = TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(10, 0, 0));
    // The row the generator gives next is taken already.
    const int proximo = LinhasComNulos(
        QStringLiteral("select gen_id(controledocecf_id, 0) + 1 from rdb$database"))
                            .value(0)
                            .toInt();
    Sql(QStringLiteral("insert into controledocecf (id, caixa, idempresa) values (%1, '001', 1)")
            .arg(proximo));
    EXPECT_FALSE(Paf().GravaDadosDocECF(QStringLiteral("CN"), 0));
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 1);
    // The row that failed is not carried by the next document's save.
    EXPECT_EQ(Dm().CdsControleDoc->ChangeCount(), 0);
    // The failed save has used up the taken id, as generators do not go back, so this one gets a
    // free id. The blocking row has no sigla and is filtered out below.
    ASSERT_TRUE(Paf().GravaDadosDocECF(QStringLiteral("RG"), 0));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select sigla from controledocecf where sigla is not null")),
        QStringList { QStringLiteral("RG") });
}

TEST_F(VerificacoesTest, LastCouponOfThisRegisterAndPrinterDecidesWhetherItWasCompleted)
{
    struct Documento {
        int coo;
        const char* caixa;
    };
    // A sale that may belong to a coupon. destaImpressora chooses between the real serial and a
    // foreign one, so two sales can share a COO without being the same coupon.
    struct Pedido {
        int coo;
        bool destaImpressora;
        const char* confirmada;
    };
    const struct {
        const char* nome;
        std::vector<Documento> documentos; // RV rows of today
        std::vector<Pedido> pedidos; // in the order they were written
        bool fechado;
    } casos[] = {
        { "completed", { { 7330, "001" } }, { { 7330, true, "S" } }, true },
        { "not_completed", { { 7330, "001" } }, { { 7330, true, "N" } }, false },
        // An NFC-e sale confirmed with the default COO 0 is no coupon of today.
        { "no_coupon_today", {}, { { 0, true, "S" } }, false },
        // The later coupon of another register is not this register's last.
        { "other_register_later", { { 7330, "001" }, { 7350, "002" } },
            { { 7330, true, "N" }, { 7350, true, "S" } }, false },
        // The same COO on another printer is another coupon.
        { "same_coo_other_printer", { { 7330, "001" } },
            { { 7330, false, "S" }, { 7330, true, "N" } }, false },
        // A failed attempt cancelled under the same COO does not hide the completed one.
        { "cancelled_attempt_first", { { 7330, "001" } },
            { { 7330, true, "N" }, { 7330, true, "S" } }, true },
    };
    const QString serial = Ecf().NumSerie();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases share one database, so each starts by removing the rows of the one before.
        // From pedido only the range of ids used here is deleted.
        Sql(QStringLiteral("delete from controledocecf"));
        Sql(QStringLiteral("delete from pedido where id between 901 and 999"));
        // Raised before each use, so the ids run from 901, documents first and sales after them.
        // Sales get rising ids in the order listed: in the last case the "N" is 902 and the "S" is
        // 903, and the completed one decides.
        int id = 900;
        for (const Documento& d : caso.documentos)
            Sql(QStringLiteral(
                "insert into controledocecf (id, coo, sigla, data, caixa, idempresa) "
                "values (%1, %2, 'RV', '2024-03-05', '%3', 1)")
                    .arg(++id)
                    .arg(d.coo)
                    .arg(QLatin1String(d.caixa)));
        for (const Pedido& p : caso.pedidos)
            Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                               "idempresa, numserieecf, coo, confirmada) values "
                               "(%1, 1, 1, 1, 1, '%2', %3, '%4')")
                    .arg(++id)
                    .arg(p.destaImpressora ? serial : QStringLiteral("XX9999"))
                    .arg(p.coo)
                    .arg(QLatin1String(p.confirmada)));
        EXPECT_EQ(Paf().VerificaCupomFiscalFechado(), caso.fechado);
    }
    Sql(QStringLiteral("delete from controledocecf"));
    Sql(QStringLiteral("delete from pedido where id between 901 and 999"));
}

TEST_F(VerificacoesTest, CountersThePrinterDidNotGiveLogNothing)
{
    gDataECF = EncodeDate(2024, 3, 5);
    gHoraECF = TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(10, 0, 0));
    TECFVirtualDados d = Virtual().Dados();
    d.COO = 41;
    Virtual().SetDados(d);
    ASSERT_TRUE(Paf().GravaDadosDocECF(QStringLiteral("RV"), 0));
    // The next document's COO cannot be read: the row would repeat COO 41.
    d = Virtual().Dados();
    d.COO = 42;
    Virtual().SetDados(d);
    // Only the read of the coupon number fails; the printer already stands at 42 while the last
    // value read was 41.
    Virtual().InjetaFalha(QStringLiteral("NumCupom"), TECFVirtualFalha::SemResposta);
    EXPECT_FALSE(Paf().GravaDadosDocECF(QStringLiteral("CN"), 0));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla || coo from controledocecf")),
        QStringList { QStringLiteral("RV41") });
    // Still the time left by the first document: a call that logs nothing must not use up a
    // second.
    EXPECT_EQ(gHoraECF.ToQDateTime().time(), QTime(9, 59, 59));
    EXPECT_EQ(m_dialogos.textos, QStringList { QStringLiteral("Erro ao comunicar com o ECF!") });
    // With the failure gone the same document is logged with its own COO, 42, which shows that the
    // failed try left nothing behind.
    Virtual().LimpaFalhas();
    ASSERT_TRUE(Paf().GravaDadosDocECF(QStringLiteral("CN"), 0));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select sigla || coo from controledocecf order by coo")),
        (QStringList { QStringLiteral("RV41"), QStringLiteral("CN42") }));
}

} // namespace

// ---------------------------------------------------------------------------
// Printer operations
// ---------------------------------------------------------------------------

namespace {

// One withdrawal with the value as the operator types it, decimal comma included. The total is
// kept in centavos so that the comparison is between whole numbers.
struct CasoSangria {
    const char* nome;
    const char* valor;
    bool falhaImpressora;
    qint64 totalCentavos; // withdrawn
    int documentos; // "CN" rows logged
    const char* mensagem;
};

class SangriaTest : public VerificacoesTest, public ::testing::WithParamInterface<CasoSangria> { };

TEST_P(SangriaTest, WithdrawsPositiveValuesAndLogsThem)
{
    const CasoSangria& caso = GetParam();
    gDataECF = EncodeDate(2024, 3, 5);
    gHoraECF = TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(9, 30, 0));
    if (caso.falhaImpressora)
        Virtual().InjetaFalha(QStringLiteral("Sangria"), TECFVirtualFalha::SemResposta);
    // The coupon counter is taken beforehand because the test checks its advance: one step for a
    // withdrawal that went through, none otherwise.
    const int cooAntes = Virtual().Dados().COO;
    Paf().EfetuaSangria(QString::fromLatin1(caso.valor));
    // Raw counts ten-thousandths, so 10.50 is 105000 and dividing by 100 gives the 1050 centavos
    // of the table.
    EXPECT_EQ(Virtual().Dados().ComprovantesNaoFiscais[0].Total.Raw() / 100, caso.totalCentavos);
    EXPECT_EQ(Virtual().Dados().COO - cooAntes, caso.totalCentavos > 0 ? 1 : 0);
    EXPECT_EQ(Conta(QStringLiteral("controledocecf where sigla = 'CN'")), caso.documentos);
    EXPECT_EQ(m_dialogos.textos.join(QLatin1Char('|')), QString::fromUtf8(caso.mensagem));
}

// Zero and negative values are dropped without a message. Text that is not a number gives the same
// message as a printer failure, and neither leaves a total or a logged document.
INSTANTIATE_TEST_SUITE_P(Casos, SangriaTest,
    ::testing::Values(CasoSangria { "TenAndAHalf", "10,50", false, 1050, 1, "" },
        CasoSangria { "Zero", "0", false, 0, 0, "" },
        CasoSangria { "Negative", "-1", false, 0, 0, "" },
        CasoSangria { "NotANumber", "abc", false, 0, 0, "Falha de comunicação com ECF!" },
        CasoSangria { "PrinterFails", "10,50", true, 0, 0, "Falha de comunicação com ECF!" }),
    [](const ::testing::TestParamInfo<CasoSangria>& info) { return std::string(info.param.nome); });

TEST_F(VerificacoesTest, ASupplyGoesToItsOwnVoucher)
{
    Paf().EfetuaSuprimento(QStringLiteral("20,00"));
    // Supplies add up in voucher 1, withdrawals in voucher 0, yet both are logged under the same
    // "CN".
    EXPECT_EQ(Virtual().Dados().ComprovantesNaoFiscais[1].Total, Currency::FromDouble(20));
    EXPECT_EQ(Conta(QStringLiteral("controledocecf where sigla = 'CN'")), 1);
}

TEST_F(VerificacoesTest, TheZOfTodayIsRefusedFromTheMenu)
{
    // Forgets the calls made during the set-up, so the list read afterwards holds only what
    // EmiteReducaoZ sent. The open day is today's, which is why it must stop before the printer
    // gets the command.
    Virtual().LimpaChamadas();
    EXPECT_THROW(Paf().EmiteReducaoZ(), EAbort);
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("ReducaoZ")));
    EXPECT_EQ(m_dialogos.textos,
        QStringList(QStringLiteral(
            "Para emitir a redução do dia, use a opção para fechar a Jornada Fiscal!")));
}

TEST_F(VerificacoesTest, APendingDayIsReducedAndThePrinterThenBlocks)
{
    TECFVirtualDados d = Virtual().Dados();
    d.DataMovimento = EncodeDate(2024, 3, 4);
    d.VendaBruta = Currency::FromDouble(80);
    // SetUp fills the counter inside the last reduction but not this running one, so it is set
    // here for the step from 12 to 13 to be visible.
    d.CRZ = 12;
    Virtual().SetDados(d);
    ASSERT_EQ(Ecf().Estado(), TACBrECFEstado::estRequerZ);
    Paf().EmiteReducaoZ();
    EXPECT_TRUE(m_dialogos.pedidos.empty());
    const TECFVirtualDados& depois = Virtual().Dados();
    EXPECT_EQ(depois.CRZ, 13);
    // The reduction carries the day it closes, 4 March, not the day it is issued. The 80.00 of
    // that day move into it and the running sales go back to zero.
    EXPECT_EQ(depois.UltimaReducaoZ.DataMovimento.ToQDate(), QDate(2024, 3, 4));
    EXPECT_EQ(depois.UltimaReducaoZ.VendaBruta, Currency::FromDouble(80));
    EXPECT_EQ(depois.VendaBruta, Currency());
    // Although it closed yesterday, the reduction was issued today, so the printer stays blocked
    // until the date changes.
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estBloqueada);

    // A restart keeps what the reduction left.
    Ecf().Desativar();
    // A new printer object must load the same data, so the reduction has to be stored outside the
    // first object.
    TECFVirtual reiniciada;
    EXPECT_EQ(reiniciada.Dados(), depois);
}

TEST_F(VerificacoesTest, TheDayClosedByZIsReportedOnTheNextDayOnly)
{
    Paf().FecharAbreJornadaFiscal(TDateTime());
    // The running counter was never set in SetUp, which fills only the one in the last reduction,
    // so this is the printer's first step from 0 and not 13.
    EXPECT_EQ(Virtual().Dados().CRZ, 1);
    // The day was just closed by its reduction, so a withdrawal on the same date must fail.
    Paf().EfetuaSangria(QStringLiteral("1,00"));
    EXPECT_EQ(m_dialogos.textos, QStringList(QStringLiteral("Falha de comunicação com ECF!")));
    m_relogio.Set(QDate(2024, 3, 6), QTime(8, 0));
    // On the next date the same withdrawal goes through and opens the new day, so the printer's
    // day becomes 6 March without a separate opening step.
    Paf().EfetuaSangria(QStringLiteral("1,00"));
    EXPECT_EQ(Virtual().Dados().DataMovimento.ToQDate(), QDate(2024, 3, 6));
}

// RemoveAspas is static and works on text alone, so this test does without the printer fixture.
// Quotes are dropped wherever they stand, not only as a pair around the text, and a text made of
// nothing but quotes becomes empty.
TEST(RemoveAspasTest, DropsEveryDoubleQuote)
{
    const struct {
        const char* texto;
        const char* esperado;
    } casos[]
        = { { "sem aspas", "sem aspas" }, { "\"\"\"", "" }, { "a \"b\" c", "a b c" }, { "", "" } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(TFuncoesPAF::RemoveAspas(QString::fromLatin1(caso.texto)),
            QString::fromLatin1(caso.esperado));
    }
}

} // namespace
