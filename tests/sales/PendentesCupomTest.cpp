// Pending pre-sales printed and cancelled at day end, and a confirmed order turned into
// its coupon, on the virtual fiscal printer: what the printer was asked, in order, and
// what the orders, their items and payment lines hold afterwards.
#include "CupomFixture.h"
#include "InvarianteCupom.h"
#include "rtl/IniFiles.h"
#include "support/ScriptedDialogs.h"

#include <QFile>

namespace {

// The printer's commands of a coupon's life, in the order the printer received them
// (its queries of state and counters left out).
QStringList ComandosCupom(const QStringList& chamadas)
{
    static const QStringList kComandos { QStringLiteral("AbreCupom"), QStringLiteral("VendeItem"),
        QStringLiteral("CancelaItemVendido"), QStringLiteral("SubtotalizaCupom"),
        QStringLiteral("EfetuaPagamento"), QStringLiteral("FechaCupom"),
        QStringLiteral("CancelaCupom") };
    QStringList comandos;
    for (const QString& c : chamadas)
        if (kComandos.contains(c))
            comandos << c;
    return comandos;
}

// A database trigger a test adds for itself, dropped however the test ends.
class GatilhoTemporario {
public:
    GatilhoTemporario(const QString& nome, const QString& corpo)
        : m_nome(nome)
    {
        gConexao->ExecuteDirect(QStringLiteral("create trigger %1 %2").arg(nome, corpo));
    }
    ~GatilhoTemporario()
    {
        try {
            gConexao->ExecuteDirect(QStringLiteral("drop trigger %1").arg(m_nome));
        } catch (const std::exception&) {
        }
    }
    GatilhoTemporario(const GatilhoTemporario&) = delete;
    GatilhoTemporario& operator=(const GatilhoTemporario&) = delete;

private:
    QString m_nome;
};

class PendentesCupomTest : public CupomFixture {
protected:
    void SetUp() override
    {
        CupomFixture::SetUp();
        // The customers: the settings' default one and the orders' one.
        Sql(QStringLiteral("insert into contato (id, nome, cnpj_cpf, tipo_contato, ativo) "
                           "values (%1, 'CONSUMIDOR', '', 'C', 'T')")
                .arg(kClientePadrao));
        Sql(QStringLiteral("insert into contato (id, nome, end_entrega, num_end_entrega, "
                           "bairro_end_entrega, cnpj_cpf, tipo_contato, ativo) values (5, "
                           "'JOAO DAS NEVES', 'RUA B', '20', 'CENTRO', '123.456.789-09', 'C', "
                           "'T')"));
        Sql(QStringLiteral("update or insert into empresa (id, razao_social, uf, cnpj_cpf, crt, "
                           "cod_assin, perfil_pafecf) values (1, 'LOJA', 'SP', "
                           "'12.345.678/0001-95', 0, 0, 'N') matching (id)"));
        ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
        TECFVirtualDados d = Virtual().Dados();
        d.FormasPagamento.push_back({ QStringLiteral("02"), QStringLiteral("CARTAO"), true, {} });
        d.FormasPagamento.push_back({ QStringLiteral("03"), QStringLiteral("CHEQUE"), false, {} });
        Virtual().SetDados(d);
        // The printer's payment forms, as the cash register's settings file names them
        // (the printer check reads the file again).
        {
            TIniFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
            ini.WriteString(
                QStringLiteral("FORMAPAGTO"), QStringLiteral("DINHEIRO"), QStringLiteral("01"));
            ini.WriteString(
                QStringLiteral("FORMAPAGTO"), QStringLiteral("CARTAO"), QStringLiteral("02"));
            ini.WriteString(
                QStringLiteral("FORMAPAGTO"), QStringLiteral("CHEQUE"), QStringLiteral("03"));
        }
        Paf().LeArquivoINI();
        gDataECF = EncodeDate(2026, 3, 14);
        gHoraECF = EncodeTime(18, 0, 0, 0);
    }

    struct Item {
        double quantidade;
        bool cancelado;
        int numItem = 0; // 0: its place in the list
    };

