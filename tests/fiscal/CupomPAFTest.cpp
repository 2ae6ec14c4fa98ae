// The coupon, non-fiscal and programming operations of the PAF-ECF support object on the
// virtual fiscal printer: what each shows and returns when the printer fails, the
// customer sent with the coupon, and a day of documents that survives a restart and is
// reduced and stored.
#include "FiscalFixture.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <functional>

namespace {

// The support object holds the printer model as a plain int, so the enumerators are converted once
// here and compared and assigned as numbers below.
constexpr int kVirtual = static_cast<int>(TACBrECFModelo::ecfECFVirtual);
constexpr int kEpson = static_cast<int>(TACBrECFModelo::ecfEpson);

// Gives each test a virtual printer with two tax rates, a second payment method and an anonymous
// customer. Tests that need an unprogrammed printer derive from FiscalFixture directly, as the day
// test further down does.
class CupomPAFTest : public FiscalFixture {
protected:
    // The base SetUp has to come first: Virtual() and Paf() dereference objects that it creates.
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // The printer's data is edited as a copy and takes effect with SetDados, so a change made
        // to d after that call would not reach the printer.
        TECFVirtualDados d = Virtual().Dados();
        // This assignment replaces the whole rate list. With 18 and 7 as the programmed rates, a
        // row asking for 12,00 has no match, and one adding 18,00 is a duplicate.
        d.Aliquotas = {
            { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() },
            { QStringLiteral("02"), Currency::FromInt(7), QStringLiteral("T"), Currency() },
        };
        // Appended, not assigned: the default data already holds one payment method at index 01,
        // which the cash payments use, so the card comes second as 02.
        d.FormasPagamento.push_back({ QStringLiteral("02"), QStringLiteral("CARTAO"), true, {} });
        Virtual().SetDados(d);
        Paf().gModeloECF = kVirtual;
        Paf().gDINHEIRO = QStringLiteral("01");
        Paf().gCARTAO = QStringLiteral("02");
        gClienteCupom = TClienteCupom();
        // This document number marks the anonymous customer, so a coupon opened without further
        // setup sends no name or address.
        gClienteCupom.CPF = QStringLiteral("11111111111");
        // Date and time agree with the start of the fixture's fake clock, 5 March 2024 at 09:30.
        gDataECF = EncodeDate(2024, 3, 5);
        gHoraECF = EncodeTime(9, 30, 0, 0);
    }
    // The customer is a global that outlives the test, so it is cleared here or the next test
    // would open its coupons with it.
    void TearDown() override
    {
        gClienteCupom = TClienteCupom();
        FiscalFixture::TearDown();
    }

    // Valid between SetUp and TearDown, because the data module behind it exists just for that
    // span.
    TFuncoesPAF& Paf() { return *Dm().PAFECF; }
};

// Printer states the rows start from.
void CupomComItem(TACBrECF& e)
{
    // The preparations drive the printer component directly and not the support object, so a row
    // exercises one support operation and nothing of the support code runs before it.
    e.AbreCupom();
    // One unit at 10 on the rate of 18 that SetUp programmed; the coupon total is therefore 10.
    e.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 10);
}
// Each state builds on the one before: item sold, then subtotal, then payment. A change to
// CupomComItem alters the total that the later states and the payment rows rely on.
void CupomSubtotalizado(TACBrECF& e)
{
    CupomComItem(e);
    e.SubtotalizaCupom();
}
void CupomPago(TACBrECF& e)
{
    CupomSubtotalizado(e);
    // Pays 1 x 10 = 10 exactly with the method at index 01, which leaves closing as the one step
    // still open.
    e.EfetuaPagamento(QStringLiteral("01"), 10);
}
// Stands for a printer left as SetUp made it. A row can't leave the function empty instead, since
// calling an empty std::function throws.
void Nada(TACBrECF&) { }

// Lies outside 0 and 1, so operations that return nothing can share the result comparison without
// being mistaken for a success or a failure.
constexpr int kSemResultado = -1;

// One case of the table. The test brings the printer into a state, optionally arms a fault, runs
// one operation, and compares its result and the dialog it showed.
struct LinhaErro {
    const char* nome;
    // Applied to the support object after the preparation; the printer component itself stays on
    // the virtual model.
    int modelo;
    std::function<void(TACBrECF&)> prepara;
    const char* comando; // the printer command that fails; empty: none does
    // Has no effect when comando is empty, since no fault is then armed.
    TECFVirtualFalha falha;
    // Adapts operations with different parameters and return types to one signature.
    std::function<int(TFuncoesPAF&)> chama; // 1 true, 0 false, kSemResultado
    int resultado;
    // UTF-8 text, compared in full with the dialog, so accents and the number of exclamation marks
    // count.
    const char* mensagem; // empty: nothing shown
    // Read when mensagem is not empty; in the silent rows it merely fills the field.
    TDialogRequest::Kind tipo;
    // Compared for Kind::MessageDlg alone. Rows that expect a ShowMessage carry mtInformation here
    // without it being checked.
    TMsgDlgType nivel;
};

