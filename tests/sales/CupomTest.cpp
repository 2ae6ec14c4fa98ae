// Opening the coupon of an order on the virtual fiscal printer, adding products as its
// items (by weight, with discounts, fuelings) and selling them on the printer, read
// through the printer's call log, its tape and state, and the database.
#include "CupomFixture.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace {

// The tests share two things here: the call that opens a coupon, which keeps the text it hands
// back, and a reader for the traffic log. Virtual() and its Dados() tell what the printer did,
// while the log tells what was sent to it, so a value can be checked before the printer has
// interpreted it.
class CupomTest : public CupomFixture {
protected:
    // Empties m_mensagem first, so a later check for an empty or a given text speaks of this call
    // and not of an earlier one. Both flags default to false, which leaves the order's own data to
    // decide whether a coupon is needed.
    bool Inclui(bool dav = false, bool pv = false)
    {
        m_mensagem.clear();
        return DmTrevolo->IncluirCupomExecute(m_mensagem, dav, pv);
    }

    // The fields the component's traffic log wrote for the last item sold: code,
    // description, tax code, quantity, price, adjustment, unit, adjustment kind.
    static QStringList UltimoItemNoLog()
    {
        // Reads the log from the folder ExePath points to. A log that cannot be opened gives an
        // empty list, the same answer as a log without any item.
        QFile log(ExePath(QStringLiteral("acbrlog.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // The log is split on CR LF, so a sale is two neighbouring entries: a heading that ends in
        // " - VendeItem" and, right after it, the line with the fields.
        const QStringList linhas = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"));
        // Walks backwards so the latest sale wins when a test sells several items. The index stops
        // at 1 because the heading is looked up at i - 1. The fields are what follows the first "
        // -   " of the line, cut at the bars.
        for (qsizetype i = linhas.size() - 1; i > 0; --i)
            if (linhas[i - 1].endsWith(QLatin1String(" - VendeItem")))
                return linhas[i].section(QStringLiteral(" -   "), 1).split(QLatin1Char('|'));
        // With no sale in the log the list is empty. Callers must allow for that: value(2) then
        // gives an empty string, while indexing needs the size checked first.
        return {};
    }

    // Filled by IncluirCupomExecute with the text meant for its caller. It is separate from the
    // dialogs: a call can show a box and still leave this empty.
    QString m_mensagem;
};

// ---------------------------------------------------------------------------
// Opening the coupon
// ---------------------------------------------------------------------------

struct CasoBalcao {
    const char* nome;
    bool nfce;
    bool cupomAberto; // a coupon is left open on the printer
    // What the call must return. True does not mean that a coupon was opened: here it also stands
    // for an order that needs none.
    bool resultado;
    // Warning the user must see, with an empty string for none. The test looks at the first
    // character, so this must never be a null pointer.
    const char* aviso;
};

// GoogleTest finds this overload through the argument's type and prints the case by name in
// failure messages, instead of dumping the bytes of the struct. The other case types below have
// one for the same reason.
void PrintTo(const CasoBalcao& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomBalcaoTest : public CupomTest, public ::testing::WithParamInterface<CasoBalcao> { };

// With neither a table, a fueling nor one of the two flags, the order gets no coupon and no stamp.
// The printer's state still matters: a coupon left open makes the call fail, unless NFC-e is on.
TEST_P(CupomBalcaoTest, CounterOrderOpensNoCoupon)
{
    const CasoBalcao& caso = GetParam();
    // The coupon is opened on the component directly, before the COO is noted and the call log
    // emptied, so neither its number nor its AbreCupom is taken for something the tested call did.
    if (caso.cupomAberto)
        Ecf().AbreCupom();
    gEmiteNFCe = caso.nfce ? 1 : 0;
    const int id = PedidoAberto();
    const int cooAntes = Virtual().Dados().COO;
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;
    if (caso.aviso[0] != '\0')
        dialogos.ExpectMessage(QString::fromUtf8(caso.aviso), TMsgDlgType::mtWarning);

    EXPECT_EQ(Inclui(), caso.resultado);
    EXPECT_TRUE(m_mensagem.isEmpty());
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("AbreCupom")));
    // For NFC-e the whole call log must be empty, status queries included. Its case also leaves a
    // coupon open, so the true result shows that the printer's state was not looked at.
    if (caso.nfce) {
        EXPECT_TRUE(Virtual().Chamadas().isEmpty())
            << Virtual().Chamadas().join(u',').toStdString();
    }
    EXPECT_EQ(Virtual().Dados().COO, cooAntes);
    // COO and CCF stay at 0 and CAIXA stays null, which tells an order that was never stamped from
    // one stamped without a printer: the latter has its CAIXA filled.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select coo, ccf, caixa from pedido where id = %1").arg(id)),
        QStringList { QStringLiteral("0|0|<null>") });
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from controledocecf")), 0);
}

const CasoBalcao kCasosBalcao[] = {
    { "NFCeDoesNotAskThePrinter", true, true, true, "" },
    { "PrinterFree", false, false, true, "" },
    { "CouponLeftOpen", false, true, false, "Verifique a existencia de cupom fiscal em aberto!" },
};

// The generator turns the name field into the last part of the test's name. GoogleTest accepts no
// spaces or punctuation there and no duplicates, so a new row needs a distinct name of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cupom, CupomBalcaoTest, ::testing::ValuesIn(kCasosBalcao),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoAbertura {
    const char* nome;
    // Table number, with 0 for an order that has no table.
    int mesa;
    // "S" marks a fuel sale, which is enough to open a coupon even without a table.
    const char* abastecimento;
    // This flag and the next go straight to the call and are not set on the order beforehand, so
    // the DAV value read back afterwards comes from the call itself.
    bool dav;
    bool pv;
    bool semPedido; // CdsPedidos holds no order
    // Expected DAV column. Of the two flags only dav turns it to "S"; a pre-sale is saved with
    // "N".
    const char* davGravado;
};

