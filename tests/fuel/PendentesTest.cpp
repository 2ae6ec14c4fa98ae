// Pending fuelings put on coupons of their own on the virtual fiscal printer (their
// orders, receivables and cash movements), the report of the pending fuelings, and the
// fuelings of fuel sold by NF.
#include "../sales/CupomFixture.h"
#include "../sales/InvarianteCupom.h"
#include "rtl/Win1252.h"

namespace {

class PendentesTest : public CupomFixture {
protected:
    void SetUp() override
    {
        CupomFixture::SetUp();
        for (const char* tabela : { "tanques_abastec", "bombas_abastec", "bicos_abastec",
                 "abast_pendente", "placas_abastec", "caixa", "caixa_mov", "contas", "ncm" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        // Fuelings laid down here take small IDs; the generator starts above them.
        Sql(QStringLiteral("set generator ABASTECIMENTOS_ID to 1000"));
        Sql(QStringLiteral("update produtos set combustivel = 'S' where id = %1")
                .arg(kCombustivel));
        Sql(QStringLiteral("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, "
                           "aliq_municipal) values ('21069090', 0, 10, 20, 0)"));
        Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto) values "
                           "(1, 1, %1)")
                .arg(kCombustivel));
        Sql(QStringLiteral("insert into bombas_abastec (id, bomba_numero) values (1, 1)"));
        // One tank feeds two nozzles.
        for (auto [id, codigo] :
            { std::pair { 1, "01" }, std::pair { 2, "02" }, std::pair { 7, "07" } })
            Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, "
                               "bico_concentrador, preco, encerrante, ativo) values (%1, 1, 1, "
                               "'%2', 5.899, 0, 'S')")
                    .arg(id)
                    .arg(QLatin1String(codigo)));
        FormaPagto("N", "S", 1, "0");
        // The cash payment form of the printer.
        Paf().gDINHEIRO = QStringLiteral("01");
        Paf().GravaArqINI(kSerial, QStringLiteral("0,00"), QString(), kModeloVirtual);
        DmTrevolo->xSolucaoPendentes = false;
        Virtual().LimpaChamadas();
    }

    // The settings' payment form (3).
    static void FormaPagto(
        const char* gerarConta, const char* movimentaCaixa, int parcelas, const char* dias)
    {
        Sql(QStringLiteral("update or insert into forma_pagto (id, descricao, tipo_pagto, "
                           "tipo_documento, gerar_conta, movimeno_caixa, forma_pagto, "
                           "quant_pagtos) values (3, 'DINHEIRO', 0, 0, '%1', '%2', '%4', %3) "
                           "matching (id)")
                .arg(QLatin1String(gerarConta), QLatin1String(movimentaCaixa))
                .arg(parcelas)
                .arg(QLatin1String(dias)));
    }

    // A pending fueling of the fuel product on `bico`.
    static void Pendente(int id, const char* bico, double encerrante, double litros)
    {
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, data, hora, encerrante, "
                           "litros, preco_unit, valor_total, status_abastec, idproduto, "
                           "data_abast, hora_abastec, remanecente, automatico) values (%1, "
                           "'%2', '2026-03-14', '1899-12-30 08:00:00', %3, %4, 5.899, %5, 1, "
                           "%6, '2026-03-14', '1899-12-30 08:00:00', 'N', 'N')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(encerrante, 0, 'f', 3)
                .arg(litros, 0, 'f', 3)
                .arg(litros * 5.899, 0, 'f', 2)
                .arg(kCombustivel));
    }

    static void CaixaDeHoje()
    {
        Sql(QStringLiteral("insert into caixa (id, data_abertura, hora_abertura, idfunc, "
                           "idempresa, caixa, idoperador, fechado) values (1, '2026-03-14', "
                           "'1899-12-30 07:00:00', 2, 1, '001', 2, 'N')"));
    }

    // The printed text of coupon `coo`.
    QStringList Cupom(int coo)
    {
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas;
    }

    // The coupon commands the printer received, without the reads around them.
    QStringList ComandosCupom()
    {
        static const QStringList comandos { QStringLiteral("AbreCupom"),
            QStringLiteral("VendeItem"), QStringLiteral("SubtotalizaCupom"),
            QStringLiteral("EfetuaPagamento"), QStringLiteral("FechaCupom") };
        QStringList c;
        for (const QString& chamada : Virtual().Chamadas())
            if (comandos.contains(chamada))
                c << chamada;
        return c;
    }

    static QStringList Tabela(const QString& consulta)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << consulta;
        q.Open();
        QStringList linhas;
        for (; !q.Eof(); q.Next()) {
            QStringList campos;
            for (int i = 0; i < q.FieldCount(); ++i)
                campos << (q.Fields(i)->IsNull() ? QStringLiteral("-") : q.Fields(i)->AsString());
            linhas << campos.join(QLatin1Char('|'));
        }
        q.Close();
        return linhas;
    }
};

} // namespace

