// The TEF requests as the simulated manager receives them: the bytes of each kind for
// the dial manager and the SiTef client, the folders of the settings, and what a request
// does not send.
#include "TEFFixture.h"

#include <functional>

namespace {

// The line that closes a request. The kept answer ends with it as well, so the lists built from
// that answer already carry it.
const QString kFim = QStringLiteral("999-999 = 0");

// An approved dial answer as the manager left it, kept for payment 1.
const QStringList kGuardada {
    QStringLiteral("000-000 = CRT"),
    QStringLiteral("001-000 = 101010"),
    QStringLiteral("002-000 = 000123"),
    QStringLiteral("003-000 = 1050"),
    QStringLiteral("004-000 = 0"),
    QStringLiteral("009-000 = 0"),
    QStringLiteral("010-000 = REDESIM"),
    QStringLiteral("011-000 = 00"),
    QStringLiteral("012-000 = 100007"),
    QStringLiteral("022-000 = 05032024"),
    QStringLiteral("023-000 = 092959"),
    QStringLiteral("027-000 = FIN100007"),
    QStringLiteral("028-000 = 2"),
    QStringLiteral("029-001 = \"A\""),
    QStringLiteral("029-002 = \"B\""),
    QStringLiteral("abc-000 = linha estranha"),
    QStringLiteral("999-999 = 0"),
};

// Fills the settings that the requests are built from, with line breaks planted in the coupon
// number and the company name to show that they are stripped before sending.
class TEFRequisicaoTest : public TEFFixture {
protected:
    void SetUp() override
    {
        TEFFixture::SetUp();
        Paf().gNumeroCupom = QStringLiteral("000\r123");
        Paf().gValor = QStringLiteral("10,50");
        Paf().gNOME_APLICACAO = QStringLiteral("PELKCOMANDA");
        Paf().gNOME_EXECUTAVEL = QStringLiteral("Pelk.exe");
        Paf().gVERSAO = QStringLiteral("16.0.0.1");
        // A line break in a value must not start a field of its own.
        Paf().gRazao_social = QStringLiteral("RESTAURANTE\r\n003-000 = 1");
    }

    // The time of m_inicio plus some seconds, in the form used as a request's identification.
    // TDateTime counts days, hence the division by 86400: from 09:30:00, one second gives 093001.
    QString Hora(double segundos) const
    {
        return FormatDateTime(
            QStringLiteral("hhnnss"), TDateTime(m_inicio.Value() + segundos / 86400));
    }

