// Whole TEF transactions against the simulated manager: a card sale from request to
// confirmation with its receipt on the virtual printer, the answers a sale can get, a
// manager that went down, a cancellation whose receipt cannot be printed, and the
// recovery of the pending payments of an order.
#include "TEFFixture.h"
#include "db/DBClient.h"

namespace {

// Drives card payments through Paf() against a simulated manager and a virtual printer, and checks
// what each step leaves behind. A test normally starts the manager, makes a sale or plants a kept
// answer, and then confirms, cancels, withdraws or recovers it. The outcome is read from the
// manager's list of transactions, its journal of requests, the recorded dialogs, the kept and
// exchanged files and the printed document. That state lasts for the whole test body, so the
// table-driven tests reset what they compare between cases. A second fixture adds database rows
// and a dataset for an order that was interrupted.
class TEFSimuladorTest : public TEFFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so nothing it does can overwrite the coupon number and
        // value given here.
        TEFFixture::SetUp();
        Paf().gNumeroCupom = QStringLiteral("000123");
        Paf().gValor = QStringLiteral("10,50");
    }

    // A card sale up to its answer; false when it was not approved.
    bool Venda(QString* mensagem = nullptr)
    {
        EXPECT_TRUE(Paf().FuncaoVendaTEF(2));
        bool aprovado = false;
        bool cheque = false;
        QString texto;
        // The return value is false even for an approved sale; the verdict comes back in aprovado
        // and the manager's text in texto. EXPECT is used because gtest's ASSERT macros only
        // compile in functions that return void.
        EXPECT_FALSE(Paf().AnalizaArquivoRetorno(aprovado, texto, cheque, 1, QString()));
        if (mensagem)
            *mensagem = texto;
        return aprovado;
    }

    // The text of the last document printed.
    QString Documento()
    {
        // The current COO serves as both ends of the range, so the journal yields that single
        // document.
        const int coo = Virtual().Dados().COO;
        return TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo)).join(u'\n');
    }

    // The requests that settle a transaction, as "KIND NSU".
    QStringList Fechamentos() const
    {
        QStringList r;
        const QStringList tipos = Tipos();
        // Tipos() is indexed from 0 while Requisicao() counts from 1, hence i + 1 below. Only ATV
        // is skipped: a CRT would be listed too, so this suits tests that plant kept answers
        // instead of selling.
        for (int i = 0; i < tipos.size(); ++i) {
            if (tipos[i] == QStringLiteral("ATV"))
                continue;
            QString nsu;
            const QStringList linhas = FromWin1252(Requisicao(i + 1)).split(QStringLiteral("\r\n"));
            // The prefix is 10 characters long, so "012-000 = 2222" gives "2222". A request
            // without that field is listed as its kind followed by a lone space.
            for (const QString& l : linhas)
                if (l.startsWith(QStringLiteral("012-000 = ")))
                    nsu = l.mid(10);
            r << tipos[i] + u' ' + nsu;
        }
        return r;
    }
};

