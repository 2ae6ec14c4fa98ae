// The virtual fiscal printer's documents through the component: each command in a state
// that takes it and one that does not, the counters each document moves, the totals of
// a coupon, the tape and journal, and a restart in the middle of a coupon.
#include "EcfTestUtil.h"
#include "ead/ACBrEAD.h"
#include "ecf/ACBrECF.h"
#include "ecf/ECFVirtual.h"
#include "rtl/Win1252.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs a virtual fiscal printer through its component and checks the data, counters, tape and
// journal that each command leaves behind. Prepara brings a fresh printer to a named Situacao, and
// the parameterized tests take every row of kComandos once in a state that accepts it and once in
// one that refuses it. The remaining tests follow whole documents, some of them across a second
// printer that opens the same files after the first. Conteudo supplies the file bytes for these
// comparisons, and an empty array when a file cannot be opened.
QByteArray Conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Takes cents, not whole reais. Raw currency units are ten-thousandths, hence the factor:
// Reais(97) is raw 9700, or 0,97.
Currency Reais(qint64 centavos)
{
    return Currency::FromRaw(centavos * 100);
}

// Situations a test can start from, finer than the printer's own states: Pago is a coupon fully
// paid but still open, and the two closed coupons differ only in the form that paid them.
enum class Situacao {
    Livre,
    Venda,
    Pagamento,
    Pago,
    PagoComCartao, // a coupon closed, paid by the card form
    PagoEmDinheiro, // a coupon closed, paid in cash
    Gerencial,
    Vinculado,
    RequerZ,
    Bloqueada,
};

const char* NomeSituacao(Situacao s)
{
    switch (s) {
    case Situacao::Livre:
        return "free";
    case Situacao::Venda:
        return "sale";
    case Situacao::Pagamento:
        return "payment";
    case Situacao::Pago:
        return "paid";
    case Situacao::PagoComCartao:
        return "closed_by_card";
    case Situacao::PagoEmDinheiro:
        return "closed_in_cash";
    case Situacao::Gerencial:
        return "report";
    case Situacao::Vinculado:
        return "linked_receipt";
    case Situacao::RequerZ:
        return "day_past";
    case Situacao::Bloqueada:
        return "reduced_today";
    }
    // Reached only by a value outside the enumeration, as every enumerator returns above.
    return "";
}

class ECFDocumentosTest : public ::testing::Test {
protected:
    // Declared before the component so that it outlives it: members are destroyed in reverse
    // order.
    TempExeDir exe;
    FakeClock clock { QDate(2024, 3, 5), QTime(9, 30, 0) };
    TACBrECF ecf;

    void SetUp() override
    {
        ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        ecf.Ativar();
        TECFVirtualDados d;
        d.NumSerie = QStringLiteral("VIRTUAL0001");
        // Replaces the rate table. The third rate is of type S, which the tests use to show that
        // an item cannot be sold under it.
        d.Aliquotas = {
            { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() },
            { QStringLiteral("02"), Currency::FromInt(7), QStringLiteral("T"), Currency() },
            { QStringLiteral("03"), Currency::FromInt(5), QStringLiteral("S"), Currency() },
        };
        // Goes behind the default form 01, Dinheiro, and so must carry index 02.
        d.FormasPagamento.push_back({ QStringLiteral("02"), QStringLiteral("Cartao"), true, {} });
        // Gives AbreRelatorioGerencial(2) a report to open; index 7 stays unknown and is refused.
        d.RelatoriosGerenciais.push_back({ QStringLiteral("02"), QStringLiteral("Mesas"), 0 });
        Virtual().SetDados(d);
    }

    TECFVirtual& Virtual() { return *ecf.ECFVirtual(); }
    // Returns the live data, which the next command changes. Tests that compare before and after
    // must copy it into a variable of their own.
    const TECFVirtualDados& Dados() { return Virtual().Dados(); }

    // A coupon of one item paid in cash, closed with `observacao`.
    void CupomFechadoCom(const QString& observacao)
    {
        ecf.AbreCupom();
        ecf.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 30);
        ecf.SubtotalizaCupom();
        ecf.EfetuaPagamento(QStringLiteral("01"), 30);
        ecf.FechaCupom(observacao);
    }

    // Pays the whole 30 with the single form of index `forma`, so there is no change to return.
    void CupomFechado(const QString& forma)
    {
        ecf.AbreCupom();
        ecf.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 30);
        ecf.SubtotalizaCupom();
        ecf.EfetuaPagamento(forma, 30);
        ecf.FechaCupom();
    }

    // Later situations are built on earlier ones: Pago calls Pagamento, which calls Venda. It
    // expects the printer as SetUp left it, and calling it twice in one test would start from the
    // wrong state.
    void Prepara(Situacao s)
    {
        switch (s) {
        case Situacao::Livre:
            break;
        case Situacao::Venda:
            ecf.AbreCupom();
            ecf.VendeItem(
                QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 2, 10);
            break;
        case Situacao::Pagamento:
            Prepara(Situacao::Venda);
            ecf.SubtotalizaCupom();
            break;
        case Situacao::Pago:
            Prepara(Situacao::Pagamento);
            // Exactly the 2 x 10 sold in Venda, so the coupon is paid in full and can be closed.
            ecf.EfetuaPagamento(QStringLiteral("01"), 20);
            break;
        case Situacao::PagoComCartao:
            CupomFechado(QStringLiteral("02"));
            break;
        case Situacao::PagoEmDinheiro:
            CupomFechado(QStringLiteral("01"));
            break;
        case Situacao::Gerencial:
            ecf.AbreRelatorioGerencial(0);
            break;
        case Situacao::Vinculado:
            CupomFechado(QStringLiteral("02"));
            // The receipt must name the coupon just closed and a form that paid it, here the card
            // for its full 30.
            ecf.AbreCupomVinculado(ecf.NumCupom(), QStringLiteral("02"), 30);
            break;
        case Situacao::RequerZ: {
            TECFVirtualDados d = Dados();
            // The clock stands on 5 March, so a movement day of 4 March makes the day overdue and
            // a Z necessary.
            d.DataMovimento = EncodeDate(2024, 3, 4);
            Virtual().SetDados(d);
            break;
        }
        case Situacao::Bloqueada:
            ecf.LeituraX();
            // The clock stays on the same day after this Z. In that situation the table expects a
            // report to be refused, while a payment form can still be programmed.
            ecf.ReducaoZ();
            break;
        }
    }
};