// GoogleTest finds this overload through the argument's type and prints the row's name in a
// failure, instead of a dump of the structure's bytes.
void PrintTo(const LinhaErro& l, std::ostream* os)
{
    *os << l.nome;
}

using Kind = TDialogRequest::Kind;
// The two faults differ in what the printer has done. With kFalha the command did not take effect;
// with kPerdida it did, but the answer was lost. The Epson rows expect 0 for the first and 1 for
// the second, so the operation has to find out from the printer what happened.
const auto kFalha = TECFVirtualFalha::SemResposta;
const auto kPerdida = TECFVirtualFalha::RespostaPerdida;

// Runs an operation without a return value and supplies the neutral result. An exception is not
// caught here, so an operation that lets the error out fails its row.
int Sem(const std::function<void()>& f)
{
    f();
    return kSemResultado;
}

// Rows with an empty comando must fail through their own input or the printer's state. The Epson
// rows run on the same virtual printer: the model number changes the path taken in the support
// object, not the device. Most coupon steps report failure by returning 0 without a dialog, while
// opening, cancelling and the programming operations also show a message.
const LinhaErro kErros[] = {
    { "AbreGavetaDinheiro", kVirtual, Nada, "GavetaAberta", kFalha,
        [](TFuncoesPAF& p) { return Sem([&] { p.AbreGavetaDinheiro(); }); }, kSemResultado,
        "Erro de cominucação com a impressora!!!", Kind::MessageDlg, TMsgDlgType::mtError },
    { "LeituraX_printed", kVirtual, Nada, "LeituraX", kFalha,
        [](TFuncoesPAF& p) { return Sem([&] { p.LeituraX(false, QString()); }); }, kSemResultado,
        "Falha de comunicação com ECF!", Kind::ShowMessage, TMsgDlgType::mtInformation },
    { "LeituraX_to_file", kVirtual, Nada, "LeituraXSerial", kFalha,
        [](TFuncoesPAF& p) { return Sem([&] { p.LeituraX(true, QStringLiteral("lx.txt")); }); },
        kSemResultado, "Falha de comunicação com ECF!", Kind::ShowMessage,
        TMsgDlgType::mtInformation },
    { "AbreJornadaFiscal_reading", kVirtual, Nada, "LeituraX", kFalha,
        [](TFuncoesPAF& p) { return Sem([&] { p.AbreJornadaFiscal(50); }); }, kSemResultado,
        "Erro ao comunicar com a impressora!", Kind::ShowMessage, TMsgDlgType::mtInformation },
    { "AbreJornadaFiscal_supply", kVirtual, Nada, "Suprimento", kFalha,
        [](TFuncoesPAF& p) { return Sem([&] { p.AbreJornadaFiscal(50); }); }, kSemResultado,
        "Erro ao comunicar com a impressora!", Kind::ShowMessage, TMsgDlgType::mtInformation },
    { "AbreCupomFiscal", kVirtual, Nada, "AbreCupom", kFalha,
        [](TFuncoesPAF& p) { return int(p.AbreCupomFiscal()); }, 0,
        "Erro ao abrir cupom fiscal. Verifique o ECF!", Kind::MessageDlg, TMsgDlgType::mtError },
    { "AbreCupomFiscal_epson_not_opened", kEpson, Nada, "AbreCupom", kFalha,
        [](TFuncoesPAF& p) { return int(p.AbreCupomFiscal()); }, 0, "", Kind::MessageDlg,
        TMsgDlgType::mtError },
    { "AbreCupomFiscal_epson_answer_lost", kEpson, Nada, "AbreCupom", kPerdida,
        [](TFuncoesPAF& p) { return int(p.AbreCupomFiscal()); }, 1, "", Kind::MessageDlg,
        TMsgDlgType::mtError },
    { "ImprimeItemECF", kVirtual, [](TACBrECF& e) { e.AbreCupom(); }, "VendeItem", kFalha,
        [](TFuncoesPAF& p) {
            // The rate travels as text with a decimal comma, which matches the Brazilian format
            // settings of the fixture. 18,00 is programmed, so the sale reaches the printer and
            // meets the armed fault.
            return int(
                p.ImprimeItemECF(QStringLiteral("UN"), QStringLiteral("1"), QStringLiteral("PRATO"),
                    QStringLiteral("18,00"), QString(), QStringLiteral("D"), 1, 10, 0));
        },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "ImprimeItemECF_rate_not_programmed", kVirtual, [](TACBrECF& e) { e.AbreCupom(); }, "",
        kFalha,
        [](TFuncoesPAF& p) {
            // 12,00 is neither 18 nor 7, so the item is refused although no fault is armed.
            return int(
                p.ImprimeItemECF(QStringLiteral("UN"), QStringLiteral("1"), QStringLiteral("PRATO"),
                    QStringLiteral("12,00"), QString(), QStringLiteral("D"), 1, 10, 0));
        },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "CancelarItemCupom_not_a_number", kVirtual, CupomComItem, "", kFalha,
        [](TFuncoesPAF& p) { return int(p.CancelarItemCupom(QStringLiteral("x"))); }, 0, "",
        Kind::MessageDlg, TMsgDlgType::mtError },
    { "CancelarItemCupom", kVirtual, CupomComItem, "CancelaItemVendido", kFalha,
        [](TFuncoesPAF& p) { return int(p.CancelarItemCupom(QStringLiteral("1"))); }, 0, "",
        Kind::MessageDlg, TMsgDlgType::mtError },
    { "IniciaFechamentoCupom", kVirtual, CupomComItem, "SubtotalizaCupom", kFalha,
        [](TFuncoesPAF& p) { return int(p.IniciaFechamentoCupom(QString(), QStringLiteral("0"))); },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "IniciaFechamentoCupom_epson_not_done", kEpson, CupomComItem, "SubtotalizaCupom", kFalha,
        [](TFuncoesPAF& p) { return int(p.IniciaFechamentoCupom(QString(), QStringLiteral("0"))); },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "IniciaFechamentoCupom_epson_answer_lost", kEpson, CupomComItem, "SubtotalizaCupom", kPerdida,
        [](TFuncoesPAF& p) { return int(p.IniciaFechamentoCupom(QString(), QStringLiteral("0"))); },
        1, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "IniciaFechamentoCupom_value_not_a_number", kVirtual, CupomComItem, "", kFalha,
        [](TFuncoesPAF& p) { return int(p.IniciaFechamentoCupom(QString(), QStringLiteral("x"))); },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "RegistraFormaPagtoCupom", kVirtual, CupomSubtotalizado, "EfetuaPagamento", kFalha,
        [](TFuncoesPAF& p) { return int(p.RegistraFormaPagtoCupom(QStringLiteral("01"), 10)); }, 0,
        "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "RegistraFormaPagtoCupom_epson_not_done", kEpson, CupomSubtotalizado, "EfetuaPagamento",
        kFalha,
        [](TFuncoesPAF& p) { return int(p.RegistraFormaPagtoCupom(QStringLiteral("01"), 10)); }, 0,
        "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "RegistraFormaPagtoCupom_epson_answer_lost", kEpson, CupomSubtotalizado, "EfetuaPagamento",
        kPerdida,
        [](TFuncoesPAF& p) { return int(p.RegistraFormaPagtoCupom(QStringLiteral("01"), 10)); }, 1,
        "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "TerminaFechamentoCupom", kVirtual, CupomPago, "FechaCupom", kFalha,
        [](TFuncoesPAF& p) { return int(p.TerminaFechamentoCupom(QStringLiteral("Obrigado"))); }, 0,
        "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "TerminaFechamentoCupom_epson_not_paid", kEpson, CupomSubtotalizado, "", kFalha,
        [](TFuncoesPAF& p) { return int(p.TerminaFechamentoCupom(QStringLiteral("Obrigado"))); }, 0,
        "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "TerminaFechamentoCupom_epson_answer_lost", kEpson, CupomPago, "FechaCupom", kPerdida,
        [](TFuncoesPAF& p) { return int(p.TerminaFechamentoCupom(QStringLiteral("Obrigado"))); }, 1,
        "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "CancelaCupomECF_nothing_to_cancel", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) { return int(p.CancelaCupomECF()); }, 0,
        "Erro ao comunicar com a impressora!", Kind::MessageDlg, TMsgDlgType::mtWarning },
    { "CancelaCupomECF", kVirtual, CupomComItem, "CancelaCupom", kFalha,
        [](TFuncoesPAF& p) { return int(p.CancelaCupomECF()); }, 0,
        "Erro ao comunicar com a impressora!", Kind::MessageDlg, TMsgDlgType::mtWarning },
    { "ImprimeLinhaDocNaoFiscalECF_linked", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) {
            // Kind 0 is the linked receipt. None is open, so the line fails by the printer's state
            // alone.
            return int(p.ImprimeLinhaDocNaoFiscalECF(0, QStringLiteral("linha")));
        },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "ImprimeLinhaDocNaoFiscalECF_report", kVirtual,
        [](TACBrECF& e) { e.AbreRelatorioGerencial(0); }, "LinhaRelatorioGerencial", kFalha,
        [](TFuncoesPAF& p) {
            // Kind 1 is the management report that the preparation opened at index 0, so here the
            // armed fault is what makes the line fail.
            return int(p.ImprimeLinhaDocNaoFiscalECF(1, QStringLiteral("linha")));
        },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "FechaCupomNaoFiscalECF", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) { return int(p.FechaCupomNaoFiscalECF()); }, 0, "", Kind::MessageDlg,
        TMsgDlgType::mtError },
    { "AdicionarAliquotaECF_duplicate", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) {
            // SetUp has already programmed 18, so the same value in text form counts as a
            // duplicate.
            return Sem([&] { p.AdicionarAliquotaECF(QStringLiteral("18,00"), 0); });
        },
        kSemResultado, "Erro ao cadastrar aliquota!!!", Kind::MessageDlg, TMsgDlgType::mtWarning },
    { "AdicionarAliquotaECF_not_a_number", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) {
            // Text that can't be read as a number ends in the same warning as a duplicate rate.
            return Sem([&] { p.AdicionarAliquotaECF(QStringLiteral("dezoito"), 0); });
        },
        kSemResultado, "Erro ao cadastrar aliquota!!!", Kind::MessageDlg, TMsgDlgType::mtWarning },
    { "AdicionarFormaPagtoECF_duplicate", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) {
            // The programmed method is CARTAO in capitals; the lower-case name must still count as
            // the same one.
            return Sem([&] { p.AdicionarFormaPagtoECF(QStringLiteral("cartao")); });
        },
        kSemResultado, "Erro ao cadastrar aliquota!!!", Kind::MessageDlg, TMsgDlgType::mtWarning },
    { "EspelhoMFD", kVirtual, Nada, "PafMF_MFD_Espelho", kFalha,
        [](TFuncoesPAF& p) {
            // The closing false selects the range by counter, here 1 to 9, so the two blank dates
            // play no part.
            return int(p.EspelhoMFD(QStringLiteral("espelho.txt"), QStringLiteral("1"),
                QStringLiteral("9"), TDateTime(), TDateTime(), false));
        },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "EspelhoMFD_counter_not_a_number", kVirtual, Nada, "", kFalha,
        [](TFuncoesPAF& p) {
            // The counters are text, and one that is not a number yields 0 with no dialog and no
            // fault needed.
            return int(p.EspelhoMFD(QStringLiteral("espelho.txt"), QStringLiteral("um"),
                QStringLiteral("9"), TDateTime(), TDateTime(), false));
        },
        0, "", Kind::MessageDlg, TMsgDlgType::mtError },
    { "ArqAC1704", kVirtual, Nada, "PafMF_MFD_Cotepe1704", kFalha,
        [](TFuncoesPAF& p) {
            // With true the range comes from the two dates, and the counters can stay blank.
            return int(p.ArqAC1704(QStringLiteral("cotepe.txt"), QString(), QString(),
                EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 5), true));
        },
        0, "Impressora não responde", Kind::ShowMessage, TMsgDlgType::mtInformation },
    { "ArquivoMFD", kVirtual, Nada, "PafMF_ArqMFD_Binario", kFalha,
        [](TFuncoesPAF& p) { return int(p.ArquivoMFD(QStringLiteral("mfd.bin"))); }, 0,
        "Impressora não responde", Kind::ShowMessage, TMsgDlgType::mtInformation },
};