// Two pending fuelings: two coupons, each with its own totalizer line, the fuelings
// documented by them, the orders confirmed, the cash movements on today's register.
TEST_F(PendentesTest, EachPendingFuelingGetsItsOwnCoupon)
{
    DialogosGravados dialogos;
    Pendente(1, "01", 1244.567, 10);
    Pendente(2, "02", 500, 20);
    CaixaDeHoje();
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(DmTrevolo->xSolucaoPendentes);
    EXPECT_TRUE(dialogos.textos.isEmpty()) << dialogos.textos.join(QLatin1Char('\n')).toStdString();

    const QStringList pedidos = Tabela(QStringLiteral(
        "select coo, confirmada, abastecimento, status_abastec, numserieecf from pedido "
        "order by coo"));
    ASSERT_EQ(pedidos.size(), 2);
    const int primeiroCoo = pedidos.at(0).section(QLatin1Char('|'), 0, 0).toInt();
    const int segundoCoo = pedidos.at(1).section(QLatin1Char('|'), 0, 0).toInt();
    EXPECT_EQ(pedidos,
        QStringList({ QStringLiteral("%1|S|S|4|BE0101").arg(primeiroCoo),
            QStringLiteral("%1|S|S|4|BE0101").arg(segundoCoo) }));

    // The pending fuelings are read without an order: which fueling went on the first
    // coupon is told by the line that coupon printed.
    const QString linha1 = QStringLiteral("#CF:B01 EI0001234,567 EF0001244,567 V10,000A");
    const QString linha2 = QStringLiteral("#CF:B02 EI0000480,000 EF0000500,000 V20,000A");
    const bool emOrdem = Cupom(primeiroCoo).contains(linha1);
    const int coo1 = emOrdem ? primeiroCoo : segundoCoo;
    const int coo2 = emOrdem ? segundoCoo : primeiroCoo;
    const QStringList primeiro = Cupom(coo1);
    EXPECT_TRUE(primeiro.contains(linha1)) << primeiro.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(primeiro.contains(QStringLiteral("Obrigado! Volte sempre!!!")));
    // Each coupon carries its own line only, not the other coupon's too.
    EXPECT_EQ(primeiro.filter(QStringLiteral("#CF:")).size(), 1);
    const QStringList segundo = Cupom(coo2);
    EXPECT_TRUE(segundo.contains(linha2)) << segundo.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(segundo.filter(QStringLiteral("#CF:")).size(), 1);

    // Each coupon in turn: opened, its item sold, paid, closed.
    const QStringList umCupom { QStringLiteral("AbreCupom"), QStringLiteral("VendeItem"),
        QStringLiteral("SubtotalizaCupom"), QStringLiteral("EfetuaPagamento"),
        QStringLiteral("FechaCupom") };
    EXPECT_EQ(ComandosCupom(), umCupom + umCupom);

    EXPECT_EQ(Tabela(QStringLiteral("select id, status_abastec, coo_cupom, numserieecf from "
                                    "abastecimentos order by id")),
        QStringList({ QStringLiteral("1|4|%1|BE0101").arg(coo1),
            QStringLiteral("2|4|%1|BE0101").arg(coo2) }));
    for (int id : { 1, 2 })
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(9, id, 0)) << id;
    for (const QString& id : Tabela(QStringLiteral("select id from pedido")))
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(0, id.toInt(), 0)) << id.toStdString();
    // The cash movements in the order the coupons were printed, of what each coupon
    // billed: 10 and 20 litres at 5,89 (the price cut to two decimals).
    QStringList movimentos {
        QStringLiteral("EMISSAO DE CUPOM FISCAL No: %1|C|58,9").arg(coo1, 6, 10, QLatin1Char('0')),
        QStringLiteral("EMISSAO DE CUPOM FISCAL No: %1|C|117,8").arg(coo2, 6, 10, QLatin1Char('0'))
    };
    if (!emOrdem)
        movimentos.swapItemsAt(0, 1);
    EXPECT_EQ(Tabela(QStringLiteral("select historico, dc, valor from caixa_mov order by id")),
        movimentos);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from contas")), 0);
    // One amount everywhere: the orders and their payments carry what the printer billed.
    EXPECT_EQ(
        Tabela(QStringLiteral("select p.valor_total, f.valor from pedido p join "
                              "pedido_formapag f on f.idpedido = p.id order by p.valor_total")),
        QStringList({ QStringLiteral("58,9|58,9"), QStringLiteral("117,8|117,8") }));
    VerificaInvarianteCupons(Virtual());
}