void PrintTo(const CasoAbertura& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomAberturaTest : public CupomTest, public ::testing::WithParamInterface<CasoAbertura> { };

// A table, a fueling, either flag, or having no order at all is each enough to open the coupon.
// The stamps are compared with the numbers the virtual printer holds afterwards, so the test does
// not depend on where its counters start.
TEST_P(CupomAberturaTest, OpensTheCouponAndStampsTheOrder)
{
    const CasoAbertura& caso = GetParam();
    if (caso.semPedido) {
        // Loading order -1 finds nothing and leaves the dataset active but empty, the state in
        // which the call has to create an order by itself. The assertion keeps the case from
        // passing on an order left over.
        DmTrevolo->Dados_Pedido(-1, 0);
        ASSERT_TRUE(DmTrevolo->CdsPedidos->IsEmpty());
    } else {
        PedidoAberto(caso.mesa, caso.abastecimento);
    }
    ScriptedDialogs dialogos;

    ASSERT_TRUE(Inclui(caso.dav, caso.pv));
    EXPECT_TRUE(m_mensagem.isEmpty());
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estVenda);
    // Not identified: the coupon carries no customer.
    EXPECT_EQ(gClienteCupom.CPF, QStringLiteral("11111111111"));
    EXPECT_TRUE(Virtual().Dados().Documento.Documento.isEmpty());

    // The id is read after the call because in the case without an order it does not exist before
    // it.
    const int id = Pedido("ID")->AsInteger();
    // One row in the table covers both paths: an order already open is stamped in place, not
    // copied, and a missing one is created once.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido")), 1);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select coo, ccf, gnf, caixa, numserieecf, dav, data_entrega "
                                      "from pedido where id = %1")
                           .arg(id)),
        QStringList { QStringLiteral("%1|%2|%3|001|BE0101|%4|14/03/2026")
                          .arg(Virtual().Dados().COO)
                          .arg(Virtual().Dados().CCF)
                          .arg(Virtual().Dados().GNF)
                          .arg(QLatin1String(caso.davGravado)) });
    // The order is dated by the printer's event, as the document log is.
    EXPECT_EQ(Pedido("HORA_ENTREGA")->AsDateTime(), gHoraECF);
    // The document log gets a single RV row with the COO that was stamped on the order, so the two
    // can be matched later.
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla, coo from controledocecf")),
        QStringList { QStringLiteral("RV|%1").arg(Virtual().Dados().COO) });
    if (caso.semPedido) {
        // The classification is checked just for the order the call made, since the other orders
        // came from the fixture.
        EXPECT_EQ(Inteiro(QStringLiteral("select id_classificacao from pedido")), kClassVenda);
    }
}

// Each row turns on one reason for opening the coupon and leaves the rest off, so a reason that
// stops working fails under its own name.
const CasoAbertura kCasosAbertura[] = {
    { "TableOrder", 4, "N", false, false, false, "N" },
    { "FuelSale", 0, "S", false, false, false, "N" },
    { "DAV", 0, "N", true, false, false, "S" },
    { "PreSale", 0, "N", false, true, false, "N" },
    { "NoCurrentOrderMakesOne", 0, "N", false, false, true, "N" },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomAberturaTest, ::testing::ValuesIn(kCasosAbertura),
    [](const auto& info) { return std::string(info.param.nome); });

// An open management report keeps the printer from starting a coupon, but the call can clear that
// by itself: it closes the report, waits, and then opens the coupon.
TEST_F(CupomTest, OpenReportIsClosedHalfASecondBeforeTheCoupon)
{
    Ecf().AbreRelatorioGerencial();
    PedidoAberto(4);
    // Emptied after the report is opened, so the call log starts with what the tested call does.
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;

    ASSERT_TRUE(Inclui());
    const QStringList chamadas = Virtual().Chamadas();
    // This must be asserted before the order is compared: indexOf gives -1 for a missing entry,
    // and -1 would pass as being less than the position of AbreCupom.
    ASSERT_TRUE(chamadas.contains(QStringLiteral("FechaRelatorio")));
    EXPECT_LT(chamadas.indexOf(QStringLiteral("FechaRelatorio")),
        chamadas.indexOf(QStringLiteral("AbreCupom")));
    // The pause is read from the test clock, which records the lengths asked for. A single entry
    // of 500 also rules out a second wait.
    EXPECT_EQ(m_relogio.Sleeps(), QList<unsigned long> { 500 });
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estVenda);
    // Both documents are logged, the report (RG) before the coupon (RV), in the order in which the
    // printer dealt with them.
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf order by id")),
        (QStringList { QStringLiteral("RG"), QStringLiteral("RV") }));
}

struct CasoNaoLivre {
    const char* nome;
    // Puts the printer in the state that blocks the sale. It receives the component to issue
    // normal commands and the virtual printer to inject failures behind the component's back.
    std::function<void(CupomTest&, TACBrECF&, TECFVirtual&)> prepara;
    // Messages in the order they must appear; one obstacle may raise more than one.
    std::vector<const char*> mensagens;
};

void PrintTo(const CasoNaoLivre& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomNaoLivreTest : public CupomTest, public ::testing::WithParamInterface<CasoNaoLivre> { };

// When the printer cannot be freed the order stays unstamped and no coupon number is used up.
TEST_P(CupomNaoLivreTest, PrinterNotFreeOpensNothing)
{
    const CasoNaoLivre& caso = GetParam();
    const int id = PedidoAberto(4);
    caso.prepara(*this, Ecf(), Virtual());
    // Noted after the preparation, because opening a coupon or a report there may itself move the
    // counter.
    const int cooAntes = Virtual().Dados().COO;
    ScriptedDialogs dialogos;
    for (const char* m : caso.mensagens)
        dialogos.ExpectMessage(QString::fromUtf8(m));

    EXPECT_FALSE(Inclui());
    EXPECT_EQ(Virtual().Dados().COO, cooAntes);
    EXPECT_EQ(Inteiro(QStringLiteral("select coo from pedido where id = %1").arg(id)), 0);
}

const CasoNaoLivre kCasosNaoLivre[] = {
    { "CouponInSale", [](CupomTest&, TACBrECF& e, TECFVirtual&) { e.AbreCupom(); },
        { "Impressora já esta em estado de venda. Verifique!" } },
    { "ReportThatDoesNotClose",
        [](CupomTest&, TACBrECF& e, TECFVirtual& v) {
            // The report is opened while the printer still answers, and the failure is armed after
            // that. The automatic closing then fails, which gives the communication message, and
            // the printer is still not free, which gives the same message as a coupon in sale.
            e.AbreRelatorioGerencial();
            v.InjetaFalha(QStringLiteral("FechaRelatorio"), TECFVirtualFalha::SemResposta);
        },
        { "Erro ao comunicar com a impressora!!!",
            "Impressora já esta em estado de venda. Verifique!" } },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomNaoLivreTest, ::testing::ValuesIn(kCasosNaoLivre),
    [](const auto& info) { return std::string(info.param.nome); });

// The printer is free but does not answer the opening itself. The user sees one text in a box and
// the caller receives another, so the two must not be merged or swapped.
TEST_F(CupomTest, CouponThePrinterDoesNotOpenIsReportedToTheCaller)
{
    const int id = PedidoAberto(4);
    // Armed after the order is ready, so it hits the AbreCupom of the call under test.
    Virtual().InjetaFalha(QStringLiteral("AbreCupom"), TECFVirtualFalha::SemResposta);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("Erro ao abrir cupom fiscal. Verifique o ECF!"), TMsgDlgType::mtError);

    EXPECT_FALSE(Inclui());
    EXPECT_EQ(m_mensagem, QStringLiteral("Erro ao comunicar com o ECF!"));
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(Inteiro(QStringLiteral("select coo from pedido where id = %1").arg(id)), 0);
    // The document log is written for a coupon that did open; a failed opening must leave no row
    // behind.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from controledocecf")), 0);
}

