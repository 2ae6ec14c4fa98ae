// Management reports of the PAF-ECF support object on the virtual fiscal printer: the
// lines each report prints, what it logs, how it goes on when the printer fails, the
// programming of report kinds, the tax-rate table, the same reports on a receipt printer
// through the spooler, and the parameters report of the shared data module.
#include "FiscalFixture.h"
#include "data/uDmTrevolo.h"
#include "db/DBClient.h"
#include "ecf/ACBrAAC.h"
#include "print/SpoolerCapture.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <algorithm>
#include <functional>

namespace {

// Text shown for each failing step of a report. The fixed string is compared in full, including
// its three exclamation marks.
const QString kErro = QStringLiteral("Erro ao comunicar com a impressora!!!");

// Adds to the fiscal fixture a shifted printer clock, empty table orders and helpers that read
// back what the printer received and printed.
class GerencialTest : public FiscalFixture {
protected:
    // The base SetUp comes first, as it creates the printer and the connection used here.
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // The printer's clock an hour ahead of the computer's, to tell whose time was
        // logged.
        TECFVirtualDados d = Virtual().Dados();
        // 3,600,000 ms are one hour, so the printer says 10:30 when the fake clock says 09:30.
        d.DiferencaRelogioMs = 3600 * 1000;
        Virtual().SetDados(d);
        // Both tables are emptied so that the transfer report sees just the rows its own test
        // inserts.
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        // Comes last, so that tests which expect no printer command at all start from an empty
        // list.
        Virtual().LimpaChamadas();
    }

    TFuncoesPAF& Paf() { return *Dm().PAFECF; }

    // The printed text of the last document, right-trimmed as the tape keeps it.
    QStringList UltimoDocumento()
    {
        // The counter of the newest document serves as both ends of the journal range, which
        // leaves exactly that document.
        const int coo = Virtual().Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas;
    }

    // Joined into one string for searching part of a line; the list form is for whole lines.
    QString Texto() { return UltimoDocumento().join(QLatin1Char('\n')); }

    // The report commands the printer received, without the reads around them.
    QStringList ComandosRelatorio()
    {
        // Keeps the names containing Relatorio or Vinculado, in the order received. Closing is
        // FechaRelatorio for reports and linked receipts alike, so it passes the filter in both
        // cases.
        QStringList c;
        for (const QString& chamada : Virtual().Chamadas())
            if (chamada.contains(QLatin1String("Relatorio"))
                || chamada.contains(QLatin1String("Vinculado")))
                c << chamada;
        return c;
    }

    // Builds the sequence of a complete report: open, one command per line, close. Esperado(2)
    // therefore has four entries.
    static QStringList Esperado(int linhas)
    {
        QStringList c { QStringLiteral("AbreRelatorioGerencial") };
        for (int i = 0; i < linhas; ++i)
            c << QStringLiteral("LinhaRelatorioGerencial");
        return c << QStringLiteral("FechaRelatorio");
    }

    // Returns void because ASSERT_TRUE can be used just in such functions. The text is stored as
    // Windows-1252 without newline translation, so callers write \r\n themselves.
    void Escreve(const QString& nome, const QString& texto)
    {
        QFile f(ExePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToWin1252(texto));
    }
};

// The expected lines are padded with blanks to the paper width, whereas the tape is read
// right-trimmed. Both sides must be trimmed before they can be compared.
QStringList SemFimDeLinha(QStringList linhas)
{
    for (QString& l : linhas)
        l = TrimRight(l);
    return linhas;
}

// True when `bloco` appears in `texto` as consecutive lines.
bool Contem(const QStringList& texto, const QStringList& bloco)
{
    // An empty block counts as found in any text that is not empty, so callers should pass the
    // lines they really expect.
    return std::search(texto.begin(), texto.end(), bloco.begin(), bloco.end()) != texto.end();
}