struct Comando {
    const char* nome;
    std::function<void(TACBrECF&)> executa;
    // The situation in which the command must go through; the next field is one in which it must
    // be refused.
    Situacao cabe;
    Situacao naoCabe;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const Comando& c, std::ostream* os)
{
    *os << c.nome;
}

// Adds the parameter to the existing fixture, so the same SetUp and Prepara serve both the table
// tests and the plain ones.
class ComandoNoEstado : public ECFDocumentosTest, public ::testing::WithParamInterface<Comando> { };

// The names become test names, so they must be unique and hold only letters, digits or
// underscores. CancelaCupom therefore appears under two names: once for the open coupon and once
// for the last one closed.
const Comando kComandos[] = {
    { "AbreCupom", [](TACBrECF& e) { e.AbreCupom(); }, Situacao::Livre, Situacao::RequerZ },
    { "VendeItem",
        [](TACBrECF& e) {
            // The rate is found by value, not by spelling: "7,00" here and "7" or "T7" in other
            // tests all name the 7% rate.
            e.VendeItem(QStringLiteral("2"), QStringLiteral("SUCO"), QStringLiteral("7,00"), 1, 5);
        },
        Situacao::Venda, Situacao::Livre },
    { "CancelaItemVendido", [](TACBrECF& e) { e.CancelaItemVendido(1); }, Situacao::Venda,
        Situacao::Pagamento },
    { "SubtotalizaCupom", [](TACBrECF& e) { e.SubtotalizaCupom(-1); }, Situacao::Venda,
        Situacao::Livre },
    { "EfetuaPagamento", [](TACBrECF& e) { e.EfetuaPagamento(QStringLiteral("01"), 5); },
        Situacao::Pagamento, Situacao::Venda },
    { "FechaCupom", [](TACBrECF& e) { e.FechaCupom(QStringLiteral("Volte sempre")); },
        Situacao::Pago, Situacao::Pagamento },
    { "CancelaCupom", [](TACBrECF& e) { e.CancelaCupom(); }, Situacao::Venda, Situacao::Gerencial },
    { "CancelaCupomUltimo", [](TACBrECF& e) { e.CancelaCupom(); }, Situacao::PagoEmDinheiro,
        Situacao::Livre },
    { "AbreCupomVinculado",
        [](TACBrECF& e) { e.AbreCupomVinculado(e.NumCupom(), QStringLiteral("02"), 30); },
        Situacao::PagoComCartao, Situacao::PagoEmDinheiro },
    { "AbreRelatorioGerencial", [](TACBrECF& e) { e.AbreRelatorioGerencial(2); }, Situacao::Livre,
        Situacao::Bloqueada },
    { "LinhaCupomVinculado", [](TACBrECF& e) { e.LinhaCupomVinculado(QStringLiteral("VIA")); },
        Situacao::Vinculado, Situacao::Gerencial },
    { "LinhaRelatorioGerencial",
        [](TACBrECF& e) { e.LinhaRelatorioGerencial(QStringLiteral("MESA 1")); },
        Situacao::Gerencial, Situacao::Vinculado },
    { "FechaRelatorio", [](TACBrECF& e) { e.FechaRelatorio(); }, Situacao::Gerencial,
        Situacao::Livre },
    { "CancelaNaoFiscal", [](TACBrECF& e) { e.CancelaNaoFiscal(); }, Situacao::Vinculado,
        Situacao::Venda },
    { "LeituraX", [](TACBrECF& e) { e.LeituraX(); }, Situacao::RequerZ, Situacao::Venda },
    { "ProgramaAliquota", [](TACBrECF& e) { e.ProgramaAliquota(12); }, Situacao::Livre,
        Situacao::Venda },
    { "ProgramaFormaPagamento",
        [](TACBrECF& e) { e.ProgramaFormaPagamento(QStringLiteral("Cheque")); },
        Situacao::Bloqueada, Situacao::Gerencial },
    { "Sangria",
        [](TACBrECF& e) {
            // Both names are in capitals although the form is stored as Dinheiro, so the lookup
            // must ignore case.
            e.Sangria(10, QString(), QStringLiteral("SANGRIA"), QStringLiteral("DINHEIRO"));
        },
        Situacao::Livre, Situacao::RequerZ },
};

