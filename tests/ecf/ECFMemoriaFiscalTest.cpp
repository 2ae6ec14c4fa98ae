// The virtual printer's fiscal memory: every reduction is kept for good (across a
// restart, even when the state file is reset), the reading selects by CRZ or by fiscal
// day, prints on the tape or goes to a file, moves no counter, and a reduction the
// memory does not take changes nothing.
#include "EcfTestUtil.h"
#include "ecf/ACBrECF.h"
#include "ecf/ECFVirtual.h"
#include "rtl/Win1252.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds fiscal days by editing the virtual printer's data and moving a fake clock, closes each
// with a Z reduction, and compares what the fiscal memory gives back with fixed text, files and
// data. Dia makes one such day, and TresDias makes three with no fiscal day on 6 March, the gap
// the selection tests need. Text readings are asked of the virtual printer itself, while printing
// and writing to a file go through the component. Le returns a file's bytes, or an empty array
// when the file cannot be opened.
QByteArray Le(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ECFMemoriaFiscalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        m_ecf.Ativar();
        TECFVirtualDados d;
        d.NumSerie = QStringLiteral("BE0101");
        d.CRO = 1;
        Virtual().SetDados(d);
    }

    TECFVirtual& Virtual() { return *m_ecf.ECFVirtual(); }

    // A fiscal day on `dia` that sold `venda` at the 18% rate, closed by its reduction
    // the next morning.
    void Dia(QDate dia, qint64 venda)
    {
        m_relogio.Set(dia, QTime(9, 0));
        // Works on a copy of the current data, so the counters and the grand total carry over from
        // the day before.
        TECFVirtualDados d = Virtual().Dados();
        d.DataMovimento = TDateTime::FromDate(dia);
        d.VendaBruta = Currency::FromInt(venda);
        // The gross sales are replaced each day but the grand total accumulates: after the three
        // days it is 100, 2600 and then 2630.
        d.GrandeTotal = d.GrandeTotal + Currency::FromInt(venda);
        d.Aliquotas = { { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"),
            Currency::FromInt(venda) } };
        Virtual().SetDados(d);
        // The reduction is issued on the day after the one it closes, so the fiscal day and the
        // issue date always differ here: sales of 4 March are reduced on 5 March at 08:15.
        m_relogio.Set(dia.addDays(1), QTime(8, 15));
        m_ecf.ReducaoZ();
    }
    // The clock only moves forward across these calls: 5 March 08:15 for the first reduction, then
    // 5 March 09:00 for the second day.
    void TresDias()
    {
        Dia(QDate(2024, 3, 4), 100);
        Dia(QDate(2024, 3, 5), 2500);
        Dia(QDate(2024, 3, 7), 30);
    }

    // Destruction runs in reverse order, so the component is gone before the clock, the regional
    // settings and the folder.
    TempExeDir m_exe;
    ScopedRegionalSettings m_regional { TFormatSettings::PtBR() };
    FakeClock m_relogio { QDate(2024, 3, 4), QTime(9, 0) };
    TACBrECF m_ecf;
};