QString Espacos(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The centred lines are 44 columns wide, for example 14 + 13 + 17 for the title. The customer's
// name is cut at 33 characters. Shared by the fiscal report and the receipt-printer variant, so a
// change here affects both tests.
const QStringList kLinhasVendaPrazo {
    Espacos(14) + QStringLiteral("VENDA A PRAZO") + Espacos(17),
    QStringLiteral("DATA: 05/03/2024"),
    QStringLiteral("VALOR DO COMPRA: 1234,50"),
    QStringLiteral("CLIENTE: ") + QString(33, QLatin1Char('C')),
    Espacos(44),
    Espacos(44),
    Espacos(44),
    Espacos(3) + QString(38, QLatin1Char('-')) + Espacos(3),
    Espacos(11) + QStringLiteral("ASSINATURA DO CLIENTE") + Espacos(12),
    Espacos(44),
    Espacos(5) + QStringLiteral("RECONHEÇO E PAGAREI A DIVIDA ACIMA") + Espacos(5),
    Espacos(44),
};

// A report and the lines it must send. The number of lines is also the number of line commands
// expected, so blank lines have to be listed too.
struct CasoRelatorio {
    const char* nome;
    // Calls the report with fixed arguments, so the lines can be written out in full.
    std::function<void(TFuncoesPAF&)> emite;
    QStringList linhas;
};

void PrintTo(const CasoRelatorio& c, std::ostream* os)
{
    *os << c.nome;
}

// Combines the report helpers with the table of cases.
class RelatorioLinhas : public GerencialTest,
                        public ::testing::WithParamInterface<CasoRelatorio> { };

// Each report opens, sends its lines one command each, closes, and is logged "RG" with
// the printer's clock.
TEST_P(RelatorioLinhas, PrintsItsLinesAndLogsTheReport)
{
    const CasoRelatorio& caso = GetParam();
    caso.emite(Paf());
    // Checks the commands by number and order; what the lines say is checked separately below.
    EXPECT_EQ(ComandosRelatorio(), Esperado(int(caso.linhas.size())));
    // The lines must stand together in the document, but the printer's own header and footer may
    // surround them.
    EXPECT_TRUE(Contem(UltimoDocumento(), SemFimDeLinha(caso.linhas)))
        << UltimoDocumento().join(QLatin1Char('\n')).toStdString();
    // The expected time is the printer's, not the computer's: 09:30:00 plus one hour, less one
    // second, is 10:29:59. The exact single row also shows that the report was logged once.
    EXPECT_EQ(LinhasComNulos(
                  QStringLiteral("select sigla, data, cast(hora as time) from controledocecf")),
        QStringList { QStringLiteral("RG|05/03/2024|10:29:59") });
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

INSTANTIATE_TEST_SUITE_P(Relatorios, RelatorioLinhas,
    ::testing::Values(CasoRelatorio { "Sangria",
                          [](TFuncoesPAF& p) {
                              // 150.5 must come out with two decimals and a comma, 150,50.
                              p.EmiteGerencialSangria(QStringLiteral("001"),
                                  QStringLiteral("MARIA"), EncodeDate(2024, 3, 5), 150.5);
                          },
                          { Espacos(14) + QStringLiteral("SANGRIA DE CAIXA") + Espacos(14),
                              Espacos(44), QStringLiteral("CAIXA: 001"),
                              QStringLiteral("OPERADOR: MARIA"), QStringLiteral("DATA: 05/03/2024"),
                              QStringLiteral("VALOR: 150,50"), Espacos(44) } },
        CasoRelatorio { "VendaPrazo",
            [](TFuncoesPAF& p) {
                // The name has 33 letters C followed by DEMAIS!, so a cut one character too late
                // would print the D.
                p.EmiteGerencialVendaPrazo(EncodeDate(2024, 3, 5), 1234.5,
                    QString(33, QLatin1Char('C')) + QStringLiteral("DEMAIS!"));
            },
            kLinhasVendaPrazo },
        CasoRelatorio { "FechamentoCaixa",
            [](TFuncoesPAF& p) {
                // Date and hour are not passed in. The report prints the computer's 09:30:00,
                // while its log entry carries the printer's time.
                p.ImprimirFechamentoCaixa(QStringLiteral("JOSE"), QStringLiteral("MARIA"), 80);
            },
            { QStringLiteral("Relatorio de fechamento de caixa"),
                QStringLiteral("Data Fechamento: 05/03/2024"),
                QStringLiteral("Hora Fechamento: 09:30:00"), QStringLiteral("Operador Atual: JOSE"),
                QStringLiteral("Caixa aberto para: MARIA"),
                QStringLiteral("Valor informado na sangria: 80,00") } }),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(GerencialTest, NumbersFollowThePointDecimalSetting)
{
    // Replaces the Brazilian settings for this test; the fixture's TearDown restores the saved
    // ones. The amounts must follow the setting in force when the report is printed.
    FormatSettings = TFormatSettings();
    FormatSettings.DecimalSeparator = QLatin1Char('.');
    Paf().EmiteGerencialSangria(
        QStringLiteral("001"), QStringLiteral("MARIA"), EncodeDate(2024, 3, 5), 150.5);
    EXPECT_TRUE(UltimoDocumento().contains(QStringLiteral("VALOR: 150.50")));
}

TEST_F(GerencialTest, ClosingLogsTheKindAskedFor)
{
    // Kind 0 is logged as RG and 1 as CM. A kind that is neither, such as 5, is still logged, but
    // with an empty code.
    const struct {
        int tipo;
        const char* sigla;
    } casos[] = { { 0, "RG" }, { 1, "CM" }, { 5, "" } };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        // Emptied in each round so that the single expected row is the one just written.
        Sql(QStringLiteral("delete from controledocecf"));
        ASSERT_TRUE(Paf().Abre_RelatorioGerencial(0));
        Paf().FechaRelatorioGerencial(c.tipo);
        // The printer's clock (an hour ahead), a second before the event.
        EXPECT_EQ(LinhasComNulos(
                      QStringLiteral("select sigla, data, cast(hora as time) from controledocecf")),
            QStringList { QLatin1String(c.sigla) + QStringLiteral("|05/03/2024|10:29:59") });
        // Closed for the printer as well, which the next round needs in order to open its report.
        EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    }
}

TEST_F(GerencialTest, FailingLineShowsTheMessageAndTheReportStillCloses)
{
    // One injection fails one command, here the first of the seven lines. The six that follow
    // succeed, hence a single message.
    Virtual().InjetaFalha(QStringLiteral("LinhaRelatorioGerencial"), TECFVirtualFalha::SemResposta);
    Paf().EmiteGerencialSangria(
        QStringLiteral("001"), QStringLiteral("MARIA"), EncodeDate(2024, 3, 5), 10);
    EXPECT_EQ(m_dialogos.textos, QStringList { kErro });
    EXPECT_EQ(m_dialogos.pedidos[0].type, TMsgDlgType::mtError);
    // A command that failed is still in the printer's list, so all seven lines are counted.
    EXPECT_EQ(ComandosRelatorio(), Esperado(7));
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    // A lost line does not keep the report out of the log.
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 1);
}

TEST_F(GerencialTest, ReportOfAnUnprogrammedIndexShowsTheMessageEachStep)
{
    // No report is programmed at index 9. It is set as the configured index too, because the cash
    // withdrawal report opens at that one.
    Paf().gIndiceGerencial = 9;
    EXPECT_FALSE(Paf().Abre_RelatorioGerencial(9));
    EXPECT_EQ(m_dialogos.textos, QStringList { kErro });
    // Removes the message of the direct opening, so the count that follows belongs to the full
    // report alone.
    m_dialogos.Limpa();
    // The report goes on regardless: every line and the closing fail on their own.
    Paf().EmiteGerencialSangria(
        QStringLiteral("001"), QStringLiteral("MARIA"), EncodeDate(2024, 3, 5), 10);
    // One message per step: the opening, seven lines and the closing make nine.
    EXPECT_EQ(m_dialogos.textos, QStringList(9, kErro));
    // Unlike a report that loses a line, one that did not open leaves no log entry.
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 0);
}

