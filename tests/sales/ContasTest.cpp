// Accounts receivable and payable: the instalments of an order, settlements with their
// remainders and cash movements, reversals, the settlement by boleto number and by ID,
// and the boleto flags and counters.
#include "SalesFixture.h"
#include "rtl/Currency.h"

namespace {

// Exercises the accounts code of DmTrevolo against a real database and judges it by SQL queries on
// the stored rows. Settling and reversing have no method of their own here: a test edits the
// current row of CdsContas, raises sProcessoQui or sRemoveQui, and saves through GravaDados, which
// then also writes or deletes linked rows and adds the cash movement. Those flags are shared state
// on the data module, so they are set just before the save. A movement needs a register opened
// first with AbreCaixa. Two further methods settle straight in the table, by ID and by boleto
// number, without these flags.
constexpr int kPedido = 42;

class ContasTest : public SalesFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the deletes and the module settings below rely on what it
        // sets up. The tables are emptied since tests count rows and read whole tables without a
        // filter.
        SalesFixture::SetUp();
        for (const char* tabela :
            { "contas", "cheques", "bancos", "caixa_mov", "caixa", "usuarios" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        // User 7 is the default operator of AbreCaixa; operator 99, used by one case, has no row
        // on purpose.
        Sql(QStringLiteral("insert into usuarios (id, usuario) values (7, 'MARIA')"));
        // The same register number that AbreCaixa stores in CAIXA; change both together.
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
        // A test may end with one of these still set, as the payable reversal does with
        // sRemoveQui, so they start from zero here.
        DmTrevolo->sTipoConta = 0;
        DmTrevolo->sProcessoQui = 0;
        DmTrevolo->sRemoveQui = 0;
        DmTrevolo->sValorQuitacao = 0;
    }

    // Reads the current row, so the result depends on the last Dados_Contas or Append. The dataset
    // owns the field.
    TField* Conta(const char* nome) const
    {
        return DmTrevolo->CdsContas->FieldByName(QLatin1String(nome));
    }

    // One open receivable of order 42 worth `valor`, due 31/03/2026, saved; its ID.
    int NovaConta(double valor, int tipo = 0)
    {
        // A new row takes its TIPO from this member, so it is kept equal to the argument passed
        // below. It stays set after the return.
        DmTrevolo->sTipoConta = tipo;
        // One instalment at 30 days: 1 March plus 30 days gives 31 March. EXPECT is used because
        // ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(DmTrevolo->Gerar_Contas(tipo, kPedido, 0, 5, 1, QStringLiteral("30"),
            QStringLiteral("CLIENTE"), QStringLiteral("123"), EncodeDate(2026, 3, 1), valor));
        // IDs come from a rising generator, so the highest one belongs to the row just saved.
        return static_cast<int>(Numero(QStringLiteral("select max(id) from contas")));
    }

    // A register of this point of sale opened on `data` by `operador`, kept current in
    // CdsCaixa.
    void AbreCaixa(TDateTime data, int operador = 7)
    {
        // This first call only opens the dataset so that a row can be appended; its result is
        // ignored because no register need exist yet. The call after the save must find the new
        // row.
        DmTrevolo->Dados_Caixa(data, false);
        TClientDataSet* caixa = DmTrevolo->CdsCaixa.get();
        caixa->Append();
        caixa->FieldByName(QStringLiteral("DATA_ABERTURA"))->SetAsDateTime(data);
        caixa->FieldByName(QStringLiteral("CAIXA"))->SetAsString(QStringLiteral("001"));
        caixa->FieldByName(QStringLiteral("IDFUNC"))->SetAsInteger(3);
        caixa->FieldByName(QStringLiteral("IDOPERADOR"))->SetAsInteger(operador);
        // A failed ASSERT leaves only this helper, and the calling test goes on without a
        // register.
        ASSERT_TRUE(GravaDados(caixa));
        ASSERT_TRUE(DmTrevolo->Dados_Caixa(data, true));
    }

    // Settles account `id` as the account windows do: paid `pago`, the row's other
    // amounts as given.
    bool Quita(int id, double pago, double juros = 0, double multa = 0)
    {
        // Loads the account and makes it the current row, which Conta then edits.
        EXPECT_TRUE(DmTrevolo->Dados_Contas(id));
        DmTrevolo->CdsContas->Edit();
        Conta("JUROS")->SetAsFloat(juros);
        Conta("MULTA")->SetAsFloat(multa);
        // The flag turns the next save into a settlement of sValorQuitacao. It is lowered right
        // after, so that a later NovaConta is saved as a plain row.
        DmTrevolo->sProcessoQui = 1;
        DmTrevolo->sValorQuitacao = pago;
        // The result is kept aside so that the flag is lowered on failure too. After a failed save
        // the edit can still be pending in CdsContas, and the caller has to cancel it.
        const bool ok = GravaDados(DmTrevolo->CdsContas.get());
        DmTrevolo->sProcessoQui = 0;
        return ok;
    }

    // The rows of a query as one text, a line each (see ::Linhas).
    static std::string Linhas(const QString& consulta)
    {
        // The leading :: reaches the free function; without it the method would find itself.
        // Fields are joined by a bar, a null shows as empty text, and a query without rows gives
        // an empty string.
        return ::Linhas(consulta).join(QLatin1Char('\n')).toStdString();
    }

    // The day the code under test takes as today, as the expected 14/03/2026 stamps show.
    // GravaQuitacaoDocumento is the exception: it stores the server's own date.
    const TDateTime hoje = EncodeDate(2026, 3, 14);
    const TDateTime ontem = EncodeDate(2026, 3, 13);
};

