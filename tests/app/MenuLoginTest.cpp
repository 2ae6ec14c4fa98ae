// The main window and the login offscreen on the real schema: the start-up steps of the
// timer, the default administrator, the company check, the attempts at logging in, the
// company choice, the menu and the background picture.
#include "app/uFrmLoginUsuario.h"
#include "app/uFrmMenuRest.h"
#include "app/uProgramaUI.h"
#include "data/uDMClientes.h"
#include "data/uDmConexao.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "restaurant/uFrmCadMesas.h"
#include "rtl/Forms.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/Espera.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"
#include "ui/Controls.h"
#include "ui/DBCtrls.h"
#include "ui/TQtDialogService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Globals the start-up and the login set; cleared around every test.
void LimpaGlobais()
{
    gIDEmpresa = 0;
    gIDPerfil = 0;
    gTipoUsuario = 0;
    gRazaoSocial.clear();
    gMargemLucro = 0;
}

// An executable folder of its own whose config.ini names this process's copy of the
// template database, with users, companies and settings emptied.
class MenuLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_exe.isValid());
        m_exeAnterior = ExeDir();
        SetExeDir(m_exe.path());
        FormatSettings = TFormatSettings::PtBR();
        Application->Initialize();
        LimpaGlobais();
        TIniFile(m_exe.filePath(QStringLiteral("config.ini")))
            .WriteString(
                QStringLiteral("DADOS"), QStringLiteral("PATH"), DatabaseFixture::TemplateCopy());
        m_db = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
        for (const char* tabela : { "usuarios", "usuarios_perfil", "config", "empresa" })
            m_db->ExecuteDirect(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
    }

    void TearDown() override
    {
        m_driver.reset();
        m_db.reset();
        m_programa.LiberaModulos();
        SetExeDir(m_exeAnterior);
        Application->Initialize();
        LimpaGlobais();
    }

    void Empresa(int id, const QString& razao, int margem)
    {
        Executa(QStringLiteral("insert into empresa (id, razao_social) values (:pID, :pRazao)"),
            { { QStringLiteral("pID"), id }, { QStringLiteral("pRazao"), razao } });
        Executa(QStringLiteral("insert into config (id_empresa, margem_lucro) values (:pID, :pM)"),
            { { QStringLiteral("pID"), id }, { QStringLiteral("pM"), double(margem) } });
    }

    // A user stored as the program stores one: the password scrambled.
    void Usuario(int id, const QString& nome, const QString& senha, const QString& ativo,
        int perfil, int tipo)
    {
        Executa(QStringLiteral("insert into usuarios (id, usuario, senha, ativo, id_perfil, "
                               "tipo_usuario) values (:pID, :pU, :pS, :pA, :pP, :pT)"),
            { { QStringLiteral("pID"), id }, { QStringLiteral("pU"), nome },
                { QStringLiteral("pS"), CodificaXOR(senha, kChaveSenhaUsuario) },
                { QStringLiteral("pA"), ativo }, { QStringLiteral("pP"), perfil },
                { QStringLiteral("pT"), tipo } });
    }

    void Executa(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params)
    {
        TSQLQuery q;
        q.SetSQLConnection(m_db.get());
        q.SQL() << sql;
        for (const auto& [nome, valor] : params) {
            if (valor.typeId() == QMetaType::Int)
                q.ParamByName(nome)->SetAsInteger(valor.toInt());
            else if (valor.typeId() == QMetaType::Double)
                q.ParamByName(nome)->SetAsFloat(valor.toDouble());
            else
                q.ParamByName(nome)->SetAsString(valor.toString());
        }
        q.ExecSQL();
    }

    // The modules and the main window as the program creates them; the start-up timer
    // is stopped so that each test runs its steps when it wants.
    void CriaPrograma()
    {
        ASSERT_TRUE(m_programa.CriaModulos());
        FrmMenuRest->Timer1->stop();
    }

    // Runs `acao` on the login window once it shows (it may never show). After the
    // action a window still open is recorded and cancelled, so no test can hang on it.
    void DuranteLogin(std::function<void(TFrmLoginUsuario&)> acao)
    {
        m_driver = std::make_unique<QTimer>();
        m_driver->setInterval(5);
        QObject::connect(m_driver.get(), &QTimer::timeout, [this, acao] {
            auto* login = qobject_cast<TFrmLoginUsuario*>(QApplication::activeModalWidget());
            if (!login || !login->isVisible())
                return;
            m_driver->stop();
            m_loginVisto = true;
            acao(*login);
            m_ficouAberto = login->isVisible();
            if (m_ficouAberto)
                login->BtnCancelar->click();
        });
        m_driver->start();
    }

    // Types into the login and presses Confirmar.
    static void Tenta(TFrmLoginUsuario& login, const QString& usuario, const QString& senha)
    {
        login.EdtUsuario->clear();
        QTest::keyClicks(login.EdtUsuario, usuario);
        login.EdtSenha->clear();
        QTest::keyClicks(login.EdtSenha, senha);
        login.BtnConfirmar->click();
    }

    QString Painel(int i) const { return FrmMenuRest->StatusPanels[i]->text(); }

    // Runs the start-up steps with the administrator logging in.
    void Loga()
    {
        DuranteLogin([](TFrmLoginUsuario& login) {
            Tenta(login, QStringLiteral("ADMIN"), kSenhaPadraoAdmin);
        });
        FrmMenuRest->Timer1Timer();
        ASSERT_TRUE(m_loginVisto);
        ASSERT_TRUE(FrmMenuRest->Logado());
    }

    // A copy of the template of this test's own, for a test that changes the structure:
    // no users, one company, then `ddl`; config.ini names it.
    void BancoProprio(const QStringList& ddl)
    {
        const QString banco = m_exe.filePath(QStringLiteral("PROPRIO.GDB"));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("PELK_TEMPLATE_DB"), banco));
        QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
        {
            auto conexao = DatabaseFixture::Connect(banco);
            for (const char* tabela : { "usuarios", "usuarios_perfil", "config", "empresa" })
                conexao->ExecuteDirect(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
            conexao->ExecuteDirect(QStringLiteral(
                "insert into empresa (id, razao_social) values (1, 'RESTAURANTE UM')"));
            conexao->ExecuteDirect(
                QStringLiteral("insert into config (id_empresa, margem_lucro) values (1, 30)"));
            for (const QString& comando : ddl)
                conexao->ExecuteDirect(comando);
        }
        TIniFile(m_exe.filePath(QStringLiteral("config.ini")))
            .WriteString(QStringLiteral("DADOS"), QStringLiteral("PATH"), banco);
    }

    QTemporaryDir m_exe;
    QString m_exeAnterior;
    std::unique_ptr<TSQLConnection> m_db;
    TProgramaPelk m_programa;
    std::unique_ptr<QTimer> m_driver;
    bool m_loginVisto = false;
    bool m_ficouAberto = false;
};