// Orders of pending fuelings that never got their coupon, found by the next run: one of
// this register and printer is its own dead run's, cancelled and its fueling sold anew;
// one of another register may be in the middle of its sale and is left alone, and so is
// one of this register with another printer. One with neither register nor coupon was
// made by a version that marked orders only with their coupon: of an earlier day it is
// a dead run's and healed; of today it may still be in its sale and is left alone.
TEST_F(PendentesTest, RecoveryTakesOnlyThisRegistersOrders)
{
    DialogosGravados dialogos;
    CaixaDeHoje();
    const struct {
        int abastecimento;
        const char* bico;
        const char* caixa; // null: none
        const char* serie; // null: none
        const char* data;
        bool curado;
    } casos[] = {
        { 1, "01", "001", "BE0101", "2026-03-14", true },
        { 2, "02", "002", "BE0202", "2026-03-14", false },
        { 3, "07", "001", "BE0202", "2026-03-14", false },
        { 4, "01", nullptr, nullptr, "2026-03-13", true },
        { 5, "02", nullptr, nullptr, "2026-03-14", false },
        { 6, "07", "002", "BE0202", "2026-03-13", false },
    };
    for (const auto& c : casos) {
        Pendente(c.abastecimento, c.bico, 1000 + 100 * c.abastecimento, 10);
        // Its order made as a run makes it, then left as that run left it.
        DmPosto->Dados_Abastecimentos1(0, c.abastecimento);
        const int id = DmTrevolo->RegistraCupomAbastPendente();
        ASSERT_GT(id, 0) << c.abastecimento;
        const auto texto = [](const char* v) {
            return v ? QStringLiteral("'%1'").arg(QLatin1String(v)) : QStringLiteral("null");
        };
        Sql(QStringLiteral("update pedido set caixa = %1, numserieecf = %2, data_pedido = '%3' "
                           "where id = %4")
                .arg(texto(c.caixa), texto(c.serie), QLatin1String(c.data))
                .arg(id));
    }
    ASSERT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where status_abastec "
                                    "= 4")),
        6);

    DmTrevolo->xSolucaoPendentes = false;
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    for (const auto& c : casos) {
        // The order left behind: cancelled when healed, untouched otherwise.
        EXPECT_EQ(Tabela(QStringLiteral("select p.cancelado, p.confirmada from pedido p where "
                                        "p.coo = 0 and exists(select i.id from pedido_itens i "
                                        "where i.idpedido = p.id and i.id_abastecimento = %1)")
                             .arg(c.abastecimento)),
            QStringList { c.curado ? QStringLiteral("S|N") : QStringLiteral("N|N") })
            << c.abastecimento;
        // A healed fueling is on a coupon of this printer; another stays held, unsold.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from abastecimentos where id = %1 and "
                                        "status_abastec = 4 and coo_cupom > 0")
                             .arg(c.abastecimento)),
            c.curado ? 1 : 0)
            << c.abastecimento;
    }
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where confirmada = 'S'")), 2);
}