TEST_F(GerencialTest, ProgrammedReportOpensAtItsIndex)
{
    // Appended after the default report, so it takes index 02 and the second place in the list.
    Paf().AdicionarRelatorioGerencialECF(QStringLiteral("SANGRIAS"));
    ASSERT_TRUE(m_dialogos.pedidos.empty());
    const auto& relatorios = Virtual().Dados().RelatoriosGerenciais;
    ASSERT_EQ(relatorios.size(), 2u);
    EXPECT_EQ(relatorios[1].Indice, QStringLiteral("02"));
    Paf().gIndiceGerencial = 2;
    Paf().EmiteGerencialSangria(
        QStringLiteral("001"), QStringLiteral("MARIA"), EncodeDate(2024, 3, 5), 10);
    // The title shows that the programmed report was used and not the general one.
    EXPECT_TRUE(Texto().contains(QStringLiteral("SANGRIAS")));
    EXPECT_EQ(Virtual().Dados().RelatoriosGerenciais[1].Contador, 1);
    // Kept by the printer across a restart.
    TECFVirtual outra(Virtual().ArquivoEstado());
    // The second printer object reads the same state file, so it sees just what was really stored.
    EXPECT_EQ(outra.Dados().RelatoriosGerenciais.size(), 2u);

    // The name differs from the programmed one in case alone and must be refused as a duplicate,
    // with a warning and not an error.
    Paf().AdicionarRelatorioGerencialECF(QStringLiteral("sangrias"));
    EXPECT_EQ(m_dialogos.textos, QStringList { QStringLiteral("Erro ao cadastrar indice!!!") });
    EXPECT_EQ(m_dialogos.pedidos[0].type, TMsgDlgType::mtWarning);
}