TEST_P(ComandoNoEstado, RunsWhereItFits)
{
    const Comando& c = GetParam();
    SCOPED_TRACE(NomeSituacao(c.cabe));
    Prepara(c.cabe);
    EXPECT_NO_THROW(c.executa(ecf));
}

TEST_P(ComandoNoEstado, IsRefusedWhereItDoesNotFitAndChangesNothing)
{
    const Comando& c = GetParam();
    SCOPED_TRACE(NomeSituacao(c.naoCabe));
    Prepara(c.naoCabe);
    // Copied before the call, because Dados returns a reference that would change along with the
    // printer.
    const TECFVirtualDados antes = Dados();
    const QByteArray fita = Conteudo(Virtual().ArquivoFita());
    // The file is compared byte for byte as well, since a refused command must not leave a
    // different state on the disk either.
    const QByteArray estado = Conteudo(Virtual().ArquivoEstado());
    EXPECT_THROW(c.executa(ecf), EACBrECFErro);
    EXPECT_EQ(Dados(), antes);
    EXPECT_EQ(Conteudo(Virtual().ArquivoFita()), fita);
    EXPECT_EQ(Conteudo(Virtual().ArquivoEstado()), estado);
}

INSTANTIATE_TEST_SUITE_P(Documentos, ComandoNoEstado, ::testing::ValuesIn(kComandos),
    [](const ::testing::TestParamInfo<Comando>& info) { return std::string(info.param.nome); });

