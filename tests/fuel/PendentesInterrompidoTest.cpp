// The pending-fueling coupons killed mid-way: a process of the project (posto_terminal)
// documents two pending fuelings on coupons of the virtual fiscal printer and dies
// (SIGKILL) at a chosen printer step; what it left must sell no fueling twice, and a new
// process then runs again and leaves the printer and the database agreeing: each fueling
// on one standing coupon, with one confirmed order of the coupon's total and one cash
// movement.
#include "../sales/InvarianteCupom.h"
#include "PostoDeTeste.h"
#include "rtl/SysUtils.h"
#include "support/PontoMorte.h"
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kSerie = QStringLiteral("BE091010100011250178");
const QString kAvisoCupomAberto
    = QStringLiteral("O cupom fiscal COO %1 ficou aberto por uma venda interrompida e foi "
                     "cancelado.");

class PendentesInterrompidos : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        Prepara();
    }

    // Two fuelings pending, nothing sold, the register open on the terminal's day and a
    // new printer in a new folder. Gasoline at 5,899 a litre: the printer bills the price
    // cut to 5,89, so 10 litres are 58,90 and 20 litres 117,80.
    void Prepara()
    {
        m_pasta = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pasta->isValid());
        PostoDeGasolina();
        AbastecimentoPendente(1, "01", "08:00:00", 1244.567, 10);
        AbastecimentoPendente(2, "02", "08:00:00", 500, 20);
        Sql(QStringLiteral("insert into caixa (id, data_abertura, hora_abertura, idfunc, "
                           "idempresa, caixa, idoperador, fechado) values (1, '2026-03-14', "
                           "'1899-12-30 07:00:00', 2, 1, '001', 2, 'N')"));

        auto caixa = Terminal();
        ASSERT_TRUE(caixa);
        ASSERT_EQ(Comando(*caixa, QStringLiteral("instala ") + kSerie), QStringLiteral("ok"));
    }

    // A new process of the cash register, connected; null when it did not start.
    std::unique_ptr<TerminalRemoto> Terminal() const
    {
        return ServidorTeste::Terminal(QStringLiteral(PELK_POSTO_TERMINAL), { m_pasta->path() });
    }

    // The printer as the last process left it, read from its files.
    std::unique_ptr<TECFVirtual> Impressora()
    {
        return std::make_unique<TECFVirtual>(m_pasta->path() + QStringLiteral("/ECFVirtual.ini"));
    }

    // The pending run set to die at `ponto`: "morto" when the process died there, else
    // what it answered.
    QString MorreEm(const PontoMorte& ponto)
    {
        auto caixa = Terminal();
        if (!caixa)
            return QStringLiteral("<did not start>");
        const QString mata = Comando(*caixa,
            QStringLiteral("mata %1 %2 %3")
                .arg(ponto.comando)
                .arg(ponto.vez)
                .arg(ponto.depois ? QStringLiteral("depois") : QStringLiteral("antes")));
        if (mata != QStringLiteral("ok"))
            return mata;
        const QString resultado = Comando(*caixa, QStringLiteral("pendentes"));
        if (resultado == QStringLiteral("morto") && !caixa->Morto())
            return QStringLiteral("<alive after dying>");
        return resultado;
    }

    // What a dead run may leave, checked against the printer's journal: a sale half
    // done, never one written twice or written without its coupon. Every confirmed
    // order names a coupon that stands, of its total, and no other order; a fueling is
    // held by one live order at most and documented only by a standing coupon of the
    // confirmed order that holds it; a cash movement belongs to a confirmed order, one
    // per order.
    void VerificaNadaEmDobro()
    {
        const QMap<int, TCupomJornal> cupons = CuponsDoJornal(*Impressora());
        QMap<int, int> donos;
        for (const QString& linha : Linhas(QStringLiteral(
                 "select id, coo, cast(valor_total * 100 as integer) from pedido where "
                 "confirmada = 'S' and cancelado = 'N'"))) {
            const QStringList c = linha.split(u'|');
            const int coo = c[1].toInt();
            const auto cupom = cupons.constFind(coo);
            EXPECT_TRUE(cupom != cupons.cend() && cupom->Fechado && !cupom->Cancelado)
                << "confirmed order " << c[0].toStdString() << " names coupon " << coo
                << " that does not stand";
            if (cupom != cupons.cend()) {
                EXPECT_EQ(cupom->Total, c[2].toLongLong()) << "order " << c[0].toStdString();
            }
            EXPECT_EQ(++donos[coo], 1) << "coupon " << coo << " confirmed twice";
        }
        EXPECT_EQ(Linhas(QStringLiteral(
                      "select i.id_abastecimento from pedido_itens i join pedido p on p.id = "
                      "i.idpedido where p.cancelado = 'N' and i.id_abastecimento > 0 group by "
                      "i.id_abastecimento having count(*) > 1")),
            QStringList())
            << "fuelings held by two live orders";
        EXPECT_EQ(Linhas(QStringLiteral(
                      "select a.id from abastecimentos a where a.coo_cupom > 0 and not exists("
                      "select p.id from pedido p join pedido_itens i on i.idpedido = p.id where "
                      "i.id_abastecimento = a.id and p.coo = a.coo_cupom and p.confirmada = 'S' "
                      "and p.cancelado = 'N')")),
            QStringList())
            << "fuelings documented by a coupon no confirmed order holds";
        EXPECT_EQ(Linhas(QStringLiteral(
                      "select m.idpedido from caixa_mov m where not exists(select p.id from "
                      "pedido p where p.id = m.idpedido and p.confirmada = 'S' and p.cancelado "
                      "= 'N') union all select m.idpedido from caixa_mov m group by m.idpedido "
                      "having count(*) > 1")),
            QStringList())
            << "cash movements of no sale, or twice of one";
    }

    // After a run killed at some step: the next run documents both fuelings, telling of
    // the coupon the dead run left open, if any, and of nothing else.
    void CuraEVerifica()
    {
        VerificaNadaEmDobro();
        const std::unique_ptr<TECFVirtual> antes = Impressora();
        const bool aberto = antes->Dados().Documento.Tipo == TECFVirtualTipoDocumento::Cupom;
        const int coo = antes->Dados().Documento.COO;

        auto caixa = Terminal();
        ASSERT_TRUE(caixa);
        EXPECT_EQ(Comando(*caixa, QStringLiteral("pendentes")), QStringLiteral("ok"))
            << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(m_mensagens,
            aberto ? QStringList { kAvisoCupomAberto.arg(coo, 6, 10, QLatin1Char('0')) }
                   : QStringList());
        caixa.reset();
        VerificaTudoVendido();
    }

    // What a run to its end must leave, whatever was interrupted before it: the printer
    // and the orders agree, every order is confirmed or cancelled, and each fueling is
    // documented by the coupon of its one confirmed order, paid and moved to the
    // register once, at the amount the printer billed.
    void VerificaTudoVendido()
    {
        VerificaNadaEmDobro();
        VerificaInvarianteCupons(*Impressora());
        EXPECT_EQ(Linhas(QStringLiteral("select id from pedido where confirmada <> 'S' and "
                                        "cancelado <> 'S'")),
            QStringList());
        EXPECT_EQ(Linhas(QStringLiteral(
                      "select a.id, a.status_abastec, a.coo_cupom - p.coo, p.valor_total, "
                      "f.valor, m.valor from abastecimentos a join pedido_itens i on "
                      "i.id_abastecimento = a.id join pedido p on p.id = i.idpedido and "
                      "p.confirmada = 'S' and p.cancelado = 'N' join pedido_formapag f on "
                      "f.idpedido = p.id join caixa_mov m on m.idpedido = p.id order by a.id")),
            (QStringList { QStringLiteral("1|4|0|58,9|58,9|58,9"),
                QStringLiteral("2|4|0|117,8|117,8|117,8") }));
        EXPECT_EQ(Linhas(QStringLiteral("select count(*) from caixa_mov")),
            QStringList { QStringLiteral("2") });
    }

    std::unique_ptr<QTemporaryDir> m_pasta;
};

