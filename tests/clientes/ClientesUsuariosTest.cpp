// The users side of the contacts module: the default administrator and profile, the
// stored password, the user lookup of the login, the menu catalogue and the
// permissions of a profile.
#include "ClientesFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using UsuariosTest = ClientesTest;

// Expected values are worked out with the library's own routine and key, so these tests check
// where and how often the scrambling happens, not what it yields for a given text.
QString Embaralhada(const QString& senha)
{
    return CodificaXOR(senha, kChaveSenhaUsuario);
}

// What the start-up timer does before the login.
void GaranteAdministrador(TDmClientes& dm)
{
    // With no name given, the lookup opens all users and returns whether there is a row. It must
    // run first even when the answer is known, because it also opens the dataset that
    // Adciona_UsuarioPadrao appends to.
    if (!dm.Dados_Usuarios())
        dm.Adciona_UsuarioPadrao();
}

// Covers a first start from an empty table to a login lookup. Linhas gives one string per row with
// the columns joined by a bar, so a one-element list also proves that a single row was stored.
TEST_F(UsuariosTest, AnEmptyUsersTableGetsTheDefaultAdministrator)
{
    ScriptedDialogs dialogos;
    EXPECT_FALSE(Dm().Dados_Usuarios());
    EXPECT_TRUE(Dm().Adciona_UsuarioPadrao());

    EXPECT_EQ(
        Linhas(QStringLiteral("select usuario, ativo, tipo_usuario, id_perfil from usuarios")),
        QStringList { QStringLiteral("ADMIN|T|0|0") });
    const QString senha = Le(QStringLiteral("select senha from usuarios")).toString();
    EXPECT_EQ(senha, Embaralhada(kSenhaPadraoAdmin));
    // Without this line the check above would still pass if the scrambling returned its input
    // unchanged.
    EXPECT_NE(senha, kSenhaPadraoAdmin);
    EXPECT_EQ(kSenhaPadraoAdmin.size(), 3);

    // The login: the typed name upper-cased, the typed password scrambled and compared.
    ASSERT_TRUE(Dm().Dados_Usuarios(QStringLiteral("admin").toUpper()));
    EXPECT_EQ(Dm().CdsUsuarios->FieldByName(QStringLiteral("SENHA"))->AsString(),
        Embaralhada(kSenhaPadraoAdmin));
}

// JOSE is inactive (ativo 'F') but still makes the lookup return true, so no administrator is
// added beside him. Only a table with no rows at all gets one.
TEST_F(UsuariosTest, OnlyDeactivatedUsersStillCountAsUsers)
{
    ScriptedDialogs dialogos;
    Executa(QStringLiteral("insert into usuarios (id, usuario, ativo, tipo_usuario, id_perfil) "
                           "values (7, 'JOSE', 'F', 0, 0)"));
    GaranteAdministrador(Dm());
    EXPECT_EQ(Linhas(QStringLiteral("select usuario from usuarios")),
        QStringList { QStringLiteral("JOSE") });

    Executa(QStringLiteral("delete from usuarios"));
    GaranteAdministrador(Dm());
    // The second call has to find the row the first one saved; if it did not, the list below would
    // hold ADMIN twice.
    GaranteAdministrador(Dm());
    EXPECT_EQ(Linhas(QStringLiteral("select usuario from usuarios")),
        QStringList { QStringLiteral("ADMIN") });
}

struct BuscaRow {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* digitado;
    bool acha;
};

class BuscaUsuarioTest : public UsuariosTest, public ::testing::WithParamInterface<BuscaRow> { };

// Only the column is upper-cased. The stored "Admin" is compared as "ADMIN", so the argument
// "ADMIN" matches, while "admin" and even "Admin" do not. Callers therefore have to upper-case the
// name themselves, as Entra does.
TEST_P(BuscaUsuarioTest, ComparesTheNameAsGivenWithTheUpperCasedColumn)
{
    Executa(QStringLiteral("insert into usuarios (id, usuario, ativo, tipo_usuario, id_perfil) "
                           "values (1, 'Admin', 'T', 0, 0)"));
    EXPECT_EQ(Dm().Dados_Usuarios(QLatin1String(GetParam().digitado)), GetParam().acha);
    if (GetParam().acha) {
        // The row comes back with the name as stored; the upper-casing serves the comparison
        // alone.
        EXPECT_EQ(Dm().CdsUsuarios->FieldByName(QStringLiteral("USUARIO"))->AsString(),
            QStringLiteral("Admin"));
    }
}