// A payment form that makes receivables splits the value into its instalments; its cash
// goes to this point of sale's open register, and without one nothing is sold.
TEST_F(PendentesTest, ReceivablesAndCashMovementOnlyWithThisPointOfSalesRegister)
{
    DialogosGravados dialogos;
    FormaPagto("S", "S", 2, "30/60");
    Pendente(1, "01", 1244.567, 10);
    // Without this point of sale's register open (another's does not do), nothing is
    // sold: no coupon, no order, no receivable.
    Sql(QStringLiteral("insert into caixa (id, data_abertura, hora_abertura, idfunc, idempresa, "
                       "caixa, idoperador, fechado) values (2, '2026-03-14', "
                       "'1899-12-30 07:00:00', 2, 1, '002', 2, 'N')"));
    EXPECT_FALSE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_EQ(dialogos.textos,
        QStringList { QStringLiteral("Não há caixa aberto neste ponto de venda (caixa 001). Abra "
                                     "o caixa para emitir o cupom dos abastecimentos "
                                     "pendentes.") });
    EXPECT_TRUE(ComandosCupom().isEmpty());
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from contas")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos where id = 1")), 1);

    CaixaDeHoje();
    DmTrevolo->xSolucaoPendentes = false;
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    // 58,90 billed (10 litres at 5,89) in two instalments, and its cash on register 1.
    EXPECT_EQ(Tabela(QStringLiteral("select valor_conta from contas order by id")),
        QStringList({ QStringLiteral("29,45"), QStringLiteral("29,45") }));
    EXPECT_EQ(Tabela(QStringLiteral("select id_caixa, valor from caixa_mov")),
        QStringList { QStringLiteral("1|58,9") });
}

// A payment form that makes receivables in no instalment is refused before the printer
// is asked anything; the fueling stays pending.
TEST_F(PendentesTest, NoInstalmentRefusedBeforeTheCoupon)
{
    DialogosGravados dialogos;
    FormaPagto("S", "N", 0, "0");
    Pendente(1, "01", 1244.567, 10);
    EXPECT_FALSE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_TRUE(ComandosCupom().isEmpty());
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos where id = 1")), 1);
    EXPECT_FALSE(DmTrevolo->xSolucaoPendentes);
}

// A coupon the printer does not open: its message is shown, the run stops with false,
// the coupons closed before stay, and the fueling is pending again.
TEST_F(PendentesTest, CouponNotOpenedStopsTheRun)
{
    DialogosGravados dialogos;
    CaixaDeHoje();
    Pendente(1, "01", 1244.567, 10);
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    const int coo = Virtual().Dados().COO;
    Pendente(2, "02", 500, 20);
    Virtual().InjetaFalha(QStringLiteral("AbreCupom"), TECFVirtualFalha::SemResposta);
    DmTrevolo->xSolucaoPendentes = false;
    EXPECT_FALSE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_TRUE(dialogos.textos.contains(QStringLiteral("Erro ao comunicar com o ECF!")))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(DmTrevolo->xSolucaoPendentes);
    EXPECT_EQ(Tabela(QStringLiteral("select id, status_abastec from abastecimentos order by id")),
        QStringList({ QStringLiteral("1|4"), QStringLiteral("2|1") }));
    EXPECT_EQ(Virtual().Dados().COO, coo);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where confirmada = 'S'")), 1);
}

