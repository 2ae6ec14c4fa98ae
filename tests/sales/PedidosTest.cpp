// Sale orders: defaults and number of a new order, the rules before an order is saved,
// the stamp, the openers and the helpers.
#include "SalesFixture.h"

#include <optional>

namespace {

// Adds two small helpers to the sales fixture. The tests share one pattern: open or append an
// order in CdsPedidos, set fields through Pedido(), save with GravaDados, then read the row back
// with plain SQL. The last step matters because it checks what reached the table, not what the
// dataset still holds in memory.
class PedidosTest : public SalesFixture {
protected:
    // Sets the generator to an absolute value, so the next number drawn is one more than `valor`:
    // 56 here gives 57. Tests that expect exact numbers call it first, which keeps them
    // independent of what earlier tests drew.
    static void Generator(const char* nome, int valor)
    {
        Sql(QStringLiteral("set generator %1 to %2").arg(QLatin1String(nome)).arg(valor));
    }

    // Puts the saved order `id` back in CdsPedidos and into edit.
    void Edita(int id)
    {
        ASSERT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
        DmTrevolo->CdsPedidos->Edit();
    }
};

// The ID and the order number come from one draw: the generator stands at 56, the new row gets 57,
// and PEDIDO_NUM is that ID padded with zeros to ten digits. The expected date and time are
// literals, so the test holds only while the clock read for a new order stands at 14 March 2026,
// 10:30.
TEST_F(PedidosTest, NewOrderTakesItsDefaultsAndItsNumberFromTheID)
{
    Generator("PEDIDO_ID", 56);
    // A leftover value other than zero, so that the zero expected further down proves a new order
    // resets the item counter.
    DmTrevolo->sNumItem = 9;
    const int id = NovoPedido();
    EXPECT_EQ(id, 57);
    EXPECT_EQ(Pedido("PEDIDO_NUM")->AsString(), QStringLiteral("0000000057"));
    EXPECT_EQ(Pedido("DATA_PEDIDO")->AsDateTime().Value(), EncodeDate(2026, 3, 14).Value());
    // Times are fractions of a day, 10:30 being 0.4375, so the comparison allows for rounding. The
    // tolerance of 1e-9 day is less than a tenth of a millisecond.
    EXPECT_NEAR(
        Pedido("HORA_PEDIDO")->AsDateTime().Value(), EncodeTime(10, 30, 0, 0).Value(), 1e-9);
    EXPECT_EQ(Pedido("IDEMPRESA")->AsInteger(), 1);
    EXPECT_EQ(Pedido("TIPODOC")->AsInteger(), 4);
    EXPECT_EQ(Pedido("IDCLIENTE")->AsInteger(), kClientePadrao);
    EXPECT_EQ(Pedido("ID_VENDEDOR")->AsInteger(), 2);
    EXPECT_EQ(Pedido("ID_CLASSIFICACAO")->AsInteger(), kClassVenda);
    EXPECT_EQ(Pedido("ID_FORMAPAG")->AsInteger(), 3);
    // Null is checked apart from the value because a null field can read as 0 and would pass the
    // second check unnoticed.
    for (const char* campo : { "VALOR", "VALOR_REAL", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS",
             "VALOR_TOTAL", "MARGEM_VENDA", "VALOR_CARGA_TRIB" }) {
        SCOPED_TRACE(campo);
        EXPECT_FALSE(Pedido(campo)->IsNull());
        EXPECT_EQ(Pedido(campo)->AsFloat(), 0);
    }
    for (const char* campo : { "CONFIRMADA", "ENTREGUE", "CANCELADO", "DAV", "ABASTECIMENTO",
             "DEVOLUCAO", "NOTAMANUAL" }) {
        SCOPED_TRACE(campo);
        EXPECT_EQ(Pedido(campo)->AsString(), QStringLiteral("N"));
    }
    for (const char* campo :
        { "DAV_IMPRESSO", "ID_MESA", "CER", "STATUS_ABASTEC", "COO", "CCF", "GNF" }) {
        SCOPED_TRACE(campo);
        EXPECT_FALSE(Pedido(campo)->IsNull());
        EXPECT_EQ(Pedido(campo)->AsInteger(), 0);
    }
    EXPECT_EQ(DmTrevolo->sNumItem, 0);
    EXPECT_EQ(Pedido("DATA_PEDIDO")->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(Pedido("VALOR_TOTAL")->DisplayFormat(), kMascaraCriacao);
    DmTrevolo->CdsPedidos->Cancel();

    // The flag is read while the new row gets its defaults, so it has to be set before NovoPedido.
    // With it on, the default classification changes from kClassVenda to kClassNFCe.
    gEmiteNFCe = 1;
    NovoPedido();
    EXPECT_EQ(Pedido("ID_CLASSIFICACAO")->AsInteger(), kClassNFCe);
    DmTrevolo->CdsPedidos->Cancel();
}

// The closed month, 03 of 2026 for company 1, is the month in which new orders are dated. The
// refusal must come before numbering: manual numbering is switched on, yet the dialog script holds
// just the warning and no prompt for a number.
TEST_F(PedidosTest, NoNewOrderInAClosedMonthAndNoNumberDrawn)
{
    Sql(QStringLiteral("insert into fechamento_est (id, mes, ano, id_produto, quantidade, "
                       "idempresa) values (1, '03', '2026', 1, 0, 1)"));
    Generator("PEDIDO_ID", 20);
    gNumPedSeq = QStringLiteral("N");
    // No order has ID -1, so this opens the dataset empty. Append is then called directly, because
    // the test has to catch the exception it raises.
    DmTrevolo->Dados_Pedido(-1, 0);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("Não é permitido movimentação de pedidos para o mes fechado!!!"),
        TMsgDlgType::mtWarning);
    EXPECT_THROW(DmTrevolo->CdsPedidos->Append(), EAbort);
    dialogos.VerifyAndClear();
    EXPECT_EQ(DmTrevolo->CdsPedidos->State(), dsBrowse);
    EXPECT_EQ(DmTrevolo->CdsPedidos->RecordCount(), 0);
    // Refused before anything was drawn or asked.
    EXPECT_EQ(Numero(QStringLiteral("select gen_id(PEDIDO_ID, 0) from rdb$database")), 20);
}

// Manual numbering, step by step, from the new-record handler.
struct CasoNumero {
    const char* nome;
    std::vector<std::optional<QString>> digitados; // none: Cancel
    QStringList avisos; // warnings expected after the answer of the same index
    QString numero; // PEDIDO_NUM of the new row; empty: no new row
};

// Typed numbers are padded to six digits, unlike the ten of automatic ones: 123 becomes 000123.
// The prompt appears inside the append itself, so the number has to land in a row still being
// inserted, and the defaults set after it must survive.
TEST_F(PedidosTest, ManualNumberReachesTheNewRowWithoutAnEarlySave)
{
    const QString prompt = QStringLiteral("Informe o Numero do Pedido");
    const QString tomado = QStringLiteral("Pedido já cadastrado no aplicativo. verifique!!!");
    const QString semNumero
        = QStringLiteral("Será necessário informar o número do pedido para inserir dados!!!");
    // In the second case 77 becomes 000077, which row 900 already holds, so the warning appears
    // and the prompt returns; 78 is free and becomes 000078. In the third, Cancel brings a warning
    // and the append is aborted.
    const CasoNumero casos[] = {
        { "typed_123", { QStringLiteral("123") }, { QString() }, QStringLiteral("000123") },
        { "taken_asked_again", { QStringLiteral("77"), QStringLiteral("78") },
            { tomado, QString() }, QStringLiteral("000078") },
        { "cancel_without_number", { std::nullopt }, { semNumero }, QString() },
    };
    // Must exist before the loop starts, as it is the row that makes 77 a taken number.
    Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                       "id_classificacao, idempresa) values (900, '000077', 5, 2, 10, 1)"));
    gNumPedSeq = QStringLiteral("N");
    for (const CasoNumero& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ScriptedDialogs dialogos;
        // The whole script is laid down before the append, because the prompts and warnings come
        // up during that single call and the test gets no turn in between.
        for (size_t i = 0; i < caso.digitados.size(); ++i) {
            if (caso.digitados[i])
                dialogos.ExpectInput(prompt, *caso.digitados[i]);
            else
                dialogos.ExpectInputCancelled(prompt);
            if (!caso.avisos[i].isEmpty())
                dialogos.ExpectMessage(caso.avisos[i], TMsgDlgType::mtWarning);
        }
        if (caso.numero.isEmpty()) {
            // Without a number the order is not begun: nothing to save unnumbered.
            DmTrevolo->Dados_Pedido(-1, 0);
            EXPECT_THROW(DmTrevolo->CdsPedidos->Append(), EAbort);
            dialogos.VerifyAndClear();
            EXPECT_EQ(DmTrevolo->CdsPedidos->State(), dsBrowse);
            EXPECT_EQ(DmTrevolo->CdsPedidos->RecordCount(), 0);
            continue;
        }
        const int id = NovoPedido();
        dialogos.VerifyAndClear();
        ASSERT_EQ(DmTrevolo->CdsPedidos->State(), dsInsert);
        EXPECT_EQ(Pedido("PEDIDO_NUM")->AsString(), caso.numero);
        // The defaults after the number are all there, and nothing was saved yet.
        EXPECT_EQ(Pedido("IDCLIENTE")->AsInteger(), kClientePadrao);
        // The number was accepted, yet the table has no such row: entering it must not post the
        // order before its remaining fields are filled.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where id = %1").arg(id)), 0);
        if (!caso.numero.isEmpty()) {
            Pedido("IDCLIENTE")->SetAsInteger(5);
            ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
            EXPECT_EQ(Texto(QStringLiteral("select pedido_num from pedido where id = %1").arg(id)),
                caso.numero);
        } else {
            DmTrevolo->CdsPedidos->Cancel();
        }
    }
}