TEST_F(MenuLoginTest, EmptyUsersTableGetsTheAdministratorBeforeTheLoginShows)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    CriaPrograma();
    QStringList usuariosNoLogin;
    DuranteLogin([&](TFrmLoginUsuario& login) {
        usuariosNoLogin = Linhas(
            QStringLiteral("select usuario, senha, ativo, tipo_usuario, id_perfil from usuarios"),
            m_db.get());
        Tenta(login, QStringLiteral("admin"), kSenhaPadraoAdmin);
    });
    FrmMenuRest->Timer1Timer();

    ASSERT_TRUE(m_loginVisto);
    EXPECT_EQ(usuariosNoLogin,
        QStringList { QStringLiteral("ADMIN|") + CodificaXOR(kSenhaPadraoAdmin, kChaveSenhaUsuario)
            + QStringLiteral("|T|0|0") });
    EXPECT_FALSE(m_ficouAberto);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(Painel(2), QStringLiteral("ADMIN"));
    EXPECT_FALSE(FrmMenuRest->Timer1->isActive());
}

TEST_F(MenuLoginTest, UsersTableWithOnlyADeactivatedUserGetsNoAdministrator)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    Usuario(7, QStringLiteral("JOAO"), QStringLiteral("123"), QStringLiteral("F"), 0, 0);
    ScriptedDialogs dialogs;
    CriaPrograma();
    QStringList usuariosNoLogin;
    DuranteLogin([&](TFrmLoginUsuario& login) {
        usuariosNoLogin = Linhas(QStringLiteral("select usuario from usuarios"), m_db.get());
        login.BtnCancelar->click();
    });
    FrmMenuRest->Timer1Timer();
    ASSERT_TRUE(m_loginVisto);
    EXPECT_EQ(usuariosNoLogin, QStringList { QStringLiteral("JOAO") });
}

TEST_F(MenuLoginTest, NoCompanyEndsTheProgramWithoutALogin)
{
    ScriptedDialogs dialogs;
    CriaPrograma();
    dialogs.ExpectMessage(
        QStringLiteral("É necessário configurar o sistema!!!"), TMsgDlgType::mtWarning);
    DuranteLogin([](TFrmLoginUsuario&) {});
    FrmMenuRest->Timer1Timer();
    dialogs.VerifyAndClear();

    QApplication::processEvents();
    EXPECT_FALSE(m_loginVisto);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(gIDEmpresa, 1);
    EXPECT_TRUE(Painel(2).isEmpty());
    EXPECT_TRUE(Painel(3).isEmpty());
    // The administrator was made before the company check.
    EXPECT_EQ(Linhas(QStringLiteral("select usuario from usuarios"), m_db.get()),
        QStringList { QStringLiteral("ADMIN") });
}

// One row of the attempts table: what is typed and the message each attempt gives.
struct Tentativa {
    const char* usuario;
    const char* senha;
    const char* mensagem; // nullptr: no message
    int segundosAntes = 0; // the clock moves on this much before the attempt
    bool conta = true; // the password was compared (a refused wait or empty box is not)
};

enum class Fim { Logado, Encerrado, Aberto };

struct CasoLogin {
    const char* nome;
    std::vector<Tentativa> tentativas;
    Fim fim; // Aberto: the window is still open after the attempts
    int falhasAntes = 0; // failures left by an earlier run, the last one now
};

const char* const kInvalido = "Usuário ou senha inválidos. Verifique!!!";
const char* const kDesativadoTexto = "Usuário Desativado. verifique!!!";
const char* const kSemSenha = "Informe a senha.";

