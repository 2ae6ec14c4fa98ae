// Two registers on one Firebird server: two processes of the project (pdv_terminal) add
// to the same shared totals at the same instant, try after try, and every total must
// come out as the sum of what each added, with no row made twice and no refusal shown.
#include "support/Espera.h"
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DoisCaixasTest : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tabela : { "paf_registro_a2", "movimento_est", "estoque", "produtos" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        DoisTerminais(QStringLiteral(PELK_PDV_TERMINAL));
    }

    // Both registers run their command at the same instant; both must have saved it
    // without showing anything.
    void AoMesmoTempo(const QString& comandoA, const QString& comandoB)
    {
        QString a, b;
        QStringList mensagens;
        ::AoMesmoTempo(*m_a, comandoA, *m_b, comandoB, a, b, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        EXPECT_EQ(a, QStringLiteral("ok"));
        EXPECT_EQ(b, QStringLiteral("ok"));
    }

    // The registers in the turn that loses an update when nothing keeps them apart
    // (Intercalados): one (A when `aPrimeiro`) reads the row and is held just before
    // its statement holding `ondePara`, which writes it, while the other adds and
    // commits. Both must have saved without showing anything.
    void Intercalados(
        bool aPrimeiro, const QString& ondePara, const QString& comandoA, const QString& comandoB)
    {
        QString a, b;
        QStringList mensagens;
        if (aPrimeiro)
            ::Intercalados(*m_a, comandoA, ondePara, *m_b, comandoB, a, b, mensagens);
        else
            ::Intercalados(*m_b, comandoB, ondePara, *m_a, comandoA, b, a, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        EXPECT_EQ(a, QStringLiteral("ok"));
        EXPECT_EQ(b, QStringLiteral("ok"));
    }
};

TEST_F(DoisCaixasTest, DailyA2TotalsAddBothRegistersAmounts)
{
    // Every tenth try starts a new payment description, so both registers make its row
    // at the same instant; the others add to a row both hold, one register having read
    // it and held before it writes while the other adds (which one alternates).
    QHash<QString, double> esperado;
    for (int tentativa = 0; tentativa < 60; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        const QString forma = QStringLiteral("FORMA%1").arg(tentativa / 10);
        const double valorA = 1.25 * (tentativa + 1);
        const double valorB = 10.5 + tentativa;
        const QString comandoA = QStringLiteral("a2 2024-05-10 %1 %2").arg(forma).arg(valorA);
        const QString comandoB = QStringLiteral("a2 2024-05-10 %1 %2").arg(forma).arg(valorB);
        if (tentativa % 10 == 0)
            AoMesmoTempo(comandoA, comandoB);
        else
            Intercalados(
                tentativa % 2 == 1, QStringLiteral("update paf_registro_a2"), comandoA, comandoB);
        esperado[forma] += valorA + valorB;
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from paf_registro_a2 where descricao "
                                        "= '%1' and data_movimento = '2024-05-10' and "
                                        "cod_tipo = 3")
                             .arg(forma)),
            1);
        ASSERT_NEAR(Numero(QStringLiteral("select valor from paf_registro_a2 where descricao = "
                                          "'%1'")
                               .arg(forma)),
            esperado[forma], 0.001);
    }
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from paf_registro_a2")), 6);
    // The row is restamped with its last value on every save.
    EXPECT_EQ(
        Numero(QStringLiteral("select count(*) from paf_registro_a2 where md5registro is null")),
        0);
}

TEST_F(DoisCaixasTest, StockMovesOfBothRegistersAreAllKept)
{
    // Products 1 to 5 with 1000 units of their own and no company stock row yet: every
    // tenth try both registers make the next product's row at the same instant; on the
    // others one register is held just before it writes the row while the other moves
    // it (which one alternates).
    for (int p = 1; p <= 5; ++p)
        Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                           "controlar_estoque, combustivel, tipoprod, estoque, preco_compra, "
                           "preco_venda, id_cor, id_tamanho) values (%1, 'PRODUTO %1', 'UN', "
                           "'21069090', 'S', 'N', 0, 1000, 5, 10, 1, 1)")
                .arg(p));
    double saiu[6] = {};
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        const int produto = 1 + tentativa / 10;
        // A sells 2 units; B sells 3, or every third try takes a return of 1.
        const bool devolucao = tentativa % 3 == 0;
        const QString comandoA = QStringLiteral("estoque %1 0 2").arg(produto);
        const QString comandoB = devolucao ? QStringLiteral("estoque %1 1 1").arg(produto)
                                           : QStringLiteral("estoque %1 0 3").arg(produto);
        if (tentativa % 10 == 0)
            AoMesmoTempo(comandoA, comandoB);
        else
            Intercalados(
                tentativa % 2 == 1, QStringLiteral("update estoque set"), comandoA, comandoB);
        saiu[produto] += devolucao ? 1 : 5;
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from estoque where idproduto = %1 and "
                                        "idempresa = 1")
                             .arg(produto)),
            1);
        ASSERT_DOUBLE_EQ(Numero(QStringLiteral("select quantidade from estoque where idproduto "
                                               "= %1")
                                    .arg(produto)),
            1000 - saiu[produto]);
        // The product's own stock follows the company's row.
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select estoque from produtos where id = %1").arg(produto)),
            1000 - saiu[produto]);
    }
    for (int p = 1; p <= 5; ++p) {
        SCOPED_TRACE(QStringLiteral("product %1").arg(p).toStdString());
        EXPECT_EQ(
            Numero(
                QStringLiteral("select count(*) from movimento_est where idproduto = %1").arg(p)),
            20);
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select sum(quantidade) from movimento_est where idproduto = %1")
                       .arg(p)),
            -saiu[p]);
    }
}