// Called on an order that is already saved, InformaNumped posts the change itself: the dataset is
// back in browse state and the table holds 000555. Its result tells whether a new number was
// stored, so both Cancel and a refused save return false.
TEST_F(PedidosTest, InformaNumpedOnItsOwnSavesTheNumber)
{
    const int id = GravaPedido();
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
    const QString prompt = QStringLiteral("Informe o Numero do Pedido");
    {
        // The order already has a number: Cancel keeps it, without a word.
        ScriptedDialogs dialogos;
        dialogos.ExpectInputCancelled(prompt);
        EXPECT_FALSE(DmTrevolo->InformaNumped());
    }
    {
        ScriptedDialogs dialogos;
        dialogos.ExpectInput(prompt, QStringLiteral("555"));
        EXPECT_TRUE(DmTrevolo->InformaNumped());
    }
    EXPECT_EQ(DmTrevolo->CdsPedidos->State(), dsBrowse);
    EXPECT_EQ(Texto(QStringLiteral("select pedido_num from pedido where id = %1").arg(id)),
        QStringLiteral("000555"));
    {
        // A save the rules refuse is not reported as a number given.
        Sql(QStringLiteral("update pedido set desconto = -1 where id = %1").arg(id));
        ASSERT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
        ScriptedDialogs dialogos;
        dialogos.ExpectInput(prompt, QStringLiteral("556"));
        dialogos.ExpectMessage(QStringLiteral("Não é permitido valores negativos!!!"));
        EXPECT_FALSE(DmTrevolo->InformaNumped());
    }
    EXPECT_EQ(Texto(QStringLiteral("select pedido_num from pedido where id = %1").arg(id)),
        QStringLiteral("000555"));
}