struct CasoVerificacao {
    const char* nome;
    std::function<void(CupomTest&)> prepara;
    // Shown as a warning box. The call returns false after it without trying to open anything.
    const char* mensagem;
};

void PrintTo(const CasoVerificacao& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomVerificacaoTest : public CupomTest,
                             public ::testing::WithParamInterface<CasoVerificacao> { };

// The sale depends on the settings file agreeing with the connected printer. The check comes
// before the opening, so when it fails the printer is still free and there is nothing to cancel.
TEST_P(CupomVerificacaoTest, FailedPrinterCheckStopsTheSale)
{
    const CasoVerificacao& caso = GetParam();
    PedidoAberto(4);
    caso.prepara(*this);
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QString::fromUtf8(caso.mensagem), TMsgDlgType::mtWarning);

    EXPECT_FALSE(Inclui());
    // The result of the check also stays behind in the shared state, with 2 after either failure,
    // and not just in the return value.
    EXPECT_EQ(Paf().sControleECFAtivo, 2);
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("AbreCupom")));
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
}

const CasoVerificacao kCasosVerificacao[] = {
    { "NoSettingsFile",
        [](CupomTest&) { QFile::remove(ExePath(QStringLiteral("ArqVerifica.ini"))); },
        "Arquivo de configuração não encontrado. Verifique!" },
    { "AnotherPrinter",
        [](CupomTest& t) {
            // Rewrites the file with another serial but keeps the virtual printer's model, so the
            // serial is the one thing that can be refused.
            t.Paf().GravaArqINI(QStringLiteral("XX9999"), QStringLiteral("0,00"), QString(),
                CupomFixture::kModeloVirtual);
        },
        "Serial do ECF não confere. Verifique!" },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomVerificacaoTest, ::testing::ValuesIn(kCasosVerificacao),
    [](const auto& info) { return std::string(info.param.nome); });

// Printing the customer and saving him on the order are separate decisions. A CPF with digits goes
// on the coupon even if the contact is unknown, but the order takes the customer's data only when
// the contact exists in the database.
TEST_F(CupomTest, IdentifiedCustomerGoesOnTheCouponAndTheOrder)
{
    // Contact 77 is the one inserted here; the second case uses 78 to get an id without a row.
    Sql(QStringLiteral("insert into contato (id, nome, tipo_contato, ativo) values "
                       "(77, 'MARIA DA SILVA', 'C', 'T')"));
    const struct {
        const char* nome;
        int id; // the coupon customer's contact
        const char* cpf;
        const char* cpfNoCupom; // what the printer printed
        // "5|<null>|<null>|<null>" is the order as it was opened: customer 5 stays, and not even
        // the plate typed for the coupon is saved.
        const char* pedido; // IDCLIENTE, CLIENTE, CNPJCPF, PLACA_VEIC of the order
    } casos[] = {
        { "KnownContact", 77, "123.456.789-09", "123.456.789-09",
            "77|MARIA DA SILVA|123.456.789-09|ABC1234" },
        { "UnknownContactKeepsTheOrdersCustomer", 78, "123.456.789-09", "123.456.789-09",
            "5|<null>|<null>|<null>" },
        { "CpfWithoutDigitsIsNotIdentified", 0, " .-/ ", "", "5|<null>|<null>|<null>" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = PedidoAberto(4);
        // The global customer survives from one opening to the next, so it is reset before it is
        // filled; otherwise fields of the previous case would leak into this one.
        gClienteCupom = TClienteCupom();
        gClienteCupom.ID = caso.id;
        gClienteCupom.Cliente = QStringLiteral("MARIA DA SILVA");
        gClienteCupom.Endereco = QStringLiteral("RUA DAS FLORES");
        gClienteCupom.Numero = QStringLiteral("10");
        gClienteCupom.Bairro = QStringLiteral("CENTRO");
        gClienteCupom.UF = QStringLiteral("MG");
        gClienteCupom.CPF = QString::fromLatin1(caso.cpf);
        gClienteCupom.Placa = QStringLiteral("ABC1234");
        ScriptedDialogs dialogos;

        ASSERT_TRUE(Inclui());
        EXPECT_EQ(Virtual().Dados().Documento.Documento, QString::fromLatin1(caso.cpfNoCupom));
        EXPECT_EQ(
            LinhasComNulos(QStringLiteral("select idcliente, cliente, cnpjcpf, placa_veic from "
                                          "pedido where id = %1")
                               .arg(id)),
            QStringList { QString::fromLatin1(caso.pedido) });
        // Frees the printer for the next round. With this coupon still open the next opening would
        // be refused as already in sale.
        Ecf().CancelaCupom();
    }
}

// A table order under NFC-e is stamped, but from the computer: the date and time come from the
// clock, the terminal number is filled, and the printer's numbers stay at 0.
TEST_F(CupomTest, NFCeOrderIsDatedByTheComputersClockWithoutThePrinter)
{
    gEmiteNFCe = 1;
    // With the component switched off, any step that really needs the printer would fail, which is
    // stronger than looking for missing calls.
    Ecf().Desativar();
    const int id = PedidoAberto(4);
    // Set after the order is opened, so the time found on it can only be that of the tested call.
    m_relogio.Set(QDate(2026, 3, 14), QTime(11, 15, 42));
    ScriptedDialogs dialogos;

    ASSERT_TRUE(Inclui());
    // The cast drops the date part of HORA_ENTREGA. The gap between the two bars after 001 is an
    // empty serial number, which is not the same as null.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select coo, ccf, gnf, caixa, numserieecf, data_entrega, "
                                      "cast(hora_entrega as time) from pedido where id = %1")
                           .arg(id)),
        QStringList { QStringLiteral("0|0|0|001||14/03/2026|11:15:42") });
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from controledocecf")), 0);
}

TEST_F(CupomTest, OrderThatCannotBeSavedIsAFailure)
{
    // The order's own rules refuse it (a negative discount came with it).
    const int id = PedidoAberto(4);
    // Written by SQL because the dataset would refuse the value. Loading the order again then
    // brings the negative discount into the dataset, where the next save trips over it.
    Sql(QStringLiteral("update pedido set desconto = -1 where id = %1").arg(id));
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("Não é permitido valores negativos!!!"), TMsgDlgType::mtWarning);

    // The coupon is opened before the order is saved, so a refused save has to undo something on
    // the printer too.
    EXPECT_FALSE(Inclui());
    // The reason was already shown in a box by the order's rule, so no text is handed back, unlike
    // when the printer fails to open.
    EXPECT_TRUE(m_mensagem.isEmpty());
    EXPECT_EQ(Inteiro(QStringLiteral("select coo from pedido where id = %1").arg(id)), 0);
    // The coupon opened for it is not left open for the next sale: it is cancelled, and
    // the order's dataset keeps nothing of the refused save.
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    // A free printer alone could also mean that no coupon was opened; the cancelled last coupon
    // shows that it was opened and then undone.
    EXPECT_TRUE(Virtual().Dados().UltimoCupom.Cancelado);
    EXPECT_EQ(DmTrevolo->CdsPedidos->ChangeCount(), 0);
}