TEST_F(TEFSimuladorTest, CardSaleIsApprovedPrintedAndConfirmed)
{
    Inicia();
    QString mensagem;
    ASSERT_TRUE(Venda(&mensagem));
    EXPECT_EQ(mensagem, QStringLiteral("TRANSACAO APROVADA"));
    EXPECT_EQ(Paf().gNomeRede, QStringLiteral("REDESIM"));
    EXPECT_EQ(Paf().gNSU, QStringLiteral("100001"));
    EXPECT_TRUE(FileExists(Guardada(1)));
    EXPECT_EQ(Transacoes(), QStringList { QStringLiteral("100001 CRT pendente") });

    ASSERT_TRUE(Paf().ImprimeTransacaoTEF(1, 1, 1, QStringLiteral("0"), QStringLiteral("0"), 0));
    EXPECT_TRUE(Documento().contains(QStringLiteral("COMPROVANTE CRT")));
    EXPECT_TRUE(Documento().contains(QStringLiteral("NSU 100001")));

    ASSERT_TRUE(Paf().ConfirmaTransacao(1, QString()));
    EXPECT_EQ(Transacoes(), QStringList { QStringLiteral("100001 CRT confirmada") });
    // Exactly one ATV is expected, between the sale and its confirmation, and none before the
    // sale.
    EXPECT_EQ(Tipos(),
        (QStringList { QStringLiteral("CRT"), QStringLiteral("ATV"), QStringLiteral("CNF") }));
    // The sale's own cleaning once confirmed.
    Paf().ApagaArquivosTEF(1);
    EXPECT_TRUE(Arquivos("Req").isEmpty());
    EXPECT_TRUE(Arquivos("Resp").isEmpty());
    EXPECT_FALSE(FileExists(Guardada(1)));
    EXPECT_FALSE(FileExists(ExePath(QStringLiteral("IMPRIME.000"))));
    // A sale that goes well must not raise a single dialog.
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(TEFSimuladorTest, WhatASaleGetsFromTheManager)
{
    const struct {
        const char* cenario;
        bool aprovado;
        QString mensagem;
        QString nsu;
        QStringList dialogos;
        double segundos; // at least this long, in fake time
    } casos[] = {
        { "aprovado", true, QStringLiteral("TRANSACAO APROVADA"), QStringLiteral("100001"), {}, 0 },
        { "negado", false, QStringLiteral("TRANSACAO NEGADA"), QString(), {}, 0 },
        // The answer of another request is thrown away; the right one follows.
        { "identificacao", true, QStringLiteral("TRANSACAO APROVADA"), QStringLiteral("100001"), {},
            0 },
        { "sem_status", false, QString(), QString(),
            { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") }, 7 },
        { "sem_resposta", false, QString(), QString(),
            { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") },
            TFuncoesPAF::kEsperaRespostaTEF },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cenario);
        // The manager is stopped before its files are removed and started again afterwards. With
        // both files gone each case begins with an empty history, which is why every approved case
        // can expect NSU 100001 again.
        Para();
        for (const char* f : { "diario.txt", "transacoes.txt" })
            QFile::remove(Pasta() + QLatin1String(f));
        Cenario(QStringLiteral("CRT=") + QLatin1String(caso.cenario));
        Inicia();
        // Cleared after the start, so that only dialogs raised by the sale itself are compared.
        m_dialogos.Limpa();
        const double antes = Relogio().Segundos();
        QString mensagem;
        EXPECT_EQ(Venda(&mensagem), caso.aprovado);
        // Only a lower bound on the fake clock: it proves that a silent manager was really waited
        // for, while the cases with 0 accept any duration.
        EXPECT_GE(Relogio().Segundos() - antes, caso.segundos);
        EXPECT_EQ(mensagem, caso.mensagem);
        // Refused and unanswered sales expect an empty NSU even when the case before them was
        // approved, so a number left over from an earlier sale fails here.
        EXPECT_EQ(Paf().gNSU, caso.nsu);
        EXPECT_EQ(FileExists(Guardada(1)), caso.aprovado);
        EXPECT_EQ(m_dialogos.textos, caso.dialogos);
        // Whatever came, nothing is left in the exchange folders.
        EXPECT_TRUE(Arquivos("Resp").isEmpty());
        EXPECT_TRUE(Arquivos("Req").isEmpty());
        // The kept answer of an approved case would otherwise still be there when the next case,
        // such as "negado" after "aprovado", checks that none exists.
        DeleteFile(Guardada(1));
    }
}

TEST_F(TEFSimuladorTest, AnswerWithStatusFFIsDiscarded)
{
    Cenario(QStringLiteral("CRT=ff"));
    Inicia();
    // The sale's last pause lets the manager answer: both files are there.
    ASSERT_TRUE(Paf().FuncaoVendaTEF(2));
    // Two files must be present first, or the empty folder expected below would prove nothing.
    // Venda() is avoided in this test because it goes on to analyse the answer, after which the
    // folder is already empty.
    ASSERT_EQ(Arquivos("Resp").size(), 2);
    Paf().Verifica_Campo9();
    EXPECT_TRUE(Arquivos("Resp").isEmpty());
}

TEST_F(TEFSimuladorTest, ManagerDownIsRestartedAndTheConfirmationGoesThrough)
{
    Inicia();
    ASSERT_TRUE(Venda());
    Para();
    // Makes the automatic restart possible after Para(). The next test leaves this call out and
    // gets the activation errors instead.
    Lancador();
    ASSERT_TRUE(Paf().ConfirmaTransacao(1, QString()));
    // Has to be an ASSERT: the lines below index pedidos[0], which does not exist when no dialog
    // was shown.
    ASSERT_FALSE(m_dialogos.pedidos.empty());
    EXPECT_EQ(m_dialogos.pedidos[0].text,
        QStringLiteral("Gerenciador padrão desativado e será ativado automaticamente!"));
    EXPECT_EQ(m_dialogos.pedidos[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(Transacoes(), QStringList { QStringLiteral("100001 CRT confirmada") });
    EXPECT_EQ(Tipos().constLast(), QStringLiteral("CNF"));
    // A restart keeps the kept answers: they are what a pending transaction is resolved from.
    EXPECT_TRUE(FileExists(Guardada(1)));
}

TEST_F(TEFSimuladorTest, ManagerThatNeverComesBackLeavesTheTransactionPending)
{
    Inicia();
    ASSERT_TRUE(Venda());
    Para();
    EXPECT_FALSE(Paf().ConfirmaTransacao(1, QString()));
    const QString erro
        = QStringLiteral("Erro ao ativar o GP automaticamente. Proceda a ativação manual!");
    // One warning, then the same error three times before the confirmation gives up. The list is
    // not cleared after the sale, so this also shows that the sale raised no dialog.
    EXPECT_EQ(m_dialogos.textos,
        (QStringList {
            QStringLiteral("Gerenciador padrão desativado e será ativado automaticamente!"), erro,
            erro, erro }));
    EXPECT_TRUE(FileExists(Guardada(1)));
    EXPECT_EQ(Transacoes(), QStringList { QStringLiteral("100001 CRT pendente") });
    // Only the sale reached the journal; neither an ATV nor a CNF was recorded while the manager
    // was down.
    EXPECT_EQ(Tipos(), QStringList { QStringLiteral("CRT") });
}

TEST_F(TEFSimuladorTest, ConfirmationNotTakenInTimeKeepsTheAnswer)
{
    Inicia();
    ASSERT_TRUE(Venda());
    // Set after the sale, with the manager already running, so only the confirmation goes without
    // its status.
    Cenario(QStringLiteral("CNF=sem_status"));
    const double antes = Relogio().Segundos();
    EXPECT_FALSE(Paf().ConfirmaTransacao(1, QString()));
    EXPECT_GE(Relogio().Segundos() - antes, TFuncoesPAF::kEsperaStatusTEF);
    EXPECT_TRUE(FileExists(Guardada(1)));
}

TEST_F(TEFSimuladorTest, CancellationPrintsItsReceiptOrIsWithdrawn)
{
    // The manager undoes an approved cancellation that is not confirmed: with either
    // manager it is printed and confirmed, or withdrawn and reported as not done.
    const struct {
        const char* nome;
        bool discado;
        bool falha;
        QString estado;
        QString pergunta;
    } casos[] = {
        { "dial_printed", true, false, QStringLiteral("100002 CNC confirmada"), QString() },
        { "dial_printer_fails_no_retry", true, true, QStringLiteral("100002 CNC desfeita"),
            QStringLiteral("Impressora não responde. Tentar novamente? ") },
        { "sitef_printed", false, false, QStringLiteral("100002 CNC confirmada"), QString() },
        { "sitef_printer_fails_no_retry", false, true, QStringLiteral("100002 CNC desfeita"),
            QStringLiteral("Impressora não responde. Tentar novamente? ") },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Para();
        for (const char* f : { "diario.txt", "transacoes.txt" })
            QFile::remove(Pasta() + QLatin1String(f));
        // The TEF type has to agree with the manager being started: 0 goes with the dial one, 1
        // with the other.
        Paf().sTipoTef = caso.discado ? 0 : 1;
        Inicia(caso.discado);
        ASSERT_TRUE(Venda());
        // The sale is confirmed first, so what gets cancelled is a finished transaction. It took
        // NSU 100001, which leaves 100002 for the cancellation.
        ASSERT_TRUE(Paf().ConfirmaTransacao(1, QString()));
        m_dialogos.Limpa();
        // Injected only now, so the fault can hit nothing but the printing of the cancellation
        // receipt.
        if (caso.falha)
            Virtual().InjetaFalha(
                QStringLiteral("LinhaRelatorioGerencial"), TECFVirtualFalha::SemResposta);
        EXPECT_EQ(Paf().CancelaTransacaoTEF(1, QString()), !caso.falha);
        EXPECT_EQ(
            Transacoes(), (QStringList { QStringLiteral("100001 CRT cancelada"), caso.estado }));
        // contains() compares whole texts, not parts of them, so the question must match to the
        // last character, including its trailing space.
        EXPECT_EQ(m_dialogos.textos.contains(caso.pergunta), caso.falha);
        if (!caso.falha) {
            EXPECT_TRUE(Documento().contains(QStringLiteral("CANCELAMENTO")));
        }
        EXPECT_FALSE(FileExists(Guardada(0)));
        EXPECT_FALSE(FileExists(Guardada(1)));
        EXPECT_TRUE(Arquivos("Resp").isEmpty());
        // A failed receipt can leave the management report open. The fault is removed first and
        // the report closed after it, so the next case finds the printer free.
        Virtual().LimpaFalhas();
        if (Ecf().Estado() != TACBrECFEstado::estLivre)
            Ecf().FechaRelatorio();
    }
}

TEST_F(TEFSimuladorTest, WithdrawalTellsTheOperatorWhatWasUndone)
{
    // Started once for all cases, with no reset in the loop, so the journal accumulates and can be
    // counted at the end.
    Inicia();
    const QString inicio = QStringLiteral("Cancelada a Transação\r\rRede:   REDESIM\rNSU:    7\r");
    const QString reter = QStringLiteral("Transação nao efetuada. Favor reter o cupom!!!");
    const struct {
        const char* nome;
        int tipoTef;
        QString valor; // the kept answer's 003-000, none when empty
        bool exibe;
        QStringList dialogos;
    } casos[] = {
        { "dial_cents", 0, QStringLiteral("1250"), false,
            { inicio + QStringLiteral("Valor:  12,50") } },
        { "dial_comma_unchanged", 2, QStringLiteral("12,50"), false,
            { inicio + QStringLiteral("Valor:  12,50") } },
        { "dial_no_value", 0, QString(), false, { inicio } },
        { "sitef_told", 1, QStringLiteral("1250"), true, { reter } },
        { "sitef_silent", 1, QStringLiteral("1250"), false, {} },
    };
    // Types 0 and 2 show the network, NSU and value even with exibe false; type 1 shows its fixed
    // text only when exibe is true. A value without a comma is read as cents, so 1250 becomes
    // 12,50, while 12,50 stays as it is.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Paf().sTipoTef = caso.tipoTef;
        QStringList linhas { QStringLiteral("000-000 = CRT") };
        if (!caso.valor.isEmpty())
            linhas << QStringLiteral("003-000 = ") + caso.valor;
        linhas << QStringLiteral("010-000 = REDESIM") << QStringLiteral("012-000 = 7")
               << QStringLiteral("999-999 = 0");
        // The kept answer is written directly, without a sale, so the test controls exactly which
        // fields it holds.
        Guarda(1, linhas);
        m_dialogos.Limpa();
        EXPECT_TRUE(Paf().NaoConfirmaTransacao(1, QString(), caso.exibe));
        EXPECT_EQ(m_dialogos.textos, caso.dialogos);
        EXPECT_TRUE(Paf().gNSU.isEmpty());
        EXPECT_FALSE(FileExists(Guardada(1)));
    }
    // One NCN for each row of the table, whether or not the operator was told; adding a row means
    // raising this number.
    EXPECT_EQ(Tipos().count(QStringLiteral("NCN")), 5);
}

// The pending payments of an order after an interruption.
class TEFPendenciaTest : public TEFSimuladorTest {
protected:
    // The SQL texts below repeat 9001 as a literal, so changing this constant alone would separate
    // the dataset from the database rows.
    static constexpr int kPedido = 9001;

    void SetUp() override
    {
        TEFSimuladorTest::SetUp();
        // Rows from an earlier run are removed first, because the inserts use fixed ids. COO 77 is
        // cleared as well, since UltimoCupom() gives that number to its order.
        Sql(QStringLiteral("delete from pedido_formapag where idpedido = 9001"));
        Sql(QStringLiteral("delete from pedido where id = 9001 or coo = 77"));
        for (int id : { 9001, 9002 })
            Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, "
                               "tipo_documento, vincular) values (%1, 9001, 1, 1, 'S')")
                    .arg(id));
        // The fields have to be defined before CreateDataSet(), which builds the empty in-memory
        // dataset from them.
        m_cds.AddField(QStringLiteral("IDPEDIDO"), ftInteger);
        m_cds.AddField(QStringLiteral("CONFIRMADO"), ftString, 1);
        m_cds.CreateDataSet();
    }

    void Pagamentos(const QString& confirmado)
    {
        for (int i = 0; i < 2; ++i) {
            m_cds.Append();
            m_cds.FieldByName(QStringLiteral("IDPEDIDO"))->SetAsInteger(kPedido);
            m_cds.FieldByName(QStringLiteral("CONFIRMADO"))->SetAsString(confirmado);
            m_cds.Post();
        }
        // Appending leaves the cursor on the last row, so it is moved back to the first before the
        // dataset is handed over.
        m_cds.First();
    }

    // The last coupon of the day on this register and printer, completed or not.
    void UltimoCupom(bool completo)
    {
        // The order and the control record below share COO 77. The completed flag is stored in
        // confirmada, separately from the CONFIRMADO field that Pagamentos() puts in the dataset.
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, confirmada, coo, numserieecf) "
                           "values (9001, 1, 1, 1, 1, '%1', 77, '%2')")
                .arg(completo ? QStringLiteral("S") : QStringLiteral("N"), Ecf().NumSerie()));
        Sql(QStringLiteral("insert into controledocecf (id, coo, sigla, data, caixa, idempresa) "
                           "values (9001, 77, 'RV', '2024-03-05', '%1', 1)")
                .arg(Paf().gCaixa));
    }

    // Kept answers of payments 1 and 2 (NSU 1111 and 2222).
    void Guardadas()
    {
        for (int n : { 1, 2 }) {
            // Repeats the payment's digit four times: n = 2 gives "2222", and the 027-000 field
            // then becomes "FIN2222".
            const QString nsu = QString(4, QChar(u'0' + n));
            Guarda(n,
                { QStringLiteral("000-000 = CRT"), QStringLiteral("001-000 = 090000"),
                    QStringLiteral("002-000 = 000123"), QStringLiteral("003-000 = 1050"),
                    QStringLiteral("010-000 = REDESIM"), QStringLiteral("012-000 = ") + nsu,
                    QStringLiteral("022-000 = 05032024"), QStringLiteral("023-000 = 090000"),
                    QStringLiteral("027-000 = FIN") + nsu, QStringLiteral("999-999 = 0") });
        }
    }

    TClientDataSet m_cds;
};