    // A confirmed order without its coupon, of classification `classe`, created at
    // `criado`, with items of kProduto at 5.00, inserted in the order given; its total
    // is that of the items not cancelled. The items' NUM_ITEM count from 1 unless given.
    int Pedido(
        int classe, TDateTime criado, const QString& numpv, std::initializer_list<Item> itens)
    {
        const int id = RetornaProximoID(QStringLiteral("PEDIDO"));
        double total = 0;
        for (const Item& item : itens)
            if (!item.cancelado)
                total += item.quantidade * 5;
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, "
            "idempresa, data_pedido, confirmada, cancelado, dav, abastecimento, id_mesa, coo, "
            "ccf, gnf, valor, desconto, acrescimo, valor_total, id_formapag, numpv, "
            "val_carga_fed, val_carga_est, val_carga_mun) values (:pID, :pNum, 5, 2, "
            ":pClasse, 1, :pData, 'S', 'N', 'N', 'N', 0, 0, 0, 0, :pTotal, 0, 0, :pTotal, 3, "
            ":pPV, 1.5, 0.75, 0)");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("pNum"))
            ->SetAsString(QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')));
        q.ParamByName(QStringLiteral("pClasse"))->SetAsInteger(classe);
        q.ParamByName(QStringLiteral("pData"))->SetAsDateTime(criado);
        q.ParamByName(QStringLiteral("pTotal"))->SetAsFloat(total);
        q.ParamByName(QStringLiteral("pPV"))->SetAsString(numpv);
        q.ExecSQL();
        int lugar = 0;
        for (const auto& [quantidade, cancelado, numItem] : itens) {
            const int numero = numItem > 0 ? numItem : ++lugar;
            Sql(QStringLiteral(
                "insert into pedido_itens (id, idpedido, idproduto, descricao, ean13, "
                "quantidade, valor, valor_real, desconto, acrescimo, valor_total, cancelado, "
                "num_item) values (gen_id(pedido_itens_id, 1), %1, %2, 'PRATO FEITO DA CASA', "
                "'7890000000501', %3, 5, 5, 0, 0, %4, '%5', %6)")
                    .arg(id)
                    .arg(kProduto)
                    .arg(quantidade)
                    .arg(quantidade * 5)
                    .arg(QLatin1String(cancelado ? "S" : "N"))
                    .arg(numero));
        }
        return id;
    }
    int PreVenda(TDateTime criado, const QString& numpv, std::initializer_list<Item> itens)
    {
        return Pedido(kClassPreVenda, criado, numpv, itens);
    }