// ---------------------------------------------------------------------------
// Adding an item
// ---------------------------------------------------------------------------

struct CasoValores {
    const char* nome;
    double quant;
    // Surcharge, and below it the discount: a percentage when percentual is true, an amount for
    // the whole item otherwise.
    double acres;
    double desc;
    bool percentual;
    const char* mensagem; // empty: the item is saved
    // Values as the database gives them back, with a decimal comma. QUANTIDADE and VALOR stay as
    // sold; the adjustments are kept in columns of their own.
    const char* gravado; // QUANTIDADE|VALOR|DESCONTO|ACRESCIMO
};

void PrintTo(const CasoValores& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomValoresTest : public CupomTest, public ::testing::WithParamInterface<CasoValores> { };

// The limits differ at the edge: the discount must stay below the item's total, while the
// surcharge may equal it.
TEST_P(CupomValoresTest, DiscountAndSurchargeWithinTheTotal)
{
    const CasoValores& caso = GetParam();
    const int id = PedidoAberto(4);
    Seleciona(kProduto);
    ScriptedDialogs dialogos;
    if (caso.mensagem[0] != '\0')
        dialogos.ExpectMessage(QString::fromUtf8(caso.mensagem));

    EXPECT_EQ(DmTrevolo->InsereItemCupom(caso.quant, caso.acres, caso.desc, caso.percentual),
        caso.mensagem[0] == '\0');
    // Read in the refused cases as well, where the list must be empty: a false result with a row
    // written would still be wrong.
    const QStringList gravados = LinhasComNulos(
        QStringLiteral("select quantidade, valor, desconto, acrescimo from pedido_itens where "
                       "idpedido = %1")
            .arg(id));
    if (caso.mensagem[0] == '\0') {
        EXPECT_EQ(gravados, QStringList { QString::fromLatin1(caso.gravado) });
    } else {
        EXPECT_TRUE(gravados.isEmpty());
    }
}

const CasoValores kCasosValores[] = {
    { "TenPercentOfTheUnitPrice", 3, 0, 10, true, "", "3|5|0,5|0" },
    { "PercentSurcharge", 3, 10, 0, true, "", "3|5|0|0,5" },
    { "AmountsAreCutNotRounded", 1, 0.129, 0.999, false, "", "1|5|0,99|0,12" },
    { "DiscountJustBelowTheTotal", 3, 0, 14.99, false, "", "3|5|14,99|0" },
    { "DiscountOfTheWholeTotal", 3, 0, 15, false, "O desconto deve ser menor que o preço total!",
        "" },
    { "SurchargeOfTheWholeTotal", 3, 15, 0, false, "", "3|5|0|15" },
    { "SurchargeAboveTheTotal", 3, 15.01, 0, false, "O acrescimo não pode exceder à 100% do total!",
        "" },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomValoresTest, ::testing::ValuesIn(kCasosValores),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoPeso {
    const char* nome;
    // While a table is being closed the quantity is already known, so no weight is asked.
    bool fechamentoMesa;
    // Scripts the boxes the user goes through, in order. It is a function because the dialogs
    // object is created anew inside the test.
    std::function<void(ScriptedDialogs&)> roteiro;
    double quantidade; // 0: nothing inserted
};

void PrintTo(const CasoPeso& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomPesoTest : public CupomTest, public ::testing::WithParamInterface<CasoPeso> { };

// The quantity passed in is 2 in all cases. For a bulk product the typed weight replaces it, so
// 250 grams are saved as 250 / 1000 = 0.25, and the 2 survives only when a table is being closed.
TEST_P(CupomPesoTest, BulkProductIsWeighedInGrams)
{
    const CasoPeso& caso = GetParam();
    const int id = PedidoAberto(4);
    Seleciona(kGranel);
    DmTrevolo->FechamentoMesa = caso.fechamentoMesa;
    ScriptedDialogs dialogos;
    caso.roteiro(dialogos);

    EXPECT_EQ(DmTrevolo->InsereItemCupom(2, 0, 0, false), caso.quantidade > 0);
    dialogos.VerifyAndClear();
    // Without rows the SQL sum is null, and it has to come back as 0 to match the cases in which
    // nothing is inserted. The row count below then tells no item from an item of zero.
    const double gravada = Numero(
        QStringLiteral("select sum(quantidade) from pedido_itens where idpedido = %1").arg(id));
    EXPECT_DOUBLE_EQ(gravada, caso.quantidade);
    EXPECT_EQ(
        Inteiro(QStringLiteral("select count(*) from pedido_itens")), caso.quantidade > 0 ? 1 : 0);
}

// The question texts are shared by the table and by the caption test below. The scripts read them
// when a test runs, after these constants have been built.
const QString kPeso = QStringLiteral("Insira o peso em GRAMAS:");
const QString kOutroPeso = QStringLiteral("Valor inválido - Deseja digitar outro Peso?");

// A fraction of a gram is refused, so "250,5" leads to the question. Yes asks for the weight again
// and no gives up with a message. A cancelled box takes the same road as a bad weight, so
// cancelling once does not leave the loop by itself.
const CasoPeso kCasosPeso[] = {
    { "WholeGrams", false, [](ScriptedDialogs& d) { d.ExpectInput(kPeso, QStringLiteral("250")); },
        0.25 },
    { "FractionAskedAgain", false,
        [](ScriptedDialogs& d) {
            d.ExpectInput(kPeso, QStringLiteral("250,5"))
                .ExpectQuestion(kOutroPeso, mrYes)
                .ExpectInput(kPeso, QStringLiteral("300"));
        },
        0.3 },
    { "GivenUp", false,
        [](ScriptedDialogs& d) {
            d.ExpectInput(kPeso, QStringLiteral("250,5"))
                .ExpectQuestion(kOutroPeso, mrNo)
                .ExpectMessage(QStringLiteral("O Produto não foi incluído"));
        },
        0 },
    { "CancelledInputIsNoWeight", false,
        [](ScriptedDialogs& d) {
            d.ExpectInputCancelled(kPeso)
                .ExpectQuestion(kOutroPeso, mrNo)
                .ExpectMessage(QStringLiteral("O Produto não foi incluído"));
        },
        0 },
    { "TableClosingKeepsTheQuantity", true, [](ScriptedDialogs&) {}, 2 },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomPesoTest, ::testing::ValuesIn(kCasosPeso),
    [](const auto& info) { return std::string(info.param.nome); });

// Text that is no number at all is treated like a fraction. The captions are read from the
// recorded requests, because the script matches the text of the boxes.
TEST_F(CupomTest, WeightBoxesAreCaptioned)
{
    PedidoAberto(4);
    Seleciona(kGranel);
    ScriptedDialogs dialogos;
    dialogos.ExpectInput(kPeso, QStringLiteral("abc"))
        .ExpectQuestion(kOutroPeso, mrNo)
        .ExpectMessage(QStringLiteral("O Produto não foi incluído"));
    EXPECT_FALSE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    // Input, question and final message. The size is asserted first because the lines below index
    // the list.
    ASSERT_EQ(dialogos.Requests().size(), 3u);
    EXPECT_EQ(dialogos.Requests()[0].caption, QStringLiteral("Peso"));
    EXPECT_EQ(dialogos.Requests()[1].caption, QStringLiteral("Erro"));
    EXPECT_EQ(dialogos.Requests()[1].buttons, unsigned(mbYes | mbNo));
}

// Items added to an order reopened with items of its own are numbered on from its
// highest item, whatever count another order left behind.
TEST_F(CupomTest, ReopenedOrderNumbersItsNewItemsOnFromItsHighest)
{
    // The first order has a single item but numbered 3, so counting rows would give 2 for the next
    // one and only the highest number gives 4.
    const int id = PedidoAberto(4);
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, "
                       "valor, valor_real, desconto, acrescimo, valor_total, cancelado, num_item) "
                       "values (gen_id(pedido_itens_id, 1), %1, %2, 'PRATO FEITO DA CASA', 1, 5, "
                       "5, 0, 0, 5, 'N', 3)")
            .arg(id)
            .arg(kProduto));
    // The second order's two items are numbered 1 and 2, which leaves the terminal's count at 2.
    // If that count were carried over, the next item of the first order would become 3 and clash
    // with the one already there.
    const int outro = PedidoAberto(5);
    Seleciona(kProduto);
    ScriptedDialogs dialogos;
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    // Going back to the first order takes both loads: the order, and then its items, which is
    // where its highest number is found again.
    ASSERT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
    DmTrevolo->Dados_PedidoItens(id);
    Seleciona(kProduto);
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select idpedido, num_item from pedido_itens where idpedido "
                                      "in (%1, %2) order by idpedido, num_item")
                           .arg(id)
                           .arg(outro)),
        (QStringList { QStringLiteral("%1|3").arg(id), QStringLiteral("%1|4").arg(id),
            QStringLiteral("%1|5").arg(id), QStringLiteral("%1|1").arg(outro),
            QStringLiteral("%1|2").arg(outro) }));
}