// The quote row would match every user if the text were joined into the SQL statement, so its
// false shows that it travels as a value. The last row checks that a name too long for the column
// gives a plain false instead of an exception.
INSTANTIATE_TEST_SUITE_P(Usuarios, BuscaUsuarioTest,
    ::testing::Values(BuscaRow { "upper_case_finds_mixed_case_row", "ADMIN", true },
        BuscaRow { "lower_case_finds_nothing", "admin", false },
        BuscaRow { "as_stored_finds_nothing", "Admin", false },
        BuscaRow { "quote_is_a_value", "A' OR '1'='1", false },
        BuscaRow {
            "longer_than_the_column_finds_nothing", "ADMINISTRADOR DO SISTEMA DA LOJA", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsuariosTest, ARefusedSaveOfTheAdministratorReportsFailure)
{
    DialogosGravados dialogos;
    Executa(QStringLiteral("insert into usuarios (id, usuario, ativo, tipo_usuario, id_perfil) "
                           "values (1, 'JOSE', 'T', 0, 0)"));
    // The generator hands out an id the table already has.
    Executa(QStringLiteral("set generator usuarios_id to 0"));
    // Called only to open the dataset, so the result is ignored. The generator stands at 0 and
    // gives 1 next, which is JOSE's id, so the insert below is refused as a duplicate.
    Dm().Dados_Usuarios();
    EXPECT_FALSE(Dm().Adciona_UsuarioPadrao());
    // A refused save must show one box, leave the table as it was and end its transaction; one
    // left open would spill into whatever uses the connection next.
    EXPECT_EQ(dialogos.textos.size(), 1);
    EXPECT_EQ(Conta(QStringLiteral("from usuarios")), 1);
    EXPECT_FALSE(Connection()->InTransaction());
}

// Dados_Usuarios is left out on purpose, so CdsUsuarios is still closed. The call must answer
// false and store nothing, without an exception or a message box.
TEST_F(UsuariosTest, TheAdministratorOnAClosedDatasetFailsQuietly)
{
    ScriptedDialogs dialogos;
    EXPECT_FALSE(Dm().Adciona_UsuarioPadrao());
    EXPECT_EQ(Conta(QStringLiteral("from usuarios")), 0);
}

TEST_F(UsuariosTest, TheDefaultProfileBecomesTheAdministratorsProfile)
{
    ScriptedDialogs dialogos;
    // Cleared first so that the comparison with the new id below can only hold if
    // Adiciona_PerfilPadrao set the global itself.
    gIDPerfil = 0;
    ASSERT_TRUE(Dm().Adiciona_PerfilPadrao());
    const int perfil = Le(QStringLiteral("select id from usuarios_perfil")).toInt();
    EXPECT_GT(perfil, 0);
    EXPECT_EQ(gIDPerfil, perfil);
    EXPECT_EQ(Dm().CdsUsuariosPerfil->FieldByName(QStringLiteral("ID"))->AsInteger(), perfil);
    EXPECT_EQ(Linhas(QStringLiteral("select descricao, ativo from usuarios_perfil")),
        QStringList { QStringLiteral("ADMINISTRADOR|T") });

    // The profile has to exist before the administrator is added. Without that step the user is
    // stored with id_perfil 0, as in AnEmptyUsersTableGetsTheDefaultAdministrator.
    Dm().Dados_Usuarios();
    ASSERT_TRUE(Dm().Adciona_UsuarioPadrao());
    EXPECT_EQ(Le(QStringLiteral("select id_perfil from usuarios")).toInt(), perfil);
}

// What the login does with what is typed: the user looked up by the upper-cased name,
// the typed password scrambled and compared with the stored one.
bool Entra(TDmClientes& dm, const QString& usuario, const QString& senha)
{
    // The order matters: the lookup loads the user's row into CdsUsuarios, and the comparison then
    // reads SENHA from it. When no user is found, the && stops before the field is read.
    return dm.Dados_Usuarios(usuario.toUpper())
        && Embaralhada(senha) == dm.CdsUsuarios->FieldByName(QStringLiteral("SENHA"))->AsString();
}

// One way of editing the stored administrator, and the password that must log in after.
struct EdicaoUsuarioRow {
    const char* name;
    // Runs on the dataset while it stands on the administrator's row. It may leave the record in
    // edit state, as each row below does, since GravaDados posts a pending edit before saving.
    std::function<void(TClientDataSet*)> edita;
    const char* senhaFinal;
};

class EdicaoUsuarioTest : public UsuariosTest,
                          public ::testing::WithParamInterface<EdicaoUsuarioRow> { };

// Each Post is a chance to scramble the password again. If an already scrambled value went through
// a second time, the column would no longer equal Embaralhada(senha) and the user could not log
// in.
TEST_P(EdicaoUsuarioTest, TheStoredPasswordIsScrambledOnceAndStillLogsIn)
{
    ScriptedDialogs dialogos;
    Dm().Dados_Usuarios();
    ASSERT_TRUE(Dm().Adciona_UsuarioPadrao());
    TClientDataSet* usuarios = Dm().CdsUsuarios.get();

    GetParam().edita(usuarios);
    ASSERT_TRUE(GravaDados(usuarios));

    const QString senha = QString::fromUtf8(GetParam().senhaFinal);
    // Read with a separate query, so this is what reached the table and not what the client
    // dataset still holds.
    EXPECT_EQ(Le(QStringLiteral("select senha from usuarios")).toString(), Embaralhada(senha));
    EXPECT_TRUE(Entra(Dm(), QStringLiteral("admin"), senha));
    // Rows that leave the password alone end with the default one, for which this check would
    // contradict the login above. Where it was retyped, the old one must stop working.
    if (senha != kSenhaPadraoAdmin) {
        EXPECT_FALSE(Entra(Dm(), QStringLiteral("admin"), kSenhaPadraoAdmin));
    }
}

// The dataset must already be in Edit or Append; this helper sets the value and does not change
// the state.
void DefineCampo(TClientDataSet* cds, const char* campo, const char* valor)
{
    cds->FieldByName(QLatin1String(campo))->SetAsString(QString::fromUtf8(valor));
}

INSTANTIATE_TEST_SUITE_P(Usuarios, EdicaoUsuarioTest,
    ::testing::Values(EdicaoUsuarioRow { "name_edited_password_not_retyped",
                          [](TClientDataSet* cds) {
                              cds->Edit();
                              DefineCampo(cds, "NOME_USUAIO", "ZE");
                          },
                          "153" },
        EdicaoUsuarioRow { "edited_and_posted_twice_before_the_save",
            [](TClientDataSet* cds) {
                cds->Edit();
                DefineCampo(cds, "NOME_USUAIO", "ZE");
                // The first Post meets a SENHA that came scrambled from the table, and the save
                // posts the row once more. Neither may touch it.
                cds->Post();
                cds->Edit();
                DefineCampo(cds, "FUNCAO", "CAIXA");
            },
            "153" },
        EdicaoUsuarioRow { "password_retyped",
            [](TClientDataSet* cds) {
                cds->Edit();
                DefineCampo(cds, "SENHA", "Xy9");
            },
            "Xy9" },
        EdicaoUsuarioRow { "retyped_then_name_edited_in_a_second_edit",
            [](TClientDataSet* cds) {
                cds->Edit();
                DefineCampo(cds, "SENHA", "Xy9");
                // This Post scrambles the new password. The later edit changes only the name and
                // must recognise SENHA as already done, although it has not been saved yet.
                cds->Post();
                cds->Edit();
                DefineCampo(cds, "NOME_USUAIO", "ZE");
            },
            "Xy9" },
        EdicaoUsuarioRow { "retyped_post_refused_then_posted_again",
            [](TClientDataSet* cds) {
                cds->Edit();
                DefineCampo(cds, "SENHA", "Xy9");
                // An empty USUARIO makes the Post fail after the password was typed. The record
                // stays in edit state, so the name can be put back without another Edit, and the
                // next Post must still leave the password scrambled exactly once.
                cds->FieldByName(QStringLiteral("USUARIO"))->Clear();
                EXPECT_ANY_THROW(cds->Post());
                DefineCampo(cds, "USUARIO", "ADMIN");
            },
            "Xy9" }),
    [](const auto& info) { return std::string(info.param.name); });

// The insert counterpart of the refused edit above: the row stays in insert state after the failed
// Post, keeps the typed password, and is posted again by GravaDados.
TEST_F(UsuariosTest, ANewUserRefusedOnceIsScrambledOnceWhenPostedAgain)
{
    ScriptedDialogs dialogos;
    Dm().Dados_Usuarios();
    TClientDataSet* usuarios = Dm().CdsUsuarios.get();
    usuarios->Append();
    DefineCampo(usuarios, "SENHA", "abc");
    DefineCampo(usuarios, "ATIVO", "T");
    usuarios->FieldByName(QStringLiteral("ID_PERFIL"))->SetAsInteger(0);
    EXPECT_ANY_THROW(usuarios->Post()); // no USUARIO yet
    DefineCampo(usuarios, "USUARIO", "JOSE");
    ASSERT_TRUE(GravaDados(usuarios));
    EXPECT_EQ(Le(QStringLiteral("select senha from usuarios")).toString(),
        Embaralhada(QStringLiteral("abc")));
    EXPECT_TRUE(Entra(Dm(), QStringLiteral("jose"), QStringLiteral("abc")));
}

// A user without a password would log in with an empty box: neither a new user nor an
// edit that clears the password is saved.
TEST_F(UsuariosTest, AUserIsNeverSavedWithoutAPassword)
{
    DialogosGravados dialogos;
    Dm().Dados_Usuarios();
    ASSERT_TRUE(Dm().Adciona_UsuarioPadrao());
    TClientDataSet* usuarios = Dm().CdsUsuarios.get();

    usuarios->Edit();
    usuarios->FieldByName(QStringLiteral("SENHA"))->Clear();
    EXPECT_FALSE(GravaDados(usuarios));
    // Cancel leaves the edit state and CancelUpdates drops changes still waiting in the client
    // dataset, so the refused edit cannot take part in the next save.
    usuarios->Cancel();
    usuarios->CancelUpdates();

    usuarios->Append();
    DefineCampo(usuarios, "USUARIO", "JOSE");
    DefineCampo(usuarios, "ATIVO", "T");
    usuarios->FieldByName(QStringLiteral("ID_PERFIL"))->SetAsInteger(0);
    EXPECT_FALSE(GravaDados(usuarios));

    // Two copies of the same text: one box for the cleared password and one for the new user
    // without any.
    EXPECT_EQ(dialogos.textos, QStringList(2, QStringLiteral("Informe a senha do usuário.")));
    EXPECT_EQ(Linhas(QStringLiteral("select usuario, senha from usuarios")),
        QStringList { QStringLiteral("ADMIN|") + Embaralhada(kSenhaPadraoAdmin) });
    EXPECT_FALSE(Connection()->InTransaction());
}

// --- menu catalogue ----------------------------------------------------------------------

// A menu entry built by hand.
class TItemFalso : public IMenuItem {
public:
    // Children are held by value, so an entry owns its whole subtree and the references given out
    // by Items stay valid as long as the root lives.
    TItemFalso(const char* nome, const char* caption, std::vector<TItemFalso> itens = {})
        : m_nome(QString::fromUtf8(nome))
        , m_caption(QString::fromUtf8(caption))
        , m_itens(std::move(itens))
    {
    }
    QString Name() const override { return m_nome; }
    QString Caption() const override { return m_caption; }
    int Count() const override { return static_cast<int>(m_itens.size()); }
    // An index outside 0 to Count() - 1 throws, so a walk that runs too far fails the test instead
    // of reading stray memory.
    const IMenuItem& Items(int index) const override { return m_itens.at(index); }

private:
    QString m_nome;
    QString m_caption;
    std::vector<TItemFalso> m_itens;
};

const TItemFalso& MenuFalso()
{
    // Built once and kept until the program ends. The tree has what the walk treats differently:
    // captions with and without "&", "-" and "--" separators at several levels, and an entry on a
    // fourth level.
    static const TItemFalso menu("MainMenu1", "",
        {
            TItemFalso("Mesas1", "&Arquivo",
                {
                    TItemFalso("CadastrarMesas1", "Cadastrar Mesas"),
                    TItemFalso("N1", "-"),
                    TItemFalso("N2", "--"),
                    TItemFalso("MovimentaodemESAS1", "&Movimentação de Mesas",
                        {
                            TItemFalso("Relatorios1", "&Relatórios",
                                { TItemFalso("Fundo1", "Quarto nível") }),
                            TItemFalso("N3", "-"),
                        }),
                }),
            TItemFalso("N0", "-"),
            TItemFalso("N00", "--"),
            TItemFalso("Sair1", "&Sair"),
        });
    return menu;
}

// DESCRICAO|NOME|NOME_APP|NIVEL of the walk above, in order.
const QStringList kCatalogo = {
    QStringLiteral("Arquivo|Mesas1|PELKTESTE|1"),
    QStringLiteral("adastrar Mesas|CadastrarMesas1|PELKTESTE|2"),
    QStringLiteral("|N1|PELKTESTE|2"),
    QStringLiteral("ovimentação de Mesas|MovimentaodemESAS1|PELKTESTE|2"),
    QStringLiteral("elatórios|Relatorios1|PELKTESTE|3"),
    QStringLiteral("|N3|PELKTESTE|3"),
    QStringLiteral("Sair|Sair1|PELKTESTE|1"),
};

// Ids come from a generator as the rows are saved, so ordering by id gives back the order of the
// walk.
const QString kItens
    = QStringLiteral("select descricao, nome, nome_app, nivel from usuarios_itens order by id");

// At level 1 a caption loses just its "&", and separators are skipped. Deeper down the first
// remaining character goes too: "&Relatórios" is stored as "elatórios", and "-" as an empty text.
// "--" entries and the fourth level, Fundo1, are not stored.
TEST_F(UsuariosTest, TheMenuWalkStoresThreeLevelsAsTheSuiteReadsThem)
{
    ScriptedDialogs dialogos;
    Dm().Dados_UsuariosItens();
    ASSERT_TRUE(Dm().Grava_ItemsMenu(MenuFalso()));
    EXPECT_EQ(Linhas(kItens), kCatalogo);

    // Nothing looks for rows already there.
    ASSERT_TRUE(Dm().Grava_ItemsMenu(MenuFalso()));
    // Seven rows and seven more; the second walk's ids are all higher, so the two runs follow one
    // another instead of mixing.
    EXPECT_EQ(Linhas(kItens), kCatalogo + kCatalogo);
}

TEST_F(UsuariosTest, TheMenuWalkStopsWhenTheItemsAreNotOpen)
{
    ScriptedDialogs dialogos;
    EXPECT_FALSE(Dm().Grava_ItemsMenu(MenuFalso()));
    EXPECT_EQ(Conta(QStringLiteral("from usuarios_itens")), 0);
}

TEST_F(UsuariosTest, TheMenuWalkStopsAtTheFirstRefusedItem)
{
    DialogosGravados dialogos;
    Executa(QStringLiteral("insert into usuarios_itens (id, nome, nome_app, nivel) "
                           "values (3, 'X', 'OUTRO', 1)"));
    // From 1 the generator gives 2 to Mesas1 and then 3 to CadastrarMesas1, the id already held by
    // row X.
    Executa(QStringLiteral("set generator usuarios_itens_id to 1"));
    Dm().Dados_UsuariosItens();
    EXPECT_FALSE(Dm().Grava_ItemsMenu(MenuFalso()));
    EXPECT_EQ(dialogos.textos.size(), 1);
    // The first item went in; the second took the id that was taken, and the walk ended.
    EXPECT_EQ(
        Linhas(QStringLiteral("select nome from usuarios_itens where nome_app = 'PELKTESTE'")),
        QStringList { QStringLiteral("Mesas1") });
}

// --- permissions ----------------------------------------------------------------------

class PermissoesTest : public UsuariosTest {
protected:
    // The base SetUp must run first: it publishes the connection and empties these very tables, so
    // rows inserted before it would be lost.
    void SetUp() override
    {
        UsuariosTest::SetUp();
        Executa(QStringLiteral("insert into usuarios_perfil (id, descricao, ativo) "
                               "values (5, 'CAIXA', 'T')"));
        // The program name is in lower case here and in upper case in the next item, so a lookup
        // that minds case would find only one of the two.
        Executa(QStringLiteral("insert into usuarios_itens (id, descricao, nome, nome_app, nivel) "
                               "values (1, 'Arquivo', 'Mesas1', 'pelkteste', 1)"));
        Executa(QStringLiteral("insert into usuarios_itens (id, descricao, nome, nome_app, nivel) "
                               "values (2, 'Sair', 'Sair1', 'PELKTESTE', 1)"));
        Executa(QStringLiteral("insert into usuarios_itens (id, descricao, nome, nome_app, nivel) "
                               "values (3, 'Vendas', 'Vendas1', 'OUTRO', 1)"));
        // A refusal ('N') belonging to another program, which granting must neither change nor
        // count as its own.
        Executa(QStringLiteral("insert into usuarios_permissoes (id, id_perfil, permite, "
                               "menuitem, descricao, nome_app) "
                               "values (1, 5, 'N', 'Vendas1', 'Vendas', 'OUTRO')"));
        // The next permission gets id 101, clear of the row inserted by hand with id 1.
        Executa(QStringLiteral("set generator usuarios_permissoes_id to 100"));
    }
};

TEST_F(PermissoesTest, TheProfileIsGrantedEveryItemOfTheRunningProgram)
{
    ScriptedDialogs dialogos;
    ASSERT_TRUE(Dm().Insere_PermissoesPerfil(5));
    // The items are read in no set order, so neither are the permissions made from them.
    EXPECT_EQ(Linhas(QStringLiteral("select id_perfil, permite, menuitem, descricao, nome_app "
                                    "from usuarios_permissoes order by nome_app, menuitem")),
        (QStringList { QStringLiteral("5|N|Vendas1|Vendas|OUTRO"),
            QStringLiteral("5|S|Mesas1|Arquivo|PELKTESTE"),
            QStringLiteral("5|S|Sair1|Sair|PELKTESTE") }));

    // Two rows for the program, whatever the case of its name; without a name the OUTRO row joins
    // them, making three. Profile 6 has no permissions, so the answer is false.
    EXPECT_TRUE(Dm().Dados_Permissoes(5, QStringLiteral("PelkTeste")));
    EXPECT_EQ(Dm().CdsUsuariosPermissoes->RecordCount(), 2);
    EXPECT_TRUE(Dm().Dados_Permissoes(5));
    EXPECT_EQ(Dm().CdsUsuariosPermissoes->RecordCount(), 3);
    EXPECT_FALSE(Dm().Dados_Permissoes(6));
}

// Granting does not look for permissions already there: two items granted twice make four rows. A
// caller that wants them once has to call it once.
TEST_F(PermissoesTest, GrantingTwiceStoresEveryPermissionTwice)
{
    ScriptedDialogs dialogos;
    ASSERT_TRUE(Dm().Insere_PermissoesPerfil(5));
    ASSERT_TRUE(Dm().Insere_PermissoesPerfil(5));
    EXPECT_EQ(Conta(QStringLiteral("from usuarios_permissoes where nome_app = 'PELKTESTE'")), 4);
    // One profile row per permission row of the program.
    EXPECT_TRUE(Dm().Dados_Perfil(QStringLiteral("pelkteste")));
    // All four rows are the same profile, CAIXA, so with a program name the record count is not a
    // number of profiles. Without a name the table is read alone and gives one.
    EXPECT_EQ(Dm().CdsUsuariosPerfil->RecordCount(), 4);
    EXPECT_TRUE(Dm().Dados_Perfil());
    EXPECT_EQ(Dm().CdsUsuariosPerfil->RecordCount(), 1);
}

TEST_F(PermissoesTest, ItemsOpenForOneProgramOrForAll)
{
    EXPECT_TRUE(Dm().Dados_UsuariosItens(QStringLiteral("PelkTeste")));
    EXPECT_EQ(Dm().CdsUsuariosItens->RecordCount(), 2);
    EXPECT_TRUE(Dm().Dados_UsuariosItens());
    EXPECT_EQ(Dm().CdsUsuariosItens->RecordCount(), 3);
    EXPECT_FALSE(Dm().Dados_UsuariosItens(QStringLiteral("NENHUM")));
}

TEST_F(PermissoesTest, ANewPermissionTakesTheCurrentProfile)
{
    // Opens the dataset for the appends below. No profile has been opened yet, so the first new
    // row gets ID_PERFIL 0.
    Dm().Dados_Permissoes(5);
    Dm().CdsUsuariosPermissoes->Append();
    EXPECT_EQ(Dm().CdsUsuariosPermissoes->FieldByName(QStringLiteral("ID_PERFIL"))->AsInteger(), 0);
    // The id is taken from the generator on Append (100 + 1), before anything is posted.
    EXPECT_EQ(Dm().CdsUsuariosPermissoes->FieldByName(QStringLiteral("ID"))->AsInteger(), 101);
    Dm().CdsUsuariosPermissoes->Cancel();

    // Opens the profiles on their only row, CAIXA with id 5, which the next appended permission
    // picks up.
    ASSERT_TRUE(Dm().Dados_Perfil());
    Dm().CdsUsuariosPermissoes->Append();
    EXPECT_EQ(Dm().CdsUsuariosPermissoes->FieldByName(QStringLiteral("ID_PERFIL"))->AsInteger(), 5);
    Dm().CdsUsuariosPermissoes->Cancel();
}

} // namespace