// After n failures in a row the next attempt waits 2^(n-1) seconds: 1, 2, 4, 8 ...
const CasoLogin kCasosLogin[] = {
    { "right_first_time", { { "MARIA", "Segredo1", nullptr } }, Fim::Logado },
    { "three_wrong_end_the_program",
        { { "MARIA", "errada", kInvalido }, { "MARIA", "outra", kInvalido, 1 },
            { "NINGUEM", "Segredo1", kInvalido, 2 } },
        Fim::Encerrado },
    { "two_wrong_then_right",
        { { "MARIA", "errada", kInvalido }, { "JOSE", "Segredo1", kInvalido, 1 },
            { "MARIA", "Segredo1", nullptr, 2 } },
        Fim::Logado },
    { "user_typed_in_lower_case", { { "maria", "Segredo1", nullptr } }, Fim::Logado },
    { "password_compared_exactly",
        { { "MARIA", "segredo1", kInvalido }, { "MARIA", "SEGREDO1", kInvalido, 1 },
            { "MARIA", "Segredo1 ", kInvalido, 2 } },
        Fim::Encerrado },
    { "deactivated_user_never_closes",
        { { "JOAO", "123", kDesativadoTexto }, { "JOAO", "123", kDesativadoTexto },
            { "JOAO", "123", kDesativadoTexto }, { "joao", "errada", kDesativadoTexto },
            { "JOAO", "123", kDesativadoTexto } },
        Fim::Aberto },
    { "empty_user_stays_open", { { "", "x", kInvalido } }, Fim::Aberto },
    { "empty_password_is_not_compared",
        { { "MARIA", "", kSemSenha, 0, false }, { "", "", kSemSenha, 0, false } }, Fim::Aberto },
    { "user_stored_without_a_password_cannot_log_in",
        { { "VAZIO", "", kSemSenha, 0, false }, { "VAZIO", " ", kInvalido } }, Fim::Aberto },
    { "an_attempt_right_after_a_failure_waits",
        { { "MARIA", "errada", kInvalido },
            { "MARIA", "Segredo1", "Aguarde 1 segundo(s) para tentar de novo.", 0, false },
            { "MARIA", "Segredo1", nullptr, 1 } },
        Fim::Logado },
    { "the_wait_grows_with_each_failure",
        { { "MARIA", "errada", kInvalido }, { "MARIA", "outra", kInvalido, 1 },
            { "MARIA", "Segredo1", "Aguarde 1 segundo(s) para tentar de novo.", 1, false },
            { "MARIA", "Segredo1", nullptr, 1 } },
        Fim::Logado },
    { "a_restart_keeps_the_wait",
        { { "MARIA", "Segredo1", "Aguarde 4 segundo(s) para tentar de novo.", 0, false },
            { "MARIA", "Segredo1", "Aguarde 1 segundo(s) para tentar de novo.", 3, false },
            { "MARIA", "Segredo1", nullptr, 1 } },
        Fim::Logado, 3 },
    { "cancelled", {}, Fim::Encerrado },
};

void PrintTo(const CasoLogin& caso, std::ostream* os)
{
    *os << caso.nome;
}

class LoginAttemptsTest : public MenuLoginTest, public ::testing::WithParamInterface<CasoLogin> { };

