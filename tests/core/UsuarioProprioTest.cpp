// The program's own Firebird user on a server, made by tools/cria-usuario.sh: it reads and
// writes the suite's database through the program's connection, and cannot change its
// structure; a name or password that could break out of the script's SQL is refused.
#include "db/SqlExpr.h"
#include "support/DatabaseFixture.h"
#include "support/FirebirdServer.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the user-creating script against a fresh copy of the template database and then logs in as
// the user it made, to see what that user may do. CriaUsuario hands the script the administrator's
// login through the environment and returns its exit code, with its output for the failure
// message. Conecta opens the connection and lets a refused login out as an exception. The script
// has to run before the login, and both need the Firebird server.
int CriaUsuario(const QString& banco, const QString& usuario, const QString& senha, QString* saida)
{
    QProcess script;
    // Starts from the current environment because the one given to the process replaces it whole;
    // without this copy, PATH and the rest would be lost to the script.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("ISC_USER"), DatabaseFixture::kUser);
    ambiente.insert(QStringLiteral("ISC_PASSWORD"), DatabaseFixture::kPassword);
    script.setProcessEnvironment(ambiente);
    // Error output joins the normal output, so the failure message shows both.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
        { QStringLiteral(PELK_TOOLS_DIR "/cria-usuario.sh"), banco, usuario, senha });
    EXPECT_TRUE(script.waitForFinished(120000));
    *saida = QString::fromUtf8(script.readAll());
    // The exit code means nothing after a crash, so -1 is returned instead; it matches neither the
    // 0 nor the 2 that the tests expect.
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

// The caller owns the open connection; when Open throws, the half-made object is freed on the way
// out.
std::unique_ptr<TSQLConnection> Conecta(
    const QString& banco, const QString& usuario, const QString& senha)
{
    auto conexao = std::make_unique<TSQLConnection>();
    conexao->SetParam(QStringLiteral("Database"), banco);
    conexao->SetParam(QStringLiteral("User_Name"), usuario);
    conexao->SetParam(QStringLiteral("Password"), senha);
    conexao->Open();
    return conexao;
}

TEST(UsuarioProprio, ReadsAndWritesTheDatabaseButCannotChangeItsStructure)
{
    QString banco;
    ASSERT_NO_THROW(banco = FirebirdServer::Instance().TemplateCopy(QStringLiteral("USUARIO.GDB")));
    QString saida;
    ASSERT_EQ(
        CriaUsuario(banco, QStringLiteral("pelk_caixa"), QStringLiteral("Caixa.2026"), &saida), 0)
        << saida.toStdString();

    std::unique_ptr<TSQLConnection> conexao;
    // Asserted rather than expected, since the statements below would go through a null pointer if
    // the login failed. The name is in capitals here, as Firebird stores unquoted names.
    ASSERT_NO_THROW(
        conexao = Conecta(banco, QStringLiteral("PELK_CAIXA"), QStringLiteral("Caixa.2026")));
    // A generator drawn, a row written, read, changed and removed, as the program does.
    EXPECT_NO_THROW(conexao->ExecuteDirect(
        QStringLiteral("insert into empresa (id, razao_social) values (gen_id(empresa_id, 1), "
                       "'RESTAURANTE DO CAIXA')")));
    EXPECT_NO_THROW(conexao->ExecuteDirect(
        QStringLiteral("update empresa set razao_social = 'RESTAURANTE' where razao_social = "
                       "'RESTAURANTE DO CAIXA'")));
    EXPECT_NO_THROW(conexao->ExecuteDirect(
        QStringLiteral("delete from empresa where razao_social = 'RESTAURANTE'")));
    // A second table shows that the rights are not limited to empresa.
    EXPECT_NO_THROW(conexao->ExecuteDirect(QStringLiteral("select count(*) from pedido_itens")));
    // The structure stays the administrator's.
    EXPECT_THROW(
        conexao->ExecuteDirect(QStringLiteral("alter table empresa add coluna_nova integer")),
        EDatabaseError);
    EXPECT_THROW(conexao->ExecuteDirect(QStringLiteral("drop table pedido_itens")), EDatabaseError);
    // The right name with a wrong password must fail, which shows that the login above depended on
    // the password.
    EXPECT_THROW(Conecta(banco, QStringLiteral("PELK_CAIXA"), QStringLiteral("errada.2026")),
        EDatabaseError);
}

TEST(UsuarioProprio, NamesAndPasswordsThatCouldBreakTheScriptsSqlAreRefused)
{
    QString banco;
    ASSERT_NO_THROW(banco = FirebirdServer::Instance().TemplateCopy(QStringLiteral("RECUSA.GDB")));
    // One case per rule: a quote that would end an SQL text, a semicolon that would start another
    // statement, and a password of only five characters.
    const struct {
        const char* nome;
        const char* usuario;
        const char* senha;
    } casos[] = {
        { "quote_in_the_password", "PELK", "abc'defgh" },
        { "statement_in_the_name", "PELK;DROP", "Caixa.2026" },
        { "short_password", "PELK", "curta" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString saida;
        // Exit code 2 is the script's own refusal, told apart from success (0) and from an
        // abnormal end (-1).
        EXPECT_EQ(
            CriaUsuario(banco, QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha), &saida), 2)
            << saida.toStdString();
    }
    // Confirms that the refusal left no such login behind on the server.
    EXPECT_THROW(
        Conecta(banco, QStringLiteral("PELK"), QStringLiteral("abc'defgh")), EDatabaseError);
}

} // namespace
