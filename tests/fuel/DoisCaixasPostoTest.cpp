// Two cash registers of one fuel station on one database server, each a process of the
// project (posto_terminal) with a fiscal printer of its own: the pending-fueling run of
// one never takes the sale another is making, and each coupon's cash goes to the open
// register of the point of sale that issued it.
#include "PostoDeTeste.h"
#include "ecf/ECFVirtual.h"
#include "rtl/SysUtils.h"
#include "sales/InvarianteCupom.h"
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kSerieA = QStringLiteral("BE091010100011250178");
const QString kSerieB = QStringLiteral("BE091010100011250179");
const QString kSemCaixa
    = QStringLiteral("Não há caixa aberto neste ponto de venda (caixa %1). Abra o caixa para "
                     "emitir o cupom dos abastecimentos pendentes.");

class DoisCaixasPosto : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pastaA.isValid() && m_pastaB.isValid());
        Prepara();
    }

    // Two fuelings pending, nothing sold, nozzle 01 of 10 litres and nozzle 02 of 20
    // litres of gasoline at 5,899 a litre: the printer bills the price cut to 5,89, so
    // 10 x 5,89 = 58,90 and 20 x 5,89 = 117,80. A printer of its own for each register.
    void Prepara()
    {
        PostoDeGasolina();
        AbastecimentoPendente(1, "01", "08:00:00", 1244.567, 10);
        AbastecimentoPendente(2, "02", "08:05:00", 500, 20);
        // The handshake of a register stopped in the middle of its sale.
        CriaParadaNoComando();

        // Point of sale 001 on printer A, 002 on printer B.
        for (const auto& [pasta, instala] :
            { std::pair { &m_pastaA, QStringLiteral("instala %1 001").arg(kSerieA) },
                std::pair { &m_pastaB, QStringLiteral("instala %1 002").arg(kSerieB) } }) {
            const auto caixa = Terminal(*pasta);
            ASSERT_TRUE(caixa);
            ASSERT_EQ(Comando(*caixa, instala), QStringLiteral("ok"));
        }
    }

    // Register `id` of point of sale `pdv`, opened today (14/03/2026), not closed.
    static void AbreCaixa(int id, const char* pdv)
    {
        Sql(QStringLiteral("insert into caixa (id, data_abertura, hora_abertura, idfunc, "
                           "idempresa, caixa, idoperador, fechado) values (%1, '2026-03-14', "
                           "'1899-12-30 07:00:00', 2, 1, '%2', 2, 'N')")
                .arg(id)
                .arg(QLatin1String(pdv)));
    }

    // A process of the register whose printer and settings are kept in `pasta`; null
    // when it did not start.
    std::unique_ptr<TerminalRemoto> Terminal(const QTemporaryDir& pasta) const
    {
        return ServidorTeste::Terminal(QStringLiteral(PELK_POSTO_TERMINAL), { pasta.path() });
    }

    // The coupons standing on the printer kept in `pasta`, as "COO|cents".
    static QStringList CuponsDePe(const QTemporaryDir& pasta)
    {
        const TECFVirtual ecf(pasta.path() + QStringLiteral("/ECFVirtual.ini"));
        QStringList cupons;
        for (const TCupomJornal& c : CuponsDoJornal(ecf))
            if (c.Fechado && !c.Cancelado)
                cupons << QStringLiteral("%1|%2").arg(c.COO).arg(c.Total);
        return cupons;
    }

    QTemporaryDir m_pastaA;
    QTemporaryDir m_pastaB;
};

} // namespace