TEST_P(LoginAttemptsTest, EndsAsExpected)
{
    const CasoLogin& caso = GetParam();
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    Usuario(4, QStringLiteral("MARIA"), QStringLiteral("Segredo1"), QStringLiteral("T"), 3, 2);
    Usuario(5, QStringLiteral("JOAO"), QStringLiteral("123"), QStringLiteral("F"), 1, 1);
    Usuario(6, QStringLiteral("VAZIO"), QString(), QStringLiteral("T"), 1, 1);
    FakeClock relogio(QDate(2024, 3, 15), QTime(20, 30));
    if (caso.falhasAntes > 0) {
        TIniFile ini(m_exe.filePath(QStringLiteral("login.ini")));
        ini.WriteInteger(QStringLiteral("LOGIN"), QStringLiteral("FALHAS"), caso.falhasAntes);
        ini.WriteString(QStringLiteral("LOGIN"), QStringLiteral("ULTIMA"),
            QStringLiteral("2024-03-15T20:30:00"));
    }
    ScriptedDialogs dialogs;
    CriaPrograma();
    int comparadas = 0;
    for (const Tentativa& t : caso.tentativas) {
        if (t.mensagem)
            dialogs.ExpectMessage(QString::fromUtf8(t.mensagem), TMsgDlgType::mtWarning);
        comparadas += t.conta ? 1 : 0;
    }
    QString digitado;
    int contador = -1;
    DuranteLogin([&](TFrmLoginUsuario& login) {
        for (const Tentativa& t : caso.tentativas) {
            relogio.AdvanceSeconds(t.segundosAntes);
            Tenta(login, QString::fromUtf8(t.usuario), QString::fromUtf8(t.senha));
        }
        digitado = login.EdtUsuario->text();
        contador = login.sContador;
        if (caso.tentativas.empty())
            login.BtnCancelar->click();
    });
    FrmMenuRest->Timer1Timer();
    dialogs.VerifyAndClear();

    ASSERT_TRUE(m_loginVisto);
    EXPECT_EQ(m_ficouAberto, caso.fim == Fim::Aberto);
    EXPECT_EQ(contador, comparadas);
    if (!caso.tentativas.empty()) {
        EXPECT_EQ(digitado, QString::fromUtf8(caso.tentativas.back().usuario).toUpper());
    }
    if (caso.fim == Fim::Logado) {
        EXPECT_FALSE(Application->Terminated());
        EXPECT_EQ(gIDEmpresa, 1);
        EXPECT_EQ(gIDPerfil, 3);
        EXPECT_EQ(gTipoUsuario, 2);
        EXPECT_EQ(Painel(2), QStringLiteral("MARIA"));
        EXPECT_EQ(Painel(3), QStringLiteral("RESTAURANTE UM"));
        EXPECT_EQ(gRazaoSocial, QStringLiteral("RESTAURANTE UM"));
        EXPECT_EQ(gMargemLucro, 30);
    } else {
        // Nobody logged in: the program ends, and no company is opened nor loaded on
        // the way out.
        EXPECT_TRUE(Application->Terminated());
        EXPECT_EQ(gIDPerfil, 0);
        EXPECT_EQ(gTipoUsuario, 0);
        EXPECT_TRUE(Painel(2).isEmpty());
        EXPECT_TRUE(Painel(3).isEmpty());
        EXPECT_TRUE(gRazaoSocial.isEmpty());
        EXPECT_EQ(gMargemLucro, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Login, LoginAttemptsTest, ::testing::ValuesIn(kCasosLogin),
    [](const ::testing::TestParamInfo<CasoLogin>& info) { return std::string(info.param.nome); });

TEST_F(MenuLoginTest, LoginWindowShowsTheCompaniesAndStartsOnTheUser)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    Empresa(2, QStringLiteral("FILIAL DOIS"), 45);
    ScriptedDialogs dialogs;
    CriaPrograma();
    DuranteLogin([&](TFrmLoginUsuario& login) {
        EXPECT_EQ(
            login.windowTitle(), QStringLiteral("VELQUARA 16 - Versão ") + RetornaVersaoExe());
        EXPECT_FALSE(login.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(login.sSelEmpresa);
        EXPECT_EQ(login.sContador, 0);
        EXPECT_EQ(login.focusWidget(), login.EdtUsuario);
        EXPECT_TRUE(login.ComboEmpresa->isVisible());
        EXPECT_EQ(login.ComboEmpresa->count(), 2);
        // The companies come in the order the database gives them (rows deleted and
        // inserted again by earlier tests may come back in another order): the combo
        // starts on the first.
        EXPECT_EQ(DmTrevolo->CdsEmpresa->RecNo(), 1);
        EXPECT_EQ(login.ComboEmpresa->currentText(),
            DmTrevolo->CdsEmpresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString());
        EXPECT_EQ(login.height(), 351);
        EXPECT_EQ(login.GrpDados->height(), 116);
        EXPECT_EQ(login.EdtSenha->echoMode(), QLineEdit::Password);
        QTest::keyClicks(login.EdtUsuario, QStringLiteral("ab"));
        EXPECT_EQ(login.EdtUsuario->text(), QStringLiteral("AB"));
        // Enter moves from the user to the password.
        login.EdtUsuario->setFocus();
        QTest::keyClick(login.EdtUsuario, Qt::Key_Return);
        EXPECT_EQ(login.focusWidget(), login.EdtSenha);
        login.BtnCancelar->click();
    });
    FrmMenuRest->Timer1Timer();
    ASSERT_TRUE(m_loginVisto);
}

// The keyboard alone logs in: Enter walks from the user to "Confirmar", which shows
// that it has the focus, and Enter on it presses it.
TEST_F(MenuLoginTest, EnterOnTheFocusedConfirmarLogsIn)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    Usuario(4, QStringLiteral("MARIA"), QStringLiteral("Segredo1"), QStringLiteral("T"), 3, 2);
    ScriptedDialogs dialogs;
    CriaPrograma();
    bool focoNoConfirmar = false;
    bool focoVisivel = false;
    DuranteLogin([&](TFrmLoginUsuario& login) {
        QApplication::setActiveWindow(&login);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), login.EdtUsuario);
        QTest::keyClicks(login.EdtUsuario, QStringLiteral("maria"));
        QTest::keyClick(login.EdtUsuario, Qt::Key_Return);
        QTest::keyClicks(login.EdtSenha, QStringLiteral("Segredo1"));
        QTest::keyClick(login.EdtSenha, Qt::Key_Return);
        QTest::keyClick(login.ComboEmpresa, Qt::Key_Return);
        focoNoConfirmar = QApplication::focusWidget() == login.BtnConfirmar;
        focoVisivel = login.testAttribute(Qt::WA_KeyboardFocusChange);
        QTest::keyClick(login.BtnConfirmar, Qt::Key_Return);
    });
    FrmMenuRest->Timer1Timer();

    ASSERT_TRUE(m_loginVisto);
    EXPECT_TRUE(focoNoConfirmar);
    EXPECT_TRUE(focoVisivel);
    EXPECT_FALSE(m_ficouAberto);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(gIDPerfil, 3);
    EXPECT_EQ(Painel(2), QStringLiteral("MARIA"));
}