class PendenteInterrompido : public PendentesInterrompidos,
                             public ::testing::WithParamInterface<PontoMorte> { };

} // namespace

// Nothing killed: both fuelings documented, as the checks after a heal expect.
TEST_F(PendentesInterrompidos, UninterruptedRunSellsBothFuelings)
{
    auto caixa = Terminal();
    ASSERT_TRUE(caixa);
    EXPECT_EQ(Comando(*caixa, QStringLiteral("pendentes")), QStringLiteral("ok"))
        << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_mensagens, QStringList());
    caixa.reset();
    VerificaTudoVendido();
}

// The run dies at the step; the next run heals what it left and documents both
// fuelings. A coupon the dead run left open is cancelled, and the user told so; an
// order whose coupon closed is written as the sale it was, one whose coupon did not is
// cancelled and its fueling sold on a new coupon.
TEST_P(PendenteInterrompido, NextRunHealsWhatTheKilledOneLeft)
{
    const PontoMorte& ponto = GetParam();
    ASSERT_EQ(MorreEm(ponto), QStringLiteral("morto"));
    if (!ponto.curaComando.isEmpty()) {
        VerificaNadaEmDobro();
        ASSERT_EQ(MorreEm({ ponto.nome, ponto.curaComando, ponto.curaVez, ponto.curaDepois }),
            QStringLiteral("morto"));
    }
    CuraEVerifica();
}