// Register 001 has made the order of fueling 1 and is about to open its coupon when
// register 002 runs the pending fuelings: 002 leaves 001's order alone and sells only
// fueling 2; 001 then goes on and sells fueling 1, and passes over fueling 2, which it
// listed before 002 took it. Each fueling is on one coupon, of the printer that sold
// it, and its cash on the register of that point of sale (002's register was opened
// first, so "the first register of the day" would be 002's for both).
TEST_F(DoisCaixasPosto, ARegisterNeverTakesTheSaleAnotherIsMaking)
{
    AbreCaixa(1, "002");
    AbreCaixa(2, "001");
    auto caixa1 = Terminal(m_pastaA);
    auto caixa2 = Terminal(m_pastaB);
    ASSERT_TRUE(caixa1 && caixa2);
    ASSERT_EQ(Comando(*caixa1, QStringLiteral("para AbreCupom 1")), QStringLiteral("ok"));

    ASSERT_NO_FATAL_FAILURE(NoMeioDoOutro(*caixa1, *caixa2, QStringLiteral("pendentes")));
    caixa1.reset();
    caixa2.reset();

    // fueling | order's register | order's printer | register its cash went to | value
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select i.id_abastecimento, p.caixa, p.numserieecf, c.caixa, m.valor from "
                  "pedido p join pedido_itens i on i.idpedido = p.id join caixa_mov m on "
                  "m.idpedido = p.id join caixa c on c.id = m.id_caixa where p.confirmada = 'S' "
                  "and p.cancelado = 'N' order by i.id_abastecimento")),
        (QStringList { QStringLiteral("1|001|") + kSerieA + QStringLiteral("|001|58,9"),
            QStringLiteral("2|002|") + kSerieB + QStringLiteral("|002|117,8") }));
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from pedido where cancelado <> 'N' or "
                                    "confirmada <> 'S'")),
        QStringList { QStringLiteral("0") })
        << "an order was cancelled or left unsold";
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from caixa_mov")),
        QStringList { QStringLiteral("2") });
    // Each printer has the one coupon of its fueling: the order's COO, of its total.
    const QString cooA = Linhas(QStringLiteral("select p.coo from pedido p join pedido_itens i "
                                               "on i.idpedido = p.id where i.id_abastecimento = 1"))
                             .value(0);
    const QString cooB = Linhas(QStringLiteral("select p.coo from pedido p join pedido_itens i "
                                               "on i.idpedido = p.id where i.id_abastecimento = 2"))
                             .value(0);
    EXPECT_EQ(CuponsDePe(m_pastaA), QStringList { cooA + QStringLiteral("|5890") });
    EXPECT_EQ(CuponsDePe(m_pastaB), QStringList { cooB + QStringLiteral("|11780") });
    EXPECT_EQ(Linhas(QStringLiteral("select id, status_abastec, coo_cupom, numserieecf from "
                                    "abastecimentos order by id")),
        (QStringList { QStringLiteral("1|4|") + cooA + QLatin1Char('|') + kSerieA,
            QStringLiteral("2|4|") + cooB + QLatin1Char('|') + kSerieB }));
}

// Only point of sale 002 has its register open: register 001 is told, and sells nothing
// (no coupon, no order, no cash movement, both fuelings still pending); 002 then sells
// both on its own register.
TEST_F(DoisCaixasPosto, WithoutItsOwnOpenRegisterARegisterSellsNothing)
{
    AbreCaixa(1, "002");
    Sql(QStringLiteral("insert into caixa (id, data_abertura, hora_abertura, idfunc, idempresa, "
                       "caixa, idoperador, fechado, data_fechamento) values (2, '2026-03-13', "
                       "'1899-12-30 07:00:00', 2, 1, '001', 2, 'S', '2026-03-13')"));
    {
        auto caixa1 = Terminal(m_pastaA);
        ASSERT_TRUE(caixa1);
        EXPECT_EQ(Comando(*caixa1, QStringLiteral("pendentes")), QStringLiteral("falhou"));
        EXPECT_EQ(m_mensagens, QStringList { kSemCaixa.arg(QStringLiteral("001")) });
    }
    EXPECT_EQ(CuponsDePe(m_pastaA), QStringList());
    EXPECT_EQ(
        Linhas(QStringLiteral("select count(*) from pedido")), QStringList { QStringLiteral("0") });
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from caixa_mov")),
        QStringList { QStringLiteral("0") });
    EXPECT_EQ(Linhas(QStringLiteral("select id, status_abastec from abastecimentos order by id")),
        (QStringList { QStringLiteral("1|1"), QStringLiteral("2|1") }));

    auto caixa2 = Terminal(m_pastaB);
    ASSERT_TRUE(caixa2);
    EXPECT_EQ(Comando(*caixa2, QStringLiteral("pendentes")), QStringLiteral("ok"))
        << m_mensagens.join(u'\n').toStdString();
    caixa2.reset();
    EXPECT_EQ(Linhas(QStringLiteral("select m.id_caixa, m.valor from caixa_mov m order by "
                                    "m.valor")),
        (QStringList { QStringLiteral("1|58,9"), QStringLiteral("1|117,8") }));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