TEST_F(MenuLoginTest, ChoosingTheSecondCompanyLoadsItsSettings)
{
    const struct {
        int id;
        QString razao;
        int margem;
    } empresas[]
        = { { 1, QStringLiteral("RESTAURANTE UM"), 30 }, { 2, QStringLiteral("FILIAL DOIS"), 45 } };
    for (const auto& e : empresas)
        Empresa(e.id, e.razao, e.margem);
    Usuario(4, QStringLiteral("MARIA"), QStringLiteral("Segredo1"), QStringLiteral("T"), 3, 2);
    ScriptedDialogs dialogs;
    CriaPrograma();
    // The combo starts on the first company the database gives (rows deleted and inserted
    // again by earlier tests may come back in another order); the user takes the other,
    // one row below or above.
    int escolhida = -1;
    DuranteLogin([&](TFrmLoginUsuario& login) {
        TDBLookupComboBox* combo = login.ComboEmpresa;
        escolhida = combo->currentText() == empresas[0].razao ? 1 : 0;
        const int alvo = combo->findText(empresas[escolhida].razao);
        ASSERT_GE(alvo, 0);
        combo->setFocus();
        QTest::keyClick(combo, alvo > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(combo->currentText(), empresas[escolhida].razao);
        EXPECT_EQ(DmTrevolo->CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger(),
            empresas[escolhida].id);
        Tenta(login, QStringLiteral("MARIA"), QStringLiteral("Segredo1"));
    });
    FrmMenuRest->Timer1Timer();

    ASSERT_TRUE(m_loginVisto);
    ASSERT_GE(escolhida, 0);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(gIDEmpresa, empresas[escolhida].id);
    EXPECT_EQ(Painel(3), empresas[escolhida].razao);
    EXPECT_EQ(gRazaoSocial, empresas[escolhida].razao);
    EXPECT_EQ(gMargemLucro, empresas[escolhida].margem);
}

TEST_F(MenuLoginTest, TheSystemClosingTheLoginEndsTheProgram)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    CriaPrograma();
    DuranteLogin([](TFrmLoginUsuario&) { FechaPeloSistema(); });
    FrmMenuRest->Timer1Timer();
    ASSERT_TRUE(m_loginVisto);
    EXPECT_FALSE(m_ficouAberto);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(gRazaoSocial.isEmpty());
}

TEST_F(MenuLoginTest, StartupTimerRunsOnceWhenTheLoopRuns)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    DuranteLogin(
        [](TFrmLoginUsuario& login) { Tenta(login, QStringLiteral("ADMIN"), kSenhaPadraoAdmin); });
    // Once the timer's steps are done, the test ends the program; a start-up that
    // never gets there is ended by the system when the bound passes.
    QString painelUsuario;
    QTimer fim;
    fim.setInterval(5);
    QObject::connect(&fim, &QTimer::timeout, [&] {
        if (!FrmMenuRest || FrmMenuRest->StatusPanels[3]->text().isEmpty())
            return;
        fim.stop();
        painelUsuario = FrmMenuRest->StatusPanels[2]->text();
        Application->Terminate();
    });
    fim.start();
    QTimer::singleShot(kLimiteEsperaMs, &fim, [] { FechaPeloSistema(); });

    EXPECT_EQ(ExecutaPrograma(), 0);
    EXPECT_TRUE(m_loginVisto);
    EXPECT_EQ(painelUsuario, QStringLiteral("ADMIN"));
    EXPECT_EQ(gRazaoSocial, QStringLiteral("RESTAURANTE UM"));
}

TEST_F(MenuLoginTest, ShowingTheMainWindowFillsTheStatusBar)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    FakeClock relogio(QDate(2024, 3, 15), QTime(20, 30));
    CriaPrograma();
    FrmMenuRest->show();
    QApplication::processEvents();

    EXPECT_EQ(FrmMenuRest->windowTitle(), QStringLiteral("VELQUARA 16 - COMANDA ELETRÔNICA"));
    EXPECT_TRUE(FrmMenuRest->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(Painel(0), QStringLiteral("15/03/2024"));
    EXPECT_EQ(Painel(1), QStringLiteral("IP: ") + RetornaIPLocal());
    EXPECT_EQ(Painel(4), QStringLiteral("Zuzudere re Varov"));
    EXPECT_EQ(DmTrevolo->PAFECF->ArqTemp, ExeDir() + QStringLiteral("INTPOS.001"));
    const int larguras[5] = { 80, 80, 100, 200, 400 };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FrmMenuRest->StatusPanels[i]->width(), larguras[i]) << i;
        EXPECT_EQ(FrmMenuRest->StatusPanels[i]->alignment().testFlag(Qt::AlignHCenter), i < 3) << i;
    }
    // A company name longer than the panel's 200 pixels is shown whole: the panel widens,
    // on a till's 1366-pixel screen (the test's own screen is narrower than the panels).
    QLabel* empresa = FrmMenuRest->StatusPanels[3];
    const QString nome = QStringLiteral("RESTAURANTE DEMONSTRAÇÃO LTDA");
    empresa->setText(nome);
    FrmMenuRest->setWindowState(Qt::WindowNoState);
    FrmMenuRest->resize(1366, 700);
    QApplication::processEvents();
    ASSERT_GT(empresa->fontMetrics().horizontalAdvance(nome), 200 - 2 * empresa->frameWidth());
    EXPECT_GE(empresa->contentsRect().width(), empresa->fontMetrics().horizontalAdvance(nome));
    EXPECT_EQ(FrmMenuRest->StatusPanels[4]->width(), 400);
    FrmMenuRest->hide();
}