// Items are numbered from this terminal's count once the order's highest is known; an
// item another terminal added meanwhile comes in when the order's items are loaded
// again, and the next item is numbered after it.
TEST_F(CupomTest, ItemsLoadedAgainNumberOnFromAnotherTerminalsItem)
{
    // The first item takes number 1 and leaves the count there. The row inserted by SQL takes 2
    // without passing through the datasets, as an item from elsewhere would.
    const int id = PedidoAberto(4);
    Seleciona(kProduto);
    ScriptedDialogs dialogos;
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, "
                       "valor, valor_real, desconto, acrescimo, valor_total, cancelado, num_item) "
                       "values (gen_id(pedido_itens_id, 1), %1, %2, 'PRATO FEITO DA CASA', 1, 5, "
                       "5, 0, 0, 5, 'N', 2)")
            .arg(id)
            .arg(kProduto));
    // Without this load the terminal would go on from its own count and give 2 a second time; with
    // it the next item is 3.
    DmTrevolo->Dados_PedidoItens(id);
    Seleciona(kProduto);
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select num_item from pedido_itens where idpedido = %1 "
                                            "order by num_item")
                                 .arg(id)),
        (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
}

// A refusal by the stock rule comes after the item has been started in the dataset, so it must be
// undone there. Otherwise the next save would carry the rejected row along.
TEST_F(CupomTest, RefusedItemLeavesNothingForTheNextSave)
{
    const int id = PedidoAberto(4);
    // The rule works only with this setting at "N"; the 3 units asked below are more than product
    // 510 has in stock.
    gEstoqueNegativo = QStringLiteral("N");
    Produto(510, "PRODUTO QUASE SEM ESTOQUE", 2, 18, 5, "N", 1);
    Seleciona(510);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("O produto não pode fica com estoque negativo. Verifique!!!"));

    EXPECT_FALSE(DmTrevolo->InsereItemCupom(3, 0, 0, false));
    dialogos.VerifyAndClear();
    TClientDataSet* itens = DmTrevolo->CdsPedidoItens.get();
    // Three traces are checked: the dataset is no longer inserting, it has no change waiting to be
    // saved, and it shows no row.
    EXPECT_EQ(itens->State(), dsBrowse);
    EXPECT_EQ(itens->ChangeCount(), 0);
    EXPECT_EQ(itens->RecordCount(), 0);

    // The next item is the order's first, numbered as the printer will number it.
    Seleciona(kProduto);
    // Number 1 proves that the refused item did not use one up. A gap would put the order's
    // numbers out of step with those the printer counts for itself.
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select idproduto, num_item from pedido_itens where "
                                            "idpedido = %1")
                                 .arg(id)),
        QStringList { QStringLiteral("%1|1").arg(kProduto) });
}

// ---------------------------------------------------------------------------
// Fuel items
// ---------------------------------------------------------------------------

class CupomCombustivelTest : public CupomTest {
protected:
    static constexpr int kAbastecimento = 900;

    // Prepares both sides of a fuel sale: the pending fueling in the database and the same fueling
    // in gAbastecimento, from which the item is filled. Order matters: the order must be stamped
    // and loaded again before an item is added.
    void SetUp() override
    {
        CupomTest::SetUp();
        Abastecimento(kAbastecimento, 1500.5, 10, 5.899);
        m_pedido = PedidoAberto();
        // COO and date are set by SQL in place of a real opening, as these are the values the item
        // later copies to the fueling. The day 1899-12-30 is the zero date of TDateTime, so the
        // field holds just a time.
        Sql(QStringLiteral("update pedido set coo = 123, data_entrega = '2026-03-14', "
                           "hora_entrega = '1899-12-30 10:29:59' where id = %1")
                .arg(m_pedido));
        ASSERT_TRUE(DmTrevolo->Dados_Pedido(m_pedido, 0));
        // The id links the global to the database row. The remaining values agree with it: 10
        // litres at 5.899 make 58.99.
        gAbastecimento.ID = kAbastecimento;
        gAbastecimento.Num_Bico = QStringLiteral("01");
        gAbastecimento.Encerrante = 1500.5;
        gAbastecimento.Litros = 10;
        gAbastecimento.Preco_Unit = 5.899;
        gAbastecimento.Valor_Total = 58.99;
        gAbastecimento.ID_Bico = 1;
        gAbastecimento.ID_Bomba = 2;
        gAbastecimento.ID_Tanque = 3;
        Seleciona(kCombustivel);
    }