TEST_F(ECFMemoriaFiscalTest, EveryReductionIsKeptAndSurvivesARestart)
{
    TresDias();
    const auto memoria = Virtual().MemoriaFiscal();
    ASSERT_EQ(memoria.size(), 3u);
    const TECFVirtualReducaoZ& ultima = Virtual().Dados().UltimaReducaoZ;
    // Reductions come back oldest first, so the last one the printer remembers is at index 2.
    EXPECT_EQ(memoria[2].CRZ, ultima.CRZ);
    EXPECT_EQ(memoria[2].COO, ultima.COO);
    EXPECT_EQ(memoria[2].DataHoraEmissao, ultima.DataHoraEmissao);
    EXPECT_EQ(memoria[2].GrandeTotal, ultima.GrandeTotal);
    EXPECT_EQ(memoria[0].CRZ, 1);
    EXPECT_EQ(memoria[1].DataMovimento.ToQDate(), QDate(2024, 3, 5));
    EXPECT_EQ(memoria[1].VendaBruta, Currency::FromInt(2500));
    // The grand total as it stood at that reduction: 100 + 2500.
    EXPECT_EQ(memoria[1].GrandeTotal, Currency::FromInt(2600));
    ASSERT_EQ(memoria[1].Aliquotas.size(), 1u);
    EXPECT_EQ(memoria[1].Aliquotas[0].Total, Currency::FromInt(2500));

    // A new session of the printer, and even a printer whose state file was reset,
    // reads the same memory.
    TECFVirtual reiniciada(Virtual().ArquivoEstado());
    // Removed only after reiniciada was built, so one printer starts with the state file and the
    // other without it.
    QFile::remove(Virtual().ArquivoEstado());
    TECFVirtual nova(Virtual().ArquivoEstado());
    for (const TECFVirtual* ecf : { &reiniciada, &nova }) {
        const auto lida = ecf->MemoriaFiscal();
        // Stops here on a different size, since the loop indexes both lists with the same i.
        ASSERT_EQ(lida.size(), 3u);
        for (size_t i = 0; i < lida.size(); ++i) {
            EXPECT_EQ(lida[i].CRZ, memoria[i].CRZ);
            EXPECT_EQ(lida[i].COO, memoria[i].COO);
            // Compares the underlying values, so the time of issue must come back from the file
            // exactly.
            EXPECT_EQ(lida[i].DataHoraEmissao.Value(), memoria[i].DataHoraEmissao.Value());
            EXPECT_EQ(lida[i].VendaBruta, memoria[i].VendaBruta);
            EXPECT_EQ(lida[i].Aliquotas, memoria[i].Aliquotas);
        }
    }
}

TEST_F(ECFMemoriaFiscalTest, CompleteReadingByCrzGolden)
{
    TresDias();
    const QStringList esperado {
        QStringLiteral("           LEITURA DA MEMORIA FISCAL"),
        QStringLiteral("                    COMPLETA"),
        QStringLiteral("ECF                                       BE0101"),
        QStringLiteral("CRZ                                  0002 A 0009"),
        QString(48, QLatin1Char('-')),
        QStringLiteral("CRZ 0002  COO 000002  CRO 001         05/03/2024"),
        QStringLiteral("VENDA BRUTA                             2.500,00"),
        QStringLiteral("GRANDE TOTAL                            2.600,00"),
        QStringLiteral("  01T18,00%                             2.500,00"),
        QString(48, QLatin1Char('-')),
        QStringLiteral("CRZ 0003  COO 000003  CRO 001         07/03/2024"),
        QStringLiteral("VENDA BRUTA                                30,00"),
        QStringLiteral("GRANDE TOTAL                            2.630,00"),
        QStringLiteral("  01T18,00%                                30,00"),
        QString(48, QLatin1Char('-')),
        QStringLiteral("REDUCOES                                       2"),
        QStringLiteral("TOTAL VENDA BRUTA                       2.530,00"),
    };
    // Asks past the last reduction: the heading repeats the range as asked, 0002 A 0009, while the
    // body holds only 2 and 3. The closing total covers just those, 2.500,00 + 30,00 = 2.530,00,
    // whereas each grand total still includes the first day.
    const QStringList lido = Virtual().LeituraMemoriaFiscal(2, 9, false);
    EXPECT_EQ(lido.size(), esperado.size());
    // Runs to the shorter of the two lists, so a wrong line count is reported above without
    // reading out of range.
    for (qsizetype i = 0; i < std::min(lido.size(), esperado.size()); ++i) {
        EXPECT_EQ(lido[i], esperado[i]) << "line " << i + 1;
        EXPECT_LE(lido[i].size(), 48);
    }
}