    // Payment line of order `id`.
    static void Pagamento(int id, int tipo, double valor, double troco, double desconto)
    {
        Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, "
                           "troco, desconto, tipo_documento, vincular) values "
                           "(gen_id(pedido_formapag_id, 1), %1, 3, %2, %3, %4, %5, 'N')")
                .arg(id)
                .arg(valor)
                .arg(troco)
                .arg(desconto)
                .arg(tipo));
    }

    // The printed tape as it stands.
    QString Fita()
    {
        QFile f(Virtual().ArquivoFita());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Fields `primeiro` to `ultimo` of the parameters the component's traffic log shows
    // for each call of `comando`.
    static QStringList ParametrosNoLog(QLatin1String comando, int primeiro, int ultimo)
    {
        QFile log(ExePath(QStringLiteral("acbrlog.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QStringList linhas = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"));
        QStringList parametros;
        for (qsizetype i = 1; i < linhas.size(); ++i)
            if (linhas[i - 1].endsWith(QLatin1String(" - ") + comando))
                parametros << linhas[i]
                                  .section(QStringLiteral(" -   "), 1)
                                  .section(u'|', primeiro, ultimo);
        return parametros;
    }

    // The form and amount of each payment the component's traffic log shows.
    static QStringList PagamentosNoLog()
    {
        return ParametrosNoLog(QLatin1String("EfetuaPagamento"), 0, 1);
    }

    const TDateTime kDia = EncodeDate(2026, 3, 14);
};

TEST_F(PendentesCupomTest, PreSalesUpToTheDateArePrintedAndCancelled)
{
    // Stock is not there any more: the pending run sells regardless.
    gEstoqueNegativo = QStringLiteral("N");
    Sql(QStringLiteral("update produtos set estoque = 0 where id = %1").arg(kProduto));
    const int noDia
        = PreVenda(kDia, QStringLiteral("0000000007"), { { 2, false }, { 1, false }, { 1, true } });
    const int depois = PreVenda(
        TDateTime(kDia.Value() + 1.0 / 86400), QStringLiteral("0000000008"), { { 1, false } });
    const int antes
        = PreVenda(TDateTime(kDia.Value() - 1), QStringLiteral("0000000006"), { { 1, false } });
    const int venda = Pedido(kClassVenda, kDia, QString(), { { 1, false } });
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;

    EXPECT_TRUE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    EXPECT_FALSE(DmTrevolo->xSolucaoPendentes);

    // Two coupons, each sold whole and cancelled once closed; the cancelled item (the
    // third) is cancelled on the coupon too.
    const QStringList umCupom { QStringLiteral("AbreCupom"), QStringLiteral("VendeItem"),
        QStringLiteral("VendeItem"), QStringLiteral("VendeItem"),
        QStringLiteral("CancelaItemVendido"), QStringLiteral("SubtotalizaCupom"),
        QStringLiteral("EfetuaPagamento"), QStringLiteral("FechaCupom"),
        QStringLiteral("CancelaCupom") };
    const QStringList outroCupom { QStringLiteral("AbreCupom"), QStringLiteral("VendeItem"),
        QStringLiteral("SubtotalizaCupom"), QStringLiteral("EfetuaPagamento"),
        QStringLiteral("FechaCupom"), QStringLiteral("CancelaCupom") };
    // The open pre-sales are read without an order: the coupons follow the order the run
    // took them, which their numbers tell.
    const auto coo = [](int id) {
        return LinhasComNulos(QStringLiteral("select coo from pedido where id = %1").arg(id))
            .value(0)
            .toInt();
    };
    const bool noDiaPrimeiro = coo(noDia) < coo(antes);
    EXPECT_EQ(ComandosCupom(Virtual().Chamadas()),
        noDiaPrimeiro ? umCupom + outroCupom : outroCupom + umCupom);
    QStringList pagamentos { QStringLiteral("01|15"), QStringLiteral("01|5") };
    if (!noDiaPrimeiro)
        pagamentos.swapItemsAt(0, 1);
    EXPECT_EQ(PagamentosNoLog(), pagamentos) << "each paid in cash by its total";
    EXPECT_TRUE(Fita().contains(QStringLiteral("PV0000000007")));
    EXPECT_TRUE(Fita().contains(QStringLiteral("PV0000000006")));
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);

    // The handled pre-sales are cancelled with their coupon's number and paid in cash;
    // the later one and the ordinary order stay as they were.
    for (int id : { noDia, antes }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(
            LinhasComNulos(QStringLiteral("select cancelado, iif(coo > 0, 'S', 'N'), dav from "
                                          "pedido where id = %1")
                               .arg(id)),
            QStringList { QStringLiteral("S|S|S") });
    }
    EXPECT_EQ(LinhasComNulos(
                  QStringLiteral("select p.id, f.tipo_documento, f.descricao, f.valor, "
                                 "f.troco, f.id_formapag_cupom, iif(f.coo = p.coo, 'S', 'N') from "
                                 "pedido_formapag f join pedido p on p.id = f.idpedido "
                                 "order by p.id")),
        (QStringList { QStringLiteral("%1|0|Dinheiro|15|0|3|S").arg(noDia),
            QStringLiteral("%1|0|Dinheiro|5|0|3|S").arg(antes) }));
    // Their items were saved again, with the coupon's number.
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select count(*) from pedido_itens i join pedido p on "
                                            "p.id = i.idpedido where i.coo = p.coo and p.id = %1")
                                 .arg(noDia)),
        QStringList { QStringLiteral("3") });
    for (int id : { depois, venda }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LinhasComNulos(
                      QStringLiteral("select cancelado, coo from pedido where id = %1").arg(id)),
            QStringList { QStringLiteral("N|0") });
    }
}