// Under sustained contention: each register moves one product's stock 300 times in a
// row, both runs sent together, so their units of work keep meeting on the product's
// rows. A busy register is waited for: no move is refused and none is lost.
TEST_F(DoisCaixasTest, LongRunsOfMovesOnOneProductAreNeitherRefusedNorLost)
{
    Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                       "controlar_estoque, combustivel, tipoprod, estoque, preco_compra, "
                       "preco_venda, id_cor, id_tamanho) values (1, 'PRODUTO 1', 'UN', "
                       "'21069090', 'S', 'N', 0, 5000, 5, 10, 1, 1)"));
    AoMesmoTempo(QStringLiteral("estoques 1 0 2 300"), QStringLiteral("estoques 1 0 3 300"));
    // 5000 - 300 x 2 - 300 x 3 = 3500.
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select quantidade from estoque where idproduto = 1")), 3500);
    EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select estoque from produtos where id = 1")), 3500);
    EXPECT_EQ(
        Numero(QStringLiteral("select count(*) from movimento_est where idproduto = 1")), 600);
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select sum(quantidade) from movimento_est where idproduto = 1")),
        -1500);
}

// The same for the NF-e numbers: 300 draws per register sent together, none refused,
// and the 600 numbers are 1 to 600, each drawn once.
TEST_F(DoisCaixasTest, LongRunsOfNFeNumberDrawsAreNeitherRefusedNorRepeated)
{
    // The counter stands at 0: the draws give 1, 2, 3 ...
    Sql(QStringLiteral("delete from nfe_numeracao"));
    Sql(QStringLiteral("insert into nfe_numeracao (idempresa, modelo, ambiente, numero) values "
                       "(1, '55', 2, 0)"));
    QString a, b;
    QStringList mensagens;
    ::AoMesmoTempo(
        *m_a, QStringLiteral("nfes 300"), *m_b, QStringLiteral("nfes 300"), a, b, mensagens);
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
    ASSERT_TRUE(a.startsWith(QStringLiteral("ok "))) << a.toStdString();
    ASSERT_TRUE(b.startsWith(QStringLiteral("ok "))) << b.toStdString();
    QList<int> numeros;
    for (const QString& n : (a.mid(3) + u',' + b.mid(3)).split(u','))
        numeros << n.toInt();
    std::sort(numeros.begin(), numeros.end());
    ASSERT_EQ(numeros.size(), 600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(numeros[i], i + 1) << "position " << i;
}

// A register whose draw keeps meeting the other register's draws on the counter's row is
// waited for however many times that happens, and then gets the next number. In turn,
// eight times: A draws and holds the row (its transaction still open); B's draw reads
// the row - a trigger moves a sequence when it does, which the test sees at once - and
// only then does A commit, so B's write meets a change committed after its read: a
// conflict. B is held at the pause that follows (its clock's pauses are the test's),
// and A draws again before B's next attempt. Eight conflicts, more than a bound of six
// tries would take; then A leaves the row alone and B must draw, showing nothing.
TEST_F(DoisCaixasTest, ADrawThatMeetsTheOtherRegistersDrawsAgainAndAgainGetsTheNextNumber)
{
    constexpr int kConflitos = 8;
    Sql(QStringLiteral("delete from nfe_numeracao"));
    Sql(QStringLiteral("insert into nfe_numeracao (idempresa, modelo, ambiente, numero) values "
                       "(1, '55', 2, 0)"));
    Sql(QStringLiteral("create sequence g_teste_leu_nfe"));
    Sql(QStringLiteral("create trigger tg_teste_leu_nfe for nfe_numeracao before update as "
                       "declare n bigint; begin n = gen_id(g_teste_leu_nfe, 1); end"));
    const auto leituras = [] {
        return Numero(QStringLiteral("select gen_id(g_teste_leu_nfe, 0) from rdb$database"));
    };
    ASSERT_TRUE(m_b->ParaNasPausas(true));

    QList<int> numerosA;
    QStringList mensagens;
    QString resultadoB;
    for (int conflito = 1; conflito <= kConflitos; ++conflito) {
        SCOPED_TRACE(QStringLiteral("conflict %1").arg(conflito).toStdString());
        const QString a = Comando(*m_a, QStringLiteral("nfe segura"));
        ASSERT_TRUE(a.startsWith(QStringLiteral("ok "))) << a.toStdString();
        numerosA << a.mid(3).toInt();
        const double lidas = leituras();
        if (conflito == 1) {
            m_b->Envia(QStringLiteral("nfes 1"));
            m_b->Entrega();
        } else {
            m_b->Segue();
        }
        ASSERT_TRUE(EsperaAte([&] { return leituras() > lidas; }))
            << "register B's draw never read the counter's row";
        ASSERT_EQ(Comando(*m_a, QStringLiteral("nfe solta")), QStringLiteral("ok"));
        ASSERT_TRUE(m_b->Parou(mensagens, resultadoB))
            << "register B did not wait to try again; it answered " << resultadoB.toStdString()
            << " showing " << mensagens.join(u'|').toStdString();
    }
    m_b->Segue();
    resultadoB = m_b->Resultado(mensagens);
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
    // From 0, A drew 1 to 8, one committed before each of B's attempts; B's ninth
    // attempt reads 8 and draws 9. No number twice, none skipped.
    EXPECT_EQ(numerosA, QList<int>({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(resultadoB, QStringLiteral("ok 9"));
    EXPECT_EQ(Numero(QStringLiteral("select numero from nfe_numeracao")), 9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