// The fuel sold is the tank's product, found by its ID: a product that shares the
// fuel's bar code never names the coupon's item.
TEST_F(PendentesTest, ItemIsTheTanksProductWhateverItsBarCode)
{
    DialogosGravados dialogos;
    CaixaDeHoje();
    Sql(QStringLiteral("update produtos set ean13 = '7890000000503' where id = %1").arg(kProduto));
    Pendente(1, "01", 1244.567, 10);
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    const int coo = Virtual().Dados().UltimoCupom.COO;
    const QString cupom = Cupom(coo).join(QLatin1Char('\n'));
    EXPECT_TRUE(cupom.contains(QStringLiteral("GASOLINA COMUM"))) << cupom.toStdString();
    EXPECT_FALSE(cupom.contains(QStringLiteral("PRATO FEITO"))) << cupom.toStdString();
}

// An item the order rules refuse (a fuel priced at zero): no coupon, no order left
// holding the fueling, the fueling still pending, and the run says it stopped.
TEST_F(PendentesTest, RefusedItemLeavesNoOrderAndNoCoupon)
{
    DialogosGravados dialogos;
    Pendente(1, "01", 1244.567, 10);
    Sql(QStringLiteral("update produtos set preco_venda = 0 where id = %1").arg(kCombustivel));
    EXPECT_FALSE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_TRUE(ComandosCupom().isEmpty());
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos where id = 1")), 1);
    VerificaInvarianteCupons(Virtual());
}

// A fueling put back after the "no instalment" refusal is documented by the next run,
// with no order of the refused attempt left holding it.
TEST_F(PendentesTest, FuelingRefusedForItsPaymentIsDocumentedLater)
{
    DialogosGravados dialogos;
    CaixaDeHoje();
    FormaPagto("S", "N", 0, "0");
    Pendente(1, "01", 1244.567, 10);
    EXPECT_FALSE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where cancelado = 'N'")), 0);

    FormaPagto("N", "S", 1, "0");
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos where id = 1")), 4);
    VerificaInvarianteCupons(Virtual());
}

// The coupon went out but the order's stamps could not be renewed (the database refuses
// touching its items): the run stops there with false, saying so beside the
// engine's reason; the coupon's fueling stays documented, the next one pending, and the
// printer and the database agree. Once the refusal is gone the next run documents the
// rest.
TEST_F(PendentesTest, RefusedRestampStopsTheRunAndSaysSo)
{
    DialogosGravados dialogos;
    Pendente(1, "01", 1244.567, 10);
    Pendente(2, "02", 500, 20);
    CaixaDeHoje();
    Sql(QStringLiteral("create exception e_teste_carimbo 'pedido travado'"));
    // Items are written with a stamp that no longer matches, as a write behind the system
    // leaves them, and the database refuses to change them afterwards.
    Sql(QStringLiteral("create trigger t_teste_carimbo for pedido_itens before insert or update "
                       "as begin if (inserting) then new.md5registro = 'ALTERADO'; else if "
                       "(old.md5registro = 'ALTERADO') then exception e_teste_carimbo; end"));
    const bool emitiu = DmTrevolo->LocalizaEmiteAbastecPendente(0);
    Sql(QStringLiteral("drop trigger t_teste_carimbo"));
    Sql(QStringLiteral("drop exception e_teste_carimbo"));
    EXPECT_FALSE(emitiu);
    const int pedido = Inteiro(QStringLiteral("select id from pedido where confirmada = 'S'"));
    ASSERT_EQ(dialogos.textos.size(), 2) << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogos.textos[0].contains(QStringLiteral("pedido travado")))
        << dialogos.textos[0].toStdString();
    EXPECT_EQ(dialogos.textos[1],
        QStringLiteral("O cupom do pedido %1 foi emitido, mas os registros do pedido não puderam "
                       "ser atualizados. Verifique!")
            .arg(pedido));
    EXPECT_FALSE(DmTrevolo->xAtMD5);
    EXPECT_EQ(Tabela(QStringLiteral("select id, status_abastec from abastecimentos order by id")),
        QStringList({ QStringLiteral("1|4"), QStringLiteral("2|1") }));
    VerificaInvarianteCupons(Virtual());

    dialogos.Limpa();
    DmTrevolo->xSolucaoPendentes = false;
    EXPECT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Tabela(QStringLiteral("select id, status_abastec from abastecimentos order by id")),
        QStringList({ QStringLiteral("1|4"), QStringLiteral("2|4") }));
    VerificaInvarianteCupons(Virtual());
}