// The printer cancels an item by its number on the coupon, so the items are sold in
// the order of their numbers, whatever order the rows were written in.
TEST_F(PendentesCupomTest, ItemsAreSoldInTheOrderOfTheirNumbers)
{
    PreVenda(
        kDia, QStringLiteral("0000000009"), { { 3, false, 3 }, { 1, true, 1 }, { 2, false, 2 } });
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;

    EXPECT_TRUE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    // Item 1 is the cancelled one: cancelled right after it was sold, and the first
    // item the coupon holds.
    EXPECT_EQ(ComandosCupom(Virtual().Chamadas()),
        (QStringList { QStringLiteral("AbreCupom"), QStringLiteral("VendeItem"),
            QStringLiteral("CancelaItemVendido"), QStringLiteral("VendeItem"),
            QStringLiteral("VendeItem"), QStringLiteral("SubtotalizaCupom"),
            QStringLiteral("EfetuaPagamento"), QStringLiteral("FechaCupom"),
            QStringLiteral("CancelaCupom") }));
    EXPECT_EQ(ParametrosNoLog(QLatin1String("VendeItem"), 3, 3),
        (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    EXPECT_EQ(PagamentosNoLog(), QStringList { QStringLiteral("01|25") });
}

TEST_F(PendentesCupomTest, PreSaleThatGotItsCouponMeanwhileIsPassedOver)
{
    const int primeira = PreVenda(kDia, QStringLiteral("0000000001"), { { 1, false } });
    const int segunda = PreVenda(kDia, QStringLiteral("0000000002"), { { 1, false } });
    // Another terminal prints the other one while the first the run took is being
    // handled (the run reads the open pre-sales without an order).
    const GatilhoTemporario gatilho(QStringLiteral("T_PENDENTE_IMPRESSA"),
        QStringLiteral("for pedido after update as begin if (new.id in (%1, %2) and "
                       "new.cancelado = 'S') then update pedido set coo = 999 where id in "
                       "(%1, %2) and id <> new.id and cancelado = 'N' and coo = 0; end")
            .arg(primeira)
            .arg(segunda));
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;

    EXPECT_TRUE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    EXPECT_EQ(ComandosCupom(Virtual().Chamadas()).count(QStringLiteral("AbreCupom")), 1);
    // The one printed elsewhere is left as it was.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select cancelado, coo from pedido where id in (%1, %2) "
                                      "and cancelado = 'N'")
                           .arg(primeira)
                           .arg(segunda)),
        QStringList { QStringLiteral("N|999") });
}

TEST_F(PendentesCupomTest, CouponThatDoesNotOpenStopsTheRun)
{
    const int primeira = PreVenda(kDia, QStringLiteral("0000000001"), { { 1, false } });
    const int segunda = PreVenda(kDia, QStringLiteral("0000000002"), { { 1, false } });
    Virtual().InjetaFalha(QStringLiteral("AbreCupom"), TECFVirtualFalha::SemResposta);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("Erro ao abrir cupom fiscal. Verifique o ECF!"), TMsgDlgType::mtError);
    dialogos.ExpectMessage(QStringLiteral("Erro ao comunicar com o ECF!"));

    EXPECT_FALSE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    EXPECT_FALSE(DmTrevolo->xSolucaoPendentes);
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, cancelado, coo from pedido order by id")),
        (QStringList {
            QStringLiteral("%1|N|0").arg(primeira), QStringLiteral("%1|N|0").arg(segunda) }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select count(*) from pedido_formapag")),
        QStringList { QStringLiteral("0") });
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
}

// A coupon that a run which died left open (no order here carries it) is cancelled
// before the first pre-sale, and the user told so; the pre-sale is then sold and
// cancelled on a coupon of its own.
TEST_F(PendentesCupomTest, CouponLeftOpenByARunThatDiedIsCancelledFirst)
{
    const int prevenda = PreVenda(kDia, QStringLiteral("0000000001"), { { 1, false } });
    Ecf().AbreCupom();
    const int deixado = Virtual().Dados().Documento.COO;
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("O cupom fiscal COO %1 ficou aberto por uma venda "
                                          "interrompida e foi cancelado.")
                               .arg(deixado, 6, 10, QLatin1Char('0')),
        TMsgDlgType::mtWarning);

    EXPECT_TRUE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    EXPECT_EQ(ComandosCupom(Virtual().Chamadas()),
        (QStringList { QStringLiteral("CancelaCupom"), QStringLiteral("AbreCupom"),
            QStringLiteral("VendeItem"), QStringLiteral("SubtotalizaCupom"),
            QStringLiteral("EfetuaPagamento"), QStringLiteral("FechaCupom"),
            QStringLiteral("CancelaCupom") }));
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select cancelado from pedido where id = %1").arg(prevenda)),
        QStringList { QStringLiteral("S") });
}