// The rows come from a data set that the caller passes in, so the test fills one in memory and
// needs no database.
TEST_F(GerencialTest, OpenTablesListTheirRowsAndNothingWhenEmpty)
{
    TClientDataSet mesas;
    mesas.AddField(QStringLiteral("numero_mesa"), ftString, 20);
    mesas.AddField(QStringLiteral("data"), ftDateTime);
    mesas.AddField(QStringLiteral("hora"), ftDateTime);
    mesas.CreateDataSet();
    Paf().gIndiceMesaAbr = 0;
    Paf().MesasAbertas(&mesas);
    // An empty data set must not even open a report, or a title without content would be printed.
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());

    // The first number has blanks around it, which the report has to trim: it prints 12.
    for (const auto& [numero, hora] : { std::pair { "  12 ", 20 }, std::pair { "7", 21 } }) {
        mesas.Append();
        mesas.FieldByName(QStringLiteral("numero_mesa"))->SetAsString(QLatin1String(numero));
        mesas.FieldByName(QStringLiteral("data"))->SetAsDateTime(EncodeDate(2024, 3, 4));
        // Each row has its own hour, 20 or 21, so that the two printed lines can be told apart.
        mesas.FieldByName(QStringLiteral("hora"))->SetAsDateTime(EncodeTime(hora, 5, 9, 0));
        mesas.Post();
    }
    Paf().MesasAbertas(&mesas);
    const QStringList linhas { QStringLiteral("MESAS ABERTAS"), QString(),
        QStringLiteral("Numero: 12 Data: 04/03/2024 Hora: 20:05:09"),
        QStringLiteral("Numero: 7 Data: 04/03/2024 Hora: 21:05:09") };
    // Four lines: title, blank line and one for each of the two tables.
    EXPECT_EQ(ComandosRelatorio(), Esperado(4));
    EXPECT_TRUE(Contem(UltimoDocumento(), linhas));
}