// The coupon's closing fails and the order cannot be put back (the database refuses to
// cancel it): the coupon is cancelled on the printer all the same, and the order still
// carries its COO, unconfirmed. The next run must not take that cancelled coupon, the
// printer's last document, as a sale that stands: it cancels the order, puts the
// fueling back and sells it on a new coupon.
TEST_F(PendentesTest, CouponCancelledWithItsOrderNotPutBackIsNotTakenAsSold)
{
    DialogosGravados dialogos;
    Pendente(1, "01", 1244.567, 10);
    CaixaDeHoje();
    Sql(QStringLiteral("create exception e_teste_cancela 'pedido travado'"));
    Sql(QStringLiteral("create trigger t_teste_cancela for pedido before update as begin if "
                       "(new.cancelado = 'S' and old.cancelado = 'N') then exception "
                       "e_teste_cancela; end"));
    Virtual().InjetaFalha(QStringLiteral("FechaCupom"), TECFVirtualFalha::SemResposta);
    const bool emitiu = DmTrevolo->LocalizaEmiteAbastecPendente(0);
    Sql(QStringLiteral("drop trigger t_teste_cancela"));
    Sql(QStringLiteral("drop exception e_teste_cancela"));
    EXPECT_FALSE(emitiu);
    // The coupon was cancelled in progress: the printer's last document, the printer free.
    const int coo = Virtual().Dados().COO;
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_EQ(Virtual().Dados().UltimoCupom.COO, coo);
    EXPECT_TRUE(Virtual().Dados().UltimoCupom.Cancelado);
    EXPECT_EQ(Tabela(QStringLiteral("select coo, confirmada, cancelado from pedido")),
        QStringList { QStringLiteral("%1|N|N").arg(coo) });

    Virtual().LimpaFalhas();
    dialogos.Limpa();
    DmTrevolo->xSolucaoPendentes = false;
    EXPECT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0))
        << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    // The fueling went on the next coupon, billed 10 x 5,89.
    EXPECT_EQ(Tabela(QStringLiteral("select coo, confirmada, cancelado, valor_total from pedido "
                                    "where cancelado = 'N' or coo = %1 order by coo")
                         .arg(coo)),
        (QStringList {
            QStringLiteral("%1|N|S|58,99").arg(coo), QStringLiteral("%1|S|N|58,9").arg(coo + 1) }));
    EXPECT_EQ(Tabela(QStringLiteral("select status_abastec, coo_cupom from abastecimentos")),
        QStringList { QStringLiteral("4|%1").arg(coo + 1) });
    EXPECT_EQ(Tabela(QStringLiteral("select valor from caixa_mov")),
        QStringList { QStringLiteral("58,9") });
    VerificaInvarianteCupons(Virtual());
}