TEST_F(MenuLoginTest, MenuEntriesAndToolButtonsRunTheSameHandlers)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    CriaPrograma();
    TFrmMenuRest& frm = *FrmMenuRest;
    ASSERT_NO_FATAL_FAILURE(Loga());
    EXPECT_EQ(frm.Timer1->interval(), 1000);
    EXPECT_EQ(frm.Mesas1->title(), QStringLiteral("&Arquivo"));
    ASSERT_EQ(frm.Mesas1->actions().size(), 2);
    EXPECT_EQ(frm.Mesas1->actions().at(0)->text(), QStringLiteral("Cadastrar Mesas"));
    EXPECT_EQ(frm.Mesas1->actions().at(1)->text(), QStringLiteral("Movimentação de Mesas"));
    ASSERT_EQ(frm.MainMenu1->actions().size(), 2);
    EXPECT_EQ(frm.MainMenu1->actions().at(0), frm.Mesas1->menuAction());
    EXPECT_EQ(frm.MainMenu1->actions().at(1)->text(), QStringLiteral("&Sair"));

    int cadastro = 0;
    int movimento = 0;
    frm.AbreCadMesas = [&] { ++cadastro; };
    frm.AbreMovMesas = [&] { ++movimento; };
    frm.CadastrarMesas1->trigger();
    frm.SpeedButton1->click();
    EXPECT_EQ(cadastro, 2);
    frm.MovimentaodemESAS1->trigger();
    frm.SpeedButton2->click();
    EXPECT_EQ(movimento, 2);
    EXPECT_FALSE(Application->Terminated());

    frm.Sair1->trigger();
    EXPECT_TRUE(Application->Terminated());
    Application->Initialize();
    frm.SpeedButton3->click();
    EXPECT_TRUE(Application->Terminated());
    Application->Initialize();
}

TEST_F(MenuLoginTest, MenuOpensTheTableRegisterAndTheBoardModally)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    CriaPrograma();
    TFrmMenuRest& frm = *FrmMenuRest;
    ASSERT_NO_FATAL_FAILURE(Loga());
    QStringList abertas;
    // Each window is seen while it runs modally, then closed.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            abertas << modal->objectName();
            modal->reject();
        }
    });
    vigia.start(20);
    frm.CadastrarMesas1->trigger();
    frm.MovimentaodemESAS1->trigger();
    vigia.stop();
    EXPECT_EQ(abertas, (QStringList { "FrmCadMesas", "FrmMovMesas" }));
    EXPECT_EQ(FrmCadMesas, nullptr) << "the register is freed when it closes";
}

TEST_F(MenuLoginTest, MenuAndToolButtonsDoNothingUntilTheLoginSucceeds)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    ScriptedDialogs dialogs;
    CriaPrograma();
    TFrmMenuRest& frm = *FrmMenuRest;
    int abertas = 0;
    frm.AbreCadMesas = [&] { ++abertas; };
    frm.AbreMovMesas = [&] { ++abertas; };
    auto tudo = [&] {
        frm.CadastrarMesas1->trigger();
        frm.MovimentaodemESAS1->trigger();
        frm.SpeedButton1->click();
        frm.SpeedButton2->click();
    };
    EXPECT_FALSE(frm.Logado());
    tudo();
    EXPECT_EQ(abertas, 0) << "before the start-up timer";

    // A refused login leaves them inert while the program ends.
    DuranteLogin([](TFrmLoginUsuario& login) { login.BtnCancelar->click(); });
    frm.Timer1Timer();
    ASSERT_TRUE(m_loginVisto);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(frm.Logado());
    tudo();
    EXPECT_EQ(abertas, 0) << "after a refused login";
}

// One way the start-up can fail: what is wrong with the database, what the login
// window meets if it shows, and what must have been shown.
struct FalhaInicio {
    const char* nome;
    QStringList ddl;
    bool derrubaConexaoNoLogin; // the connection is lost while the login is open
    bool loginVisto;
    const char* mensagem; // a text the error shown contains; nullptr: any text
};

void PrintTo(const FalhaInicio& caso, std::ostream* os)
{
    *os << caso.nome;
}

const FalhaInicio kFalhasInicio[] = {
    { "users_table_missing_a_column", { QStringLiteral("alter table usuarios drop ativo") }, false,
        false, nullptr },
    { "administrator_cannot_be_saved",
        { QStringLiteral("create exception e_sem_usuario 'USUARIOS BLOQUEADOS'"),
            QStringLiteral("create trigger t_sem_usuario for usuarios before insert as "
                           "begin exception e_sem_usuario; end") },
        false, false, "USUARIOS BLOQUEADOS" },
    { "companies_table_missing_a_column", { QStringLiteral("alter table empresa drop cnpj_cpf") },
        false, false, nullptr },
    { "company_settings_missing_a_column",
        { QStringLiteral("alter table config drop margem_lucro") }, false, false, nullptr },
    { "login_loses_the_database", {}, true, true, nullptr },
};