// Terms count from the base date: 1 March plus 30 days is 31 March, plus 60 is 30 April. The third
// instalment has no term of its own and repeats the last one. The value is that of each
// instalment, not a total to split, so three rows of 100 are expected.
TEST_F(ContasTest, InstalmentsFollowTheDaysOfThePaymentTerms)
{
    DmTrevolo->sTipoConta = 0;
    ASSERT_TRUE(DmTrevolo->Gerar_Contas(0, kPedido, 0, 5, 3, QStringLiteral("30/60"),
        QStringLiteral("JOAO"), QStringLiteral("12345678901"), EncodeDate(2026, 3, 1), 100));
    EXPECT_EQ(Linhas(QStringLiteral("select idpedido, tipo, numconta, serie, data_venc, "
                                    "valor_conta, status, contato, doc_contato, idempresa, "
                                    "data_lanc from contas order by serie")),
        "42|0|0000000042|1|31/03/2026|100|0|JOAO|12345678901|1|14/03/2026\n"
        "42|0|0000000042|2|30/04/2026|100|0|JOAO|12345678901|1|14/03/2026\n"
        "42|0|0000000042|3|30/04/2026|100|0|JOAO|12345678901|1|14/03/2026");
    // Generating leaves the dataset closed, so callers must open it again before using Conta.
    EXPECT_FALSE(DmTrevolo->CdsContas->Active());

    // The lookup matches order and type together and fills CdsContasAux, not CdsContas. The same
    // order with type 1, or order 43, finds nothing.
    EXPECT_TRUE(DmTrevolo->Dados_ContasPedido(kPedido, 0));
    EXPECT_EQ(DmTrevolo->CdsContasAux->RecordCount(), 3);
    EXPECT_FALSE(DmTrevolo->Dados_ContasPedido(kPedido, 1));
    EXPECT_FALSE(DmTrevolo->Dados_ContasPedido(43, 0));
}

TEST_F(ContasTest, NoInstalmentsIsASuccessWithNothingWritten)
{
    // The fifth argument is the number of instalments; with zero the valid term is not used.
    EXPECT_TRUE(DmTrevolo->Gerar_Contas(0, kPedido, 0, 5, 0, QStringLiteral("30"), QString(),
        QString(), EncodeDate(2026, 3, 1), 100));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from contas")), 0);
}

TEST_F(ContasTest, BadPaymentTermsWriteNothingAndLeaveNothingPending)
{
    ScriptedDialogs dialogos;
    // The first term is a valid number and the second is not, so the failure comes halfway. It is
    // reported by the return value alone, with no dialog.
    EXPECT_FALSE(DmTrevolo->Gerar_Contas(0, kPedido, 0, 5, 3, QStringLiteral("30/x"), QString(),
        QString(), EncodeDate(2026, 3, 1), 100));
    EXPECT_TRUE(dialogos.Requests().empty());
    // The first instalment was posted before the second failed: a later save of the
    // dataset must not carry it.
    DmTrevolo->Dados_Contas(0);
    EXPECT_EQ(DmTrevolo->CdsContas->ChangeCount(), 0);
    // Saves an unrelated row through the same dataset. A leftover instalment would go along with
    // it and the query below would return two lines instead of one.
    DmTrevolo->CdsContas->Append();
    Conta("IDCONTATO")->SetAsInteger(9);
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsContas.get()));
    EXPECT_EQ(Linhas(QStringLiteral("select idcontato from contas")), "9");
}