TEST_F(ECFMemoriaFiscalTest, SelectionByCrzAndByDay)
{
    TresDias();
    struct Caso {
        const char* nome;
        // The lambdas let cases by CRZ and cases by day, which are separate overloads, share one
        // table.
        std::function<QStringList(const TECFVirtual&)> leitura;
        QStringList reducoes; // the simplified lines of the reductions read
    };
    const QString l1 = QStringLiteral("04/03/2024 CRZ 0001                       100,00");
    const QString l2 = QStringLiteral("05/03/2024 CRZ 0002                     2.500,00");
    const QString l3 = QStringLiteral("07/03/2024 CRZ 0003                        30,00");
    const Caso casos[] = {
        { "crz_all", [](const TECFVirtual& e) { return e.LeituraMemoriaFiscal(1, 3, true); },
            { l1, l2, l3 } },
        { "crz_one", [](const TECFVirtual& e) { return e.LeituraMemoriaFiscal(2, 2, true); },
            { l2 } },
        { "crz_past_the_last",
            [](const TECFVirtual& e) { return e.LeituraMemoriaFiscal(4, 9, true); }, {} },
        { "days_with_a_gap",
            [](const TECFVirtual& e) {
                return e.LeituraMemoriaFiscal(QDate(2024, 3, 5), QDate(2024, 3, 7), true);
            },
            { l2, l3 } },
        { "day_without_reduction",
            [](const TECFVirtual& e) {
                // CRZ 0002 was issued on 6 March but closes 5 March, so this day has nothing.
                return e.LeituraMemoriaFiscal(QDate(2024, 3, 6), QDate(2024, 3, 6), true);
            },
            {} },
        { "reduction_day_is_not_the_fiscal_day",
            [](const TECFVirtual& e) {
                // CRZ 0003 was issued on 8 March and closes 7 March; selecting by issue date would
                // wrongly return it.
                return e.LeituraMemoriaFiscal(QDate(2024, 3, 8), QDate(2024, 3, 8), true);
            },
            {} },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QStringList lido = caso.leitura(Virtual());
        QStringList reducoes;
        // The blank before CRZ leaves out a heading line that begins with that word.
        for (const QString& linha : lido)
            if (linha.contains(QStringLiteral(" CRZ ")))
                reducoes << linha;
        EXPECT_EQ(reducoes, caso.reducoes);
        // Even a reading without reductions ends with the total line.
        EXPECT_EQ(lido.last().startsWith(QStringLiteral("TOTAL VENDA BRUTA")), true);
        EXPECT_EQ(lido.contains(QStringLiteral("NENHUMA REDUCAO Z NO INTERVALO")),
            caso.reducoes.isEmpty());
    }
    // A range turned around is an error, unlike a range past the last reduction, which gives an
    // empty reading.
    EXPECT_THROW(Virtual().LeituraMemoriaFiscal(3, 2, true), EACBrECFErro);
    EXPECT_THROW(
        Virtual().LeituraMemoriaFiscal(QDate(2024, 3, 7), QDate(2024, 3, 5), false), EACBrECFErro);
}

TEST_F(ECFMemoriaFiscalTest, ReadingPrintedOrToAFileMovesNoCounter)
{
    TresDias();
    // A copy, so that the comparison at the end can notice a change in the printer's data.
    const TECFVirtualDados antes = Virtual().Dados();
    const QString arquivo = m_exe.Path(QStringLiteral("LMF.txt"));
    m_ecf.LeituraMemoriaFiscalSerial(1, 3, arquivo);
    m_ecf.LeituraMemoriaFiscalSerial(TDateTime::FromDate(QDate(2024, 3, 1)),
        TDateTime::FromDate(QDate(2024, 3, 31)), m_exe.Path(QStringLiteral("LMFdias.txt")), true);
    // The file holds the same lines as the text reading, in Windows-1252, with CRLF after every
    // line including the last. The first file was asked for without the last argument, which gives
    // the complete reading, the same as false here.
    const QByteArray esperado
        = ToWin1252(Virtual().LeituraMemoriaFiscal(1, 3, false).join(QStringLiteral("\r\n"))
            + QStringLiteral("\r\n"));
    EXPECT_EQ(Le(arquivo), esperado);
    EXPECT_EQ(Le(m_exe.Path(QStringLiteral("LMFdias.txt"))),
        ToWin1252(Virtual()
                      .LeituraMemoriaFiscal(QDate(2024, 3, 1), QDate(2024, 3, 31), true)
                      .join(QStringLiteral("\r\n"))
            + QStringLiteral("\r\n")));

    m_ecf.LeituraMemoriaFiscal(1, 3);
    const QByteArray fita = Le(m_exe.Path(QStringLiteral("ECFVirtualFita.txt")));
    // The tape already holds the three reductions, so only its end is compared.
    EXPECT_TRUE(fita.endsWith(esperado));
    EXPECT_EQ(Virtual().Dados(), antes);
}