TEST_F(ECFDocumentosTest, EachDocumentMovesItsOwnCounters)
{
    struct Row {
        const char* name;
        std::function<void()> documento;
        // Expected increments, not absolute values, since the rows share one printer.
        int coo, ccf, gnf, grg, cdc, crz;
    };
    // The order matters. The linked receipt needs the card coupon closed by the row before it, and
    // the Z comes last because it closes the day for the documents above.
    const Row rows[] = {
        { "coupon", [&] { CupomFechado(QStringLiteral("02")); }, 1, 1, 0, 0, 0, 0 },
        { "linked_receipt",
            [&] {
                // Takes 10 of the 30 that the previous row paid by card; a part of the payment is
                // enough.
                ecf.AbreCupomVinculado(ecf.NumCupom(), QStringLiteral("02"), 10);
                ecf.LinhaCupomVinculado(QStringLiteral("COMPROVANTE"));
                ecf.FechaRelatorio();
            },
            1, 0, 1, 0, 1, 0 },
        { "management_report",
            [&] {
                ecf.AbreRelatorioGerencial(0);
                ecf.FechaRelatorio();
            },
            1, 0, 1, 1, 0, 0 },
        { "cash_withdrawal",
            [&] {
                ecf.Sangria(5, QString(), QStringLiteral("Sangria"), QStringLiteral("DINHEIRO"));
            },
            1, 0, 1, 0, 0, 0 },
        { "x_reading", [&] { ecf.LeituraX(); }, 1, 0, 1, 0, 0, 0 },
        { "x_reading_to_file", [&] { ecf.LeituraXSerial(QStringLiteral("lx.txt")); }, 1, 0, 1, 0, 0,
            0 },
        { "coupon_cancelled_while_open",
            [&] {
                ecf.AbreCupom();
                ecf.VendeItem(
                    QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 3);
                // Cancelling an open coupon ends that same document, so the COO moves once.
                ecf.CancelaCupom();
            },
            1, 1, 0, 0, 0, 0 },
        { "last_coupon_cancelled",
            [&] {
                CupomFechado(QStringLiteral("01"));
                // A closed coupon is cancelled by a document of its own: one COO for the coupon
                // and one for the cancellation, but a single CCF.
                ecf.CancelaCupom();
            },
            2, 1, 0, 0, 0, 0 },
        { "programming", [&] { ecf.ProgramaAliquota(25); }, 0, 0, 0, 0, 0, 0 },
        { "z_reduction", [&] { ecf.ReducaoZ(); }, 1, 0, 0, 0, 0, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TECFVirtualDados antes = Dados();
        row.documento();
        EXPECT_EQ(Dados().COO - antes.COO, row.coo);
        EXPECT_EQ(Dados().CCF - antes.CCF, row.ccf);
        EXPECT_EQ(Dados().GNF - antes.GNF, row.gnf);
        EXPECT_EQ(Dados().GRG - antes.GRG, row.grg);
        EXPECT_EQ(Dados().CDC - antes.CDC, row.cdc);
        EXPECT_EQ(Dados().CRZ - antes.CRZ, row.crz);
    }
}

TEST_F(ECFDocumentosTest, ACouponFillsTheTotalizersGrossSalesAndGrandTotal)
{
    ecf.AbreCupom();
    // 0,333 x 3,00 = 0,999: the gross value is to the cent.
    ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("18,00"), 0.333, 3);
    // 2 x 10,50 = 21,00, less 1,00 in value, leaves 20,00.
    ecf.VendeItem(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("T7"), 2, 10.5, 1,
        QStringLiteral("UN"), QStringLiteral("$"), QStringLiteral("D"));
    // 1 x 8,00 plus 10 percent gives 8,80.
    ecf.VendeItem(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("FF"), 1, 8, 10,
        QStringLiteral("UN"), QStringLiteral("%"), QStringLiteral("A"));
    ecf.VendeItem(QStringLiteral("4"), QStringLiteral("D"), QStringLiteral("II"), 1, 4);
    ecf.CancelaItemVendido(4);
    // Items: 1,00 + 20,00 + 8,80 = 29,80; 0,80 off the subtotal shared by value.
    ecf.SubtotalizaCupom(-0.8);
    ecf.EfetuaPagamento(QStringLiteral("02"), 10);
    // After the discount 29,00 is due. With 10 on the card, 19 remain, so 50 in cash gives 31 of
    // change; TotalPago still counts the full 60.
    ecf.EfetuaPagamento(QStringLiteral("01"), 50);
    EXPECT_DOUBLE_EQ(ecf.TotalPago(), 60);
    ecf.FechaCupom();

    const TECFVirtualDados& d = Dados();
    // The shares of the 0,80 are 0,80 x 1,00 / 29,80 = 0,027, rounded to 0,03, and 0,80 x 20,00 /
    // 29,80 = 0,537, rounded to 0,54. The last item would round to 0,24 but gets the remaining
    // 0,23, so the shares add up to exactly 0,80.
    EXPECT_EQ(d.Aliquotas[0].Total, Reais(97)); // 1,00 - 0,03
    EXPECT_EQ(d.Aliquotas[1].Total, Reais(1946)); // 20,00 - 0,54
    // Only one entry: the cancelled item sold under II leaves no totalizer behind.
    ASSERT_EQ(d.TotalizadoresNaoTributados.size(), 1u);
    EXPECT_EQ(d.TotalizadoresNaoTributados[0].Indice, QStringLiteral("F1"));
    EXPECT_EQ(d.TotalizadoresNaoTributados[0].Total, Reais(857)); // 8,80 - 0,23
    // Registered: 1,00 + 21,00 + 8,00 + 4,00 gross and the 0,80 surcharge.
    EXPECT_EQ(d.VendaBruta, Reais(3480));
    EXPECT_EQ(d.GrandeTotal, Reais(3480));
    // 1,00 on the second item and 0,80 on the subtotal.
    EXPECT_EQ(d.TotalDescontos, Reais(180));
    EXPECT_EQ(d.TotalAcrescimos, Reais(80));
    EXPECT_EQ(d.TotalCancelamentos, Reais(400));
    // The books must balance: 34,80 - 4,00 - 1,80 = 29,00, and 0,97 + 19,46 + 8,57 = 29,00.
    EXPECT_EQ(d.VendaBruta - d.TotalCancelamentos - d.TotalDescontos,
        d.Aliquotas[0].Total + d.Aliquotas[1].Total + d.TotalizadoresNaoTributados[0].Total);
    // The change comes out of the last payment.
    EXPECT_EQ(d.FormasPagamento[0].Total, Reais(1900));
    EXPECT_EQ(d.FormasPagamento[1].Total, Reais(1000));
    EXPECT_EQ(d.Estado, TACBrECFEstado::estLivre);

    // Cancelling it takes its values back out of the totalizers, not out of the gross.
    ecf.CancelaCupom();
    EXPECT_EQ(Dados().Aliquotas[0].Total, Currency());
    EXPECT_EQ(Dados().Aliquotas[1].Total, Currency());
    EXPECT_EQ(Dados().TotalizadoresNaoTributados[0].Total, Currency());
    EXPECT_EQ(Dados().FormasPagamento[0].Total, Currency());
    EXPECT_EQ(Dados().VendaBruta, Reais(3480));
    // The 4,00 of the cancelled item plus the 29,00 the coupon was closed at, not its gross value.
    EXPECT_EQ(Dados().TotalCancelamentos, Reais(400 + 2900));
    // Not twice.
    EXPECT_THROW(ecf.CancelaCupom(), EACBrECFErro);

    // The reduction takes the day's totals along.
    ecf.ReducaoZ();
    // The day's totals move into the last reduction, here 4,00 + 29,00 = 33,00, and the running
    // ones start again from zero.
    EXPECT_EQ(Dados().UltimaReducaoZ.TotalCancelamentos, Reais(3300));
    EXPECT_EQ(Dados().UltimaReducaoZ.TotalDescontos, Reais(180));
    EXPECT_EQ(Dados().UltimaReducaoZ.TotalSubstituicaoTributaria, Currency());
    EXPECT_EQ(Dados().TotalCancelamentos, Currency());
    EXPECT_EQ(Dados().FormasPagamento[1].Total, Currency());
}