struct CasoQuitacao {
    // Also becomes the suffix of the generated test's name, so it must be unique within the suite
    // and hold only letters, digits and underscores.
    const char* nome;
    double juros;
    double multa;
    double pago;
    const char* restante; // the remainder rows, "" for none
};

// Lets the test framework print the case by name instead of dumping its bytes. It must stay in the
// namespace of the type to be found.
std::ostream& operator<<(std::ostream& os, const CasoQuitacao& c)
{
    return os << c.nome;
}

class QuitacaoTest : public ContasTest, public ::testing::WithParamInterface<CasoQuitacao> { };

// What is still due is the account's value less interest, fine and the amount paid. Above zero, it
// becomes a new open row that keeps the number, series and order and points back through
// idctavinculada; at zero or below no row is written.
TEST_P(QuitacaoTest, ARemainderOnlyForWhatIsStillDue)
{
    const CasoQuitacao& c = GetParam();
    const int id = NovaConta(100);
    ASSERT_TRUE(Quita(id, c.pago, c.juros, c.multa));
    // The settled row keeps the amount really paid, even when it exceeds the account: the overpaid
    // case stores 120, not 100.
    EXPECT_EQ(Linhas(QStringLiteral("select status, data_quit, valor_quitato from contas "
                                    "where id = %1")
                         .arg(id)),
        QStringLiteral("1|14/03/2026|%1").arg(FloatToStr(c.pago)).toStdString());
    EXPECT_EQ(Linhas(QStringLiteral("select valor_conta, status, numconta, serie, idpedido "
                                    "from contas where idctavinculada = %1")
                         .arg(id)),
        c.restante);
}

// Worked on an account of 100: 100 - 60 leaves 40; 100 - 5 - 95 leaves 0, hence no row; 100 - 5 -
// 5 - 60 leaves 30; 100 - 120 is negative, hence no row.
INSTANTIATE_TEST_SUITE_P(Casos, QuitacaoTest,
    ::testing::Values(CasoQuitacao { "paid_in_full", 0, 0, 100, "" },
        CasoQuitacao { "partly_paid", 0, 0, 60, "40|0|0000000042|1|42" },
        CasoQuitacao { "interest_reduces_the_due", 5, 0, 95, "" },
        CasoQuitacao { "interest_and_fine_then_partly_paid", 5, 5, 60, "30|0|0000000042|1|42" },
        CasoQuitacao { "overpaid", 0, 0, 120, "" }),
    [](const ::testing::TestParamInfo<CasoQuitacao>& info) {
        return std::string(info.param.nome);
    });

struct CasoMovimento {
    const char* nome;
    // 0 is a receivable and 1 a payable; it decides the text, the origin and the side of the
    // movement.
    int tipoConta;
    // 0 none, 1 opened today, 2 opened yesterday and still open, 3 opened today by an
    // operator with no user row
    int caixa;
    const char* movimento; // "" for none
};

std::ostream& operator<<(std::ostream& os, const CasoMovimento& c)
{
    return os << c.nome;
}

class MovimentoQuitacaoTest : public ContasTest,
                              public ::testing::WithParamInterface<CasoMovimento> { };

// The settlement succeeds in all the cases; only the movement depends on the register. One opened
// yesterday gets nothing even while still open, and an operator without a user row does not stop
// the movement.
TEST_P(MovimentoQuitacaoTest, OnlyTodaysRegisterTakesTheSettlement)
{
    const CasoMovimento& c = GetParam();
    if (c.caixa == 1)
        AbreCaixa(hoje);
    else if (c.caixa == 2)
        AbreCaixa(ontem);
    else if (c.caixa == 3)
        AbreCaixa(hoje, 99);
    const int id = NovaConta(100, c.tipoConta);
    // Pays 60 of 100 so that the movement shows which amount it carries: the paid one, not the
    // account's.
    ASSERT_TRUE(Quita(id, 60));
    EXPECT_EQ(
        Linhas(QStringLiteral("select historico, origem, dc, valor, data_mov from caixa_mov")),
        c.movimento);
}