TEST_F(PedidosTest, NegativeValuesAreRefusedAndNothingIsSaved)
{
    for (const char* campo : { "DESCONTO", "ACRESCIMO", "VALOR" }) {
        SCOPED_TRACE(campo);
        const int id = NovoPedido();
        Pedido("IDCLIENTE")->SetAsInteger(5);
        Pedido("VALOR")->SetAsFloat(10);
        // Set after VALOR so that in the last round it replaces the 10, while in the other rounds
        // VALOR stays valid and the named field is the one negative value. One cent below zero is
        // enough for a refusal.
        Pedido(campo)->SetAsFloat(-0.01);
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(
            QStringLiteral("Não é permitido valores negativos!!!"), TMsgDlgType::mtWarning);
        EXPECT_FALSE(GravaDados(DmTrevolo->CdsPedidos.get()));
        // A refusal makes GravaDados return false and keeps the row in insert state, so the
        // entries are still there to be corrected. Here the row is cancelled so that the next
        // round can start a new one.
        EXPECT_EQ(DmTrevolo->CdsPedidos->State(), dsInsert);
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where id = %1").arg(id)), 0);
        DmTrevolo->CdsPedidos->Cancel();
    }
}

// With xAtMD5 on, a save skips the usual rules: the negative discount passes, the change to
// pre-sale draws no number, and neither natop nor the sincronizado mark is touched. What does
// change is md5registro, which must match the row as it now stands.
TEST_F(PedidosTest, WhileRepairingStampsOnlyTheStampIsRenewed)
{
    const int id = GravaPedido();
    // Both values differ from what an ordinary save would leave: it sets sincronizado to 'N' and
    // copies natop from the classification. Finding them unchanged shows that those steps were
    // skipped.
    Sql(QStringLiteral("update pedido set sincronizado = 'S', natop = 'OUTRA' where id = %1")
            .arg(id));
    Edita(id);
    DmTrevolo->xAtMD5 = true;
    Pedido("DESCONTO")->SetAsFloat(-5);
    Pedido("ID_CLASSIFICACAO")->SetAsInteger(kClassPreVenda);
    // EXPECT rather than ASSERT lets the test go on after a failure, so the flag is still switched
    // off on the next line.
    EXPECT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
    DmTrevolo->xAtMD5 = false;
    EXPECT_EQ(Numero(QStringLiteral("select desconto from pedido where id = %1").arg(id)), -5);
    EXPECT_EQ(Texto(QStringLiteral("select natop from pedido where id = %1").arg(id)),
        QStringLiteral("OUTRA"));
    EXPECT_EQ(Texto(QStringLiteral("select sincronizado from pedido where id = %1").arg(id)),
        QStringLiteral("S"));
    EXPECT_TRUE(Texto(QStringLiteral("select numpv from pedido where id = %1").arg(id)).isEmpty());
    EXPECT_EQ(Texto(QStringLiteral("select md5registro from pedido where id = %1").arg(id)),
        StampDaLinha(QStringLiteral("pedido"), id));
}

