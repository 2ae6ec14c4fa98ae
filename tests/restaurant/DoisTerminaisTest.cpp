// Two terminals on one Firebird server: two processes of the project (mesas_terminal)
// run the order pad's writes on the same tables at the same instant, try after try,
// and the database must come out as if they had taken turns.
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DoisTerminaisTest : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
        Sql(QStringLiteral("set generator mesas_abertas_id to 1000"));
        Sql(QStringLiteral("set generator mesas_itens_id to 1000"));
        for (int m = 1; m <= 50; ++m)
            Sql(QStringLiteral("insert into mesas (id, numero_mesa, descricao) values (%1, '%1', "
                               "'MESA %1')")
                    .arg(m));
        DoisTerminais(QStringLiteral(PELK_MESAS_TERMINAL));
    }

    // Both terminals get their command at the same instant; their results come back.
    void AoMesmoTempo(const QString& comandoA, const QString& comandoB, QString& resultadoA,
        QString& resultadoB, QStringList& mensagens)
    {
        ::AoMesmoTempo(*m_a, comandoA, *m_b, comandoB, resultadoA, resultadoB, mensagens);
    }

    // The terminals in the turn that loses an update when nothing keeps them apart
    // (Intercalados): the first (A when `aPrimeiro`) has read what it checks and is held
    // just before its statement holding `ondePara` while the other runs its command.
    void Intercalados(bool aPrimeiro, const QString& ondePara, const QString& comandoA,
        const QString& comandoB, QString& resultadoA, QString& resultadoB, QStringList& mensagens)
    {
        if (aPrimeiro)
            ::Intercalados(
                *m_a, comandoA, ondePara, *m_b, comandoB, resultadoA, resultadoB, mensagens);
        else
            ::Intercalados(
                *m_b, comandoB, ondePara, *m_a, comandoA, resultadoB, resultadoA, mensagens);
    }

    // Openings with status 0 whose VALOR is not the total of their live items.
    int TotaisErrados()
    {
        return static_cast<int>(Numero(QStringLiteral(
            "select count(*) from mesas_abertas a where a.status = 0 and "
            "abs(coalesce(a.valor, 0) - coalesce((select sum(i.preco_total) from mesas_itens "
            "i where i.id_mesa = a.id and i.cancelado = 'N'), 0)) > 0.000001")));
    }

    void Abertura(int id, int idMesa, double valor)
    {
        Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, data, hora, valor, status, "
                           "numero_mesa) values (%1, %2, '2024-05-10', '1899-12-30 12:00:00', "
                           "%3, 0, '%2')")
                .arg(id)
                .arg(idMesa)
                .arg(valor));
    }

    void Item(int id, int idAbertura, double total)
    {
        Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                           "preco_total, cancelado, id_mesa_origem, descricao) values (%1, %2, "
                           "1, 1, %3, %3, 'N', 0, 'PRATO')")
                .arg(id)
                .arg(idAbertura)
                .arg(total));
    }
};

TEST_F(DoisTerminaisTest, OpeningTheSameTableLeavesOneOpeningAndRefusesTheOther)
{
    for (int mesa = 1; mesa <= 50; ++mesa) {
        SCOPED_TRACE(QStringLiteral("table %1").arg(mesa).toStdString());
        QString a, b;
        QStringList mensagens;
        // Even tables: one terminal has found the table free and is held just before it
        // writes the opening, while the other opens it (which one alternates).
        if (mesa % 2 == 0)
            Intercalados(mesa % 4 == 0, QStringLiteral("insert into mesas_abertas"),
                QStringLiteral("abre %1 1 10").arg(mesa), QStringLiteral("abre %1 1 20").arg(mesa),
                a, b, mensagens);
        else
            AoMesmoTempo(QStringLiteral("abre %1 1 10").arg(mesa),
                QStringLiteral("abre %1 1 20").arg(mesa), a, b, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        QStringList resultados { a, b };
        resultados.sort();
        EXPECT_EQ(resultados.join(u',').toStdString(), "aberta,ok");
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from mesas_abertas where id_mesa = %1 "
                                        "and status = 0")
                             .arg(mesa)),
            1);
        // The winner's item, and only it, is on the opening.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from mesas_itens i join mesas_abertas "
                                        "a on a.id = i.id_mesa where a.id_mesa = %1")
                             .arg(mesa)),
            1);
    }
    EXPECT_EQ(TotaisErrados(), 0);
}