// ---------------------------------------------------------------------------
// One confirmed order into its coupon
// ---------------------------------------------------------------------------

struct LinhaPagamento {
    int tipo;
    double valor, troco, desconto;
};

struct CasoEmissao {
    const char* nome;
    double quantidade; // of kProduto at 5.00
    std::vector<LinhaPagamento> linhas;
    QStringList pagamentos; // form|amount of each payment the printer received
};

class EmissaoTest : public PendentesCupomTest,
                    public ::testing::WithParamInterface<CasoEmissao> { };

TEST_P(EmissaoTest, EachPaymentLineIsPaidByItsForm)
{
    const CasoEmissao& c = GetParam();
    const int id = Pedido(kClassVenda, kDia, QString(), { { c.quantidade, false } });
    for (const LinhaPagamento& l : c.linhas)
        Pagamento(id, l.tipo, l.valor, l.troco, l.desconto);
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;

    EXPECT_TRUE(DmTrevolo->EmiteNFePendenteAutomatica(id));
    EXPECT_EQ(PagamentosNoLog(), c.pagamentos);
    const TECFVirtualDados& d = Virtual().Dados();
    EXPECT_EQ(d.Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select confirmada, cancelado, coo, ccf, caixa from pedido "
                                      "where id = %1")
                           .arg(id)),
        QStringList { QStringLiteral("S|N|%1|%2|001").arg(d.COO).arg(d.CCF) });
    // A company outside the state programmes: the closing text is the tax line alone.
    EXPECT_TRUE(Fita().contains(QStringLiteral("Val Aprox trib. Fed. R$1,50 Est. R$0,75")));
}

INSTANTIATE_TEST_SUITE_P(Pagamentos, EmissaoTest,
    ::testing::Values(CasoEmissao { "card_less_its_discount", 9, { { 2, 50, 0, 5 } },
                          { QStringLiteral("02|45") } },
        CasoEmissao { "card_with_change", 10, { { 2, 45, 5, 0 } }, { QStringLiteral("02|50") } },
        CasoEmissao { "cash_then_cheque", 4, { { 0, 15, 5, 0 }, { 1, 5, 0, 0 } },
            { QStringLiteral("01|15"), QStringLiteral("03|5") } },
        CasoEmissao { "unknown_kind_is_paid_as_the_line_before", 4,
            { { 0, 10, 0, 0 }, { 9, 10, 0, 0 } },
            { QStringLiteral("01|10"), QStringLiteral("01|10") } }),
    [](const ::testing::TestParamInfo<CasoEmissao>& info) { return std::string(info.param.nome); });

TEST_F(PendentesCupomTest, NothingToIssueIsNoFailure)
{
    const int cancelado = Pedido(kClassVenda, kDia, QString(), { { 1, false } });
    Sql(QStringLiteral("update pedido set cancelado = 'S' where id = %1").arg(cancelado));
    const int impresso = Pedido(kClassVenda, kDia, QString(), { { 1, false } });
    Sql(QStringLiteral("update pedido set coo = 41, confirmada = 'N' where id = %1").arg(impresso));
    Virtual().LimpaChamadas();
    ScriptedDialogs dialogos;

    const struct {
        const char* nome;
        int id;
    } casos[]
        = { { "missing", 9999 }, { "cancelled", cancelado }, { "already_printed", impresso } };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(DmTrevolo->EmiteNFePendenteAutomatica(c.id));
    }
    EXPECT_TRUE(ComandosCupom(Virtual().Chamadas()).isEmpty());
    EXPECT_EQ(LinhasComNulos(
                  QStringLiteral("select coo, confirmada from pedido where id = %1").arg(impresso)),
        QStringList { QStringLiteral("41|N") });
}