    // Must be set by the test right before the call under test, because each pause moves the fake
    // clock on.
    TDateTime m_inicio;
};

TEST_F(TEFRequisicaoTest, EachKindAndManagerSendsItsLinesInOrder)
{
    Inicia();
    // The sale, cheque, administrative and recharge requests get no answer and the cancellation is
    // denied. The calls are still expected to return true, because what is checked here is the
    // sending and not the outcome.
    Cenario(QStringLiteral("CRT=sem_resposta\nCHQ=sem_resposta\nADM=sem_resposta\n"
                           "CEL=sem_resposta\nCNC=negado\n"));
    const QString cupom = QStringLiteral("002-000 = 000123");
    const QString valor = QStringLiteral("003-000 = 10,50");
    // The last line shows the stripped break: the text after it stays glued to the company name
    // instead of becoming a second 003-000 field.
    const QStringList discado {
        QStringLiteral("004-000 = 0"),
        QStringLiteral("701-000 = PELKCOMANDA v16.0.0.1"),
        QStringLiteral("706-000 = 3"),
        QStringLiteral("716-000 = RESTAURANTE003-000 = 1"),
    };
    // The SiTef lines carry no company name. The 210-084 value begins with the first six
    // characters of the application name, PELKCO out of PELKCOMANDA.
    const QStringList sitef {
        QStringLiteral("004-000 = R$"),
        QStringLiteral("210-084 = PELKCO1610"),
        QStringLiteral("701-034 = 4"),
    };
    // Administrative requests have no coupon or amount, and they name the executable where a sale
    // names the application.
    const QStringList admDiscado {
        QStringLiteral("701-000 = Pelk.exe v16.0.0.1"),
        QStringLiteral("706-000 = 3"),
        QStringLiteral("716-000 = RESTAURANTE003-000 = 1"),
    };
    // The same field is sent twice. Since the bytes are compared, the order of the two lines
    // counts.
    const QStringList admSitef {
        QStringLiteral("210-084 = LUXTCW0965"),
        QStringLiteral("210-084 = Pelk.e1610"),
        QStringLiteral("701-034 = 4"),
    };
    // The recharge lines are the same for both managers tried. The arguments are passed with
    // breaks inside, "1\\r1" and "91234\\n5678", and must arrive joined.
    const QStringList cel {
        QStringLiteral("150-001 = 11"),
        QStringLiteral("150-002 = 912345678"),
        QStringLiteral("210-036 = 01001000"),
    };
    // The kept answer's lines each kind carries over, in the answer's order.
    const QStringList cnf { kGuardada[2], kGuardada[6], kGuardada[8], kGuardada[11], kFim };
    // An undo carries the same lines as a confirmation except for the coupon, 002-000. The entries
    // are picked by position, so a line inserted into kGuardada shifts these lists and the removal
    // of entry 8 in a later test.
    const QStringList ncn { kGuardada[6], kGuardada[8], kGuardada[11], kFim };
    const QStringList cnc { kGuardada[3], kGuardada[4], kGuardada[6], kGuardada[8], kGuardada[9],
        kGuardada[10], kGuardada[11], kFim };

    // One kind of request under one manager setting. The field resto holds what follows the first
    // two lines, which the loop builds itself.
    struct Caso {
        const char* nome;
        int tipoTef;
        const char* tipo;
        std::function<bool(TFuncoesPAF&)> executa;
        // The identification: the new one (gIdentifica), or the time the call began.
        bool novaIdentificacao;
        QStringList resto;
    };
    // Sale kind 2 must send CRT and kind 1 CHQ.
    const auto venda = [](int t) { return [t](TFuncoesPAF& p) { return p.FuncaoVendaTEF(t); }; };
    const auto adm = [](TFuncoesPAF& p) { return p.FuncaoAdministrativaTEF(); };
    const auto recarga = [](TFuncoesPAF& p) {
        return p.FuncaoVendaRecarga(
            QStringLiteral("1\r1"), QStringLiteral("91234\n5678"), QStringLiteral("01001000"));
    };
    const auto ativo = [](TFuncoesPAF& p) { return p.VerificaGerenciadorPadrao(QString()); };
    // Confirmation, undo and cancellation name payment 1, whose kept answer the loop writes before
    // each case.
    const auto confirma = [](TFuncoesPAF& p) { return p.ConfirmaTransacao(1, QString()); };
    const auto desfaz = [](TFuncoesPAF& p) { return p.NaoConfirmaTransacao(1, QString(), false); };
    const auto cancela = [](TFuncoesPAF& p) { return p.CancelaTransacaoTEF(1, QString()); };
    // Manager type 2 is expected to send the same lines as type 0. The check of the manager, ATV,
    // has nothing between its identification and the end line.
    const Caso casos[] = {
        { "ATV", 0, "ATV", ativo, true, {} },
        { "CRT_dial", 0, "CRT", venda(2), true, QStringList { cupom, valor } + discado },
        { "CRT_sitef", 1, "CRT", venda(2), true, QStringList { cupom, valor } + sitef },
        { "CRT_dial_2", 2, "CRT", venda(2), true, QStringList { cupom, valor } + discado },
        { "CHQ_dial", 0, "CHQ", venda(1), true, QStringList { cupom, valor } + discado },
        { "CHQ_sitef", 1, "CHQ", venda(1), true, QStringList { cupom, valor } + sitef },
        { "CHQ_dial_2", 2, "CHQ", venda(1), true, QStringList { cupom, valor } + discado },
        { "ADM_dial", 0, "ADM", adm, true, admDiscado },
        { "ADM_sitef", 1, "ADM", adm, true, admSitef },
        { "ADM_dial_2", 2, "ADM", adm, true, admDiscado },
        { "CEL_dial", 0, "CEL", recarga, true, cel },
        { "CEL_sitef", 1, "CEL", recarga, true, cel },
        { "CNF_dial", 0, "CNF", confirma, false, cnf },
        { "CNF_sitef", 1, "CNF", confirma, false, cnf },
        { "CNF_dial_2", 2, "CNF", confirma, false, cnf },
        { "NCN_dial", 0, "NCN", desfaz, false, ncn },
        { "NCN_sitef", 1, "NCN", desfaz, false, ncn },
        { "NCN_dial_2", 2, "NCN", desfaz, false, ncn },
        { "CNC_dial", 0, "CNC", cancela, true, cnc },
        { "CNC_sitef", 1, "CNC", cancela, true, cnc },
        { "CNC_dial_2", 2, "CNC", cancela, true, cnc },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Paf().sTipoTef = caso.tipoTef;
        // Written again for each case, so that none depends on what the one before did to the kept
        // answer.
        Guarda(1, kGuardada);
        // An answer left by the previous case could otherwise be taken for the answer to this one.
        for (const QString& f : Arquivos("Resp"))
            QFile::remove(Pasta() + QStringLiteral("Resp/") + f);
        m_inicio = Now();
        EXPECT_TRUE(caso.executa(Paf()));
        const QStringList tipos = Tipos();
        // The diary grows over all the cases and a call may send ATV first, so the last entry of
        // the kind is the one wanted. Requests are numbered from 1: for ATV, CRT the index is 1
        // and n is 2, the file 002_IntPos.001. A kind that is not found gives -1 + 1 = 0 and stops
        // at the assertion.
        const int n = static_cast<int>(tipos.lastIndexOf(QLatin1String(caso.tipo))) + 1;
        ASSERT_GT(n, 0);
        // Confirmation and undo are identified by the time the call began, so no pause may come
        // before their request is built.
        const QString identificacao = caso.novaIdentificacao ? Paf().gIdentifica : Hora(0);
        // The end line is added unless resto already closes with it. The empty test comes first
        // because constLast needs a list with at least one entry.
        const QStringList esperado
            = QStringList { QStringLiteral("000-000 = ") + QLatin1String(caso.tipo),
                  QStringLiteral("001-000 = ") + identificacao }
            + caso.resto
            + (caso.resto.isEmpty() || caso.resto.constLast() != kFim ? QStringList { kFim }
                                                                      : QStringList {});
        // The decoded comparison gives a readable message on failure, and the one after it settles
        // the exact bytes.
        EXPECT_EQ(FromWin1252(Requisicao(n)), FromWin1252(Bytes(esperado)));
        EXPECT_EQ(Requisicao(n), Bytes(esperado));
        // Nothing half-written stays behind in the request folder.
        EXPECT_FALSE(Arquivos("Req").contains(QStringLiteral("IntPos.tmp")));
    }
}

TEST_F(TEFRequisicaoTest, SaleIdentificationIsTheTimeTheRequestWasBuilt)
{
    Inicia();
    Cenario(QStringLiteral("CRT=sem_resposta\n"));
    m_inicio = Now();
    ASSERT_TRUE(Paf().FuncaoVendaTEF(2));
    // One second of pause comes before the request is built.
    EXPECT_EQ(Paf().gIdentifica, Hora(1));
    // The diary has this single entry, so the sale sent no ATV before its own request, and the
    // manager received the identification the program keeps.
    EXPECT_EQ(Diario(), QStringList { QStringLiteral("CRT ") + Hora(1) });
}

TEST_F(TEFRequisicaoTest, AnotherSaleKindSendsNothing)
{
    PainelGravado painel;
    Paf().Painel = &painel;
    // The progress text appears even for a kind that is not sent, so it is set before the kind is
    // refused.
    EXPECT_FALSE(Paf().FuncaoVendaTEF(3));
    // No simulator runs in this test, so a request that had been sent would still be in the
    // folder.
    EXPECT_TRUE(Arquivos("Req").isEmpty());
    EXPECT_EQ(painel.Textos, QStringList { QStringLiteral("Realizando TEF venda.") });
    // The panel lives on this test's stack, so the pointer is cleared before the teardown can use
    // it.
    Paf().Painel = nullptr;
}

TEST_F(TEFRequisicaoTest, FoldersComeFromTheSettings)
{
    // The Windows default folder is recognised in either case and mapped to /Tef_Dial/, while
    // another folder is kept as given. Type 1 selects ClientSitef.exe, and types 0 and 2 select
    // Tef_dial.exe.
    const struct {
        const char* nome;
        QString pasta;
        int tipoTef;
        QString req, resp, gt;
    } casos[] = {
        { "windows_default_dial", QStringLiteral("C:\\Tef_Dial\\"), 0,
            QStringLiteral("/Tef_Dial/Req/"), QStringLiteral("/Tef_Dial/Resp/"),
            QStringLiteral("/Tef_Dial/Tef_dial.exe") },
        { "windows_default_sitef", QStringLiteral("c:\\tef_dial\\"), 1,
            QStringLiteral("/Tef_Dial/Req/"), QStringLiteral("/Tef_Dial/Resp/"),
            QStringLiteral("/Tef_Dial/ClientSitef.exe") },
        { "local_folder", QStringLiteral("/opt/tef/"), 2, QStringLiteral("/opt/tef/Req/"),
            QStringLiteral("/opt/tef/Resp/"), QStringLiteral("/opt/tef/Tef_dial.exe") },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Paf().gPathTEF = caso.pasta;
        Paf().sTipoTef = caso.tipoTef;
        // The paths are derived from the two settings above, so those have to be in place before
        // this call.
        Paf().CarregarDadosPathTEF();
        EXPECT_EQ(Paf().gPathReqTEF, caso.req);
        EXPECT_EQ(Paf().gPathRespTEF, caso.resp);
        EXPECT_EQ(Paf().gPathGT, caso.gt);
    }
}

TEST_F(TEFRequisicaoTest, ManagerThatNeverAnswersIsInactiveAfterSevenSeconds)
{
    // Measured as a difference, because the clock adds up all the pauses since it was created.
    // With no manager running they return at once, so the seven seconds pass just on the fake
    // clock.
    const double antes = Relogio().Segundos();
    EXPECT_FALSE(Paf().VerificaGerenciadorPadrao(QStringLiteral("111111")));
    EXPECT_DOUBLE_EQ(Relogio().Segundos() - antes, 7.0);
    // The request waits in the folder; the caller's identification is back.
    EXPECT_EQ(Arquivos("Req"), QStringList { QStringLiteral("IntPos.001") });
    EXPECT_EQ(Paf().gIdentifica, QStringLiteral("111111"));
}

TEST_F(TEFRequisicaoTest, SitefConfirmationWithoutNSUIsNotSent)
{
    // The simulator's mode and sTipoTef are set separately and have to agree.
    Inicia(false);
    Paf().sTipoTef = 1;
    QStringList semNSU = kGuardada;
    semNSU.removeAt(8);
    Guarda(1, semNSU);
    // What an earlier payment left must be neither confirmed nor reported for this one.
    Paf().gNSU = QStringLiteral("100001");
    // The call returns true although no CNF goes out: the diary holds nothing but the manager
    // check.
    EXPECT_TRUE(Paf().ConfirmaTransacao(1, QString()));
    EXPECT_EQ(Tipos(), QStringList { QStringLiteral("ATV") });
    EXPECT_TRUE(Paf().gNSU.isEmpty());
}

TEST_F(TEFRequisicaoTest, RequestNotSentWhileTheManagerHasNotTakenTheLastOne)
{
    // No manager running: an earlier request still waits in the folder.
    const QByteArray antiga = Bytes({ QStringLiteral("000-000 = CRT"), kFim });
    Grava(Pasta() + QStringLiteral("Req/IntPos.001"), antiga);
    // All four run against the same waiting file, which is possible because none of them may
    // remove or replace it.
    const struct {
        const char* nome;
        std::function<bool(TFuncoesPAF&)> envia;
    } casos[] = {
        { "sale", [](TFuncoesPAF& p) { return p.FuncaoVendaTEF(2); } },
        { "administrative", [](TFuncoesPAF& p) { return p.FuncaoAdministrativaTEF(); } },
        { "recharge",
            [](TFuncoesPAF& p) {
                return p.FuncaoVendaRecarga(
                    QStringLiteral("11"), QStringLiteral("999999999"), QStringLiteral("01001000"));
            } },
        { "manager_check",
            [](TFuncoesPAF& p) { return p.VerificaGerenciadorPadrao(QStringLiteral("111111")); } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_FALSE(caso.envia(Paf()));
        // The waiting request is the one the manager will read; nothing else is left.
        EXPECT_EQ(Arquivos("Req"), QStringList { QStringLiteral("IntPos.001") });
        // The file name alone would not reveal an overwritten request, so the bytes are compared
        // too.
        EXPECT_EQ(Le(Pasta() + QStringLiteral("Req/IntPos.001")), antiga);
    }
}

TEST_F(TEFRequisicaoTest, ManagerProgramThatCannotStartIsReported)
{
    // Missing: nothing to start, the folders are cleaned all the same.
    Grava(Pasta() + QStringLiteral("Req/INTPOS.001"), "x");
    // The kept answer lies outside the manager's folder and must survive the cleaning.
    Guarda(1, kGuardada);
    EXPECT_TRUE(Paf().AbreGerenciadorPadrao());
    EXPECT_TRUE(Arquivos("Req").isEmpty());
    EXPECT_TRUE(FileExists(Guardada(1)));
    EXPECT_TRUE(m_dialogos.pedidos.empty());
    // There but not a program.
    Grava(Paf().gPathGT, "nao e um programa");
    // Grava creates the file without execute permission, which Lancador sets explicitly, so the
    // start fails. Unlike a missing program, this returns false and tells the user.
    EXPECT_FALSE(Paf().AbreGerenciadorPadrao());
    EXPECT_EQ(m_dialogos.textos, QStringList { QStringLiteral("Applicativo GP não encontrado!") });
}

} // namespace