// Receivables are credited (C) and payables debited (D). The two texts also differ in spacing and
// comma, and are compared exactly.
INSTANTIATE_TEST_SUITE_P(Casos, MovimentoQuitacaoTest,
    ::testing::Values(CasoMovimento { "no_register", 0, 0, "" },
        CasoMovimento { "receivable_today", 0, 1,
            "RECBTO CONTA No 0000000042/1, VENC: 31/03/2026|CONTAS A RECEBER|C|60|14/03/2026" },
        CasoMovimento { "payable_today", 1, 1,
            "PAGTO CONTA No0000000042/1VENC: 31/03/2026|CONTAS A PAGAR|D|60|14/03/2026" },
        CasoMovimento { "register_of_yesterday_still_open", 0, 2, "" },
        CasoMovimento { "operator_without_user_row", 0, 3,
            "RECBTO CONTA No 0000000042/1, VENC: 31/03/2026|CONTAS A RECEBER|C|60|14/03/2026" }),
    [](const ::testing::TestParamInfo<CasoMovimento>& info) {
        return std::string(info.param.nome);
    });

TEST_F(ContasTest, ReversalDeletesTheLinkedRowsAndWritesTheReverseMovement)
{
    AbreCaixa(hoje);
    const int id = NovaConta(100);
    // The control: the row linked to this second account must survive the reversal of the first.
    const int outra = NovaConta(50);
    // Paying 60 leaves a remainder row of 40 linked to the account, so together with the row
    // inserted next two linked rows must disappear.
    ASSERT_TRUE(Quita(id, 60));
    // Another row split from it, settled meanwhile: it goes as well.
    Sql(QStringLiteral("insert into contas (id, idcontato, idempresa, idctavinculada, status) "
                       "values (gen_id(contas_id, 1), 5, 1, %1, 1)")
            .arg(id));
    Sql(QStringLiteral("insert into contas (id, idcontato, idempresa, idctavinculada) "
                       "values (gen_id(contas_id, 1), 5, 1, %1)")
            .arg(outra));

    ASSERT_TRUE(DmTrevolo->Dados_Contas(id));
    // A reversal is an ordinary edit back to the open state, saved with sRemoveQui raised. The
    // caller resets the status and the date itself.
    DmTrevolo->CdsContas->Edit();
    Conta("STATUS")->SetAsInteger(0);
    Conta("DATA_QUIT")->Clear();
    DmTrevolo->sRemoveQui = 1;
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsContas.get()));
    DmTrevolo->sRemoveQui = 0;

    EXPECT_EQ(
        Numero(QStringLiteral("select count(*) from contas where idctavinculada = %1").arg(id)), 0);
    EXPECT_EQ(
        Numero(QStringLiteral("select count(*) from contas where idctavinculada = %1").arg(outra)),
        1);
    // The first movement is kept; the reversal adds one of the same 60 on the opposite side, so
    // the register balances out.
    EXPECT_EQ(Linhas(QStringLiteral("select historico, origem, dc, valor from caixa_mov "
                                    "order by id")),
        "RECBTO CONTA No 0000000042/1, VENC: 31/03/2026|CONTAS A RECEBER|C|60\n"
        "ESTORNO DE CONTA No 0000000042/1, VENC: 31/03/2026|CONTAS A RECEBER|D|60");
}

TEST_F(ContasTest, PayableReversalCreditsTheRegister)
{
    AbreCaixa(hoje);
    const int id = NovaConta(100, 1);
    ASSERT_TRUE(Quita(id, 100));
    ASSERT_TRUE(DmTrevolo->Dados_Contas(id));
    DmTrevolo->CdsContas->Edit();
    Conta("STATUS")->SetAsInteger(0);
    DmTrevolo->sRemoveQui = 1;
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsContas.get()));
    // The settlement of a payable was a debit, so filtering on credits leaves the reversal alone.
    EXPECT_EQ(Linhas(QStringLiteral("select historico, origem, dc, valor from caixa_mov "
                                    "where dc = 'C'")),
        "ESTORNO DE CONTA No0000000042/1VENC: 31/03/2026|CONTAS A PAGAR|C|100");
}