// A register that issues NFC-e with no fiscal printer active cannot print a pending
// order's coupon: it takes no order, leaves each as it was and says why; with nothing
// pending, its day-end run has nothing to say.
TEST_F(PendentesCupomTest, RegisterWithoutAPrinterTakesNoOrder)
{
    const QString aviso
        = QStringLiteral("Não há impressora fiscal ativa neste caixa: os pedidos pendentes não "
                         "podem ser emitidos em cupom fiscal.");
    gEmiteNFCe = 1;
    Ecf().Desativar();
    {
        ScriptedDialogs dialogos;
        EXPECT_TRUE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    }

    PreVenda(kDia, QStringLiteral("0000000007"), { { 1, false } });
    const int pedido = Pedido(kClassVenda, kDia, QString(), { { 1, false } });
    const QString colunas = QStringLiteral(
        "select id, coo, caixa, numserieecf, dav, data_entrega, confirmada, cancelado from pedido "
        "order by id");
    const QStringList antes = Linhas(colunas);
    {
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(aviso, TMsgDlgType::mtWarning);
        EXPECT_FALSE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
        EXPECT_FALSE(DmTrevolo->xSolucaoPendentes);
        dialogos.VerifyAndClear();
        dialogos.ExpectMessage(aviso, TMsgDlgType::mtWarning);
        EXPECT_FALSE(DmTrevolo->EmiteNFePendenteAutomatica(pedido));
    }
    EXPECT_EQ(Linhas(colunas), antes);
}

// The bar code an item was sold under may have passed to another product since: the
// coupon names the item's own product.
TEST_F(PendentesCupomTest, ItemIsSoldAsItsOwnProduct)
{
    const int id = Pedido(kClassVenda, kDia, QString(), { { 1, false } });
    Pagamento(id, 0, 5, 0, 0);
    Sql(QStringLiteral("update produtos set ean13 = '7890000009999' where id = %1").arg(kProduto));
    Sql(QStringLiteral("update produtos set ean13 = '7890000000501' where id = %1").arg(kGranel));
    ScriptedDialogs dialogos;

    EXPECT_TRUE(DmTrevolo->EmiteNFePendenteAutomatica(id));
    const QString fita = Fita();
    EXPECT_TRUE(fita.contains(QStringLiteral("PRATO FEITO DA CASA")));
    EXPECT_FALSE(fita.contains(QStringLiteral("SALADA POR QUILO")));
}

TEST_F(PendentesCupomTest, CouponThatDoesNotOpenIsNotIssued)
{
    const int id = Pedido(kClassVenda, kDia, QString(), { { 1, false } });
    Pagamento(id, 0, 5, 0, 0);
    Virtual().InjetaFalha(QStringLiteral("AbreCupom"), TECFVirtualFalha::SemResposta);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(
        QStringLiteral("Erro ao abrir cupom fiscal. Verifique o ECF!"), TMsgDlgType::mtError);
    dialogos.ExpectMessage(QStringLiteral("Erro ao comunicar com o ECF!"));

    EXPECT_FALSE(DmTrevolo->EmiteNFePendenteAutomatica(id));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select confirmada, coo from pedido where id = %1").arg(id)),
        QStringList { QStringLiteral("S|0") });
}

// The printer numbers the items it sold; an order whose items are numbered with a gap
// (2 and 5) cancels its second item as the coupon's second, and is paid what is left.
TEST_F(PendentesCupomTest, CancelledItemIsCancelledByTheNumberThePrinterGaveIt)
{
    const int id = Pedido(kClassVenda, kDia, QString(), { { 1, false, 2 }, { 1, true, 5 } });
    Pagamento(id, 0, 5, 0, 0);
    ScriptedDialogs dialogos;

    EXPECT_TRUE(DmTrevolo->EmiteNFePendenteAutomatica(id));
    const TECFVirtualDados& d = Virtual().Dados();
    EXPECT_EQ(d.Estado, TACBrECFEstado::estLivre);
    EXPECT_FALSE(d.UltimoCupom.Cancelado);
    EXPECT_EQ(d.UltimoCupom.Total, Currency::FromInt(5));
    VerificaInvarianteCupons(Virtual());
}

class PreVendaFalha : public PendentesCupomTest,
                      public ::testing::WithParamInterface<TFalhaCupom> { };