// A run died once its coupon closed: the order unconfirmed, no cash movement, the
// fueling marked sold with no COO. The next run writes that sale, but the order's
// stamps cannot be renewed (the database refuses touching its items): it says so once,
// with the engine's reason, and stops; the sale stays written, not reported as lost.
TEST_F(PendentesTest, DeadRunsSaleWrittenWithStaleStampsIsToldOnce)
{
    DialogosGravados dialogos;
    Pendente(1, "01", 1244.567, 10);
    CaixaDeHoje();
    ASSERT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    const int pedido = Inteiro(QStringLiteral("select id from pedido"));
    // What the dead run left, as the kill harness meets it after the coupon closed.
    Sql(QStringLiteral("update pedido set confirmada = 'N', status_abastec = 0, valor = 58.99, "
                       "valor_total = 58.99"));
    Sql(QStringLiteral("update pedido_formapag set valor = 58.99"));
    Sql(QStringLiteral("update abastecimentos set coo_cupom = 0"));
    Sql(QStringLiteral("delete from caixa_mov"));
    Sql(QStringLiteral("update pedido_itens set md5registro = 'ALTERADO'"));
    Sql(QStringLiteral("create exception e_teste_carimbo 'pedido travado'"));
    Sql(QStringLiteral("create trigger t_teste_carimbo for pedido_itens before update as begin "
                       "if (old.md5registro = 'ALTERADO') then exception e_teste_carimbo; end"));
    dialogos.Limpa();
    DmTrevolo->xSolucaoPendentes = false;
    const bool emitiu = DmTrevolo->LocalizaEmiteAbastecPendente(0);
    Sql(QStringLiteral("drop trigger t_teste_carimbo"));
    Sql(QStringLiteral("drop exception e_teste_carimbo"));
    EXPECT_FALSE(emitiu);
    ASSERT_EQ(dialogos.textos.size(), 2) << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogos.textos[0].contains(QStringLiteral("pedido travado")))
        << dialogos.textos[0].toStdString();
    EXPECT_EQ(dialogos.textos[1],
        QStringLiteral("O cupom do pedido %1 foi emitido, mas os registros do pedido não puderam "
                       "ser atualizados. Verifique!")
            .arg(pedido));
    // Written at what the printer billed: 10 x 5,89.
    EXPECT_EQ(Tabela(QStringLiteral("select confirmada, valor_total from pedido")),
        QStringList { QStringLiteral("S|58,9") });
    EXPECT_EQ(Tabela(QStringLiteral("select valor from caixa_mov")),
        QStringList { QStringLiteral("58,9") });
    VerificaInvarianteCupons(Virtual());
}

class PendentesFalha : public PendentesTest, public ::testing::WithParamInterface<TFalhaCupom> { };

// Two pending fuelings put on coupons while one printer step fails: the run stops with
// false, the printer and the database agree (no fueling documented by a coupon that
// does not stand, no cash movement of an unsold order), and a second run documents the
// fuelings left pending.
TEST_P(PendentesFalha, FailedStepLeavesPrinterAndDatabaseAgreeing)
{
    DialogosGravados dialogos;
    Pendente(1, "01", 1244.567, 10);
    Pendente(2, "02", 500, 20);
    CaixaDeHoje();
    InjetaFalhaCupom(Virtual(), GetParam());

    EXPECT_FALSE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    EXPECT_FALSE(dialogos.textos.isEmpty());
    VerificaInvarianteCupons(Virtual());

    Virtual().LimpaFalhas();
    DmTrevolo->xSolucaoPendentes = false;
    EXPECT_TRUE(DmTrevolo->LocalizaEmiteAbastecPendente(0));
    VerificaInvarianteCupons(Virtual());
    EXPECT_EQ(Tabela(QStringLiteral("select id, status_abastec from abastecimentos order by id")),
        QStringList({ QStringLiteral("1|4"), QStringLiteral("2|4") }));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from caixa_mov")), 2);
}

INSTANTIATE_TEST_SUITE_P(Passos, PendentesFalha,
    ::testing::Values(TFalhaCupom { "first_opening", "AbreCupom", 0 },
        TFalhaCupom { "second_opening", "AbreCupom", 1 }, TFalhaCupom { "item", "VendeItem", 0 },
        TFalhaCupom { "item_of_the_second_coupon", "VendeItem", 1 },
        TFalhaCupom { "subtotal", "SubtotalizaCupom", 0 },
        TFalhaCupom { "payment", "EfetuaPagamento", 0 },
        TFalhaCupom { "second_payment", "EfetuaPagamento", 1 },
        TFalhaCupom { "closing", "FechaCupom", 0 },
        TFalhaCupom { "second_closing", "FechaCupom", 1 }),
    NomeFalhaCupom);