INSTANTIATE_TEST_SUITE_P(Passos, PendenteInterrompido,
    ::testing::Values(
        PontoMorte { "order_made_coupon_not_opened", QStringLiteral("AbreCupom"), 1, false },
        PontoMorte { "coupon_opened_order_not_stamped", QStringLiteral("AbreCupom"), 1, true },
        PontoMorte { "item_sold", QStringLiteral("VendeItem"), 1, true },
        PontoMorte { "coupon_in_payment", QStringLiteral("EfetuaPagamento"), 1, true },
        PontoMorte { "coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 1, true },
        PontoMorte {
            "second_coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 2, true },
        // The run that heals dies too: as it cancels the coupon left open, and after it
        // wrote the closed coupon's sale, as it opens the next coupon.
        PontoMorte { "healing_killed_cancelling_the_coupon_left_open", QStringLiteral("VendeItem"),
            1, true, QStringLiteral("CancelaCupom"), 1, false },
        PontoMorte { "healing_killed_after_writing_the_closed_sale", QStringLiteral("FechaCupom"),
            1, true, QStringLiteral("AbreCupom"), 1, false }),
    [](const ::testing::TestParamInfo<PontoMorte>& info) { return info.param.nome; });

// The pending run killed at a call of a printer command, on arrival or once carried
// out, each time on both fuelings pending and a new printer, then healed by the next run:
// in CTest every 15th of its kill points, with tools/mata-todos.sh every one.
TEST_F(PendentesInterrompidos, EveryPrinterStepOfThePendingRun)
{
    // One run over the two pending fuelings sends, per command (one coupon of one item
    // per fueling):
    //   Estado 3, NumSerie 12, NumCRZ 5, NumCupom 7,
    //   DataHora 7, GrandeTotal 5                    the printer's identity, state and day
    //   AbreCupom 2, VendeItem 2, SubtotalizaCupom 2,
    //   Subtotal 2, EfetuaPagamento 2, FechaCupom 2  one per coupon
    //   UltimoCupom, DadosUltimaReducaoZ,
    //   CancelaCupom 0                               only when healing
    // 3 + 12 + 5 + 7 + 7 + 5 + 2 x 6 = 51 calls, each killed on arrival and once carried
    // out: 102 kill points; every 15th is points 1, 16, 31, 46, 61, 76, 91: 7.
    const int salto = SaltoDosPontos(15);
    const int mortes = MataEmCadaPasso(
        { { "Estado", 3 }, { "NumSerie", 12 }, { "NumCRZ", 5 }, { "NumCupom", 7 },
            { "UltimoCupom", 0 }, { "DataHora", 7 }, { "GrandeTotal", 5 },
            { "DadosUltimaReducaoZ", 0 }, { "AbreCupom", 2 }, { "VendeItem", 2 },
            { "SubtotalizaCupom", 2 }, { "Subtotal", 2 }, { "EfetuaPagamento", 2 },
            { "FechaCupom", 2 }, { "CancelaCupom", 0 } },
        [this](const PontoMorte& ponto) { return MorreEm(ponto); },
        [this](const PontoMorte&) { CuraEVerifica(); }, [this] { Prepara(); }, salto);
    EXPECT_EQ(mortes, salto == 1 ? 102 : 7);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