// The stamp written during the save is compared with one calculated from the stored row. The two
// agree only if each value is turned into the same text on both sides, which is why the order
// carries a fraction, an accented name with trailing spaces and a date.
TEST_F(PedidosTest, SavedOrderStampMatchesThePlainSelect)
{
    const int id = NovoPedido();
    Pedido("IDCLIENTE")->SetAsInteger(5);
    Pedido("VALOR")->SetAsFloat(12.34);
    Pedido("CLIENTE")->SetAsString(QStringLiteral("JOSÉ DA SILVA  "));
    Pedido("DATA_ENTREGA")->SetAsDateTime(EncodeDate(2026, 3, 14));
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
    const QString stamp
        = Texto(QStringLiteral("select md5registro from pedido where id = %1").arg(id));
    // An MD5 digest written in hexadecimal has 32 characters.
    EXPECT_EQ(stamp.size(), 32);
    EXPECT_EQ(stamp, StampDaLinha(QStringLiteral("pedido"), id));
    EXPECT_EQ(Texto(QStringLiteral("select sincronizado from pedido where id = %1").arg(id)),
        QStringLiteral("N"));
}

// Saving copies natop, modelo and tipo_pedido from the classification into the order, and a return
// classification also sets devolucao to 'S'. The customer rules depend on the classification as
// well, so one row can be refused under one DAV class and accepted under another.
TEST_F(PedidosTest, ClassificationDataIsCopiedAndTheDefaultCustomerRefusedOnADAV)
{
    const int nfe = GravaPedido(kClassNFe);
    EXPECT_EQ(Texto(QStringLiteral("select natop from pedido where id = %1").arg(nfe)),
        QStringLiteral("NATOP NOTA FISCAL"));
    EXPECT_EQ(Texto(QStringLiteral("select modelo from pedido where id = %1").arg(nfe)).trimmed(),
        QStringLiteral("55"));
    EXPECT_EQ(Numero(QStringLiteral("select tipo_pedido from pedido where id = %1").arg(nfe)), 0);
    const int devolucao = GravaPedido(kClassDevolucao);
    EXPECT_EQ(Texto(QStringLiteral("select devolucao from pedido where id = %1").arg(devolucao)),
        QStringLiteral("S"));

    NovoPedido();
    // The new order keeps the default customer, kClientePadrao, which is what this classification
    // refuses. The refused row stays open and is saved below after a change of classification
    // alone.
    Pedido("ID_CLASSIFICACAO")->SetAsInteger(kClassDAV);
    {
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(
            QStringLiteral("Não é permitido DAV com cliente padrão!!!"), TMsgDlgType::mtWarning);
        EXPECT_FALSE(GravaDados(DmTrevolo->CdsPedidos.get()));
    }
    // A DAV of kind 4 may go to the default customer.
    Pedido("ID_CLASSIFICACAO")->SetAsInteger(kClassDAVOS);
    EXPECT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));

    NovoPedido();
    Pedido("IDCLIENTE")->SetAsInteger(-1);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("É necessário informar o cliente!!!"), TMsgDlgType::mtWarning);
    EXPECT_FALSE(GravaDados(DmTrevolo->CdsPedidos.get()));
    DmTrevolo->CdsPedidos->Cancel();
}