TEST_F(ECFDocumentosTest, ItemsAndPaymentsOutsideWhatThePrinterKnowsAreRefused)
{
    struct Row {
        const char* name;
        std::function<void()> chama;
    };
    // Opened first so that each refusal below comes from the arguments and not from the printer's
    // state.
    ecf.AbreCupom();
    const Row rows[] = {
        { "rate_not_programmed",
            [&] {
                ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("12"), 1, 1);
            } },
        { "service_rate_is_not_icms",
            [&] {
                // A rate of 5 is programmed, but with type S, so it does not count for an item.
                ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("5"), 1, 1);
            } },
        { "rate_not_a_number",
            [&] {
                ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("x"), 1, 1);
            } },
        { "zero_quantity",
            [&] {
                ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("18"), 0, 1);
            } },
        { "discount_takes_it_all",
            [&] {
                // A discount of 1 on an item worth 1 would leave it at zero.
                ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("18"), 1, 1,
                    1, QString(), QStringLiteral("$"), QStringLiteral("D"));
            } },
        { "unknown_discount_kind",
            [&] {
                // The kind is checked even though the discount is zero.
                ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("18"), 1, 1,
                    0, QString(), QStringLiteral("#"), QStringLiteral("D"));
            } },
        { "no_item_to_cancel", [&] { ecf.CancelaItemVendido(9); } },
        { "subtotal_without_items", [&] { ecf.SubtotalizaCupom(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TECFVirtualDados antes = Dados();
        EXPECT_THROW(row.chama(), EACBrECFErro);
        // A refused row leaves the coupon empty, which the last row, a subtotal without items,
        // depends on.
        EXPECT_EQ(Dados(), antes);
    }

    ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("18"), 1, 10);
    ecf.SubtotalizaCupom();
    EXPECT_THROW(ecf.EfetuaPagamento(QStringLiteral("09"), 10), EACBrECFErro);
    EXPECT_THROW(ecf.FechaCupom(), EACBrECFErro); // nothing paid yet
    // The index is accepted without its leading zero and still means form 01.
    ecf.EfetuaPagamento(QStringLiteral("1"), 10);
    EXPECT_THROW(ecf.EfetuaPagamento(QStringLiteral("01"), 1), EACBrECFErro); // paid in full
    ecf.FechaCupom();
    // Cash takes no linked receipt; the card form took nothing on this coupon.
    EXPECT_THROW(ecf.AbreCupomVinculado(ecf.NumCupom(), QStringLiteral("01"), 10), EACBrECFErro);
    EXPECT_THROW(ecf.AbreCupomVinculado(ecf.NumCupom(), QStringLiteral("02"), 10), EACBrECFErro);
    // Refusals that do not depend on the coupon: a report index nobody programmed, a rate that
    // exists already and a form name that differs from an existing one only in case.
    EXPECT_THROW(ecf.AbreRelatorioGerencial(7), EACBrECFErro);
    EXPECT_THROW(ecf.ProgramaAliquota(18), EACBrECFErro);
    EXPECT_THROW(ecf.ProgramaFormaPagamento(QStringLiteral("CARTAO")), EACBrECFErro);
}

TEST_F(ECFDocumentosTest, ProgrammingTakesTheNextPosition)
{
    ecf.ProgramaAliquota(12);
    // The same 12 is accepted a second time because its type differs; 18 with the default type is
    // refused in the test above.
    ecf.ProgramaAliquota(12, QLatin1Char('S'));
    ecf.ProgramaFormaPagamento(QStringLiteral("Cheque"), false);
    ASSERT_EQ(Dados().Aliquotas.size(), 5u);
    EXPECT_EQ(Dados().Aliquotas[3],
        (TECFVirtualAliquota {
            QStringLiteral("04"), Currency::FromInt(12), QStringLiteral("T"), Currency() }));
    EXPECT_EQ(Dados().Aliquotas[4].Tipo, QStringLiteral("S"));
    EXPECT_EQ(Dados().FormasPagamento.back(),
        (TECFVirtualFormaPagamento { QStringLiteral("03"), QStringLiteral("Cheque"), false, {} }));
    // The component reads the rates again.
    EXPECT_EQ(ecf.Aliquotas().size(), 5);
}

TEST_F(ECFDocumentosTest, ADocumentThatCannotBePrintedLeavesThePrinterAsItWas)
{
    // A folder takes the tape's path. This works only because SetUp prints nothing: with a tape
    // file already there, mkpath would fail and stop the test.
    ASSERT_TRUE(QDir().mkpath(Virtual().ArquivoFita())); // the tape cannot be written
    const TECFVirtualDados antes = Dados();
    EXPECT_THROW(ecf.Sangria(10, QString(), QStringLiteral("Sangria"), QStringLiteral("DINHEIRO")),
        EACBrECFErro);
    EXPECT_THROW(ecf.AbreCupom(), EACBrECFErro);
    EXPECT_THROW(ecf.LeituraX(), EACBrECFErro);
    EXPECT_THROW(ecf.ReducaoZ(), EACBrECFErro);
    EXPECT_EQ(Dados(), antes);
    // A second printer reads the state file, which shows that the failed commands did not get as
    // far as storing anything.
    EXPECT_EQ(TECFVirtual(Virtual().ArquivoEstado()).Dados(), antes);
}

TEST_F(ECFDocumentosTest, DrawerOpensAndIsClosedByHand)
{
    EXPECT_FALSE(ecf.GavetaAberta());
    ecf.AbreGaveta();
    EXPECT_TRUE(ecf.GavetaAberta());
    // Called on the virtual printer itself, in place of a hand pushing the drawer shut.
    Virtual().FechaGaveta();
    EXPECT_FALSE(ecf.GavetaAberta());
}

TEST_F(ECFDocumentosTest, ADayThatOpensOnlyByAnXReadingAsksForIt)
{
    TECFVirtualDados d = Dados();
    d.AberturaPorLeituraX = true;
    Virtual().SetDados(d);
    EXPECT_EQ(ecf.Estado(), TACBrECFEstado::estRequerX);
    EXPECT_THROW(ecf.AbreCupom(), EACBrECFErro);
    ecf.LeituraX();
    EXPECT_EQ(ecf.Estado(), TACBrECFEstado::estLivre);
    // The X reading opened the day, so the movement date is now the clock's.
    EXPECT_EQ(ecf.DataMovimento().ToQDate(), QDate(2024, 3, 5));
    EXPECT_NO_THROW(ecf.AbreCupom());
}