    // The fueling's columns that change when it is sold. A pending one reads
    // "1|<null>|<null>|<null>", and one documented by a coupon has status 4 with the coupon's
    // number, printer and date.
    QStringList Abastecido() const
    {
        return LinhasComNulos(QStringLiteral("select status_abastec, coo_cupom, numserieecf, "
                                             "data_emissao from abastecimentos where id = %1")
                                  .arg(kAbastecimento));
    }

    int m_pedido = 0;
};

TEST_F(CupomCombustivelTest, FuelItemCarriesTheFuelingAndDocumentsIt)
{
    ScriptedDialogs dialogos;
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(10, 0, 0, false));
    // The item keeps the pump's readings before and after: EF is the final counter 1500,5 and EI
    // is that less the 10 litres, 1490,5. The price keeps its three decimals, so it must not be
    // cut to cents here.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select id_abastecimento, valor, ei, ef, id_bico, id_bomba, "
                                      "id_tanque from pedido_itens where idpedido = %1")
                           .arg(m_pedido)),
        QStringList { QStringLiteral("900|5,899|1490,5|1500,5|1|2|3") });
    EXPECT_EQ(Abastecido(), QStringList { QStringLiteral("4|123|BE0101|14/03/2026") });
    // The order itself becomes a fuel sale once the item is in; it was opened with "N", as the
    // refused cases below show.
    EXPECT_EQ(Texto(QStringLiteral("select abastecimento from pedido where id = %1").arg(m_pedido)),
        QStringLiteral("S"));
    // The global is emptied after use. If it kept the id, the next item added would be tied to a
    // fueling already sold.
    EXPECT_EQ(gAbastecimento.ID, 0);
    EXPECT_TRUE(gAbastecimento.Num_Bico.isEmpty());
    EXPECT_EQ(gAbastecimento.Encerrante, 0);
}

struct CasoCombustivelRecusado {
    const char* nome;
    // Runs after SetUp and spoils one of the things it prepared, so the rest of the fueling stays
    // valid.
    std::function<void()> prepara;
    const char* mensagem;
};

void PrintTo(const CasoCombustivelRecusado& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomCombustivelRecusadoTest : public CupomCombustivelTest,
                                     public ::testing::WithParamInterface<CasoCombustivelRecusado> {
};

// The item, the fueling and the order's fuel mark stand or fall together. Whichever step refuses,
// the three must be as before, both in the database and in the datasets on screen.
TEST_P(CupomCombustivelRecusadoTest, RefusedFuelItemLeavesTheFuelingPending)
{
    const CasoCombustivelRecusado& caso = GetParam();
    caso.prepara();
    ScriptedDialogs dialogos;
    if (caso.mensagem[0] != '\0')
        dialogos.ExpectMessage(QString::fromUtf8(caso.mensagem));

    EXPECT_FALSE(DmTrevolo->InsereItemCupom(10, 0, 0, false));
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido_itens")), 0);
    EXPECT_EQ(Abastecido(), QStringList { QStringLiteral("1|<null>|<null>|<null>") });
    EXPECT_EQ(Texto(QStringLiteral("select abastecimento from pedido where id = %1").arg(m_pedido)),
        QStringLiteral("N"));
    // A change left waiting in any of these would be written by the next save, even with the
    // database clean now. A dataset that is not open is skipped, since it can hold no change.
    for (TClientDataSet* cds : { DmTrevolo->CdsPedidoItens.get(), DmTrevolo->CdsPedidos.get(),
             DmPosto->CdsAbastecimentos.get() })
        if (cds->Active()) {
            EXPECT_EQ(cds->ChangeCount(), 0) << cds->objectName().toStdString();
        }
    // The datasets must also show the old values: the item gone and the order back at "N", not
    // just free of pending changes.
    EXPECT_EQ(DmTrevolo->CdsPedidoItens->RecordCount(), 0);
    EXPECT_EQ(DmTrevolo->CdsPedidos->FieldByName(QStringLiteral("ABASTECIMENTO"))->AsString(),
        QStringLiteral("N"));
}

const CasoCombustivelRecusado kCasosCombustivelRecusado[] = {
    { "StockRule",
        [] {
            // Ten litres against a stock of 1, with negative stock forbidden, stops the item
            // before anything is written.
            gEstoqueNegativo = QStringLiteral("N");
            Sql(QStringLiteral("update produtos set estoque = 1 where id = %1")
                    .arg(CupomFixture::kCombustivel));
        },
        "O produto não pode fica com estoque negativo. Verifique!!!" },
    // The item is written, then the fueling cannot be: the item goes with it.
    { "FuelingNotThere", [] { gAbastecimento.ID = 901; }, "" },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomCombustivelRecusadoTest,
    ::testing::ValuesIn(kCasosCombustivelRecusado),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------
// Selling the item on the printer
// ---------------------------------------------------------------------------

struct CasoAliquota {
    const char* nome;
    // Tax class as stored in the product: 0, 1 and 3 have fixed letters, 2 and 4 use the rate, and
    // other numbers are refused.
    int tributacao;
    double aliquota;
    bool modeloUmaLetra; // gModeloECF 1
    // Decimal separator in force when the item is sold; the code sent follows it.
    char separador;
    const char* codigo; // empty: no code, refused
    // Totalizer in which the printer booked the item. It confirms that the code sent was
    // understood, and is the same for the one-letter and two-letter forms.
    const char* totalizador;
};

void PrintTo(const CasoAliquota& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomAliquotaTest : public CupomTest, public ::testing::WithParamInterface<CasoAliquota> { };

// Compares the code sent, taken from the log, with the totalizer the printer chose. A code the
// printer maps by luck, or one sent well but booked elsewhere, fails one of the two.
TEST_P(CupomAliquotaTest, TaxCodeComesFromTheProductsTaxClass)
{
    const CasoAliquota& caso = GetParam();
    // The product is changed before it is selected, so the selection and the item are made with
    // the new tax class.
    Sql(QStringLiteral("update produtos set tributacao = %1, aliquota_icms = %2 where id = %3")
            .arg(caso.tributacao)
            .arg(caso.aliquota)
            .arg(kProduto));
    PedidoAberto(4);
    Seleciona(kProduto);
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(2, 0, 0, false));
    // The coupon is opened directly on the component, which leaves the order's own opening and its
    // checks out of this test.
    Ecf().AbreCupom();
    // Model and separator are changed after the item is saved and the coupon opened, so they
    // affect the registration alone.
    Paf().gModeloECF = caso.modeloUmaLetra ? 1 : kModeloVirtual;
    FormatSettings.DecimalSeparator = QChar::fromLatin1(caso.separador);
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;
    const bool vende = caso.codigo[0] != '\0';
    if (!vende)
        dialogos.ExpectMessage(
            QStringLiteral("Aliquota do produto não esta definida!!!"), TMsgDlgType::mtWarning);

    EXPECT_EQ(DmTrevolo->RegistraItemECF(QStringLiteral("2")), vende);
    const auto& itens = Virtual().Dados().Documento.Itens;
    if (vende) {
        EXPECT_EQ(UltimoItemNoLog().value(2), QString::fromLatin1(caso.codigo));
        ASSERT_EQ(itens.size(), 1u);
        EXPECT_EQ(itens[0].Totalizador, QString::fromLatin1(caso.totalizador));
    } else {
        // A product without a code must be stopped before the printer is asked, and not merely be
        // refused by it.
        EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("VendeItem")));
        EXPECT_TRUE(itens.empty());
    }
}