// Selects items that came from another table and now stand on an open one. Each of the other two
// rows breaks one of these conditions.
TEST_F(GerencialTest, TransfersListItemsMovedOnOpenTablesOnly)
{
    Paf().MesasTransferidas();
    // Without any transferred item the printer receives nothing, not even an opening.
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());

    // Status 0 is an open table. The blanks around the 5 must not reach the paper.
    Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, status, numero_mesa) "
                       "values (1, 1, 0, ' 5 ')"));
    // Status 1 makes this table closed, so the item moved onto it has to be left out.
    Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, status, numero_mesa) "
                       "values (2, 2, 1, '6')"));
    // Moved onto open table 5; moved onto closed table 6; never moved.
    Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_total, "
                       "id_mesa_origem, descricao, numero_mesa_orig) values (1, 1, 10, 1.5, "
                       "12.3, 3, 'PICANHA NA CHAPA COM FRITAS', ' 3 ')"));
    Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_total, "
                       "id_mesa_origem, descricao, numero_mesa_orig) values (2, 2, 10, 1, 5, 4, "
                       "'SUCO', '4')"));
    // An origin of 0 means that the item was not moved, although its table is open.
    Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_total, "
                       "id_mesa_origem, descricao) values (3, 1, 11, 1, 5, 0, 'AGUA')"));
    Paf().gIndiceTransfMesa = 0;
    Paf().MesasTransferidas();
    // Three commands: title, blank line and the one matching item. That item is a single text that
    // the printer breaks in two, so paper lines and commands differ in number.
    EXPECT_EQ(ComandosRelatorio(), Esperado(3));
    EXPECT_TRUE(Contem(UltimoDocumento(),
        { QStringLiteral("TRANSFERENCIAS ENTRE MESAS"), QString(),
            // Wider than the paper: the printer wraps it at 48 columns.
            QStringLiteral("Orig.: 3 Dest.: 5 Prod.: PICANHA NA CHAPA COM F"),
            QStringLiteral("Qtde: 1,500 Valor: 12,30") }))
        << UltimoDocumento().join(QLatin1Char('\n')).toStdString();
}

TEST_F(GerencialTest, VidaLinkPrintsOnALinkedReceiptOfTheCoupon)
{
    // A linked receipt needs a real coupon paid with the method it names, so a rate and the method
    // 02 are programmed and a coupon of 20 is completed first.
    TECFVirtualDados d = Virtual().Dados();
    d.Aliquotas = { { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), {} } };
    d.FormasPagamento.push_back({ QStringLiteral("02"), QStringLiteral("VIDALINK"), true, {} });
    Virtual().SetDados(d);
    Ecf().AbreCupom();
    Ecf().VendeItem(QStringLiteral("1"), QStringLiteral("REMEDIO"), QStringLiteral("18"), 1, 20);
    Ecf().SubtotalizaCupom();
    Ecf().EfetuaPagamento(QStringLiteral("02"), 20);
    Ecf().FechaCupom();
    // Read after closing, when the counter still belongs to this coupon; the report passes it on
    // as the reference.
    const QString coo = QString::number(Virtual().Dados().COO);
    // Drops the coupon's own commands from the list.
    Virtual().LimpaChamadas();

    Paf().EmiteGerencialVidaLink(QStringLiteral("AUTORIZACAO 123"), coo, QStringLiteral("02"), 20);
    // Accepted on the first attempt, so no management report is opened.
    EXPECT_EQ(ComandosRelatorio(),
        (QStringList { QStringLiteral("AbreCupomVinculado"), QStringLiteral("LinhaCupomVinculado"),
            QStringLiteral("FechaRelatorio") }));
    EXPECT_TRUE(UltimoDocumento().contains(QStringLiteral("AUTORIZACAO 123")));
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

// The refused opening is part of the normal path here: coupon 999 was not issued, so the text is
// printed on a management report instead and logged as RG.
TEST_F(GerencialTest, VidaLinkRefusedFallsBackToTheGeneralReport)
{
    Paf().EmiteGerencialVidaLink(
        QStringLiteral("AUTORIZACAO 123"), QStringLiteral("999"), QStringLiteral("02"), 20);
    // Both openings appear in the list, the refused one first; the text is then sent once.
    EXPECT_EQ(ComandosRelatorio(),
        (QStringList { QStringLiteral("AbreCupomVinculado"),
            QStringLiteral("AbreRelatorioGerencial"), QStringLiteral("LinhaRelatorioGerencial"),
            QStringLiteral("FechaRelatorio") }));
    EXPECT_TRUE(UltimoDocumento().contains(QStringLiteral("AUTORIZACAO 123")));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf")),
        QStringList { QStringLiteral("RG") });
}