TEST_F(ECFDocumentosTest, EventsFireAfterTheirCommands)
{
    QStringList eventos;
    ecf.OnDepoisAbreCupom = [&](const QString& doc, const QString& nome, const QString& end) {
        eventos << QStringLiteral("AbreCupom ") + doc + QLatin1Char('/') + nome + QLatin1Char('/')
                + end;
    };
    ecf.OnDepoisFechaCupom = [&] { eventos << QStringLiteral("FechaCupom"); };
    ecf.OnDepoisLeituraX = [&] { eventos << QStringLiteral("LeituraX"); };
    ecf.OnDepoisAbreRelatorioGerencial
        = [&](int indice) { eventos << QStringLiteral("AbreRelatorioGerencial %1").arg(indice); };
    ecf.OnDepoisFechaRelatorio = [&] { eventos << QStringLiteral("FechaRelatorio"); };

    ecf.AbreCupom(QStringLiteral("123"), QStringLiteral("ANA"), QStringLiteral("RUA"));
    ecf.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("18"), 1, 1);
    ecf.SubtotalizaCupom();
    ecf.EfetuaPagamento(QStringLiteral("01"), 1);
    ecf.FechaCupom();
    // The reading to a file fires the same OnDepoisLeituraX event as the printed one.
    ecf.LeituraXSerial(QStringLiteral("x.txt"));
    ecf.AbreRelatorioGerencial(2);
    // Refused because the report is still open, so the list must not show a second AbreCupom.
    EXPECT_THROW(ecf.AbreCupom(), EACBrECFErro); // no event for a refused command
    ecf.FechaRelatorio();
    EXPECT_EQ(eventos,
        QStringList({ QStringLiteral("AbreCupom 123/ANA/RUA"), QStringLiteral("FechaCupom"),
            QStringLiteral("LeituraX"), QStringLiteral("AbreRelatorioGerencial 2"),
            QStringLiteral("FechaRelatorio") }));
}

TEST_F(ECFDocumentosTest, AnErrorClosingAReportCanBeHandledByItsEvent)
{
    bool tratar = false;
    // The handler answers through its reference argument: false lets the exception out, true
    // swallows it. No report is open, so both calls fail inside.
    ecf.OnErrorFechaRelatorio = [&](bool& tratado) { tratado = tratar; };
    EXPECT_THROW(ecf.FechaRelatorio(), EACBrECFErro);
    tratar = true;
    EXPECT_NO_THROW(ecf.FechaRelatorio());
}

TEST_F(ECFDocumentosTest, RestartInTheMiddleOfACouponKeepsEverything)
{
    ecf.AbreCupom(QStringLiteral("12345678909"), QStringLiteral("ANA"), QString());
    ecf.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 25.9);
    ecf.VendeItem(QStringLiteral("2"), QStringLiteral("SUCO"), QStringLiteral("7"), 2, 4.5, 0.5,
        QStringLiteral("UN"), QStringLiteral("$"), QStringLiteral("D"));
    ecf.SubtotalizaCupom(-1);
    ecf.EfetuaPagamento(QStringLiteral("02"), 20);
    const TECFVirtualDados meio = Dados();
    const QByteArray fita = Conteudo(Virtual().ArquivoFita());
    // Released before another component opens the same files.
    ecf.Desativar();

    {
        TACBrECF outro;
        outro.SetModelo(TACBrECFModelo::ecfECFVirtual);
        outro.Ativar();
        EXPECT_EQ(outro.ECFVirtual()->Dados(), meio);
        EXPECT_EQ(outro.Estado(), TACBrECFEstado::estPagamento);
        EXPECT_DOUBLE_EQ(outro.TotalPago(), 20);
        // Due is 25,90 + 9,00 - 0,50 - 1,00 = 33,40. With 20 paid by card before the restart,
        // these 20 cover the remaining 13,40 and leave change.
        outro.EfetuaPagamento(QStringLiteral("01"), 20);
        outro.FechaCupom();
        outro.AbreCupomVinculado(outro.NumCupom(), QStringLiteral("02"), 20);
        outro.FechaRelatorio();
    }
    // Built without a path, it finds the files the two components left.
    TECFVirtual depois;
    EXPECT_EQ(depois.Dados().Estado, TACBrECFEstado::estLivre);
    // Gross values before both discounts: 25,90 + 2 x 4,50 = 34,90.
    EXPECT_EQ(depois.Dados().GrandeTotal, Reais(3490));
    EXPECT_EQ(depois.Dados().CDC, 1);
    // The first payment is the card one. Its linked amount is kept with the coupon and shows the
    // whole 20 as taken.
    EXPECT_EQ(depois.Dados().UltimoCupom.Pagamentos[0].Vinculado, Reais(2000));
    // The tape goes on where it stopped.
    EXPECT_TRUE(Conteudo(depois.ArquivoFita()).startsWith(fita));
    EXPECT_GT(Conteudo(depois.ArquivoFita()).size(), fita.size());
}