// Exempt, substitution and untaxed go as a doubled letter, or a single one on model 1. A rate is
// written with two decimals and padded to five characters, so 7 becomes "07,00", or "07.00" with
// the other separator, on either kind of model. Class 5 is refused although it has a rate of 18.
const CasoAliquota kCasosAliquota[] = {
    { "Exempt", 0, 0, false, ',', "II", "I1" },
    { "ExemptOneLetterModel", 0, 0, true, ',', "I", "I1" },
    { "Substitution", 1, 0, false, ',', "FF", "F1" },
    { "SubstitutionOneLetterModel", 1, 0, true, ',', "F", "F1" },
    { "NotTaxed", 3, 0, false, ',', "NN", "N1" },
    { "NotTaxedOneLetterModel", 3, 0, true, ',', "N", "N1" },
    { "TaxedPaddedToFive", 2, 7, false, ',', "07,00", "02" },
    { "TaxedOneLetterModelKeepsTheRate", 2, 7, true, ',', "07,00", "02" },
    { "ServiceAtItsRate", 4, 18, false, ',', "18,00", "01" },
    { "RegionalSeparator", 2, 7, false, '.', "07.00", "02" },
    { "UnknownClass", 5, 18, false, ',', "", "" },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomAliquotaTest, ::testing::ValuesIn(kCasosAliquota),
    [](const auto& info) { return std::string(info.param.nome); });

// The registration trims the item to what the printer takes, whatever the dataset holds: a
// shortened description and amounts with two decimals.
TEST_F(CupomTest, ItemReachesThePrinterCutToItsWidths)
{
    Produto(520, "PRATO FEITO DA CASA COM ARRO Z E FEIJAO", 2, 18, 5, "S");
    PedidoAberto(4);
    Seleciona(520);
    // A bulk product sold as a table closes: weighed already.
    DmTrevolo->FechamentoMesa = true;
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    Ecf().AbreCupom();
    // Values as another caller may leave them on the item: more decimals than the
    // printer takes.
    const struct {
        const char* nome;
        double valor, desconto, acrescimo;
        // Built from the log fields that follow the tax code. Amounts use a point there, although
        // the quantity is passed in as "1,5".
        const char* enviado; // quantity|price|adjustment|unit|kind
    } casos[] = {
        { "NoAdjustment", 5.129, 0, 0, "1.5|5.12|0|UN|$D" },
        { "DiscountCutToCents", 5, 0.129, 0, "1.5|5|0.12|UN|$D" },
        { "SurchargeWinsOverDiscount", 5, 0.5, 0.259, "1.5|5|0.25|UN|$A" },
    };
    TClientDataSet* itens = DmTrevolo->CdsPedidoItens.get();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The values are put straight on the current item because InsereItemCupom would have cut
        // them. The edit is never posted, and the Cancel below brings back the saved item for the
        // next case.
        itens->Edit();
        itens->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(caso.valor);
        itens->FieldByName(QStringLiteral("DESCONTO"))->SetAsFloat(caso.desconto);
        itens->FieldByName(QStringLiteral("ACRESCIMO"))->SetAsFloat(caso.acrescimo);
        ScriptedDialogs dialogos;
        EXPECT_TRUE(DmTrevolo->RegistraItemECF(QStringLiteral("1,5")));
        itens->Cancel();
        const QStringList campos = UltimoItemNoLog();
        // Must be an assertion that stops the test: an empty list, the answer when nothing was
        // sold, would be indexed out of range below.
        ASSERT_EQ(campos.size(), 9);
        EXPECT_EQ(campos[0], QStringLiteral("7890000000520"));
        // The cut leaves 28 characters, the last just before a space in the name, so nothing is
        // left trailing at the end.
        EXPECT_EQ(campos[1], QStringLiteral("PRATO FEITO DA CASA COM ARRO"));
        // Five fields from the fourth on. Without an adjustment the kind is still "$D" with 0.
        // With a discount of 0.5 and a surcharge of 0.259 only the surcharge goes, cut to 0.25 and
        // marked "$A".
        EXPECT_EQ(campos.mid(3, 5).join(u'|'), QString::fromLatin1(caso.enviado));
    }
}

// Two different failures give the same false: a valid quantity with no coupon open, and then, with
// the coupon open, a quantity that is not a number.
TEST_F(CupomTest, ItemThePrinterRefusesIsAFailure)
{
    PedidoAberto(4);
    Seleciona(kProduto);
    ASSERT_TRUE(DmTrevolo->InsereItemCupom(1, 0, 0, false));
    ScriptedDialogs dialogos;
    // No coupon open: the printer takes no item.
    EXPECT_FALSE(DmTrevolo->RegistraItemECF(QStringLiteral("1")));
    Ecf().AbreCupom();
    EXPECT_FALSE(DmTrevolo->RegistraItemECF(QStringLiteral("um")));
    EXPECT_TRUE(Virtual().Dados().Documento.Itens.empty());
}

// ---------------------------------------------------------------------------
// Product check
// ---------------------------------------------------------------------------

struct CasoProduto {
    const char* nome;
    // Pasted into the statement without quotes, which is what lets a row say null as well as a
    // number.
    const char* tributacao; // SQL value
    double aliquota;
    double preco;
    bool resultado;
    // Warnings in the order they must appear; an empty list means that nothing is shown.
    std::vector<const char*> avisos;
};