// What cannot be written of a settlement takes the settlement back with it.
TEST_F(ContasTest, ASettlementWhoseRemainderOrMovementFailsIsNotSaved)
{
    struct Caso {
        const char* nome;
        bool remainderFails;
    };
    // Both passes share one SetUp, so each empties the tables and opens its own register again.
    for (const Caso& c : { Caso { "remainder", true }, Caso { "movement", false } }) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from contas"));
        Sql(QStringLiteral("delete from caixa_mov"));
        Sql(QStringLiteral("delete from caixa"));
        AbreCaixa(hoje);
        const int id = NovaConta(100);
        // Both branches provoke a duplicate key. If the account is 10, the generator goes back to
        // 9 and the remainder draws 10 again. In the other branch, a draw of 5 plants a movement
        // numbered 6, which is the number the settlement draws next.
        if (c.remainderFails) {
            // The next number the procedure draws is the settled account's own.
            Sql(QStringLiteral("set generator contas_id to %1").arg(id - 1));
        } else {
            // The next number the movement draws is an existing movement's.
            Sql(QStringLiteral("insert into caixa_mov (id, id_caixa, historico, dc, valor, "
                               "idfunc) values (gen_id(caixa_mov_id, 1) + 1, 0, 'X', 'C', 0, 0)"));
        }
        DialogosGravados dialogos;
        EXPECT_FALSE(Quita(id, 60));
        EXPECT_EQ(dialogos.textos.size(), 1);
        // A single line with nothing paid shows both that the account was restored and that no
        // remainder stayed behind.
        EXPECT_EQ(Linhas(QStringLiteral("select status, valor_quitato from contas")), "0|0");
        // The planted movement has value 0, so this filter leaves it out and counts only what the
        // settlement wrote.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from caixa_mov where valor <> 0")), 0);
        // Moves the generator past the used IDs, so the next pass does not meet the collision
        // prepared for this one.
        Sql(QStringLiteral("set generator contas_id to %1").arg(id + 100));
        // The refused edit is still pending in the dataset and would otherwise be sent again with
        // a later save.
        DmTrevolo->CdsContas->CancelUpdates();
    }
}

struct CasoSeparador {
    const char* nome;
    char16_t separador;
    double valor;
    // Differs from valor only where rounding to cents applies.
    double gravado;
};

std::ostream& operator<<(std::ostream& os, const CasoSeparador& c)
{
    return os << c.nome;
}

class QuitacaoDocumentoTest : public ContasTest,
                              public ::testing::WithParamInterface<CasoSeparador> { };

TEST_P(QuitacaoDocumentoTest, StoresTheValueWhateverTheSeparator)
{
    const CasoSeparador& c = GetParam();
    const int id = NovaConta(5000);
    const int outra = NovaConta(10);
    // The separator is a global setting. The method must store the right number under either one
    // and leave the setting as it found it, which is checked right after the call.
    FormatSettings.DecimalSeparator = QChar(c.separador);
    DmTrevolo->GravaQuitacaoDocumento(id, c.valor);
    EXPECT_EQ(FormatSettings.DecimalSeparator, QChar(c.separador));
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select valor_quitato from contas where id = %1").arg(id)),
        c.gravado);
    // The server's date, and the status stays as it was.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from contas where id = %1 and status = 0 "
                                    "and data_quit = current_date")
                         .arg(id)),
        1);
    // The second account shows that the update is limited to the given ID.
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from contas where id = %1 and data_quit is "
                                    "null and valor_quitato = 0")
                         .arg(outra)),
        1);
}

// A value of 10.005 is stored as 10.01: two decimals, with the half cent going up.
INSTANTIATE_TEST_SUITE_P(Casos, QuitacaoDocumentoTest,
    ::testing::Values(CasoSeparador { "comma", u',', 1234.56, 1234.56 },
        CasoSeparador { "point", u'.', 1234.56, 1234.56 },
        CasoSeparador { "rounded_to_cents", u',', 10.005, 10.01 }),
    [](const ::testing::TestParamInfo<CasoSeparador>& info) {
        return std::string(info.param.nome);
    });

TEST_F(ContasTest, SettlementByBoletoNumberTouchesOnlyThatNumber)
{
    const int a = NovaConta(10);
    const int b = NovaConta(20);
    const int c = NovaConta(30);
    // The doubled quote is SQL for a number holding one quote, 12'3, so the call below must cope
    // with a quote in its argument. Two accounts share the number and both are expected to be
    // settled.
    Sql(QStringLiteral("update contas set nosso_numero = '12''3' where id in (%1, %2)")
            .arg(a)
            .arg(b));
    Sql(QStringLiteral("update contas set nosso_numero = '999' where id = %1").arg(c));
    DmTrevolo->GravaQuitacaoConta(EncodeDate(2026, 3, 20), 15.5, QStringLiteral("12'3"));
    // The date is the one passed in, the status stays open, and the third account keeps a null
    // date, shown as empty text.
    EXPECT_EQ(Linhas(QStringLiteral("select data_quit, valor_quitato, status from contas "
                                    "order by id")),
        "20/03/2026|15,5|0\n20/03/2026|15,5|0\n|0|0");
}