// With sControleECFAtivo at 0 the table is read from the printer; at 1 it is filled with fixed
// rates and the printer is not asked.
TEST_F(GerencialTest, TaxRateTableFromThePrinterOrFixedWhenItWasOff)
{
    TECFVirtualDados d = Virtual().Dados();
    d.Aliquotas = {
        { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), {} },
        { QStringLiteral("02"), Currency::FromDouble(4.5), QStringLiteral("S"), {} },
    };
    Virtual().SetDados(d);
    // Builds a new data set for each call, so rows of the first reading can't mix with the second.
    auto tabela = [this](int controle) {
        TClientDataSet cds;
        cds.AddField(QStringLiteral("TOTALIZADOR"), ftString, 2);
        cds.AddField(QStringLiteral("ALIQUOTA"), ftFloat);
        cds.CreateDataSet();
        Paf().sControleECFAtivo = controle;
        Paf().RetornaIndiceAliquota(&cds);
        QStringList linhas;
        // QString::number writes a decimal point whatever the format settings, hence 4.5 and not
        // 4,5.
        for (cds.First(); !cds.Eof(); cds.Next())
            linhas << cds.FieldByName(QStringLiteral("TOTALIZADOR"))->AsString() + QLatin1Char('=')
                    + QString::number(cds.FieldByName(QStringLiteral("ALIQUOTA"))->AsFloat());
        return linhas;
    };
    EXPECT_EQ(tabela(0), (QStringList { QStringLiteral("01=18"), QStringLiteral("02=4.5") }));
    // Cleared after the first reading, which did query the printer, so that the last check
    // concerns the fixed table alone.
    Virtual().LimpaChamadas();
    EXPECT_EQ(tabela(1),
        (QStringList { QStringLiteral("01=7"), QStringLiteral("02=12"), QStringLiteral("03=17"),
            QStringLiteral("04=18"), QStringLiteral("05=25"), QStringLiteral("06=7.6") }));
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());
}

// The receipt-printer variants, read byte for byte from the spooler.
class GerencialNFCeTest : public GerencialTest {
protected:
    // Two printers are installed, and the default is not the one the tests configure. The name on
    // a job therefore tells which rule chose it.
    void SetUp() override
    {
        GerencialTest::SetUp();
        m_spooler.AddPrinter(QStringLiteral("BALCAO"));
        m_spooler.AddPrinter(QStringLiteral("PADRAO"));
        m_spooler.SetDefaultPrinter(QStringLiteral("PADRAO"));
    }
    TSpoolerCapture m_spooler;
};

// Turns lines into the bytes expected in a job: Windows-1252 with \r\n after each line. An empty
// string gives a bare line break.
QByteArray Linhas1252(const QStringList& linhas)
{
    QByteArray b;
    for (const QString& l : linhas)
        b += ToWin1252(l) + "\r\n";
    return b;
}

// The same text as the fiscal report, but sent to the spooler: no fiscal command is issued and
// nothing is logged.
TEST_F(GerencialNFCeTest, SaleOnCreditGoesToTheDefaultPrinter)
{
    Paf().EmiteGerencialVendaPrazoNFCe(
        EncodeDate(2024, 3, 5), 1234.5, QString(33, QLatin1Char('C')) + QStringLiteral("DEMAIS!"));
    const auto jobs = m_spooler.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("PADRAO"));
    // The job starts with ESC @, which initialises the printer, and ends with a form feed. The
    // first line is padded to the full width and has no line break after it; the others do.
    const QByteArray esperado = QByteArray("\x1b@") + ToWin1252(kLinhasVendaPrazo[0])
        + Linhas1252(kLinhasVendaPrazo.mid(1)) + "\f";
    EXPECT_EQ(jobs[0].data, esperado);
    // Guards the encoding separately: Ç has to be the single byte C7, not the two bytes of UTF-8.
    EXPECT_TRUE(jobs[0].data.contains("RECONHE\xC7O"));
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 0);
}

TEST_F(GerencialNFCeTest, VidaLinkPrintsTitleAndTextOnly)
{
    // Coupon number, method and amount are passed but do not appear in the job; only the title and
    // the text do.
    Paf().EmiteGerencialVidaLinkNFCe(
        QStringLiteral("AUTORIZAÇÃO 9"), QStringLiteral("12"), QStringLiteral("02"), 20);
    const auto jobs = m_spooler.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The title is centred to 44 columns, 14 + 14 + 16, and like the title of the credit sale is
    // not followed by a line break.
    EXPECT_EQ(jobs[0].data,
        QByteArray("\x1b@")
            + ToWin1252(Espacos(14) + QStringLiteral("CUPOM VIDALINK") + Espacos(16))
            + ToWin1252(QStringLiteral("AUTORIZAÇÃO 9\r\n")) + "\f");
}

