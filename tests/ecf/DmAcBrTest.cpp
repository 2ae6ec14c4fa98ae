// The fiscal components module: the printer clock its after-event handlers store,
// the out-of-paper warning, the SAT answers, the signing key and the settings it
// gives its components.
#include "EcfTestUtil.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

const TDateTime kMarca = EncodeDate(2001, 1, 1) + EncodeTime(1, 1, 1, 0).Value();

class DmAcBrTest : public ::testing::Test {
protected:
    TempExeDir exe;
    FakeClock clock { QDate(2023, 12, 25), QTime(14, 35, 7, 850) };
    TDmAcBr dm;

    void SetUp() override
    {
        gDataECF = kMarca;
        gHoraECF = kMarca;
    }

    TECFVirtual& Impressora()
    {
        dm.ACBrECF1->SetModelo(TACBrECFModelo::ecfECFVirtual);
        dm.ACBrECF1->Ativar();
        dm.ACBrECF1->ECFVirtual()->LimpaChamadas();
        return *dm.ACBrECF1->ECFVirtual();
    }
};

TEST_F(DmAcBrTest, NothingIsActiveAfterCreation)
{
    EXPECT_FALSE(dm.ACBrECF1->Ativo());
    EXPECT_FALSE(dm.ACBrBAL1->Ativo());
    EXPECT_FALSE(QFile::exists(exe.Path(QStringLiteral("ECFVirtual.ini"))));
}

TFormatSettings Americanas()
{
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.DateSeparator = u'-';
    s.TimeSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

// The stored values are the printer's date with no time and its time of day in whole
// seconds with no date, whatever the user's regional settings are.
TEST_F(DmAcBrTest, ClockIsStoredExactlyUnderEveryRegionalSetting)
{
    struct Row {
        const char* name;
        TFormatSettings settings;
        QDate date;
        QTime time;
        TDateTime expectedDate;
        TDateTime expectedTime;
    };
    const Row rows[] = {
        { "brazilian_christmas_afternoon", TFormatSettings::PtBR(), QDate(2023, 12, 25),
            QTime(14, 35, 7, 850), EncodeDate(2023, 12, 25), EncodeTime(14, 35, 7, 0) },
        { "month_first_christmas_afternoon", Americanas(), QDate(2023, 12, 25),
            QTime(14, 35, 7, 850), EncodeDate(2023, 12, 25), EncodeTime(14, 35, 7, 0) },
        { "month_first_day_below_13", Americanas(), QDate(2024, 3, 5), QTime(8, 0, 0, 1),
            EncodeDate(2024, 3, 5), EncodeTime(8, 0, 0, 0) },
        { "last_millisecond_of_the_day", TFormatSettings::PtBR(), QDate(2024, 2, 29),
            QTime(23, 59, 59, 999), EncodeDate(2024, 2, 29), EncodeTime(23, 59, 59, 0) },
        { "midnight", Americanas(), QDate(2024, 1, 1), QTime(0, 0, 0, 0), EncodeDate(2024, 1, 1),
            TDateTime() },
    };
    TECFVirtual& ecf = Impressora();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedRegionalSettings regional(row.settings);
        clock.Set(row.date, row.time);
        gDataECF = kMarca;
        gHoraECF = kMarca;
        ecf.LimpaChamadas();

        dm.ACBrECF1->OnDepoisLeituraX();

        EXPECT_EQ(gDataECF, row.expectedDate);
        EXPECT_EQ(gHoraECF, row.expectedTime);
        EXPECT_EQ(gDataECF.TimePart(), 0.0);
        EXPECT_LT(gHoraECF.Value(), 1.0);
        // One reading of the clock gives both, so they always belong together.
        EXPECT_EQ(ecf.Chamadas(), QStringList { QStringLiteral("DataHora") });
    }
}