TEST_F(ContasTest, BoletoFlagsAndCounters)
{
    const int id = NovaConta(10);
    const int outra = NovaConta(10);
    DmTrevolo->GravaCobrancaImpressa(id);
    DmTrevolo->GravaCobrancaRemessa(id);
    // The second account's line is a lone bar: both flags are still null, so only the given ID was
    // marked.
    EXPECT_EQ(Linhas(QStringLiteral("select boleto_impresso, remessa_enviada from contas "
                                    "order by id")),
        "S|S\n|");
    (void)outra;

    // Both banks start at 10, so a change that reached the wrong row would show.
    Sql(QStringLiteral("insert into bancos (id, nosso_numero) values (3, 10)"));
    Sql(QStringLiteral("insert into bancos (id, nosso_numero) values (4, 10)"));
    DmTrevolo->GravaNossoNumBanco(3, 11);
    EXPECT_EQ(Linhas(QStringLiteral("select nosso_numero from bancos order by id")), "11\n10");
    EXPECT_TRUE(DmTrevolo->Dados_Banco());
    EXPECT_EQ(DmTrevolo->CdsBancos->RecordCount(), 2);

    DmTrevolo->GravaContadorRemessa(17);
    EXPECT_EQ(Numero(QStringLiteral("select cont_remessa from config where id_empresa = 1")), 17);
}

TEST_F(ContasTest, NewRowsTakeTheirDefaults)
{
    // Set to 1 so that the TIPO check below cannot pass on a plain zero default.
    DmTrevolo->sTipoConta = 1;
    // No account has ID 0, so this opens the dataset empty and ready for Append. The defaults are
    // filled at Append, before any save.
    DmTrevolo->Dados_Contas(0);
    DmTrevolo->CdsContas->Append();
    EXPECT_GT(Conta("ID")->AsInteger(), 0);
    EXPECT_EQ(Conta("IDEMPRESA")->AsInteger(), 1);
    EXPECT_EQ(Conta("DATA_LANC")->AsDateTime().Value(), hoje.Value());
    EXPECT_EQ(Conta("STATUS")->AsInteger(), 0);
    EXPECT_EQ(Conta("TIPO")->AsInteger(), 1);
    for (const char* valor :
        { "VALOR_CONTA", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "JUROS", "MULTA", "VALOR_QUITATO" }) {
        SCOPED_TRACE(valor);
        // Checked apart from the value because a null field also reads as 0 through AsFloat.
        EXPECT_FALSE(Conta(valor)->IsNull());
        EXPECT_EQ(Conta(valor)->AsFloat(), 0);
    }
    DmTrevolo->CdsContas->Cancel();

    const int pedido = GravaPedido();
    // A new cheque takes its order from the current row of CdsPedidos, so the order must be loaded
    // before the Append.
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(pedido, 0));
    DmTrevolo->Dados_Cheque(0);
    TClientDataSet* cheques = DmTrevolo->CdsCheques.get();
    cheques->Append();
    EXPECT_GT(cheques->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(cheques->FieldByName(QStringLiteral("ID_PEDIDO"))->AsInteger(), pedido);
    EXPECT_EQ(cheques->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);
    EXPECT_EQ(cheques->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 0);
    EXPECT_EQ(cheques->FieldByName(QStringLiteral("DATA_CAD"))->AsDateTime().Value(), hoje.Value());
    const int cheque = cheques->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_TRUE(GravaDados(cheques));
    EXPECT_TRUE(DmTrevolo->Dados_Cheque(cheque));
    EXPECT_FALSE(DmTrevolo->Dados_Cheque(cheque + 1));

    // With the orders dataset closed there is no order to copy, and the field stays null instead
    // of failing.
    DmTrevolo->CdsPedidos->Close();
    DmTrevolo->Dados_Cheque(0);
    cheques->Append();
    EXPECT_TRUE(cheques->FieldByName(QStringLiteral("ID_PEDIDO"))->IsNull());
    cheques->Cancel();

    // SetUp emptied the table, so the answer is false, yet the dataset is left open and accepts a
    // new row.
    EXPECT_FALSE(DmTrevolo->Dados_Banco());
    DmTrevolo->CdsBancos->Append();
    EXPECT_GT(DmTrevolo->CdsBancos->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    DmTrevolo->CdsBancos->Cancel();
}

} // namespace