TEST_F(ECFMemoriaFiscalTest, PrintingWaitsForTheOpenDocumentButTheFileDoesNot)
{
    TresDias();
    TECFVirtualDados d = Virtual().Dados();
    // The sale state is set directly, which stands for an open coupon without selling anything.
    d.Estado = TACBrECFEstado::estVenda;
    Virtual().SetDados(d);
    // The reductions are on the tape already; the refused reading adds nothing to it.
    const QByteArray fita = Le(m_exe.Path(QStringLiteral("ECFVirtualFita.txt")));
    EXPECT_THROW(m_ecf.LeituraMemoriaFiscal(1, 3), EACBrECFErro);
    EXPECT_EQ(Le(m_exe.Path(QStringLiteral("ECFVirtualFita.txt"))), fita);
    m_ecf.LeituraMemoriaFiscalSerial(1, 3, m_exe.Path(QStringLiteral("LMF.txt")));
    EXPECT_TRUE(QFile::exists(m_exe.Path(QStringLiteral("LMF.txt"))));
    // Not active: nothing reaches the printer.
    m_ecf.Desativar();
    EXPECT_THROW(m_ecf.LeituraMemoriaFiscalSerial(1, 3, m_exe.Path(QStringLiteral("x.txt"))),
        EACBrECFNaoInicializado);
}

TEST_F(ECFMemoriaFiscalTest, AReductionTheMemoryRefusesChangesNothing)
{
    Dia(QDate(2024, 3, 4), 100);
    const QString memoria = Virtual().ArquivoMemoriaFiscal();
    // Must succeed before the folder can take the name, and also proves that the first reduction
    // created the file.
    ASSERT_TRUE(QFile::remove(memoria));
    // A folder in the file's place: the memory cannot take the reduction.
    ASSERT_TRUE(QDir().mkdir(memoria));
    m_relogio.Set(QDate(2024, 3, 5), QTime(9, 0));
    TECFVirtualDados d = Virtual().Dados();
    d.DataMovimento = TDateTime::FromDate(QDate(2024, 3, 5));
    // Gives the day a sale to lose, so a reduction taken halfway would show in the comparison.
    d.VendaBruta = Currency::FromInt(7);
    Virtual().SetDados(d);
    const TECFVirtualDados antes = Virtual().Dados();
    EXPECT_THROW(m_ecf.ReducaoZ(), EACBrECFErro);
    EXPECT_EQ(Virtual().Dados(), antes);
    // The state file is read by a second printer, because the data in memory could be restored
    // while the file was not.
    EXPECT_EQ(TECFVirtual(Virtual().ArquivoEstado()).Dados(), antes);
}

TEST_F(ECFMemoriaFiscalTest, AnUnreadableMemoryLineRaises)
{
    Dia(QDate(2024, 3, 4), 100);
    QFile f(Virtual().ArquivoMemoriaFiscal());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Comes after a good line: one bad line makes the whole reading fail instead of being skipped.
    f.write("2|1|abc|0|0|1.0000|1.0000|\r\n");
    f.close();
    EXPECT_THROW(Virtual().MemoriaFiscal(), EACBrECFErro);
    EXPECT_THROW(m_ecf.LeituraMemoriaFiscalSerial(1, 2, m_exe.Path(QStringLiteral("LMF.txt"))),
        EACBrECFErro);
}

} // namespace