TEST_F(DmAcBrTest, ClockFollowsThePrinterNotTheComputer)
{
    TECFVirtual& ecf = Impressora();
    TECFVirtualDados d = ecf.Dados();
    d.DiferencaRelogioMs = -(14 * 3600 + 36 * 60) * 1000LL; // printer still on the 24th
    ecf.SetDados(d);

    dm.ACBrECF1->OnDepoisReducaoZ();

    EXPECT_EQ(gDataECF, EncodeDate(2023, 12, 24));
    EXPECT_EQ(gHoraECF, EncodeTime(23, 59, 7, 0));
}

TEST_F(DmAcBrTest, EveryBoundAfterEventStoresThePrinterClock)
{
    struct Row {
        const char* name;
        std::function<void(TACBrECF&)> fire;
    };
    const Row rows[] = {
        { "abre_cupom",
            [](TACBrECF& e) {
                e.OnDepoisAbreCupom(
                    QStringLiteral("12345678909"), QStringLiteral("Ana"), QString());
            } },
        { "leitura_x", [](TACBrECF& e) { e.OnDepoisLeituraX(); } },
        { "reducao_z", [](TACBrECF& e) { e.OnDepoisReducaoZ(); } },
        { "abre_relatorio_gerencial", [](TACBrECF& e) { e.OnDepoisAbreRelatorioGerencial(3); } },
        { "fecha_relatorio", [](TACBrECF& e) { e.OnDepoisFechaRelatorio(); } },
        // A withdrawal or supply is logged right after it, with no other event between.
        { "sangria", [](TACBrECF& e) { e.OnDepoisSangria(); } },
        { "suprimento", [](TACBrECF& e) { e.OnDepoisSuprimento(); } },
    };
    Impressora();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gDataECF = kMarca;
        gHoraECF = kMarca;
        ASSERT_NO_THROW(row.fire(*dm.ACBrECF1));
        EXPECT_EQ(gDataECF, EncodeDate(2023, 12, 25));
        EXPECT_EQ(gHoraECF, EncodeTime(14, 35, 7, 0));
    }
}

// The close of a coupon or of a non-fiscal document logs nothing after it: the clock
// keeps the event of the document that was logged (the coupon's opening).
TEST_F(DmAcBrTest, ClosingACouponOrANonFiscalDocumentIsNotBound)
{
    EXPECT_FALSE(dm.ACBrECF1->OnDepoisFechaCupom);
    EXPECT_FALSE(dm.ACBrECF1->OnDepoisFechaNaoFiscal);

    // Their handlers still store the clock when called.
    Impressora();
    dm.ACBrECF1DepoisFechaCupom();
    EXPECT_EQ(gDataECF, EncodeDate(2023, 12, 25));
    EXPECT_EQ(gHoraECF, EncodeTime(14, 35, 7, 0));
    gDataECF = kMarca;
    gHoraECF = kMarca;
    dm.ACBrECF1DepoisFechaNaoFiscal();
    EXPECT_EQ(gDataECF, EncodeDate(2023, 12, 25));
    EXPECT_EQ(gHoraECF, EncodeTime(14, 35, 7, 0));
}

TEST_F(DmAcBrTest, OtherEventsTouchNeitherTheClockNorThePrinter)
{
    struct Row {
        const char* name;
        std::function<void(TACBrECF&)> fire;
    };
    const Row rows[] = {
        { "msg_aguarde",
            [](TACBrECF& e) { e.OnMsgAguarde(QStringLiteral("Aguardando 3 segundos")); } },
        { "aguardando_resposta", [](TACBrECF& e) { e.OnAguardandoRespostaChange(); } },
        { "pouco_papel", [](TACBrECF& e) { e.OnMsgPoucoPapel(); } },
        { "change_estado",
            [](TACBrECF& e) {
                e.OnChangeEstado(TACBrECFEstado::estLivre, TACBrECFEstado::estVenda);
            } },
        { "error_fecha_nao_fiscal",
            [](TACBrECF& e) {
                bool t = false;
                e.OnErrorFechaNaoFiscal(t);
            } },
        { "error_cancela_nao_fiscal",
            [](TACBrECF& e) {
                bool t = false;
                e.OnErrorCancelaNaoFiscal(t);
            } },
        { "error_fecha_relatorio",
            [](TACBrECF& e) {
                bool t = false;
                e.OnErrorFechaRelatorio(t);
            } },
    };
    TECFVirtual& ecf = Impressora();
    ScriptedDialogs dialogs; // no box expected
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_THROW(row.fire(*dm.ACBrECF1));
        EXPECT_EQ(gDataECF, kMarca);
        EXPECT_EQ(gHoraECF, kMarca);
        EXPECT_TRUE(ecf.Chamadas().isEmpty());
    }
    dm.ACBrNFe1->OnStatusChange();
    EXPECT_TRUE(dialogs.Requests().empty());
}