// Joins the prepared printer with the rows, so each row gets a fresh SetUp and TearDown and no
// fault or open coupon passes from one to the next.
class ErroPAFTest : public CupomPAFTest, public ::testing::WithParamInterface<LinhaErro> { };

// Order matters here: state first, then model, then fault, then the operation.
TEST_P(ErroPAFTest, ResultAndMessageAsTheOperationSays)
{
    const LinhaErro& l = GetParam();
    // Runs before the fault is armed. Otherwise a preparation that itself uses the failing command
    // would consume the fault or throw.
    l.prepara(Ecf());
    // Only the number in the support object changes. Ecf() keeps the virtual model set by the
    // fixture, which is how the Epson path can be run without that device.
    Paf().gModeloECF = l.modelo;
    if (*l.comando)
        Virtual().InjetaFalha(QLatin1String(l.comando), l.falha);
    // The call has to precede the dialog checks, because it is what fills m_dialogos.
    EXPECT_EQ(l.chama(Paf()), l.resultado);
    const QString mensagem = QString::fromUtf8(l.mensagem);
    if (mensagem.isEmpty()) {
        // A row without a message demands complete silence. If a dialog did appear, its text is
        // put into the failure output.
        EXPECT_TRUE(m_dialogos.pedidos.empty())
            << m_dialogos.textos.join(QLatin1Char('|')).toStdString();
        return;
    }
    // ASSERT and not EXPECT, since the next lines index the first request and would read past the
    // end of an empty list.
    ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
    EXPECT_EQ(m_dialogos.pedidos[0].text, mensagem);
    EXPECT_EQ(m_dialogos.pedidos[0].kind, l.tipo);
    // The level belongs to MessageDlg; for a ShowMessage there is nothing chosen by the operation
    // to compare.
    if (l.tipo == Kind::MessageDlg) {
        EXPECT_EQ(m_dialogos.pedidos[0].type, l.nivel);
    }
}

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operacoes, ErroPAFTest, ::testing::ValuesIn(kErros),
    [](const ::testing::TestParamInfo<LinhaErro>& info) { return std::string(info.param.nome); });