TEST_F(GerencialNFCeTest, WithdrawalAndSupplyAreOneRawJobOnTheConfiguredPrinter)
{
    // The configured name takes precedence over the default printer PADRAO.
    Escreve(QStringLiteral("cupom.ini"), QStringLiteral("[IMPRESSORA]\r\nNOME=BALCAO\r\n"));
    // Date and time of day are parts of one number, so adding the two values gives 5 March at
    // 14:07.
    const TDateTime quando
        = TDateTime(EncodeDate(2024, 3, 5).Value() + EncodeTime(14, 7, 0, 0).Value());
    const struct {
        const char* nome;
        // Both operations share this signature, so one loop can run them through a member pointer.
        bool (TFuncoesPAF::*emite)(
            const QString&, const QString&, TDateTime, double, const QString&);
        QString titulo;
    } casos[] = {
        { "sangria", &TFuncoesPAF::EmiteGerencialSangriaNFCe,
            Espacos(16) + QStringLiteral("SANGRIA DE CAIXA") + Espacos(12) },
        { "suprimento", &TFuncoesPAF::EmiteGerencialSSuprimentoNFCe,
            Espacos(16) + QStringLiteral("SUPRIMENTO DE CAIXA") + Espacos(12) },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Jobs pile up over the rounds, so each round checks that exactly one was added and looks
        // at the last.
        const size_t antes = m_spooler.Jobs().size();
        EXPECT_TRUE((Paf().*c.emite)(QStringLiteral("001"), QStringLiteral("MARIA"), quando, 50,
            QStringLiteral("TROCO DO DIA")));
        const auto jobs = m_spooler.Jobs();
        ASSERT_EQ(jobs.size(), antes + 1);
        EXPECT_EQ(jobs.back().printer, QStringLiteral("BALCAO"));
        // Raw lines without the ESC @ and form feed of the other slips. The four empty lines after
        // the rule feed the paper forward.
        EXPECT_EQ(jobs.back().data,
            Linhas1252({ c.titulo, QStringLiteral("CAIXA: 001"), QStringLiteral("OPERADOR: MARIA"),
                QStringLiteral("DATA: 05/03/2024 - HORARIO: 14:07"), QStringLiteral("VALOR: 50,00"),
                QStringLiteral("Motivo: TROCO DO DIA"), QString(42, QLatin1Char('-')), QString(),
                QString(), QString(), QString() }));
    }
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

// A configured printer exists here, but the spooler turns the job down. Each operation returns
// false and names the printer in its own message.
TEST_F(GerencialNFCeTest, ASlipTheSpoolerRefusesIsReported)
{
    Escreve(QStringLiteral("cupom.ini"), QStringLiteral("[IMPRESSORA]\r\nNOME=BALCAO\r\n"));
    m_spooler.SetRefuseJobs(true);
    EXPECT_FALSE(Paf().EmiteGerencialSangriaNFCe(QStringLiteral("001"), QStringLiteral("MARIA"),
        EncodeDate(2024, 3, 5), 50, QStringLiteral("X")));
    EXPECT_FALSE(Paf().EmiteGerencialSSuprimentoNFCe(QStringLiteral("001"), QStringLiteral("MARIA"),
        EncodeDate(2024, 3, 5), 50, QStringLiteral("X")));
    EXPECT_TRUE(m_spooler.Jobs().empty());
    const QString aviso
        = QStringLiteral("Não foi possível imprimir na impressora BALCAO. Verifique!");
    EXPECT_EQ(m_dialogos.textos, (QStringList { aviso, aviso }));
}

// No cupom.ini is written, so there is no configured printer. The default printer is installed,
// yet must not be used in its place.
TEST_F(GerencialNFCeTest, NoConfiguredPrinterShowsTheMessageAndPrintsNothing)
{
    EXPECT_FALSE(Paf().EmiteGerencialSangriaNFCe(QStringLiteral("001"), QStringLiteral("MARIA"),
        EncodeDate(2024, 3, 5), 50, QStringLiteral("X")));
    EXPECT_TRUE(m_spooler.Jobs().empty());
    EXPECT_EQ(m_dialogos.textos,
        QStringList {
            QStringLiteral("Impressora não encontrada. Defina em Configuraçòes de cupom") });
}

// The parameters report: the company's state and its profile line.
class ParametrosPAFTest
    : public GerencialTest,
      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    // The company is removed while the connection is still open; the base TearDown clears it.
    void TearDown() override
    {
        Sql(QStringLiteral("delete from empresa where id = 77"));
        GerencialTest::TearDown();
    }
};