class StartupFailureTest : public MenuLoginTest,
                           public ::testing::WithParamInterface<FalhaInicio> { };

TEST_P(StartupFailureTest, IsShownAndEndsTheProgramWithoutAUser)
{
    const FalhaInicio& caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(BancoProprio(caso.ddl));
    DialogosGravados dialogos;
    DuranteLogin([this, &caso](TFrmLoginUsuario& login) {
        if (caso.derrubaConexaoNoLogin) {
            // The database goes away (the server stops): it cannot be reached again.
            DmConexao->ConexaoDBX->SetParam(
                QStringLiteral("Database"), m_exe.filePath(QStringLiteral("SUMIU.GDB")));
            DmConexao->ConexaoDBX->Close();
        }
        Tenta(login, QStringLiteral("ADMIN"), kSenhaPadraoAdmin);
    });
    // The main window as the start-up timer left it, seen once the loop ends it.
    // The loop may end before the watch sees it asked to end; then the window is gone
    // with the program and only what was seen is checked.
    bool visto = false;
    bool menuAtivo = true;
    int abertas = 0;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (!FrmMenuRest || !Application->Terminated())
            return;
        vigia.stop();
        visto = true;
        menuAtivo = FrmMenuRest->Logado();
        FrmMenuRest->AbreCadMesas = [&] { ++abertas; };
        FrmMenuRest->AbreMovMesas = [&] { ++abertas; };
        FrmMenuRest->CadastrarMesas1->trigger();
        FrmMenuRest->SpeedButton2->click();
    });
    vigia.start(1);
    // Owned by the watch: a guard left pending would end a later test's loop.
    QTimer::singleShot(kLimiteEsperaMs, &vigia, [] { FechaPeloSistema(); });

    EXPECT_EQ(ExecutaPrograma(), 1);
    EXPECT_EQ(m_loginVisto, caso.loginVisto);
    EXPECT_FALSE(m_ficouAberto);
    if (visto) {
        EXPECT_FALSE(menuAtivo);
    }
    EXPECT_EQ(abertas, 0);
    EXPECT_EQ(gIDPerfil, 0);
    EXPECT_TRUE(gRazaoSocial.isEmpty());
    ASSERT_EQ(dialogos.pedidos.size(), 1u);
    EXPECT_FALSE(dialogos.pedidos[0].text.trimmed().isEmpty());
    if (caso.mensagem) {
        EXPECT_TRUE(dialogos.pedidos[0].text.contains(QString::fromUtf8(caso.mensagem)))
            << dialogos.pedidos[0].text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Inicio, StartupFailureTest, ::testing::ValuesIn(kFalhasInicio),
    [](const ::testing::TestParamInfo<FalhaInicio>& info) { return std::string(info.param.nome); });

TEST_F(MenuLoginTest, LoginThatCannotReadTheCompaniesClosesRefused)
{
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    DialogosGravados dialogos;
    CriaPrograma();
    DmConexao->ConexaoDBX->SetParam(
        QStringLiteral("Database"), m_exe.filePath(QStringLiteral("SUMIU.GDB")));
    DmConexao->ConexaoDBX->Close();
    TFrmLoginUsuario login;
    bool ficouAberto = false;
    QTimer::singleShot(kLimiteEsperaMs, &login, [&] {
        ficouAberto = login.isVisible();
        login.done(QDialog::Rejected);
    });
    login.exec();
    EXPECT_FALSE(ficouAberto);
    EXPECT_TRUE(login.Falhou());
    EXPECT_FALSE(login.sOK);
    ASSERT_EQ(dialogos.pedidos.size(), 1u);
    EXPECT_EQ(dialogos.pedidos[0].type, TMsgDlgType::mtError);
}

// What the table register shows when the system ends the program, a row half typed.
struct FimComRegistro {
    const char* nome;
    // The action run on the half-typed row before the end comes; nullptr: none, the
    // user is still typing.
    TAction* TFrmCadPadrao::*acao;
    const char* caixa; // the box open when the end comes; nullptr: none
};

void PrintTo(const FimComRegistro& caso, std::ostream* os)
{
    *os << caso.nome;
}

const FimComRegistro kFinsComRegistro[] = {
    { "row_half_typed", nullptr, nullptr },
    { "warning_to_confirm_or_cancel_open", &TFrmCadPadrao::ActEncerrar,
        "É necessário confirmar ou cancelar os dados no botão correspondente (Confirmar ou "
        "Cancelar) !!!" },
    { "question_to_cancel_open", &TFrmCadPadrao::ActCancelar,
        "Confirma o cancelamento dos dados informados?" },
};

class SystemEndTest : public MenuLoginTest,
                      public ::testing::WithParamInterface<FimComRegistro> { };

