// The set-up the tests of several terminals share.
#include "support/ServidorTeste.h"

#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/FirebirdServer.h"

// Gives each test a database copy named after it, a connection to that copy and up to two terminal
// processes. SetUp replaces the globals gConexao and FormatSettings, and TearDown puts the formats
// back and clears the connection. Comando is one full round trip to a terminal, while
// NoMeioDoOutro splits that trip to run one terminal's command inside another's, using two
// database sequences that CriaParadaNoComando must have made first.
void ServidorTeste::SetUp()
{
    // A parameterised test's name holds '/', which a file name cannot.
    const QString nome
        = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
              .replace(u'/', u'_')
        + QStringLiteral(".GDB");
    ASSERT_NO_THROW(m_banco = FirebirdServer::Instance().TemplateCopy(nome));
    m_conexao = DatabaseFixture::Connect(m_banco);
    gConexao = m_conexao.get();
    m_formato = FormatSettings;
    FormatSettings = TFormatSettings::PtBR();
}

void ServidorTeste::TearDown()
{
    FechaTerminais();
    FormatSettings = m_formato;
    // Cleared before the reset, so the global never points to a destroyed connection.
    gConexao = nullptr;
    m_conexao.reset();
}

std::unique_ptr<TerminalRemoto> ServidorTeste::Terminal(
    const QString& programa, const QStringList& outros) const
{
    auto terminal = std::make_unique<TerminalRemoto>(programa, m_banco, outros);
    if (!terminal->Pronto())
        return nullptr;
    return terminal;
}

void ServidorTeste::DoisTerminais(
    const QString& programa, const QStringList& outrosA, const QStringList& outrosB)
{
    m_a = Terminal(programa, outrosA);
    m_b = Terminal(programa, outrosB);
    // ASSERT leaves only this function: a failed start does not by itself stop the calling test.
    ASSERT_TRUE(m_a && m_b) << "a terminal did not start";
}

void ServidorTeste::FechaTerminais()
{
    m_a.reset();
    m_b.reset();
}

QString ServidorTeste::Comando(TerminalRemoto& terminal, const QString& comando)
{
    m_mensagens.clear();
    terminal.Envia(comando);
    terminal.Entrega();
    return terminal.Resultado(m_mensagens);
}

void ServidorTeste::CriaParadaNoComando()
{
    for (const char* sequencia : { "g_teste_chegou", "g_teste_segue" })
        Sql(QStringLiteral("create sequence %1").arg(QLatin1String(sequencia)));
}

bool ServidorTeste::ChegouAoComando()
{
    // An increment of 0 reads the sequence without moving it. Sequence moves do not wait for a
    // commit in Firebird, so the terminal's arrival shows at once.
    return EsperaAte([] {
        return Numero(QStringLiteral("select gen_id(g_teste_chegou, 0) from rdb$database")) >= 1;
    });
}

void ServidorTeste::SegueDoComando()
{
    Sql(QStringLiteral(
        "execute block as declare n bigint; begin n = gen_id(g_teste_segue, 1); end"));
}

void ServidorTeste::NoMeioDoOutro(
    TerminalRemoto& primeiro, TerminalRemoto& segundo, const QString& comando)
{
    // Sent without asking for the result, which can come only after SegueDoComando.
    primeiro.Envia(comando);
    primeiro.Entrega();
    ASSERT_TRUE(ChegouAoComando()) << "the first terminal never reached its printer command";
    EXPECT_EQ(Comando(segundo, comando), QStringLiteral("ok"))
        << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_mensagens, QStringList());
    SegueDoComando();
    QStringList mensagens;
    EXPECT_EQ(primeiro.Resultado(mensagens), QStringLiteral("ok"))
        << mensagens.join(u'\n').toStdString();
    EXPECT_EQ(mensagens, QStringList());
}