// These operations differ from those in the table: the printer's exception passes through them to
// the caller, and no dialog is shown on the way.
TEST_F(CupomPAFTest, NonFiscalOpeningAndCancellingLeaveTheErrorToTheCaller)
{
    struct Row {
        const char* name;
        const char* comando;
        std::function<void()> chama;
    };
    // The lambdas capture by reference and run inside this test body, so they stay valid for the
    // loop.
    const Row rows[] = {
        { "linked_receipt", "AbreCupomVinculado",
            [&] { Paf().AbreCupomNaoFiscalECF(0, QStringLiteral("02"), QStringLiteral("1"), 5); } },
        { "report", "AbreRelatorioGerencial",
            [&] { Paf().AbreCupomNaoFiscalECF(1, QString(), QString(), 0); } },
        { "cancel", "CancelaNaoFiscal", [&] { Paf().CancelarCupomNaoFiscal(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One injection fails one command, so it is armed anew for each row.
        Virtual().InjetaFalha(QLatin1String(row.comando), TECFVirtualFalha::SemResposta);
        EXPECT_THROW(row.chama(), EACBrECFSemResposta);
        EXPECT_TRUE(m_dialogos.pedidos.empty());
    }
    // Any other kind of document does nothing at all.
    Virtual().LimpaChamadas();
    // Kind 2 is neither linked receipt nor report. Both calls return true and send no command,
    // which the call list, cleared just before, proves.
    EXPECT_TRUE(Paf().AbreCupomNaoFiscalECF(2, QString(), QString(), 0));
    EXPECT_TRUE(Paf().ImprimeLinhaDocNaoFiscalECF(2, QStringLiteral("x")));
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());
}

// Checks which report the printer opens for a given gIndiceGerencial: values from 1 up are used as
// they are, while 0 and below select report 00.
TEST_F(CupomPAFTest, ManagementReportTakesTheConfiguredIndexOrTheGeneralOne)
{
    TECFVirtualDados d = Virtual().Dados();
    // A second report kind with its counter at 0, added beside the default one so that index 2
    // exists.
    d.RelatoriosGerenciais.push_back({ QStringLiteral("02"), QStringLiteral("Caixa"), 0 });
    Virtual().SetDados(d);
    for (const int indice : { 0, -1, 2 }) {
        SCOPED_TRACE(indice);
        Paf().gIndiceGerencial = indice;
        ASSERT_TRUE(Paf().AbreCupomNaoFiscalECF(1, QString(), QString(), 0));
        // The printer keeps the index as two digits. For example 2 becomes 02, and both 0 and -1
        // become 00.
        EXPECT_EQ(Virtual().Dados().Documento.Indice,
            QStringLiteral("%1").arg(indice >= 1 ? indice : 0, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(Paf().ImprimeLinhaDocNaoFiscalECF(1, QStringLiteral("Relatorio")));
        // The report must be closed before the next round can open another.
        EXPECT_TRUE(Paf().FechaCupomNaoFiscalECF());
    }
    // Of the three rounds just the one with index 2 used this report, so its counter stands at 1.
    EXPECT_EQ(Virtual().Dados().RelatoriosGerenciais.back().Contador, 1);
}

// Reads the printer log to see exactly what was sent when the coupon was opened.
TEST_F(CupomPAFTest, TheCustomerIsSentUnlessTheDocumentIsTheAnonymousOne)
{
    struct Row {
        const char* name;
        const char* cpf;
        const char* enviado; // document|name|address as the printer got them
    };
    // Blanks are ignored for deciding whether the customer is anonymous, but the document is then
    // sent with its blanks and punctuation. An empty document is not the anonymous number, so name
    // and address still go out after an empty first field.
    const Row rows[] = {
        { "anonymous", "11111111111", "||" },
        { "anonymous_with_blanks", "  11111111111 ", "||" },
        { "identified", "12345678909", "12345678909|MARIA|Rua A,10-Centro" },
        { "document_sent_untrimmed", " 123.456.789-09 ", " 123.456.789-09 |MARIA|Rua A,10-Centro" },
        { "empty_document_is_identified", "", "|MARIA|Rua A,10-Centro" },
    };
    // Street, number and district are joined into one address field: Rua A, 10 and Centro become
    // Rua A,10-Centro.
    gClienteCupom.Cliente = QStringLiteral("MARIA");
    gClienteCupom.Endereco = QStringLiteral("Rua A");
    gClienteCupom.Numero = QStringLiteral("10");
    gClienteCupom.Bairro = QStringLiteral("Centro");
    const QString log = ExePath(QStringLiteral("acbrlog.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows log the same opening line at the same time. Without removing the file, indexOf
        // would find the first row's entry again.
        QFile::remove(log);
        gClienteCupom.CPF = QString::fromLatin1(row.cpf);
        ASSERT_TRUE(Paf().AbreCupomFiscal());
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList linhas = FromWin1252(f.readAll()).split(QStringLiteral("\r\n"));
        // Matches a whole line, not a part of one; the parameters of the command are on the line
        // after it.
        const qsizetype i = linhas.indexOf(QStringLiteral("05/03/2024 09:30:00 - AbreCupom"));
        // Stops when the entry is missing: with i at -1 the next check would read the first line
        // of the log instead.
        ASSERT_GE(i, 0);
        EXPECT_EQ(linhas.value(i + 1),
            QStringLiteral("05/03/2024 09:30:00 -   ") + QString::fromLatin1(row.enviado));
        // Leaves the printer free, since the next row opens a coupon of its own.
        Ecf().CancelaCupom();
    }
}

// Opens the port once per model and checks which settings the component received. Port name and
// operator are set for both models; the serial parameters are held back for one.
TEST_F(CupomPAFTest, SerialSettingsGoToThePortExceptOnTheSweda)
{
    struct Row {
        const char* name;
        int modelo;
        bool ajusta;
        bool ativa;
    };
    const Row rows[] = {
        { "virtual", kVirtual, true, true },
        { "sweda", static_cast<int>(TACBrECFModelo::ecfSweda), false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dialogos.Limpa();
        Paf().FechaPortaSerial();
        // Puts the serial parameters back to their defaults. Otherwise the values of the first row
        // would remain and the second could not show that nothing was written.
        Ecf().SetDevice(TACBrECFDevice());
        Paf().gModeloECF = row.modelo;
        Paf().gPortaECF = QStringLiteral("COM2");
        // These values are chosen to be told apart from the default device, so a setting that was
        // not carried over shows up in the comparison.
        Paf().gBaudRateECF = 115200;
        Paf().gDataBitsECF = 7;
        Paf().gParityECF = 2;
        Paf().gStopBitsECF = 2;
        Paf().gHandShakingECF = 1;
        Paf().gHardFlowECF = true;
        Paf().gSoftFlowECF = true;
        EXPECT_EQ(Paf().AbrePortaSerial(), row.ativa);
        EXPECT_EQ(Ecf().Porta(), QStringLiteral("COM2"));
        // Equal to the value the fixture stores in gCaixa.
        EXPECT_EQ(Ecf().Operador(), QStringLiteral("001"));
        // The first row expects the values assigned above, the second an untouched default device.
        const TACBrECFDevice esperado
            = row.ajusta ? TACBrECFDevice { 115200, 7, 2, 2, 1, true, true } : TACBrECFDevice();
        EXPECT_EQ(Ecf().Device(), esperado);
        // The virtual printer is the only model this installation drives.
        EXPECT_EQ(m_dialogos.textos,
            row.ativa ? QStringList()
                      : QStringList(QStringLiteral("Erro ao comunicar com ECF. Verifique o ECF!")));
    }
}

// Lays down one document a day for three days, then extracts the last two once by counter and once
// by date and compares the files.
TEST_F(CupomPAFTest, JournalFilesByCounterOrByTheDaysOfAPeriod)
{
    Ecf().LeituraX(); // COO 1, 05/03
    // The clock is moved before each document, as the date range selects by the day on which a
    // document was issued.
    m_relogio.Set(QDate(2024, 3, 6), QTime(8, 0));
    Ecf().ReducaoZ(); // COO 2, 06/03
    m_relogio.Set(QDate(2024, 3, 7), QTime(8, 0));
    Ecf().LeituraX(); // COO 3, 07/03
    // A file that can't be opened reads as empty text. Two missing files would compare equal, so
    // the contents are checked as well.
    auto texto = [](const char* nome) {
        QFile f(ExePath(QLatin1String(nome)));
        return f.open(QIODevice::ReadOnly) ? FromWin1252(f.readAll()) : QString();
    };
    // Times within the days do not cut the period short.
    const TDateTime de = TDateTime::FromDateTime(QDate(2024, 3, 6), QTime(23, 0));
    // The range spans two hours, 06/03 23:00 to 07/03 01:00, while both documents were issued at
    // 08:00. They are included just because whole days count; taken literally, the range would
    // hold neither.
    const TDateTime ate = TDateTime::FromDateTime(QDate(2024, 3, 7), QTime(1, 0));

    // By counter: the final false makes 2 and 3 the limits, and the blank dates are ignored.
    ASSERT_TRUE(Paf().EspelhoMFD(QStringLiteral("e1.txt"), QStringLiteral("2"), QStringLiteral("3"),
        TDateTime(), TDateTime(), false));
    // By period: the final true makes the dates the limits, and the counters are blank.
    ASSERT_TRUE(Paf().EspelhoMFD(QStringLiteral("e2.txt"), QString(), QString(), de, ate, true));
    EXPECT_EQ(texto("e1.txt"), texto("e2.txt"));
    EXPECT_TRUE(texto("e1.txt").contains(QStringLiteral("REDUÇÃO Z")));
    // There were two X readings in all. One remains, because COO 1 of 05/03 lies outside both
    // ranges.
    EXPECT_EQ(texto("e1.txt").count(QStringLiteral("LEITURA X")), 1);

    ASSERT_TRUE(Paf().ArqAC1704(QStringLiteral("c1.txt"), QStringLiteral("2"), QStringLiteral("3"),
        TDateTime(), TDateTime(), false));
    ASSERT_TRUE(Paf().ArqAC1704(QStringLiteral("c2.txt"), QString(), QString(), de, ate, true));
    // The header line records the kind of range with its limits: counters padded to six digits
    // here, ISO dates in the file by period.
    EXPECT_TRUE(texto("c1.txt").startsWith(QStringLiteral("MFD|BE0101|COO|000002|000003\r\n")));
    EXPECT_TRUE(
        texto("c2.txt").startsWith(QStringLiteral("MFD|BE0101|DATA|2024-03-06|2024-03-07\r\n")));
    // Skips the first line, which differs by design, and compares everything after it: the same
    // documents must follow in both files.
    EXPECT_EQ(texto("c1.txt").section(QStringLiteral("\r\n"), 1),
        texto("c2.txt").section(QStringLiteral("\r\n"), 1));
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

// A day on the printer through the support object, as the front end runs it.
class DiaPAFTest : public FiscalFixture {
protected:
    // This fixture adds no rates or card method, because the test programs them through the
    // support object as its first step.
    TFuncoesPAF& Paf() { return *Dm().PAFECF; }
    // Clears the global customer that the test fills.
    void TearDown() override
    {
        gClienteCupom = TClienteCupom();
        FiscalFixture::TearDown();
    }
};

// Follows one day through the printer's counters, the database and the paper tape. The steps
// depend on each other: every document moves the counters on, so one inserted or removed changes
// the expected numbers further down.
TEST_F(DiaPAFTest, ADayOfDocumentsSurvivesARestartAndIsReducedAndStored)
{
    TFuncoesPAF& paf = Paf();
    paf.gModeloECF = kVirtual;
    paf.gDINHEIRO = QStringLiteral("01");
    gClienteCupom.CPF = QStringLiteral("11111111111");

    // Programming, before the day opens.
    paf.AdicionarAliquotaECF(QStringLiteral("18,00"), 0);
    paf.AdicionarAliquotaECF(QStringLiteral("7,00"), 0);
    paf.AdicionarFormaPagtoECF(QStringLiteral("CARTAO"));
    // The printer assigns the index, so it is read back instead of assumed. It is 02, as the
    // default data already has a method at 01.
    paf.gCARTAO = Virtual().Dados().FormasPagamento.back().Indice;
    ASSERT_EQ(paf.gCARTAO, QStringLiteral("02"));

    // Opening the day: X reading and the drawer's float.
    paf.AbreJornadaFiscal(100);
    // A coupon on two rates, paid by card and in cash.
    ASSERT_TRUE(paf.AbreCupomFiscal());
    // Logs the open coupon under RV with the number the printer has at this moment, 3, after the X
    // reading and the supply.
    ASSERT_TRUE(paf.GravaDadosDocECF(QStringLiteral("RV"), 0));
    // Two at 25 make 50 on the rate of 18.
    ASSERT_TRUE(paf.ImprimeItemECF(QStringLiteral("UN"), QStringLiteral("789"),
        QStringLiteral("PRATO FEITO"), QStringLiteral("18,00"), QString(), QStringLiteral("D"), 2,
        25, 0));
    // One at 8.50 less a discount of 0.50 leaves 8 on the rate of 7. The gross sale still counts
    // 8.50.
    ASSERT_TRUE(
        paf.ImprimeItemECF(QStringLiteral("UN"), QStringLiteral("790"), QStringLiteral("SUCO"),
            QStringLiteral("7,00"), QString(), QStringLiteral("D"), 1, 8.5, 0.5));
    ASSERT_TRUE(paf.IniciaFechamentoCupom(QString(), QStringLiteral("0")));
    // Two payments of 30 make 60 against a total of 58, so the coupon is fully paid and can be
    // closed.
    ASSERT_TRUE(paf.RegistraFormaPagtoCupom(paf.gCARTAO, 30));
    ASSERT_TRUE(paf.RegistraFormaPagtoCupom(paf.gDINHEIRO, 30));
    ASSERT_TRUE(paf.TerminaFechamentoCupom(QStringLiteral("Obrigado, volte sempre")));
    // Taken now, because the withdrawal that follows advances the counter and the linked receipt
    // has to name this coupon.
    const QString cooCupom = Ecf().NumCupom();
    // A cash withdrawal and the card's linked receipt.
    paf.EfetuaSangria(QStringLiteral("10,50"));
    // Refers to the coupon by number, to the card as method, and to 30, the amount paid with it.
    ASSERT_TRUE(paf.AbreCupomNaoFiscalECF(0, paf.gCARTAO, cooCupom, 30));
    ASSERT_TRUE(paf.ImprimeLinhaDocNaoFiscalECF(0, QStringLiteral("COMPROVANTE CARTAO")));
    ASSERT_TRUE(paf.FechaCupomNaoFiscalECF());
    // The linked receipt is logged by this call, under CC, as the coupon was under RV.
    ASSERT_TRUE(paf.GravaDadosDocECF(QStringLiteral("CC"), 0));
    paf.LeituraX(false, QString());
    EXPECT_TRUE(m_dialogos.pedidos.empty())
        << m_dialogos.textos.join(QLatin1Char('|')).toStdString();

    // A copy, kept to be compared with what a restarted printer reads from its file.
    const TECFVirtualDados dia = Virtual().Dados();
    EXPECT_EQ(dia.COO, 6); // X, supply, coupon, withdrawal, linked receipt, X
    EXPECT_EQ(dia.CCF, 1);
    // Every document but the coupon counts here: two X readings, supply, withdrawal and linked
    // receipt.
    EXPECT_EQ(dia.GNF, 5);
    EXPECT_EQ(dia.CDC, 1);
    // Gross sale before the discount: 50 + 8.50 = 58.50. The raw value 5000 is 0.50 at four
    // decimals.
    EXPECT_EQ(dia.VendaBruta, Currency::FromInt(58) + Currency::FromRaw(5000));
    // The rate totals are net of discount, 50 and 8, and add up to 58, not to the gross 58.50.
    EXPECT_EQ(dia.Aliquotas[0].Total, Currency::FromInt(50));
    EXPECT_EQ(dia.Aliquotas[1].Total, Currency::FromInt(8));
    // Supply and withdrawal are logged as CN without a call from this test. The two X readings,
    // numbers 1 and 6, leave no row.
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla, coo from controledocecf order by id")),
        QStringList({ QStringLiteral("CN|2"), QStringLiteral("RV|3"), QStringLiteral("CN|4"),
            QStringLiteral("CC|5") }));

    // The program ends; the printer keeps its day.
    paf.FechaPortaSerial();
    {
        // A second printer object built on the same state file stands for the restart. The block
        // ends its life before the port is opened again, so two objects do not work on the file at
        // once.
        TECFVirtual reiniciada(Virtual().ArquivoEstado());
        EXPECT_EQ(reiniciada.Dados(), dia);
    }
    paf.gModeloECF = kVirtual;
    ASSERT_TRUE(paf.AbrePortaSerial());
    // Free to sell, as the clock still shows the day on which the movement began.
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estLivre);

    // Next morning the day is still open: it is reduced from the menu and stored.
    m_relogio.Set(QDate(2024, 3, 6), QTime(8, 0));
    // Nothing was sent to the printer in between: the change of date alone turns the open day into
    // one that requires its reduction.
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estRequerZ);
    paf.EmiteReducaoZ();
    EXPECT_TRUE(m_dialogos.pedidos.empty())
        << m_dialogos.textos.join(QLatin1Char('|')).toStdString();
    // Once the day is reduced the printer is blocked and no longer asks for a reduction.
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estBloqueada);
    ASSERT_TRUE(Dm().GravaDadosUltimaReducaoZ(false));
    // The reduction is document 7, after the six of the day. The movement keeps the date 05/03
    // although it was reduced on the morning of the 6th.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select seriaecf, contador_reducao, coo_final, venda_bruta, "
                                      "data_movimento from registro60m")),
        QStringList(QStringLiteral("BE0101|1|7|58,5|05/03/2024")));
    // Rates are stored as four digits, so 18.00 is 1800. The OPNF total is supply plus withdrawal,
    // 100 + 10.50 = 110.50, and the discount of 0.50 has its own row.
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select aliquota_trib, totalizador from registro60a "
                                            "order by id")),
        QStringList(
            { QStringLiteral("1800|50"), QStringLiteral("0700|8"), QStringLiteral("OPNF|110,5"),
                QStringLiteral("CANC|0"), QStringLiteral("DESC|0,5"), QStringLiteral("AT|0"),
                QStringLiteral("F|0"), QStringLiteral("N|0"), QStringLiteral("I|0") }));

    // Every document is on the tape, in order.
    QFile fita(Virtual().ArquivoFita());
    ASSERT_TRUE(fita.open(QIODevice::ReadOnly));
    const QString texto = FromWin1252(fita.readAll());
    // Position from which the next title is searched; it moves forward only, which is what turns
    // the loop into a check of the order.
    qsizetype de = 0;
    // Titles that occur twice are listed twice, so both X readings and both non-fiscal receipts
    // have to be found in their places.
    for (const char* titulo : { "LEITURA X", "COMPROVANTE NAO-FISCAL", "CUPOM FISCAL",
             "PRATO FEITO", "Obrigado, volte sempre", "COMPROVANTE NAO-FISCAL",
             "COMPROVANTE CRÉDITO OU DÉBITO", "COMPROVANTE CARTAO", "LEITURA X", "REDUÇÃO Z" }) {
        SCOPED_TRACE(titulo);
        de = texto.indexOf(QString::fromUtf8(titulo), de);
        // Must stop here: a title not found gives -1, which the increment would turn into 0, and
        // the search would start over from the top.
        ASSERT_GE(de, 0);
        // Steps past the start of this match, so that a repeated title can't match the same spot
        // again.
        ++de;
    }
}

} // namespace