// A closing text wider than the paper is wrapped onto the next line, not cut.
TEST_F(ECFDocumentosTest, ClosingLinesWrapAtTheTapeWidth)
{
    CupomFechadoCom(QString(50, QLatin1Char('y')) + QStringLiteral("\r\nfim"));
    const QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(1, 1));
    // Looks for a whole line of 48 characters; the other 2 of the 50 must follow on a line of
    // their own.
    const qsizetype i = linhas.indexOf(QString(48, QLatin1Char('y')));
    ASSERT_GE(i, 0) << linhas.join(QLatin1Char('\n')).toStdString();
    // QList::value gives an empty string past the end, so a missing line fails the comparison
    // without a crash.
    EXPECT_EQ(linhas.value(i + 1), QStringLiteral("yy"));
    EXPECT_EQ(linhas.value(i + 2), QStringLiteral("fim"));
}

// The program dies after a command printed its lines and before the printer's state
// took the command: at the next start the tape and the journal hold what the state
// holds, and the command done again is printed once.
TEST_F(ECFDocumentosTest, LinesPrintedWithoutTheirStateAreTakenBackAtTheNextStart)
{
    ecf.AbreCupom();
    ecf.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 30);
    ecf.SubtotalizaCupom();
    ecf.EfetuaPagamento(QStringLiteral("01"), 30);
    const QString arquivoEstado = Virtual().ArquivoEstado();
    // Taken before the coupon is closed; together with the journal and tape below, it is what the
    // restart must bring back.
    const QByteArray estado = Conteudo(arquivoEstado);
    const QByteArray jornal = Conteudo(Virtual().ArquivoJornal());
    const QByteArray fita = Conteudo(Virtual().ArquivoFita());
    ecf.FechaCupom();
    // The component must let go before the old state is put back, or it could still write over it.
    ecf.Desativar();
    {
        // The old state beside the newer tape and journal gives the picture of a stop between
        // printing and saving. The block closes the file, and so flushes it, before the next
        // component reads it.
        QFile f(arquivoEstado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(estado), estado.size());
    }

    TACBrECF outro;
    outro.SetModelo(TACBrECFModelo::ecfECFVirtual);
    outro.Ativar();
    EXPECT_EQ(outro.Estado(), TACBrECFEstado::estPagamento);
    EXPECT_EQ(Conteudo(outro.ECFVirtual()->ArquivoJornal()), jornal);
    EXPECT_EQ(Conteudo(outro.ECFVirtual()->ArquivoFita()), fita);
    outro.FechaCupom();
    const QStringList texto = TECFVirtual::TextoJornal(outro.ECFVirtual()->Jornal(1, 1));
    // The GT line is printed once when a coupon closes, so counting it shows whether the closing
    // was printed twice.
    EXPECT_EQ(texto.filter(QRegularExpression(QStringLiteral("^GT "))).size(), 1)
        << texto.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ECFDocumentosTest, TheTapeShowsTheCouponAsPrinted)
{
    ecf.AbreCupom(QStringLiteral("12345678909"), QStringLiteral("JOSÉ"), QStringLiteral("R A,1-B"));
    ecf.VendeItem(QStringLiteral("789"), QStringLiteral("FEIJOADA"), QStringLiteral("18"), 1.5, 30,
        5, QStringLiteral("KG"), QStringLiteral("$"), QStringLiteral("D"));
    // No unit is given, which is why the expected line has two blanks between the quantity and the
    // X.
    ecf.VendeItem(
        QStringLiteral("12"), QStringLiteral("REFRIGERANTE LATA"), QStringLiteral("FF"), 2, 1234.5);
    ecf.CancelaItemVendido(2);
    ecf.SubtotalizaCupom(2);
    ecf.EfetuaPagamento(QStringLiteral("01"), 50);
    ecf.FechaCupom(QStringLiteral("Obrigado\nVolte sempre"));

    // The numbers follow the calls: 1,5 x 30,00 = 45,00 less 5,00 gives 40,00, and the surcharge
    // of 2,00 makes 42,00, so 50,00 returns 8,00. The GT keeps the discount and the cancelled item
    // in: 45,00 + 2.469,00 + 2,00 = 2.516,00.
    const QString esperado = QStringLiteral("================================================\r\n"
                                            "ECF VIRTUAL                          VIRTUAL0001\r\n"
                                            "05/03/2024 09:30:00                   COO:000001\r\n"
                                            "CCF:000001\r\n"
                                            "                  CUPOM FISCAL\r\n"
                                            "------------------------------------------------\r\n"
                                            "CPF/CNPJ consumidor: 12345678909\r\n"
                                            "Nome: JOSÉ\r\n"
                                            "Endereço: R A,1-B\r\n"
                                            "ITEM CÓDIGO DESCRIÇÃO\r\n"
                                            "QTD. UN. VL.UNIT(R$) ST              VL.ITEM(R$)\r\n"
                                            "------------------------------------------------\r\n"
                                            "001 789 FEIJOADA\r\n"
                                            "   1,500 KG X 30,00 01T18,00%              45,00\r\n"
                                            "   desconto item 001                       -5,00\r\n"
                                            "002 12 REFRIGERANTE LATA\r\n"
                                            "   2,000  X 1.234,50 F1                 2.469,00\r\n"
                                            "cancelado item 002 REFRIGERANTE LATA   -2.469,00\r\n"
                                            "SUBTOTAL R$                                40,00\r\n"
                                            "acréscimo subtotal                         +2,00\r\n"
                                            "TOTAL R$                                   42,00\r\n"
                                            "Dinheiro                                   50,00\r\n"
                                            "TROCO R$                                    8,00\r\n"
                                            "------------------------------------------------\r\n"
                                            "Obrigado\r\n"
                                            "Volte sempre\r\n"
                                            "GT                                      2.516,00\r\n"
                                            "                       BR\r\n"
                                            "================================================\r\n"
                                            "\r\n");
    // Decoded from Windows-1252 first, because the expected text has accented letters.
    EXPECT_EQ(FromWin1252(Conteudo(Virtual().ArquivoFita())).toStdString(), esperado.toStdString());
    // The journal holds the same lines under the coupon's COO, day and kind.
    const QStringList jornal = Virtual().Jornal(1, 1);
    ASSERT_FALSE(jornal.isEmpty());
    EXPECT_EQ(jornal[0],
        QStringLiteral(
            "000001|2024-03-05 09:30:00|CF|================================================"));
    // TextoJornal strips the COO, day and kind in front of each line; what is left must equal the
    // tape.
    EXPECT_EQ(
        (TECFVirtual::TextoJornal(jornal).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
            .toStdString(),
        esperado.toStdString());
}

TEST_F(ECFDocumentosTest, ReportLinesBreakOnNewLinesAndWrapAtTheTapeWidth)
{
    ecf.AbreRelatorioGerencial(0);
    // The report's opening lines are in the journal already, so they are counted here and skipped
    // below.
    const qsizetype antes = Virtual().Jornal(1, 1).size();
    // A line break at the end adds no empty line, while a break on its own prints exactly one.
    ecf.LinhaRelatorioGerencial(QStringLiteral("linha 1\r\n"));
    ecf.LinhaRelatorioGerencial(QStringLiteral("\r\n"));
    ecf.LinhaRelatorioGerencial(QStringLiteral("a\nb"));
    ecf.LinhaRelatorioGerencial(QString(50, QLatin1Char('x')));
    const QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(1, 1)).mid(antes);
    EXPECT_EQ(linhas,
        QStringList({ QStringLiteral("linha 1"), QString(), QStringLiteral("a"),
            QStringLiteral("b"), QString(48, QLatin1Char('x')), QStringLiteral("xx") }));
}