TEST_F(DoisTerminaisTest, LaunchesOnTheSameTableAreAllSavedAndTotalled)
{
    Abertura(1, 1, 10);
    Item(1, 1, 10);
    double esperado = 10;
    for (int tentativa = 1; tentativa <= 100; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        const double precoA = 1.25 * tentativa;
        const double precoB = 3.5 + tentativa;
        QString a, b;
        QStringList mensagens;
        // Even tries: one terminal has read the opening's total and is held just before
        // it writes the new one, while the other launches (which one alternates).
        if (tentativa % 2 == 0)
            Intercalados(tentativa % 4 == 0, QStringLiteral("update mesas_abertas"),
                QStringLiteral("vende 1 1 %1").arg(precoA),
                QStringLiteral("vende 1 1 %1").arg(precoB), a, b, mensagens);
        else
            AoMesmoTempo(QStringLiteral("vende 1 1 %1").arg(precoA),
                QStringLiteral("vende 1 1 %1").arg(precoB), a, b, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        EXPECT_EQ(a, QStringLiteral("ok"));
        EXPECT_EQ(b, QStringLiteral("ok"));
        esperado += precoA + precoB;
        ASSERT_EQ(TotaisErrados(), 0);
        EXPECT_NEAR(
            Numero(QStringLiteral("select valor from mesas_abertas where id = 1")), esperado, 1e-6);
    }
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from mesas_itens where id_mesa = 1")), 201);
}

TEST_F(DoisTerminaisTest, TwoRefreshesAtOnceShowNothingAndLeaveTheTotalsRight)
{
    // Openings 1 to 8 with items, whose totals the refresh writes; each try adds one
    // opening without items, which it ends.
    for (int m = 1; m <= 8; ++m) {
        Abertura(m, m, 0);
        Item(m, m, 2.5 * m);
        Item(100 + m, m, 1);
    }
    for (int tentativa = 1; tentativa <= 30; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        Sql(QStringLiteral("update mesas_abertas set valor = 0 where status = 0"));
        Abertura(100 + tentativa, 9 + tentativa, 0);
        QString a, b;
        QStringList mensagens;
        AoMesmoTempo(QStringLiteral("atualiza"), QStringLiteral("atualiza"), a, b, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        EXPECT_EQ(a, QStringLiteral("ok"));
        EXPECT_EQ(b, QStringLiteral("ok"));
        ASSERT_EQ(TotaisErrados(), 0);
        EXPECT_EQ(Numero(QStringLiteral("select status from mesas_abertas where id = %1")
                             .arg(100 + tentativa)),
            2);
    }
}

TEST_F(DoisTerminaisTest, RefreshWhileLaunchingKeepsTheTotalsRight)
{
    Abertura(1, 1, 10);
    Item(1, 1, 10);
    for (int tentativa = 1; tentativa <= 50; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        QString a, b;
        QStringList mensagens;
        AoMesmoTempo(QStringLiteral("vende 1 1 %1").arg(0.5 * tentativa),
            QStringLiteral("atualiza"), a, b, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        EXPECT_EQ(a, QStringLiteral("ok"));
        EXPECT_EQ(b, QStringLiteral("ok"));
        ASSERT_EQ(TotaisErrados(), 0);
    }
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from mesas_itens where id_mesa = 1")), 51);
}

// One terminal cancels an item while the other moves the same item, both from the list
// they were showing: one of them is saved whole, the other finds the item changed and
// writes nothing. Never an item both moved and cancelled.
TEST_F(DoisTerminaisTest, CancelAndMoveOfOneItemLetOnlyOneThrough)
{
    Abertura(1, 1, 0);
    Abertura(2, 2, 5);
    Item(1, 2, 5);
    for (int tentativa = 1; tentativa <= 30; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        const int item = 100 + tentativa;
        Item(item, 1, tentativa);
        Sql(QStringLiteral("update mesas_abertas set valor = %1 where id = 1").arg(tentativa));
        // Both lists show the item live on opening 1.
        for (TerminalRemoto* t : { m_a.get(), m_b.get() }) {
            QStringList vistas;
            t->Envia(QStringLiteral("olha 1"));
            t->Entrega();
            ASSERT_EQ(t->Resultado(vistas), QStringLiteral("ok"));
        }
        // Which terminal cancels alternates, so neither is always first to the lock.
        const bool aCancela = tentativa % 2 == 1;
        const QString cancela = QStringLiteral("cancela %1").arg(item);
        const QString transfere = QStringLiteral("transfere %1 2").arg(item);
        QString a, b;
        QStringList mensagens;
        // Every other pair of tries: the first found the item live and is held just
        // before it writes it, while the other acts on it.
        if (tentativa % 4 < 2)
            Intercalados(tentativa % 4 == 0, QStringLiteral("update mesas_itens"),
                aCancela ? cancela : transfere, aCancela ? transfere : cancela, a, b, mensagens);
        else
            AoMesmoTempo(
                aCancela ? cancela : transfere, aCancela ? transfere : cancela, a, b, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        const QString resultadoCancela = aCancela ? a : b;
        const QString resultadoTransfere = aCancela ? b : a;
        QStringList resultados { a, b };
        resultados.sort();
        ASSERT_EQ(resultados.join(u',').toStdString(), "alterado,ok");
        const int aberturaFinal = static_cast<int>(
            Numero(QStringLiteral("select id_mesa from mesas_itens where id = %1").arg(item)));
        const bool cancelado = Numero(QStringLiteral("select count(*) from mesas_itens where id "
                                                     "= %1 and cancelado = 'S'")
                                          .arg(item))
            == 1;
        if (resultadoCancela == QStringLiteral("ok")) {
            EXPECT_EQ(resultadoTransfere, QStringLiteral("alterado"));
            EXPECT_EQ(aberturaFinal, 1);
            EXPECT_TRUE(cancelado);
        } else {
            EXPECT_EQ(resultadoTransfere, QStringLiteral("ok"));
            EXPECT_EQ(aberturaFinal, 2);
            EXPECT_FALSE(cancelado);
        }
        // Whichever won wrote both totals: opening 1 has nothing live left either way.
        ASSERT_EQ(TotaisErrados(), 0);
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select valor from mesas_abertas where id = 1")), 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