TEST_F(PendentesTest, PendingReport)
{
    {
        DialogosGravados dialogos;
        EXPECT_TRUE(DmTrevolo->AbastecimentosPendentes());
        EXPECT_EQ(
            dialogos.textos, QStringList { QStringLiteral("Não há abastecimentos pendentes!!") });
        EXPECT_TRUE(Virtual().Chamadas().filter(QStringLiteral("Relatorio")).isEmpty());
    }
    Pendente(1, "07", 1234.567, 10);
    DialogosGravados dialogos;
    EXPECT_TRUE(DmTrevolo->AbastecimentosPendentes());
    const int coo = Virtual().Dados().COO;
    const QStringList texto = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
    EXPECT_TRUE(texto.contains(QStringLiteral("ABASTECIMENTOS PENDENTES")));
    // The line ends in one blank.
    EXPECT_TRUE(Virtual().Chamadas().contains(QStringLiteral("LinhaRelatorioGerencial")));
    EXPECT_EQ(TrimRight(texto.filter(QStringLiteral("#AP:")).value(0)).toStdString(),
        "#AP:B07 EI0001224,567 EF0001234,567 V10,000");
    EXPECT_TRUE(dialogos.textos.isEmpty());
}

// An NF fuel item without a fueling gets one fueling on the product's nozzle, even when
// its tank feeds two nozzles, at the nozzle's last totalizer plus the quantity.
TEST_F(PendentesTest, NFFuelItemGetsOneFueling)
{
    DialogosGravados dialogos;
    Pendente(9001, "01", 1000, 10);
    Sql(QStringLiteral("update or insert into estoque (id, idempresa, idproduto, quantidade, "
                       "estoque_dia) values (1, 1, %1, 1000, 0) matching (id)")
            .arg(kCombustivel));
    Sql(QStringLiteral(
        "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, cfop) "
        "values (1, 70, %1, 12.5, 5, '5929')")
            .arg(kCombustivel));
    Sql(QStringLiteral(
        "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, cfop) "
        "values (2, 70, %1, 3, 5, '5102')")
            .arg(kCombustivel));
    const double estoque = 1000;
    try {
        DmTrevolo->VerificaGeraAbsProdCombustivel(70, QStringLiteral("123"));
    } catch (...) {
        ADD_FAILURE() << dialogos.textos.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(
        Tabela(QStringLiteral("select num_bico, encerrante, litros, status_abastec, "
                              "notafiscal_num, automatico from abastecimentos where id <> 9001")),
        QStringList { QStringLiteral("01|1012,5|12,5|3|123|S") });
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select encerrante from bicos_abastec where id = 1")), 1012.5);
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select estoque from produtos where id = %1").arg(kCombustivel)),
        estoque - 12.5);
    EXPECT_EQ(DmTrevolo->RetornaBicoProduto(kCombustivel), QStringLiteral("01"));
    EXPECT_EQ(DmTrevolo->RetornaBicoProduto(kProduto), QString());
}

TEST_F(PendentesTest, NFOrderSetsAndResetsItsFuelings)
{
    Pendente(1, "01", 1000, 10);
    const int pedido = PedidoAberto();
    Sql(QStringLiteral("update pedido set numero_doc = '555', data_entrega = '2026-03-14', "
                       "hora_entrega = '1899-12-30 09:15:00' where id = %1")
            .arg(pedido));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, id_abastecimento) "
                       "values (1, %1, %2, 1)")
            .arg(pedido)
            .arg(kCombustivel));
    DmTrevolo->VerificaAlteraStatusAbastecimento(pedido, false);
    EXPECT_EQ(Tabela(QStringLiteral("select status_abastec, notafiscal_num, data_emissao, "
                                    "cast(hora_emissao as time) from abastecimentos")),
        QStringList { QStringLiteral("3|555|14/03/2026|09:15:00") });
    DmTrevolo->VerificaAlteraStatusAbastecimento(pedido, true);
    EXPECT_EQ(Numero(QStringLiteral("select status_abastec from abastecimentos")), 1);
    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(9, 1, 0));
}
