// Two terminals on one Firebird server, each a process of the project (pdv_terminal),
// registering what only one of them may register: a size number, the settlement of an
// account. The terminals meet by their answers: each has read what it will write
// before the other saves, as two tills whose users fill in a window at the same time.
#include "db/SqlExpr.h"
#include "support/DatabaseFixture.h"
#include "support/FirebirdServer.h"
#include "support/TerminalRemoto.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DoisTerminaisCadastroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString nome
            = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
            + QStringLiteral(".GDB");
        QString banco;
        ASSERT_NO_THROW(banco = FirebirdServer::Instance().TemplateCopy(nome));
        m_conexao = DatabaseFixture::Connect(banco);
        for (const char* tabela : { "produto_tamanho", "contas", "caixa_mov", "caixa", "usuarios" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        m_a = std::make_unique<TerminalRemoto>(QStringLiteral(PELK_PDV_TERMINAL), banco);
        m_b = std::make_unique<TerminalRemoto>(QStringLiteral(PELK_PDV_TERMINAL), banco);
        ASSERT_TRUE(m_a->Pronto());
        ASSERT_TRUE(m_b->Pronto());
    }

    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        m_conexao.reset();
    }

    void Sql(const QString& comando) { m_conexao->ExecuteDirect(comando); }

    QStringList Linhas(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(m_conexao.get());
        q.SQL() << sql;
        q.Open();
        QStringList linhas;
        for (; !q.Eof(); q.Next()) {
            QStringList campos;
            for (int i = 0; i < q.FieldCount(); ++i)
                campos << q.Fields(i)->AsString();
            linhas << campos.join(u'|');
        }
        q.Close();
        return linhas;
    }

    // The terminal's answer to one command, with the boxes it showed.
    static QString Pede(TerminalRemoto& t, const QString& comando, QStringList& mensagens)
    {
        t.Envia(comando);
        t.Entrega();
        return t.Resultado(mensagens);
    }
    static QString Pede(TerminalRemoto& t, const QString& comando)
    {
        QStringList mensagens;
        const QString r = Pede(t, comando, mensagens);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'|').toStdString();
        return r;
    }

    std::unique_ptr<TSQLConnection> m_conexao;
    std::unique_ptr<TerminalRemoto> m_a;
    std::unique_ptr<TerminalRemoto> m_b;
};

// Sizes 1 to 40 were registered before this version (the generator never handed them
// out). Each try both terminals open a new size, each getting its number before the
// other saves, then both save: 2 x 30 sizes, every number different, all above 40.
TEST_F(DoisTerminaisCadastroTest, TwoTerminalsNeverGetTheSameSizeNumber)
{
    Sql(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 40) do begin "
                       "insert into produto_tamanho (id, numero) values (-:i, :i); i = i + 1; "
                       "end end"));
    QSet<int> vistos;
    for (int tentativa = 0; tentativa < 30; ++tentativa) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(tentativa).toStdString());
        const QString a = Pede(*m_a, QStringLiteral("tamanho novo"));
        const QString b = Pede(*m_b, QStringLiteral("tamanho novo"));
        ASSERT_NE(a, b);
        for (const QString& numero : { a, b }) {
            EXPECT_GT(numero.toInt(), 40) << numero.toStdString();
            EXPECT_FALSE(vistos.contains(numero.toInt())) << numero.toStdString();
            vistos.insert(numero.toInt());
        }
        ASSERT_EQ(Pede(*m_a, QStringLiteral("tamanho grava")), QStringLiteral("ok"));
        ASSERT_EQ(Pede(*m_b, QStringLiteral("tamanho grava")), QStringLiteral("ok"));
    }
    EXPECT_EQ(Linhas(QStringLiteral("select count(*), count(distinct numero) from "
                                    "produto_tamanho where id > 0")),
        QStringList { QStringLiteral("60|60") });
}

// Receivable 9001 of 100,00 is open in both terminals, each about to take 60,00 of it. The
// first save settles it: one cash movement of 60,00 into register 001 and one remainder
// of 100 - 60 = 40,00. The other terminal is told the account was settled meanwhile
// and writes nothing: whether it saves after the first one (in turn) or at the same
// instant, when it waits for the first one's lock.
TEST_F(DoisTerminaisCadastroTest, AnAccountIsSettledOnceFromTwoTerminals)
{
    for (const bool mesmoInstante : { false, true }) {
        SCOPED_TRACE(mesmoInstante ? "same_instant" : "in_turn");
        for (const char* tabela : { "contas", "caixa_mov", "caixa", "usuarios" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("insert into usuarios (id, usuario) values (7, 'MARIA')"));
        Sql(QStringLiteral("insert into caixa (id, data_abertura, caixa, idfunc, idoperador, "
                           "idempresa) values (1, current_date, '001', 3, 7, 1)"));
        Sql(QStringLiteral("insert into contas (id, idcontato, idpedido, tipo, numconta, serie, "
                           "data_venc, valor_conta, valor_desconto, valor_acrescimo, juros, "
                           "multa, valor_quitato, status, idempresa) values (9001, 5, 42, 0, "
                           "'0000000042', 1, '2026-03-31', 100, 0, 0, 0, 0, 0, 0, 1)"));
        ASSERT_EQ(Pede(*m_a, QStringLiteral("conta abre 9001 60")), QStringLiteral("ok"));
        ASSERT_EQ(Pede(*m_b, QStringLiteral("conta abre 9001 60")), QStringLiteral("ok"));

        QString a, b;
        QStringList mensagens;
        if (mesmoInstante) {
            AoMesmoTempo(*m_a, QStringLiteral("conta quita"), *m_b, QStringLiteral("conta quita"),
                a, b, mensagens);
        } else {
            a = Pede(*m_a, QStringLiteral("conta quita"), mensagens);
            b = Pede(*m_b, QStringLiteral("conta quita"), mensagens);
        }
        EXPECT_EQ(QStringList({ a, b }).filter(QStringLiteral("ok")).size(), 1)
            << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(mensagens,
            QStringList { QStringLiteral("Esta conta já foi quitada em outro terminal.") });
        EXPECT_EQ(Linhas(QStringLiteral("select dc, cast(valor * 100 as integer) from caixa_mov")),
            QStringList { QStringLiteral("C|6000") });
        EXPECT_EQ(Linhas(QStringLiteral("select cast(valor_conta * 100 as integer), status from "
                                        "contas where idctavinculada = 9001")),
            QStringList { QStringLiteral("4000|0") });
        EXPECT_EQ(Linhas(QStringLiteral("select status, cast(valor_quitato * 100 as integer) "
                                        "from contas where id = 9001")),
            QStringList { QStringLiteral("1|6000") });
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