void PrintTo(const CasoProduto& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomProdutoTest : public CupomTest, public ::testing::WithParamInterface<CasoProduto> { };

// The check does not stop at the first problem, so a product with two faults shows two warnings
// and one false result.
TEST_P(CupomProdutoTest, ProductIsCheckedBeforeItIsSold)
{
    const CasoProduto& caso = GetParam();
    Sql(QStringLiteral("update produtos set tributacao = %1, aliquota_icms = %2, preco_venda = %3 "
                       "where id = %4")
            .arg(QLatin1String(caso.tributacao))
            .arg(caso.aliquota)
            .arg(caso.preco)
            .arg(kProduto));
    Seleciona(kProduto);
    ScriptedDialogs dialogos;
    for (const char* aviso : caso.avisos)
        dialogos.ExpectMessage(QString::fromUtf8(aviso), TMsgDlgType::mtWarning);
    EXPECT_EQ(DmTrevolo->VerificaDadosProduto(), caso.resultado);
}

// The rate is required only for classes 2 and 4, so an exempt product passes with 0. In the last
// row the rate is 0 too, but without a class nothing says that one is needed, so just the class
// and the price are reported.
const CasoProduto kCasosProduto[] = {
    { "Sellable", "2", 18, 5, true, {} },
    { "ExemptNeedsNoRate", "0", 0, 5, true, {} },
    { "NoTaxClass", "null", 18, 5, false, { "Produto sem classificação. Verifique!!!" } },
    { "TaxedWithoutRate", "2", 0, 5, false, { "É necessário cadastrar a aliquota do produto!!!" } },
    { "ServiceWithoutRate", "4", 0, 5, false,
        { "É necessário cadastrar a aliquota do produto!!!" } },
    { "NoPrice", "2", 18, 0, false, { "Produto sem preço de venda. Verifique!!!" } },
    { "EveryReasonIsShown", "null", 0, 0, false,
        { "Produto sem classificação. Verifique!!!", "Produto sem preço de venda. Verifique!!!" } },
};

INSTANTIATE_TEST_SUITE_P(Cupom, CupomProdutoTest, ::testing::ValuesIn(kCasosProduto),
    [](const auto& info) { return std::string(info.param.nome); });

// With no product selected there is nothing to object to and the check returns true. The result
// therefore does not tell a caller that a product is there.
TEST_F(CupomTest, NoCurrentProductPassesTheCheck)
{
    // Searching for a missing id is what leaves the selection empty; the assertion makes sure that
    // it really did.
    ASSERT_FALSE(DmProdutos->Dados_Produto(9999));
    ScriptedDialogs dialogos;
    EXPECT_TRUE(DmTrevolo->VerificaDadosProduto());
}

// ---------------------------------------------------------------------------
// Totals
// ---------------------------------------------------------------------------

TEST_F(CupomTest, TotalsOfTheValidItemsAreCutNotRounded)
{
    // Two orders are filled so that a total which forgot to filter by order would include the 7 of
    // the other one.
    const int id = PedidoAberto(4);
    const int outro = PedidoAberto(5);
    const struct {
        int pedido;
        // The total is given apart from the other columns and need not agree with them: 2.5 times
        // 2 is 5, yet the total says 5.555. This shows which column each sum reads.
        double valor, quantidade, desconto, total;
        // "S" takes the row out of the sums; its 100 would stand out in any of the results.
        const char* cancelado;
    } itens[] = {
        { id, 3.333, 3, 1, 9.129, "N" },
        { id, 2.5, 2, 0, 5.555, "N" },
        { id, 100, 1, 0, 100, "S" },
        { outro, 7, 1, 0, 7, "N" },
    };
    int n = 0;
    for (const auto& i : itens)
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, "
                           "desconto, acrescimo, valor_total, cancelado) values (%1, %2, %3, %4, "
                           "%5, %6, 0, %7, '%8')")
                .arg(9000 + ++n)
                .arg(i.pedido)
                .arg(kProduto)
                .arg(i.quantidade)
                .arg(i.valor)
                .arg(i.desconto)
                .arg(i.total)
                .arg(QLatin1String(i.cancelado)));
    // The id of the payment row also serves as its payment form, because %1 appears twice in the
    // statement.
    for (const auto& [fp, valor] : { std::pair { 1, 10.005 }, std::pair { 2, 20.001 } })
        Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor) "
                           "values (%1, %2, %1, %3)")
                .arg(fp)
                .arg(id)
                .arg(valor));

    // Each item is cut before it is added: 9.129 gives 9.12 and 5.555 gives 5.55, together 14.67.
    // Cutting the sum of 14.684 instead would give 14.68, a cent more.
    EXPECT_DOUBLE_EQ(DmTrevolo->RetornaTotalCupom(id), 9.12 + 5.55);
    // 9.999 + 5 before the discount.
    EXPECT_DOUBLE_EQ(DmTrevolo->RetornaTotalCupomSemDesconto(id), 14.99);
    // Every product allows 10 %: the first item has 10.001 % already, the second none.
    EXPECT_DOUBLE_EQ(DmTrevolo->RetornaAMenorDiferencaDoPercDesconto(id), 0);
    // The payments add up to 30.006, of which 30 is left once the extra decimals are dropped.
    EXPECT_DOUBLE_EQ(DmTrevolo->RetornaTotalFormaPafCupom(id), 30);
    // The four functions share one signature, which lets a single loop call them through member
    // pointers. An order without rows must give 0 and not an error from the null sum.
    for (auto total : { &TDmTrevolo::RetornaTotalCupom, &TDmTrevolo::RetornaTotalCupomSemDesconto,
             &TDmTrevolo::RetornaAMenorDiferencaDoPercDesconto,
             &TDmTrevolo::RetornaTotalFormaPafCupom })
        EXPECT_EQ((DmTrevolo->*total)(9999), 0);
}

TEST_F(CupomTest, SmallestDiscountMarginLeft)
{
    const int id = PedidoAberto(4);
    // A discount of 0.1 on 3 is 3.333 %, which leaves 6.667 of the 10 allowed. The margin is cut
    // to 6.66, so it never offers more than is left; rounding would give 6.67.
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, "
                       "desconto, acrescimo, valor_total, cancelado) values (9101, %1, %2, 1, 3, "
                       "0.1, 0, 2.9, 'N')")
            .arg(id)
            .arg(kProduto));
    // 10 % allowed, 3.333... % given.
    EXPECT_DOUBLE_EQ(DmTrevolo->RetornaAMenorDiferencaDoPercDesconto(id), 6.66);
}

TEST_F(CupomTest, PartialTotalizerByPosition)
{
    // The text is a run of 14-digit blocks without separators, the last two digits being cents:
    // "00000000012345" is 123.45. The third block is deliberately short, with 7 digits.
    Paf().gTotalizadores = QStringLiteral("00000000012345"
                                          "00000000067890"
                                          "0000001");
    const struct {
        int posicao;
        // Positions count from 1. The incomplete third block, a position past the end and position
        // 0 all give 0 instead of a partial number or a read outside the text.
        double valor;
    } casos[] = { { 1, 123.45 }, { 2, 678.90 }, { 3, 0 }, { 4, 0 }, { 0, 0 } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.posicao);
        EXPECT_DOUBLE_EQ(DmTrevolo->RetornaTotalAliquota(caso.posicao), caso.valor);
    }
}

} // namespace