// One re-save of an order in a new classification, and the numbers it ends with.
struct PassoNumeracao {
    const char* nome;
    int classe;
    QString numpv;
    QString dav;
    QString numdav;
};

// While an order is open, its numbers follow its classification: entering a class draws a number,
// staying keeps it and leaving clears it.
TEST_F(PedidosTest, PreSaleAndDAVNumbersFollowTheClassificationWhileOpen)
{
    Generator("NUMPV_ID", 40);
    Generator("NUMDAV_ID", 70);
    // Pre-sale numbers start after 40: the first save draws 41, the second keeps it, the sale
    // clears it, and the return draws 42, since a withdrawn number is not used again. DAV numbers
    // start after 70: 71 is drawn once, kept between the two DAV classes and cleared by the sale.
    const PassoNumeracao passos[] = {
        { "to_pre_sale", kClassPreVenda, QStringLiteral("0000000041"), QStringLiteral("N"),
            QString() },
        { "pre_sale_again_keeps", kClassPreVenda, QStringLiteral("0000000041"), QStringLiteral("N"),
            QString() },
        { "to_sale_withdraws", kClassVenda, QString(), QStringLiteral("N"), QString() },
        { "back_to_pre_sale_draws", kClassPreVenda, QStringLiteral("0000000042"),
            QStringLiteral("N"), QString() },
        { "to_dav", kClassDAV, QString(), QStringLiteral("S"), QStringLiteral("0000000071") },
        { "to_dav_os_keeps", kClassDAVOS, QString(), QStringLiteral("S"),
            QStringLiteral("0000000071") },
        { "to_sale_withdraws_dav", kClassVenda, QString(), QStringLiteral("N"), QString() },
    };
    const int id = GravaPedido();
    for (const PassoNumeracao& passo : passos) {
        SCOPED_TRACE(passo.nome);
        Edita(id);
        Pedido("ID_CLASSIFICACAO")->SetAsInteger(passo.classe);
        ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
        const auto coluna = [id](const char* nome) {
            return Texto(QStringLiteral("select %1 from pedido where id = %2")
                             .arg(QLatin1String(nome))
                             .arg(id));
        };
        EXPECT_EQ(coluna("numpv"), passo.numpv);
        EXPECT_EQ(coluna("dav"), passo.dav);
        EXPECT_EQ(coluna("numdav"), passo.numdav);
    }
}