TEST_F(ECFDocumentosTest, JournalFilesSelectByCounterOrByDay)
{
    CupomFechado(QStringLiteral("01")); // COO 1, 05/03
    ecf.LeituraX(); // COO 2
    clock.AdvanceSeconds(24 * 3600);
    ecf.ReducaoZ(); // COO 3, 06/03: reduces the day of 05/03
    clock.AdvanceSeconds(24 * 3600);
    ecf.AbreRelatorioGerencial(0); // COO 4, 07/03
    ecf.FechaRelatorio();

    // Both ends of the range count: COO 2 and 3 are in, the coupon before and the report after are
    // out.
    ecf.PafMF_MFD_Espelho(2, 3, QStringLiteral("espelho.txt"));
    const QString espelho = FromWin1252(Conteudo(exe.Path(QStringLiteral("espelho.txt"))));
    EXPECT_TRUE(espelho.contains(QStringLiteral("LEITURA X")));
    EXPECT_TRUE(espelho.contains(QStringLiteral("REDUÇÃO Z")));
    EXPECT_FALSE(espelho.contains(QStringLiteral("CUPOM FISCAL")));
    EXPECT_FALSE(espelho.contains(QStringLiteral("RELATÓRIO GERENCIAL")));

    // Selection here goes by the day of issue. The Z issued on 6 March is included although it
    // closes 5 March, unlike the fiscal memory, which selects by fiscal day.
    ecf.PafMF_MFD_Cotepe1704(
        EncodeDate(2024, 3, 6), EncodeDate(2024, 3, 7), QStringLiteral("cotepe.txt"));
    const QStringList cotepe = FromWin1252(Conteudo(exe.Path(QStringLiteral("cotepe.txt"))))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(cotepe.size(), 3);
    EXPECT_EQ(cotepe.first(), QStringLiteral("MFD|VIRTUAL0001|DATA|2024-03-06|2024-03-07"));
    // The closing line counts the lines between the first and the last, hence the size less 2.
    EXPECT_EQ(cotepe.last(), QStringLiteral("FIM|%1").arg(cotepe.size() - 2));
    for (const QString& linha : cotepe.mid(1, cotepe.size() - 2)) {
        SCOPED_TRACE(linha.toStdString());
        EXPECT_TRUE(linha.startsWith(QStringLiteral("000003|"))
            || linha.startsWith(QStringLiteral("000004|")));
    }

    // Unsigned, the binary file is the whole journal; signing needs the EAD component.
    ecf.PafMF_ArqMFD_Binario(QStringLiteral("mfd.bin"), TDateTime(), TDateTime(), false);
    const QStringList binario = FromWin1252(Conteudo(exe.Path(QStringLiteral("mfd.bin"))))
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Without its first and last line the file must equal the journal; the range 0 to 99 covers
    // all four documents.
    EXPECT_EQ(binario.mid(1, binario.size() - 2), Virtual().Jornal(0, 99));
    // Called without the last argument it signs, and no signing component is set here, so it must
    // fail.
    EXPECT_THROW(ecf.PafMF_ArqMFD_Binario(QStringLiteral("mfd2.bin")), EACBrECFErro);
}

} // namespace