// The system ends the program while the table register holds a row half typed, with
// the program's own boxes: every window is cancelled without asking anything, nothing
// of the row is saved, and the program ends at once.
TEST_P(SystemEndTest, CancelsEveryWindowAndSavesNothing)
{
    const FimComRegistro& caso = GetParam();
    Empresa(1, QStringLiteral("RESTAURANTE UM"), 30);
    TQtDialogService caixas;
    TDialogServiceGuard servico(&caixas);
    DuranteLogin(
        [](TFrmLoginUsuario& login) { Tenta(login, QStringLiteral("ADMIN"), kSenhaPadraoAdmin); });

    enum class Passo { Menu, Registro, Caixa, Fim } passo = Passo::Menu;
    QString caixaVista;
    bool naoTerminou = false;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [&] {
        // Still running long after the end was asked for: record it and leave for good.
        naoTerminou = true;
        while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->done(QDialog::Rejected);
        QCoreApplication::exit(99);
    });
    auto termina = [&] {
        passo = Passo::Fim;
        limite.start(kLimiteEsperaMs);
        FechaPeloSistema();
    };
    QTimer roteiro;
    QObject::connect(&roteiro, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        switch (passo) {
        case Passo::Menu:
            if (FrmMenuRest && FrmMenuRest->Logado() && !modal) {
                passo = Passo::Registro;
                QTimer::singleShot(0, [] { FrmMenuRest->CadastrarMesas1->trigger(); });
            }
            break;
        case Passo::Registro:
            if (FrmCadMesas && modal == FrmCadMesas && FrmCadMesas->isVisible()) {
                FrmCadMesas->ActIncluir->Execute();
                TClientDataSet* mesas = DmTrevolo->CdsMesas.get();
                mesas->FieldByName(QStringLiteral("NUMERO_MESA"))
                    ->SetAsString(QStringLiteral("77"));
                mesas->FieldByName(QStringLiteral("DESCRICAO"))
                    ->SetAsString(QStringLiteral("MEIO DIGITADA"));
                if (!caso.acao) {
                    termina();
                    break;
                }
                passo = Passo::Caixa;
                TAction* acao = FrmCadMesas->*caso.acao;
                QTimer::singleShot(0, acao, [acao] { acao->Execute(); });
            }
            break;
        case Passo::Caixa:
            if (auto* caixa = qobject_cast<QMessageBox*>(modal); caixa && caixa->isVisible()) {
                caixaVista = caixa->text();
                termina();
            }
            break;
        case Passo::Fim:
            break;
        }
    });
    roteiro.start(10);
    // Owned by the script: a guard left pending would end a later test's loop.
    QTimer::singleShot(kLimiteEsperaMs, &roteiro, [] { FechaPeloSistema(); });

    EXPECT_EQ(ExecutaPrograma(), 0);
    limite.stop();
    roteiro.stop();
    EXPECT_EQ(passo, Passo::Fim);
    EXPECT_EQ(caixaVista, caso.caixa ? QString::fromUtf8(caso.caixa) : QString());
    EXPECT_FALSE(naoTerminou);
    EXPECT_EQ(FrmCadMesas, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Linhas(QStringLiteral("select id from mesas where numero_mesa = 77"), m_db.get())
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Registro, SystemEndTest, ::testing::ValuesIn(kFinsComRegistro),
    [](const ::testing::TestParamInfo<FimComRegistro>& info) {
        return std::string(info.param.nome);
    });

TEST(FrmMenuRestPicture, MissingOrUnreadablePictureIsNoError)
{
    enum class Arquivo { Nenhum, Jpeg, Corrompido, Vazio };
    const struct {
        const char* nome;
        Arquivo arquivo;
        bool visivel;
    } casos[] = {
        { "missing", Arquivo::Nenhum, false },
        { "jpeg", Arquivo::Jpeg, true },
        { "corrupt", Arquivo::Corrompido, false },
        { "empty", Arquivo::Vazio, false },
    };
    const QString anterior = ExeDir();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir exe;
        ASSERT_TRUE(exe.isValid());
        SetExeDir(exe.path());
        const QString arquivo = exe.filePath(QStringLiteral("imagens/fundosys.jpg"));
        if (caso.arquivo != Arquivo::Nenhum) {
            ASSERT_TRUE(QDir(exe.path()).mkdir(QStringLiteral("imagens")));
            if (caso.arquivo == Arquivo::Jpeg) {
                QImage imagem(64, 48, QImage::Format_RGB32);
                imagem.fill(QColor(200, 30, 30));
                ASSERT_TRUE(imagem.save(arquivo, "JPG"));
            } else {
                QFile f(arquivo);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                if (caso.arquivo == Arquivo::Corrompido)
                    f.write("\xFF\xD8\xFF\xE0 not really a picture");
            }
        }
        ScriptedDialogs dialogs; // any box at all fails the test
        TFrmMenuRest frm;
        frm.Timer1->stop();
        EXPECT_EQ(frm.ImgLogo->isVisibleTo(&frm), caso.visivel);
        if (caso.visivel) {
            EXPECT_EQ(frm.ImgLogo->pixmap().size(), QSize(64, 48));
            EXPECT_TRUE(frm.ImgLogo->hasScaledContents());
        }
        EXPECT_TRUE(dialogs.Requests().empty());
    }
    SetExeDir(anterior);
}

} // namespace