// Once the order has a coupon number or is confirmed, either one being enough, a new
// classification no longer changes numpv, dav or numdav. The order is frozen as a DAV, so both
// kinds of change can be tried: withdrawing its number and drawing a pre-sale one.
TEST_F(PedidosTest, ACouponOrAConfirmationFreezesTheNumbers)
{
    for (const char* congela : { "coo = 12", "confirmada = 'S'" }) {
        SCOPED_TRACE(congela);
        const int id = GravaPedido(kClassPreVenda);
        Edita(id);
        Pedido("ID_CLASSIFICACAO")->SetAsInteger(kClassDAV);
        ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
        // Already empty because the move to DAV withdrew the pre-sale number. That makes a number
        // found later a sign of a fresh draw.
        const QString numpv
            = Texto(QStringLiteral("select numpv from pedido where id = %1").arg(id));
        EXPECT_TRUE(numpv.isEmpty());
        const QString numdav
            = Texto(QStringLiteral("select numdav from pedido where id = %1").arg(id));
        ASSERT_FALSE(numdav.isEmpty());
        // `congela` is a complete SQL assignment placed in the SET clause. Writing it directly
        // freezes the order without another save through the dataset.
        Sql(QStringLiteral("update pedido set %1 where id = %2")
                .arg(QLatin1String(congela))
                .arg(id));
        // For an open order, kClassVenda would clear the DAV number and kClassPreVenda would also
        // draw a pre-sale number. Neither may happen here.
        for (int classe : { kClassVenda, kClassPreVenda }) {
            Edita(id);
            Pedido("ID_CLASSIFICACAO")->SetAsInteger(classe);
            ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
            EXPECT_TRUE(
                Texto(QStringLiteral("select numpv from pedido where id = %1").arg(id)).isEmpty());
            EXPECT_EQ(Texto(QStringLiteral("select dav from pedido where id = %1").arg(id)),
                QStringLiteral("S"));
            EXPECT_EQ(
                Texto(QStringLiteral("select numdav from pedido where id = %1").arg(id)), numdav);
        }
    }
}

// Classification 99 is not in the loaded list, so the save must leave modelo, tipo_pedido and the
// numbers as they were. Taking the row the list happens to hold would treat the order as a DAV:
// dav would become 'S' and number 71 would be drawn.
TEST_F(PedidosTest, AClassificationMissingFromTheListDecidesNothing)
{
    // The list was narrowed to one DAV row by an earlier opener.
    ASSERT_TRUE(DmTrevolo->Dados_PedidoClassificacao(1, kClassDAV, false));
    Generator("NUMDAV_ID", 70);
    Generator("NUMPV_ID", 40);
    // The default customer adds a second check: a DAV of class kClassDAV refuses it, so mistaking
    // this order for one would bring up a warning that the empty dialog script does not expect.
    Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                       "id_classificacao, idempresa, modelo, tipo_pedido, numpv, dav, "
                       "confirmada, coo) values (300, '300', %1, 2, 99, 1, '2D', 2, '0000000009', "
                       "'N', 'N', 0)")
            .arg(kClientePadrao));
    Edita(300);
    Pedido("VALOR")->SetAsFloat(10);
    ScriptedDialogs dialogos; // no refusal
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
    const auto coluna = [](const char* nome) {
        return Texto(
            QStringLiteral("select %1 from pedido where id = 300").arg(QLatin1String(nome)));
    };
    EXPECT_EQ(coluna("natop"), QStringLiteral("VENDA DE MERCADORIAS"));
    EXPECT_EQ(coluna("modelo").trimmed(), QStringLiteral("2D"));
    EXPECT_EQ(coluna("tipo_pedido"), QStringLiteral("2"));
    EXPECT_EQ(coluna("numpv"), QStringLiteral("0000000009"));
    EXPECT_EQ(coluna("dav"), QStringLiteral("N"));
    EXPECT_TRUE(coluna("numdav").isEmpty());
    EXPECT_EQ(Numero(QStringLiteral("select gen_id(NUMDAV_ID, 0) from rdb$database")), 70);
}