// The error handlers leave the component's own error handling in place.
TEST_F(DmAcBrTest, ErrorHandlersLeaveTheHandledFlagAsGiven)
{
    using Evento = std::function<void(bool&)> TACBrECF::*;
    for (Evento evento : { &TACBrECF::OnErrorFechaNaoFiscal, &TACBrECF::OnErrorCancelaNaoFiscal,
             &TACBrECF::OnErrorFechaRelatorio }) {
        for (bool dado : { false, true }) {
            bool tratado = dado;
            ((*dm.ACBrECF1).*evento)(tratado);
            EXPECT_EQ(tratado, dado);
        }
    }
}

TEST_F(DmAcBrTest, OutOfPaperIsShownOnceAndThePrinterErrorGoesOn)
{
    TECFVirtual& ecf = Impressora();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(QStringLiteral("ECF Sem papel. Verifique!"));
    ecf.InjetaFalha(QStringLiteral("DataHora"), TECFVirtualFalha::SemPapel);

    EXPECT_THROW(dm.ACBrECF1->DataHora(), EACBrECFSemPapel);

    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, TDialogRequest::Kind::ShowMessage);
    dialogs.VerifyAndClear();
}

// A message box that cannot be shown must neither escape the handler nor replace the
// printer's own error.
class FailingDialogs : public IDialogService {
public:
    int calls = 0;
    int Show(const TDialogRequest&) override
    {
        ++calls;
        throw Exception(QStringLiteral("no display"));
    }
    bool Input(const QString&, const QString&, QString&) override
    {
        throw Exception(QStringLiteral("no display"));
    }
};

TEST_F(DmAcBrTest, FailingOutOfPaperBoxDoesNotPropagate)
{
    FailingDialogs failing;
    TDialogServiceGuard guard(&failing);
    EXPECT_NO_THROW(dm.ACBrECF1->OnErrorSemPapel());
    EXPECT_EQ(failing.calls, 1);

    TECFVirtual& ecf = Impressora();
    ecf.InjetaFalha(QString(), TECFVirtualFalha::SemPapel);
    EXPECT_THROW(dm.ACBrECF1->Estado(), EACBrECFSemPapel);
    EXPECT_EQ(failing.calls, 2);
}

TEST_F(DmAcBrTest, SatGetsItsCodesAsWindows1252Text)
{
    dm.sCodAtivacao = QStringLiteral("ação-123");
    dm.sSwHAssinatura = QString::fromUtf16(u"SGR\u2713=");
    QByteArray codigo = "antigo";
    QByteArray assinatura;

    dm.ACBrSAT1->OnGetcodigoDeAtivacao(codigo);
    dm.ACBrSAT1->OnGetsignAC(assinatura);

    EXPECT_EQ(codigo, QByteArray("a\xE7\xE3o-123"));
    EXPECT_EQ(assinatura, QByteArray("SGR?="));
}

