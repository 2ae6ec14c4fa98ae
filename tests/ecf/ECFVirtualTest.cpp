// The fiscal printer component over the virtual printer: activation, clock, faults,
// traffic log, and the printer state that survives a restart.
#include "ecf/ECFVirtual.h"

#include "EcfTestUtil.h"
#include "ecf/ACBrECF.h"
#include "support/FakeClock.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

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
    d.GrandeTotal = Currency::FromRaw(1234567890123); // 123.456.789,0123
    d.DataMovimento = EncodeDate(2024, 2, 29);
    d.DiferencaRelogioMs = -90500;
    return d;
}

class ECFVirtualTest : public ::testing::Test {
protected:
    TempExeDir exe;
    FakeClock clock { QDate(2024, 3, 1), QTime(10, 0, 0) };

    TACBrECF ecf;

    void AtivaVirtual()
    {
        ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        ecf.Ativar();
    }
};

TEST_F(ECFVirtualTest, NewPrinterStartsFreeWithZeroCountersAndWritesItsFile)
{
    TECFVirtual nova;
    EXPECT_EQ(nova.Dados(), TECFVirtualDados());
    EXPECT_EQ(nova.Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(nova.ArquivoEstado(), exe.Path(QStringLiteral("ECFVirtual.ini")));
    EXPECT_TRUE(QFile::exists(nova.ArquivoEstado()));
}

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
    EXPECT_EQ(ecf.ECFVirtual(), nullptr);

    // A different regional setting must not change what the printer remembers.
    TFormatSettings outra;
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

TEST_F(ECFVirtualTest, UnreadableStateFileIsRefusedAndLeftAlone)
{
    struct Row {
        const char* name;
        const char* key;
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
        QFile::remove(arquivo);
        {
            TECFVirtual(arquivo).SetDados(ImpressoraUsada());
        }

        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray texto = f.readAll();
        f.close();
        QByteArrayList linhas = texto.split('\n');
        for (QByteArray& linha : linhas)
            if (linha.startsWith(QByteArray(row.key) + '='))
                linha = row.value ? QByteArray(row.key) + '=' + row.value + '\r' : QByteArray();
        texto = linhas.join('\n');
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();

        EXPECT_THROW(TECFVirtual { arquivo }, EACBrECFErro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), texto);
        f.close();
    }
}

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
    ecf.OnAguardandoRespostaChange = [&] { ++esperas; };
    ecf.ECFVirtual()->InjetaFalha(QStringLiteral("DataHora"), TECFVirtualFalha::SemResposta, 2);

    EXPECT_THROW(ecf.DataHora(), EACBrECFSemResposta);
    EXPECT_FALSE(ecf.AguardandoResposta());
    EXPECT_EQ(ecf.Estado(), TACBrECFEstado::estLivre);
    EXPECT_THROW(ecf.DataHora(), EACBrECFSemResposta);
    EXPECT_NO_THROW(ecf.DataHora());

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
    ecf.ECFVirtual()->InjetaFalha(QString(), TECFVirtualFalha::SemPapel);

    EXPECT_THROW(ecf.Estado(), EACBrECFSemPapel);
    EXPECT_EQ(avisos, 1);
    EXPECT_NO_THROW(ecf.Estado());
    EXPECT_EQ(avisos, 1);
}

TEST_F(ECFVirtualTest, TrafficGoesToTheLogBesideTheExecutable)
{
    ecf.SetArqLOG(QStringLiteral("acbrlog.txt"));
    AtivaVirtual();
    ecf.DataHora();
    ecf.Desativar();

    QFile log(exe.Path(QStringLiteral("acbrlog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = log.readAll().split('\n');
    ASSERT_EQ(linhas.size(), 4); // three lines and the empty tail
    EXPECT_EQ(linhas[0], QByteArray("01/03/2024 10:00:00 - Ativar\r"));
    EXPECT_EQ(linhas[1], QByteArray("01/03/2024 10:00:00 - DataHora\r"));
    EXPECT_EQ(linhas[2], QByteArray("01/03/2024 10:00:00 - Desativar\r"));
}

} // namespace