// Item 2 is cancelled and must be left out: base_icms is 100 and not 150, valor_icms 18 and not
// 27. No item sets base_icms_st, and its total must still be stored as 0.
TEST_F(PedidosTest, TaxTotalsAreSummedFromTheValidItems)
{
    const int id = GravaPedido();
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cancelado, base_icms, "
                       "valor_icms, base_pis, valor_iss) values (1, %1, 1, 'N', 100, 18, 100, 2)")
            .arg(id));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, cancelado, base_icms, "
                       "valor_icms, base_pis, valor_iss) values (2, %1, 1, 'S', 50, 9, 50, 1)")
            .arg(id));
    // The items were inserted behind the dataset's back and the test changes no field of the
    // order, so the totals found below come from the save itself.
    Edita(id);
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
    EXPECT_EQ(Numero(QStringLiteral("select base_icms from pedido where id = %1").arg(id)), 100);
    EXPECT_EQ(Numero(QStringLiteral("select valor_icms from pedido where id = %1").arg(id)), 18);
    EXPECT_EQ(Numero(QStringLiteral("select base_pis from pedido where id = %1").arg(id)), 100);
    EXPECT_EQ(Numero(QStringLiteral("select valor_iss from pedido where id = %1").arg(id)), 2);
    EXPECT_EQ(Numero(QStringLiteral("select base_icms_st from pedido where id = %1").arg(id)), 0);
}

// VerificaCampos returns true for a complete order; otherwise it warns and raises EAbort. Null,
// zero and negative values all count as missing, depending on the field.
TEST_F(PedidosTest, RequiredFieldsAreCheckedInTurn)
{
    struct Caso {
        const char* nome;
        const char* campo;
        std::optional<int> valor; // none: cleared
    };
    const Caso casos[] = {
        { "customer_zero", "IDCLIENTE", 0 },
        { "salesperson_null", "ID_VENDEDOR", std::nullopt },
        { "classification_zero", "ID_CLASSIFICACAO", 0 },
        { "document_type_negative", "TIPODOC", -1 },
        { "number_empty", "PEDIDO_NUM", std::nullopt },
        { "payment_form_zero", "ID_FORMAPAG", 0 },
    };
    // A new order passes with its defaults alone, so in the cases below the one field that is
    // changed must be the cause of the warning.
    NovoPedido();
    EXPECT_TRUE(DmTrevolo->VerificaCampos());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Drops the row left in insert state by the previous check, so each case starts from fresh
        // defaults with a single bad field.
        DmTrevolo->CdsPedidos->Cancel();
        NovoPedido();
        if (caso.valor)
            Pedido(caso.campo)->SetAsInteger(*caso.valor);
        else
            Pedido(caso.campo)->Clear();
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(
            QStringLiteral("Os campos indicados com * são de preenchimento obrigatórios."),
            TMsgDlgType::mtWarning);
        EXPECT_THROW(DmTrevolo->VerificaCampos(), EAbort);
    }
    DmTrevolo->CdsPedidos->Cancel();
}

