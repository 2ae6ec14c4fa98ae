// Two terminals on one Firebird server, each a process of the project (pdv_terminal),
// registering what only one of them may register: a size number, the settlement of an
// account. The terminals meet by their answers: each has read what it will write
// before the other saves, as two tills whose users fill in a window at the same time.
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DoisTerminaisCadastroTest : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tabela : { "produto_tamanho", "contas", "caixa_mov", "caixa", "usuarios" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        DoisTerminais(QStringLiteral(PELK_PDV_TERMINAL));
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

// Receivable 9001 of 100,00, register 001 open today. Both terminals read the account
// and fill in the same change before either saves; the first save is the one that
// counts, the other terminal is told and writes nothing, whether it saves after the
// first one (in turn) or at the same instant, when it waits for the first one's lock.
struct CasoConta {
    const char* nome;
    bool quitada; // settled before with 60,00, its remainder 9002 of 40,00 standing
    const char* abre;
    const char* grava;
    const char* mensagem;
    QStringList movimento; // dc and cents of the register's movements
    QStringList restante; // cents and status of the rows split from 9001
    QStringList conta; // status, cents paid, whether it has a settlement date
};

std::ostream& operator<<(std::ostream& os, const CasoConta& c)
{
    return os << c.nome;
}

class ContaDoisTerminais : public DoisTerminaisCadastroTest,
                           public ::testing::WithParamInterface<CasoConta> { };

TEST_P(ContaDoisTerminais, OnlyTheFirstSaveCounts)
{
    const CasoConta& caso = GetParam();
    for (const bool mesmoInstante : { false, true }) {
        SCOPED_TRACE(mesmoInstante ? "same_instant" : "in_turn");
        for (const char* tabela : { "contas", "caixa_mov", "caixa", "usuarios" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("insert into usuarios (id, usuario) values (7, 'MARIA')"));
        Sql(QStringLiteral("insert into caixa (id, data_abertura, caixa, idfunc, idoperador, "
                           "idempresa) values (1, current_date, '001', 3, 7, 1)"));
        Sql(QStringLiteral("insert into contas (id, idcontato, idpedido, tipo, numconta, serie, "
                           "data_venc, valor_conta, valor_desconto, valor_acrescimo, juros, "
                           "multa, valor_quitato, data_quit, status, idempresa) values (9001, 5, "
                           "42, 0, '0000000042', 1, '2026-03-31', 100, 0, 0, 0, 0, %1, %2, %3, "
                           "1)")
                .arg(caso.quitada ? QStringLiteral("60") : QStringLiteral("0"),
                    caso.quitada ? QStringLiteral("current_date") : QStringLiteral("null"),
                    caso.quitada ? QStringLiteral("1") : QStringLiteral("0")));
        if (caso.quitada)
            Sql(QStringLiteral("insert into contas (id, idcontato, idpedido, tipo, numconta, "
                               "serie, valor_conta, status, idctavinculada, idempresa) values "
                               "(9002, 5, 42, 0, '0000000042', 1, 40, 0, 9001, 1)"));
        ASSERT_EQ(Pede(*m_a, QLatin1String(caso.abre)), QStringLiteral("ok"));
        ASSERT_EQ(Pede(*m_b, QLatin1String(caso.abre)), QStringLiteral("ok"));

        QString a, b;
        QStringList mensagens;
        if (mesmoInstante) {
            AoMesmoTempo(
                *m_a, QLatin1String(caso.grava), *m_b, QLatin1String(caso.grava), a, b, mensagens);
        } else {
            a = Pede(*m_a, QLatin1String(caso.grava), mensagens);
            b = Pede(*m_b, QLatin1String(caso.grava), mensagens);
        }
        EXPECT_EQ(QStringList({ a, b }).filter(QStringLiteral("ok")).size(), 1)
            << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(mensagens, QStringList { QString::fromUtf8(caso.mensagem) });
        EXPECT_EQ(Linhas(QStringLiteral("select dc, cast(valor * 100 as integer) from caixa_mov")),
            caso.movimento);
        EXPECT_EQ(Linhas(QStringLiteral("select cast(valor_conta * 100 as integer), status from "
                                        "contas where idctavinculada = 9001")),
            caso.restante);
        EXPECT_EQ(Linhas(QStringLiteral("select status, cast(valor_quitato * 100 as integer), "
                                        "iif(data_quit is null, 'N', 'S') from contas where id = "
                                        "9001")),
            caso.conta);
    }
}

// Settled with 60,00 of 100,00: one movement of 60,00 in, a remainder of 100 - 60 =
// 40,00. Reversed: the remainder goes, 60,00 goes out once, the account is open again.
INSTANTIATE_TEST_SUITE_P(Operacoes, ContaDoisTerminais,
    ::testing::Values(
        CasoConta { "settlement", false, "conta abre 9001 60", "conta quita",
            "Esta conta já foi quitada em outro terminal.", { QStringLiteral("C|6000") },
            { QStringLiteral("4000|0") }, { QStringLiteral("1|6000|S") } },
        CasoConta { "reversal", true, "conta desfaz 9001", "conta estorna",
            "A quitação desta conta já foi estornada em outro terminal.",
            { QStringLiteral("D|6000") }, {}, { QStringLiteral("0|6000|N") } }),
    [](const ::testing::TestParamInfo<CasoConta>& info) { return std::string(info.param.nome); });

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