TEST_F(TEFPendenciaTest, PendingPaymentsAreResolvedHighestFirst)
{
    const QString desfeita = QStringLiteral("Cancelada a Transação\r\rRede:   REDESIM\rNSU:    %1\r"
                                            "Valor:  10,50");
    const QString reter = QStringLiteral("Transação nao efetuada. Favor reter o cupom!!!");
    // With type 0 the dataset's CONFIRMADO decides: N sends NCN, S sends CNC. With type 1 the
    // coupon decides, and the rows give CONFIRMADO the opposite value to show it: a completed
    // coupon with N is confirmed, an incomplete one with S is undone. Closing the coupon undoes it
    // even when completed. Type 1 also gives one message for both payments, not one each.
    const struct {
        const char* nome;
        int tipoTef;
        QString cnc;
        QString confirmado;
        bool completo;
        bool fechamento;
        QStringList requisicoes;
        QStringList dialogos;
    } casos[] = {
        { "dial_not_confirmed", 0, QString(), QStringLiteral("N"), true, false,
            { QStringLiteral("NCN 2222"), QStringLiteral("NCN 1111") },
            { desfeita.arg(2222), desfeita.arg(1111) } },
        { "dial_confirmed_cancellation_refused", 0, QStringLiteral("negado"), QStringLiteral("S"),
            true, false, { QStringLiteral("CNC 2222"), QStringLiteral("CNC 1111") },
            { QStringLiteral("TRANSACAO NEGADA"), QStringLiteral("TRANSACAO NEGADA") } },
        // Each cancellation's receipt is printed and confirmed; payment 1 is still there
        // to be cancelled after payment 2.
        { "dial_confirmed_cancellations_printed", 0, QStringLiteral("aprovado"),
            QStringLiteral("S"), true, false,
            { QStringLiteral("CNC 2222"), QStringLiteral("CNF 100001"), QStringLiteral("CNC 1111"),
                QStringLiteral("CNF 100002") },
            {} },
        { "sitef_coupon_completed", 1, QString(), QStringLiteral("N"), true, false,
            { QStringLiteral("CNF 2222"), QStringLiteral("CNF 1111") },
            { QStringLiteral("Transação TEF efetuada. Favor re-imprimir último cupom.\r\n"
                             "NSU(s): 2222,1111\r\nPara Rede Cielo utilizar últimos 6 digitos") } },
        { "sitef_coupon_not_completed", 1, QString(), QStringLiteral("S"), false, false,
            { QStringLiteral("NCN 2222"), QStringLiteral("NCN 1111") }, { reter } },
        { "sitef_while_closing_the_coupon", 1, QString(), QStringLiteral("S"), true, true,
            { QStringLiteral("NCN 2222"), QStringLiteral("NCN 1111") }, { reter } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Para();
        for (const char* f : { "diario.txt", "transacoes.txt" })
            QFile::remove(Pasta() + QLatin1String(f));
        // UltimoCupom() inserts the same ids for every case, so its rows must go first. The
        // payment rows made in SetUp() stay for all cases.
        Sql(QStringLiteral("delete from pedido where id = 9001"));
        Sql(QStringLiteral("delete from controledocecf"));
        // Pagamentos() only appends, so without this the rows of earlier cases would pile up.
        m_cds.EmptyDataSet();
        Cenario(QStringLiteral("CNC=") + caso.cnc);
        Inicia();
        Paf().sTipoTef = caso.tipoTef;
        UltimoCupom(caso.completo);
        Pagamentos(caso.confirmado);
        Guardadas();
        m_dialogos.Limpa();
        Paf().VerificaResolvePendenciaTEF(&m_cds, caso.fechamento, true);
        // The order matters: payment 2 is settled before payment 1. In the printed case each CNF
        // carries the NSU of the new cancellation, 100001 and then 100002, not that of the kept
        // payment.
        EXPECT_EQ(Fechamentos(), caso.requisicoes);
        EXPECT_EQ(m_dialogos.textos, caso.dialogos);
        EXPECT_FALSE(FileExists(Guardada(1)));
        EXPECT_FALSE(FileExists(Guardada(2)));
    }
}

TEST_F(TEFPendenciaTest, AReportLeftOpenIsClosedFirst)
{
    Inicia();
    Pagamentos(QStringLiteral("N"));
    // Leaves the printer in the middle of a report, a state the recovery has to end by itself. No
    // answers are kept here, so the closing cannot depend on finding one.
    Ecf().AbreRelatorioGerencial(0);
    Paf().VerificaResolvePendenciaTEF(&m_cds, false, false);
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estLivre);
}

} // namespace