TEST_P(ParametrosPAFTest, PrintsTheStateAndItsProfile)
{
    const auto [uf, perfil] = GetParam();
    // A company of its own, so no other test sees its state.
    Sql(QStringLiteral("update or insert into empresa (id, uf) values (77, '%1')")
            .arg(QLatin1String(uf)));
    // The report reads the state of the current company. The fixture sets this global again for
    // every test.
    gIDEmpresa = 77;
    TECFVirtualDados d = Virtual().Dados();
    // Gives the parameters report an index of its own, 2, whose title can be recognised on paper.
    d.RelatoriosGerenciais.push_back({ QStringLiteral("02"), QStringLiteral("PARAMETROS"), 0 });
    Virtual().SetDados(d);
    Paf().gIndiceParametro = 2;
    Virtual().LimpaChamadas();
    Dm().Imprime_ParametrosPAFECF();
    // Two lines are sent: the state and its profile.
    EXPECT_EQ(ComandosRelatorio(), Esperado(2));
    EXPECT_TRUE(Contem(UltimoDocumento(),
        { QStringLiteral("UF: ") + QLatin1String(uf),
            QStringLiteral("PERFIL DE REQUISITO CONFIGURADO: ") + QLatin1String(perfil) }))
        << Texto().toStdString();
    EXPECT_TRUE(Texto().contains(QStringLiteral("PARAMETROS"))) << Texto().toStdString();
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf")),
        QStringList { QStringLiteral("RG") });
}

// Covers the profiles ND, W, V and Y. SP and lower-case rj both give ND, so the state is compared
// with regard to case.
INSTANTIATE_TEST_SUITE_P(Estados, ParametrosPAFTest,
    ::testing::Values(std::pair { "SP", "ND" }, std::pair { "RJ", "W" }, std::pair { "GO", "W" },
        std::pair { "MS", "V" }, std::pair { "ES", "Y" }, std::pair { "rj", "ND" }),
    [](const auto& info) {
        // Marks the lower-case row, so that its test name differs from the one for RJ in more than
        // case.
        return std::string(info.param.first)
            + (QChar(info.param.first[0]).isLower() ? "_minusc" : "");
    });

// With an identification linked, the data module leaves the whole report to one printer command
// instead of composing lines. That is why this test looks at the unfiltered command list.
TEST_F(GerencialTest, ParametersReportOfALinkedIdentificationIsThePrintersOwn)
{
    TACBrAAC aac;
    aac.IdentPAF.NumeroLaudo = QStringLiteral("LAUDO123");
    Ecf().SetAAC(&aac);
    Dm().Imprime_ParametrosPAFECF();
    // Unlinked before aac goes out of scope, since the printer component lives on until TearDown
    // and would keep a pointer to a destroyed object.
    Ecf().SetAAC(nullptr);
    EXPECT_EQ(
        Virtual().Chamadas(), QStringList { QStringLiteral("PafMF_RelParametrosConfiguracao") });
    // The printer's own report still counts as a use of the general report at index 0, although no
    // opening command was received.
    EXPECT_EQ(Virtual().Dados().RelatoriosGerenciais[0].Contador, 1);
    EXPECT_TRUE(UltimoDocumento().contains(QStringLiteral("LAUDO: LAUDO123")));
    // In contrast to the report built line by line, this one leaves no log entry.
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 0);
}

} // namespace