// Each row is there to be kept or dropped by one condition. Rows 1 and 2 lie on the first and last
// day of March, which both count, and row 6 lies one day past the end. Row 3 has no coupon number,
// row 4 has another model, row 2 is unconfirmed and row 5 belongs to another register.
TEST_F(PedidosTest, OpenersByKeyAndByPeriod)
{
    struct Linha {
        int id;
        const char* entrega;
        const char* confirmada;
        int coo;
        const char* modelo;
        const char* caixa;
        const char* numero;
    };
    const Linha linhas[] = {
        { 1, "2026-03-01", "S", 10, "2D", "001", "0004" },
        { 2, "2026-03-31", "N", 11, "2D", "001", "0003" },
        { 3, "2026-03-15", "S", 0, "2D", "001", "0002" },
        { 4, "2026-03-15", "S", 12, "65", "001", "0001" },
        { 5, "2026-03-15", "S", 13, "2D", "002", "0005" },
        { 6, "2026-04-01", "S", 14, "2D", "001", "0006" },
    };
    // Each arg call fills the lowest places still open, so the values must be passed in the order
    // of the columns: id, number, delivery date, confirmed, coupon, model, register.
    for (const Linha& l : linhas)
        Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                           "id_classificacao, idempresa, data_entrega, confirmada, coo, modelo, "
                           "caixa) values (%1, '%2', 5, 2, 10, 1, '%3', '%4', %5, '%6', '%7')")
                .arg(l.id)
                .arg(QLatin1String(l.numero), QLatin1String(l.entrega), QLatin1String(l.confirmada))
                .arg(l.coo)
                .arg(QLatin1String(l.modelo), QLatin1String(l.caixa)));
    // Walks the dataset from the first row to the end, moving its cursor, and so returns the IDs
    // in the order in which the opener sorted them.
    const auto ids = [this] {
        QList<int> lista;
        for (DmTrevolo->CdsPedidos->First(); !DmTrevolo->CdsPedidos->Eof();
             DmTrevolo->CdsPedidos->Next())
            lista << Pedido("ID")->AsInteger();
        return lista;
    };
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(3, 0));
    EXPECT_EQ(ids(), QList<int>({ 3 }));
    // The second argument selects the key: 0 looks up the order ID, 1 the coupon number. Coupon 12
    // belongs to order 4.
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(12, 1));
    EXPECT_EQ(ids(), QList<int>({ 4 }));
    EXPECT_FALSE(DmTrevolo->Dados_Pedido(99, 0));

    struct Periodo {
        const char* nome;
        QString caixa;
        int tipo;
        bool confirmados;
        QList<int> esperado;
    };
    // Rows come sorted by order number, not by ID: numbers 0001 to 0005 belong to IDs 4, 3, 2, 1,
    // 5. Type 0 keeps coupons, dropping 3 for its zero coo and 4 for its model 65; asking for
    // confirmed ones also drops 2. An empty register means all of them, and one containing quotes
    // is matched as plain text and finds nothing.
    const Periodo periodos[] = {
        { "all_types", QString(), 1, false, { 4, 3, 2, 1, 5 } },
        { "printed_coupons", QString(), 0, false, { 2, 1, 5 } },
        { "confirmed_coupons", QString(), 0, true, { 1, 5 } },
        { "one_register", QStringLiteral("002"), 1, false, { 5 } },
        { "quote_in_register", QStringLiteral("0' or '1'='1"), 1, false, {} },
    };
    for (const Periodo& p : periodos) {
        SCOPED_TRACE(p.nome);
        // The opener's result tells whether any row was found, so an empty list goes with false.
        EXPECT_EQ(DmTrevolo->Dados_Pedido(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), p.caixa,
                      p.tipo, p.confirmados),
            !p.esperado.isEmpty());
        EXPECT_EQ(ids(), p.esperado);
    }
}

// Without any order the last sale is 0, not an error. Two orders are then saved, so that returning
// the first one would be noticed.
TEST_F(PedidosTest, LastSaleAndItemDeletion)
{
    EXPECT_EQ(DmTrevolo->RetornaUltimaVenda(), 0);
    GravaPedido();
    const int ultimo = GravaPedido();
    EXPECT_EQ(DmTrevolo->RetornaUltimaVenda(), ultimo);
    // The engine answers max(id) from a descending index only.
    EXPECT_EQ(Numero(QStringLiteral(
                  "select count(*) from rdb$indices i join rdb$index_segments s on "
                  "s.rdb$index_name = i.rdb$index_name where i.rdb$relation_name = 'PEDIDO' and "
                  "i.rdb$index_type = 1 and s.rdb$field_name = 'ID'")),
        1);

    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) values (31, %1, 1)")
            .arg(ultimo));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto) values (32, %1, 1)")
            .arg(ultimo));
    // The argument is the item's own ID, not the order's: both items belong to the same order, and
    // just 31 may disappear.
    DmTrevolo->ApagaRegistroItem(31);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido_itens where id = 31")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido_itens where id = 32")), 1);
}

} // namespace
