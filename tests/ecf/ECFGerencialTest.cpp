// The fiscal printer component's report programming, payment-form totals and PAF
// identification report on the virtual printer.
#include "EcfTestUtil.h"
#include "ecf/ACBrAAC.h"
#include "ecf/ACBrECF.h"
#include "ecf/ECFVirtual.h"
#include "support/FakeClock.h"

namespace {

// Drives the printer component in its virtual model and checks the data the printer holds after
// each command. SetUp activates the component first and only then replaces the virtual printer's
// data, so each test starts from the same rate and payment forms. The tests issue commands through
// the component, then look at the printer directly, and two of them open a second TECFVirtual on
// the same state file to see what was really stored.
class ECFGerencialTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the component goes before the clock and this
    // folder.
    TempExeDir exe;
    FakeClock clock { QDate(2024, 3, 5), QTime(9, 30, 0) };
    TACBrECF ecf;

    void SetUp() override
    {
        ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        ecf.Ativar();
        TECFVirtualDados d;
        d.Aliquotas = {
            { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() },
        };
        // Appended, not assigned: the default data already holds form 01, Dinheiro, which the
        // expected totals count on.
        d.FormasPagamento.push_back({ QStringLiteral("02"), QStringLiteral("Cartao"), true, {} });
        Virtual().SetDados(d);
    }

    TECFVirtual& Virtual() { return *ecf.ECFVirtual(); }

    void Cupom(double dinheiro, double cartao)
    {
        ecf.AbreCupom();
        // One item carries the whole value, so the payments match it without change: Cupom(10,
        // 5.5) sells 15.50.
        ecf.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1,
            dinheiro + cartao);
        ecf.SubtotalizaCupom();
        if (dinheiro > 0)
            ecf.EfetuaPagamento(QStringLiteral("01"), dinheiro);
        if (cartao > 0)
            ecf.EfetuaPagamento(QStringLiteral("02"), cartao);
        ecf.FechaCupom();
    }

    QStringList Totais()
    {
        ecf.LerTotaisFormaPagamento();
        QStringList t;
        for (const TACBrECFFormaPagamento& f : ecf.FormasPagamento())
            t << f.Indice + QLatin1Char(' ') + f.Descricao + QLatin1Char('=')
                    + QString::number(f.Total);
        return t;
    }
};

TEST_F(ECFGerencialTest, PaymentFormTotalsFollowTheDayAndSurviveARestart)
{
    Cupom(10, 5.5);
    Cupom(2.25, 0);
    // Cash adds up over both coupons, 10 + 2.25 = 12.25, while only the first paid by card.
    EXPECT_EQ(Totais(),
        (QStringList { QStringLiteral("01 Dinheiro=12.25"), QStringLiteral("02 Cartao=5.5") }));
    TECFVirtual outra(Virtual().ArquivoEstado());
    EXPECT_EQ(outra.Dados().FormasPagamento, Virtual().Dados().FormasPagamento);

    // The Z zeroes the totals but keeps the forms themselves.
    ecf.ReducaoZ();
    EXPECT_EQ(
        Totais(), (QStringList { QStringLiteral("01 Dinheiro=0"), QStringLiteral("02 Cartao=0") }));
}

TEST_F(ECFGerencialTest, PaymentFormTotalsReadFailsWhenThePrinterDoesNotAnswer)
{
    Virtual().InjetaFalha(QStringLiteral("LerTotaisFormaPagamento"), TECFVirtualFalha::SemResposta);
    EXPECT_THROW(ecf.LerTotaisFormaPagamento(), EACBrECFSemResposta);
}

TEST_F(ECFGerencialTest, ProgrammedReportIsKeptAndADuplicateRefused)
{
    // Only one report exists so far; index 2 becomes valid once "Mesas" is programmed.
    EXPECT_THROW(ecf.AbreRelatorioGerencial(2), EACBrECFErro);
    ecf.ProgramaRelatoriosGerenciais(QStringLiteral("Mesas"));
    // Names are compared without regard to case, and a blank name is refused too.
    EXPECT_THROW(ecf.ProgramaRelatoriosGerenciais(QStringLiteral("MESAS")), EACBrECFErro);
    EXPECT_THROW(ecf.ProgramaRelatoriosGerenciais(QStringLiteral(" ")), EACBrECFErro);
    TECFVirtual outra(Virtual().ArquivoEstado());
    ASSERT_EQ(outra.Dados().RelatoriosGerenciais.size(), 2u);
    EXPECT_EQ(outra.Dados().RelatoriosGerenciais[1].Indice, QStringLiteral("02"));
    ecf.AbreRelatorioGerencial(2);
    // Not while a document is open.
    EXPECT_THROW(ecf.ProgramaRelatoriosGerenciais(QStringLiteral("Outro")), EACBrECFErro);
    ecf.FechaRelatorio();
    EXPECT_EQ(Virtual().Dados().RelatoriosGerenciais[1].Contador, 1);
}

TEST_F(ECFGerencialTest, IdentificationReportPrintsOnTheTape)
{
    TACBrAACIdentPAF ident;
    ident.NumeroLaudo = QStringLiteral("ABC0012024");
    ident.NomePAF = QStringLiteral("COMANDA");
    ident.VersaoPAF = QStringLiteral("1.0");
    ecf.PafMF_RelParametrosConfiguracao(ident, 1);
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(Virtual().Dados().GRG, 1);
    // The identification report is the last document, so its COO as both ends of the range selects
    // it alone.
    const int coo = Virtual().Dados().COO;
    const QStringList texto = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
    EXPECT_TRUE(texto.contains(QStringLiteral("LAUDO: ABC0012024")));
    EXPECT_TRUE(texto.contains(QStringLiteral("PAF: COMANDA 1.0")));
    // An index the printer does not have leaves it free.
    EXPECT_THROW(ecf.PafMF_RelParametrosConfiguracao(ident, 7), EACBrECFErro);
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
}

} // namespace