TEST_F(DmAcBrTest, SigningKeyComesFromAFileOutsideTheProgram)
{
    QString chave = QStringLiteral("lixo");
    dm.ACBrEAD1->OnGetChavePrivada(chave);
    EXPECT_TRUE(chave.isEmpty()); // no key file, no key

    QFile arquivo(exe.Path(QStringLiteral("ChavePrivadaEAD.pem")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("-----BEGIN RSA PRIVATE KEY-----\nMIIBOgIBAAJBAK\n-----END RSA PRIVATE KEY-----");
    arquivo.close();
    dm.ACBrEAD1->OnGetChavePrivada(chave);
    EXPECT_EQ(chave,
        QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\r\nMIIBOgIBAAJBAK\r\n"
                       "-----END RSA PRIVATE KEY-----\r\n"));

    dm.sArqChavePrivada = exe.Path(QStringLiteral("outra.pem"));
    dm.ACBrEAD1->OnGetChavePrivada(chave);
    EXPECT_TRUE(chave.isEmpty());
}

TEST_F(DmAcBrTest, ComponentsHoldTheirSettingsAndLinks)
{
    const TACBrECF& ecf = *dm.ACBrECF1;
    EXPECT_EQ(ecf.Porta(), QStringLiteral("procurar"));
    EXPECT_FALSE(ecf.ReTentar());
    EXPECT_TRUE(ecf.DescricaoGrande());
    EXPECT_FALSE(ecf.QuebraLinhaRodape());
    EXPECT_EQ(ecf.DecimaisPreco(), 2);
    EXPECT_EQ(ecf.ArqLOG(), QStringLiteral("acbrlog.txt"));
    EXPECT_EQ(ecf.EAD(), dm.ACBrEAD1.get());
    EXPECT_EQ(
        ecf.MsgPausaRelatorio(), QStringLiteral("Destaque a %dª via, <ENTER> proxima, %d seg."));
    EXPECT_TRUE(ecf.MemoParams().contains(QStringLiteral("Colunas=48")));
    EXPECT_EQ(dm.ACBrBAL1->Porta(), QStringLiteral("COM1"));
    EXPECT_EQ(dm.ACBrNFe1->MAIL(), dm.ACBrMail1.get());
    EXPECT_EQ(dm.ACBrNFe1->FormaEmissao(), TFormaEmissao::teContingencia);
    EXPECT_EQ(dm.ACBrNFe1->AguardarConsultaRet(), 15000);
    EXPECT_EQ(dm.ACBrSPEDPisCofins1->Delimitador(), QStringLiteral("|"));
    EXPECT_EQ(dm.ACBrValidador1->TipoDocto(), TACBrValTipoDocto::docGTIN);
    EXPECT_EQ(dm.ACBrSintegra1->VersaoValidador(), TVersaoValidador::vv524);
    EXPECT_EQ(dm.ACBrSAT1->NomeDLL(), QStringLiteral("c:\\sat\\SAT.DLL"));
    EXPECT_EQ(dm.ACBrSAT1->Ambiente(), TACBrSATAmbiente::taHomologacao);
    EXPECT_EQ(dm.ACBrSATExtratoESCPOS1->PosPrinter(), dm.ACBrPosPrinter1.get());
    EXPECT_FALSE(dm.ACBrSATExtratoFortes1->ImprimeQRCode());
    EXPECT_EQ(dm.ACBrNFSe1->DANFSE(), dm.ACBrNFSeDANFSeFR1.get());
    EXPECT_EQ(dm.ACBrBoleto1->ACBrBoletoFC(), dm.ACBrBoletoFCFortes1.get());
    EXPECT_EQ(dm.ACBrBoletoFCFortes1->ACBrBoleto(), dm.ACBrBoleto1.get());
    EXPECT_EQ(dm.ACBrNFeDANFEFR1->CaptionViaEstabelecimento(), QStringLiteral("Via do Consumidor"));
    EXPECT_DOUBLE_EQ(dm.ACBrNFeDANFEFR1->MargemDireita(), 0.51);
}

} // namespace