// Two pending pre-sales (the first with a cancelled item) printed and cancelled while
// one printer step fails: the run stops with false, the printer and the database agree,
// and a second run finishes what the first left, every pre-sale cancelled.
TEST_P(PreVendaFalha, FailedStepLeavesPrinterAndDatabaseAgreeing)
{
    PreVenda(kDia, QStringLiteral("0000000001"), { { 2, false }, { 1, true } });
    PreVenda(kDia, QStringLiteral("0000000002"), { { 1, false } });
    InjetaFalhaCupom(Virtual(), GetParam());
    DialogosGravados dialogos;

    EXPECT_FALSE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia));
    EXPECT_FALSE(dialogos.textos.isEmpty());
    VerificaInvarianteCupons(Virtual());

    Virtual().LimpaFalhas();
    EXPECT_TRUE(DmTrevolo->LocalizaCancelaPrevendaPendente(kDia))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    VerificaInvarianteCupons(Virtual());
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select count(*) from pedido where coo = 0")),
        QStringList { QStringLiteral("0") });
    // A coupon whose cancellation failed stood as the pre-sale's sale: the second run
    // cancels it, so no pre-sale stays sold.
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select count(*) from pedido where cancelado <> 'S'")),
        QStringList { QStringLiteral("0") });
}

INSTANTIATE_TEST_SUITE_P(Passos, PreVendaFalha,
    ::testing::Values(TFalhaCupom { "first_opening", "AbreCupom", 0 },
        TFalhaCupom { "second_opening", "AbreCupom", 1 },
        TFalhaCupom { "first_item", "VendeItem", 0 },
        TFalhaCupom { "item_of_the_second_coupon", "VendeItem", 2 },
        TFalhaCupom { "item_cancellation", "CancelaItemVendido", 0 },
        TFalhaCupom { "subtotal", "SubtotalizaCupom", 0 },
        TFalhaCupom { "payment", "EfetuaPagamento", 0 },
        TFalhaCupom { "second_payment", "EfetuaPagamento", 1 },
        TFalhaCupom { "closing", "FechaCupom", 0 },
        TFalhaCupom { "cancellation_after_closing", "CancelaCupom", 0 }),
    NomeFalhaCupom);

class EmissaoFalha : public PendentesCupomTest,
                     public ::testing::WithParamInterface<TFalhaCupom> { };

// One confirmed order (an item sold, one cancelled) into its coupon while one printer
// step fails: false, no coupon left open, the order still pending; issued by the next
// call.
TEST_P(EmissaoFalha, FailedStepLeavesTheOrderPending)
{
    const int id = Pedido(kClassVenda, kDia, QString(), { { 2, false }, { 1, true } });
    Pagamento(id, 0, 10, 0, 0);
    InjetaFalhaCupom(Virtual(), GetParam());
    DialogosGravados dialogos;

    EXPECT_FALSE(DmTrevolo->EmiteNFePendenteAutomatica(id));
    EXPECT_FALSE(dialogos.textos.isEmpty());
    VerificaInvarianteCupons(Virtual());
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select coo, cancelado from pedido where id = %1").arg(id)),
        QStringList { QStringLiteral("0|N") });

    Virtual().LimpaFalhas();
    EXPECT_TRUE(DmTrevolo->EmiteNFePendenteAutomatica(id))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    VerificaInvarianteCupons(Virtual());
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select coo, confirmada from pedido where id = %1").arg(id)),
        QStringList { QStringLiteral("%1|S").arg(Virtual().Dados().UltimoCupom.COO) });
}

INSTANTIATE_TEST_SUITE_P(Passos, EmissaoFalha,
    ::testing::Values(TFalhaCupom { "opening", "AbreCupom", 0 },
        TFalhaCupom { "first_item", "VendeItem", 0 }, TFalhaCupom { "second_item", "VendeItem", 1 },
        TFalhaCupom { "item_cancellation", "CancelaItemVendido", 0 },
        TFalhaCupom { "subtotal", "SubtotalizaCupom", 0 },
        TFalhaCupom { "payment", "EfetuaPagamento", 0 },
        TFalhaCupom { "closing", "FechaCupom", 0 }),
    NomeFalhaCupom);

} // namespace
