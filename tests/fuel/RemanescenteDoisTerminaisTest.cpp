// The leftover-volume run of two registers at once on one Firebird server: two processes
// of posto_terminal document the same nozzle's gap, and the gap is filled once.
#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class RemanescenteDoisTerminais : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        m_trinco = DatabaseFixture::Connect(m_banco);
        for (const char* tabela : { "abastecimentos", "abast_pendente", "bicos_abastec",
                 "bombas_abastec", "tanques_abastec", "placas_abastec", "bico_perdas",
                 "config_posto", "registro60m", "produtos", "estoque", "movimento_est" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("set generator abastecimentos_id to 1000"));
        Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                           "combustivel, controlar_estoque, estoque, preco_venda) values "
                           "(101, 'GASOLINA COMUM', 'LT', '27101259', 'S', 'S', 5000, 5)"));
        Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade, "
                           "estoque_dia) values (101, 1, 101, 5000, 0)"));
        Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto, "
                           "descricao, capacidade) values (1, 1, 101, 'TANQUE 1', 15000)"));
        Sql(QStringLiteral("insert into bombas_abastec (id, descricao, bomba_numero) values "
                           "(1, 'BOMBA 1', 1)"));
        Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, "
                           "bico_concentrador, preco, encerrante, num_logico, ativo) values "
                           "(1, 1, 1, '01', 5, 0, '01', 'S')"));
        // Nozzle 01 on the 14th: a coupon from 900 to 960, an 8-litre gap, a coupon from
        // 968 to 998 and 2 pending litres to 1000.
        Abastece(1, "08:00:00", 960, 60, 4);
        Abastece(2, "09:00:00", 998, 30, 4);
        Abastece(3, "10:00:00", 1000, 2, 1);

        // Each leftover fueling saved moves the sequence (any attachment sees it at
        // once) and then waits, still in its run's transaction, for the latch row of
        // its turn that the test holds: 1 for the first run to get there, 2 for the
        // second.
        Sql(QStringLiteral("create table teste_trinco (id integer not null primary key, "
                           "n integer)"));
        Sql(QStringLiteral("insert into teste_trinco (id, n) values (1, 0)"));
        Sql(QStringLiteral("insert into teste_trinco (id, n) values (2, 0)"));
        Sql(QStringLiteral("create sequence g_teste_remanescente"));
        Sql(QStringLiteral("create trigger tg_teste_remanescente for abastecimentos after insert "
                           "as declare k bigint; begin if (new.remanecente = 'S') then begin "
                           "k = gen_id(g_teste_remanescente, 1); update teste_trinco set n = "
                           "n + 1 where id = :k; end end"));

        m_pastaA = std::make_unique<QTemporaryDir>();
        m_pastaB = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pastaA->isValid() && m_pastaB->isValid());
        DoisTerminais(
            QStringLiteral(PELK_POSTO_TERMINAL), { m_pastaA->path() }, { m_pastaB->path() });
    }

    void TearDown() override
    {
        FechaTerminais();
        if (m_trinco && m_trinco->InTransaction())
            m_trinco->Rollback();
        m_trinco.reset();
        ServidorTeste::TearDown();
    }

    void Abastece(int id, const char* hora, double encerrante, double litros, int status)
    {
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, data, hora, encerrante, "
                           "litros, preco_unit, valor_total, status_abastec, idproduto, "
                           "data_abast, hora_abastec, remanecente, automatico) values (%1, '01', "
                           "'2026-03-14', '1899-12-30 %2', %3, %4, 5, 0, %5, 101, '2026-03-14', "
                           "'1899-12-30 %2', 'N', 'N')")
                .arg(id)
                .arg(QLatin1String(hora))
                .arg(encerrante, 0, 'f', 3)
                .arg(litros, 0, 'f', 3)
                .arg(status));
    }

    int Sinal()
    {
        return Linhas(QStringLiteral("select gen_id(g_teste_remanescente, 0) from "
                                     "rdb$database"))
            .value(0)
            .toInt();
    }

    // Another attachment is waiting on the lock of a nozzle's row.
    bool EsperaTravaBico()
    {
        return Linhas(QStringLiteral("select count(*) from mon$statements s where s.mon$state = 1 "
                                     "and s.mon$attachment_id <> current_connection and "
                                     "s.mon$sql_text containing 'bicos_abastec' and "
                                     "s.mon$sql_text containing 'with lock'"))
                   .value(0)
            != QStringLiteral("0");
    }

    std::unique_ptr<TSQLConnection> m_trinco;
    std::unique_ptr<QTemporaryDir> m_pastaA;
    std::unique_ptr<QTemporaryDir> m_pastaB;
};

// Register A has read the nozzle's span and saved its leftover fueling, not yet
// committed, when register B runs on the same nozzle. B must not take the gap A is
// filling: it waits for A and then finds the gap filled. By hand: 1000 - 900 = 100
// litres, less the coupons' 60 + 30, leaves 10; the only gap is 960 to 968, so one
// leftover fueling of 8 litres and stock 5000 - 8 = 4992. Both runs end well.
TEST_F(RemanescenteDoisTerminais, AGapIsFilledOnceWhenTwoRegistersRunAtOnce)
{
    m_trinco->StartTransaction();
    m_trinco->ExecuteDirect(QStringLiteral("update teste_trinco set n = 0"));

    m_a->Envia(QStringLiteral("remanescente 1"));
    m_a->Entrega();
    ASSERT_TRUE(EsperaAte([&] { return Sinal() >= 1; })) << "A never saved its fueling";
    m_b->Envia(QStringLiteral("remanescente 1"));
    m_b->Entrega();
    // B either saves a fueling of its own (a second turn of the latch) or waits for the
    // nozzle A holds.
    ASSERT_TRUE(EsperaAte([&] { return Sinal() >= 2 || EsperaTravaBico(); }))
        << "B neither saved nor waited";
    // The latch is let go without a change, so it makes no conflict of its own.
    m_trinco->Rollback();

    QStringList mensagens;
    EXPECT_EQ(m_a->Resultado(mensagens), QStringLiteral("ok"));
    EXPECT_EQ(m_b->Resultado(mensagens), QStringLiteral("ok"));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("select cast(encerrante * 1000 as integer), "
                                    "cast(litros * 1000 as integer), "
                                    "cast(cast(data_abast as date) as varchar(10)) "
                                    "from abastecimentos where remanecente = 'S'")),
        QStringList { QStringLiteral("968000|8000|2026-03-14") });
    EXPECT_EQ(Linhas(QStringLiteral("select cast(estoque * 1000 as integer) from produtos "
                                    "where id = 101")),
        QStringList { QStringLiteral("4992000") });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
