// The login window: user name, password and company; three attempts, after which the
// window closes with the login refused. Each failed attempt makes the next one wait longer,
// across restarts of the program.
#include "app/uFrmLoginUsuario.h"

#include "data/uDMClientes.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "db/DBClient.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/IniFiles.h"
#include "ui/ActnList.h"
#include "ui/Controls.h"
#include "ui/DBCtrls.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QValidator>
#include <algorithm>

namespace {

// Asks for a user, a password and a company, and leaves the outcome in sOK, the company, profile
// and user type globals, and Falhou. FormShow loads the companies and resets the attempt count;
// the confirm button then runs ConfirmaUsuario, which checks the waiting time, the password field
// and the user in that order. Two counts run side by side: sContador lives for one showing and
// closes the window, while the count in login.ini outlives the program and sets the wait. Errors
// from the data modules end in Falha, after which the window closes.
const int kLargura = 400;
const int kAlturaImagem = 180;
const int kAlturaBotoes = 47;

// The user name is typed in capitals, as the names are looked up.
class TMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // QLineEdit takes back the text a validator changes, so small letters turn into capitals as
    // they are typed or pasted. The answer is Acceptable in each case, so no input is refused.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Failed attempts in a row on this terminal, kept beside the executable so that a
// restart of the program does not give them back; a login that succeeds clears them.
const QString kSecaoLogin = QStringLiteral("LOGIN");

// The name is appended without a separator, so ExeDir() has to end in one.
QString ArquivoTentativas()
{
    return ExeDir() + QStringLiteral("login.ini");
}

// `vezes` counts failures in a row and `ultima` is the time of the last write, from which the wait
// is measured.
struct Falhas {
    int vezes = 0;
    QDateTime ultima;
};

Falhas LeFalhas()
{
    const TIniFile ini(ArquivoTentativas());
    // A negative count in the file is read as 0. A time that does not parse gives an invalid
    // QDateTime, which ConfirmaUsuario tests before it computes a wait.
    return { std::max(0, ini.ReadInteger(kSecaoLogin, QStringLiteral("FALHAS"), 0)),
        QDateTime::fromString(
            ini.ReadString(kSecaoLogin, QStringLiteral("ULTIMA"), QString()), Qt::ISODate) };
}

// Writes the count together with the present time, so each call also restarts the wait. With 0 the
// time does no harm, since EsperaApos(0) is 0.
void GravaFalhas(int vezes)
{
    TIniFile ini(ArquivoTentativas());
    ini.WriteInteger(kSecaoLogin, QStringLiteral("FALHAS"), vezes);
    ini.WriteString(
        kSecaoLogin, QStringLiteral("ULTIMA"), Now().ToQDateTime().toString(Qt::ISODate));
}

// Seconds the next attempt waits after `vezes` failures in a row: 1, 2, 4 ... up to a minute.
qint64 EsperaApos(int vezes)
{
    // The shift is held at 6 so that a large count cannot overflow it. 1 failure gives 1 << 0 = 1
    // second, 4 give 8, 6 give 32, and 7 or more give 64, cut to 60.
    return vezes <= 0 ? 0 : std::min<qint64>(qint64(1) << std::min(vezes - 1, 6), 60);
}

// Draws the banner in code, so no picture file is needed. A new QPixmap has undefined contents;
// the gradient fills the whole of it before any text is drawn.
QPixmap Faixa()
{
    QPixmap faixa(kLargura, kAlturaImagem);
    QPainter p(&faixa);
    QLinearGradient fundo(0, 0, 0, kAlturaImagem);
    fundo.setColorAt(0, QColor(0x1B, 0x3A, 0x6B));
    fundo.setColorAt(1, QColor(0x3C, 0x7D, 0xC4));
    p.fillRect(faixa.rect(), fundo);
    p.setPen(Qt::white);
    QFont titulo = p.font();
    titulo.setPointSize(26);
    titulo.setBold(true);
    p.setFont(titulo);
    p.drawText(QRect(0, 40, kLargura, 60), Qt::AlignCenter, QStringLiteral("VELQUARA 16"));
    QFont subtitulo = p.font();
    subtitulo.setPointSize(12);
    subtitulo.setBold(false);
    p.setFont(subtitulo);
    p.drawText(QRect(0, 100, kLargura, 30), Qt::AlignCenter, QStringLiteral("COMANDA ELETRÔNICA"));
    return faixa;
}

} // namespace

// A null data module falls back to the global one, which must then already exist. FormCreate runs
// last and turns the company choice on, replacing the false in the class; a caller who wants it
// off clears sSelEmpresa after construction and before showing.
TFrmLoginUsuario::TFrmLoginUsuario(TDmClientes* clientes, TDmTrevolo* trevolo, QWidget* parent)
    : TFrmPadrao(parent)
    , m_clientes(clientes ? clientes : DmClientes)
    , m_trevolo(trevolo ? trevolo : DmTrevolo)
{
    setupUi();
    FormCreate();
}

void TFrmLoginUsuario::setupUi()
{
    setObjectName(QStringLiteral("FrmLoginUsuario"));
    // No border icons: the window closes through its own buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetCaption(QStringLiteral("VELQUARA 16 - Versão ") + RetornaVersaoExe());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kLargura, kAlturaImagem);
    Image1->setPixmap(Faixa());

    GrpDados = new QGroupBox(this);
    GrpDados->setObjectName(QStringLiteral("GrpDados"));

    const int xCampo = 80;
    // 400 - 16 - 80 - 12 = 292: the group box is 384 wide, fields start at 80 and end at 372,
    // which leaves 12 on the right.
    const int larguraCampo = kLargura - 16 - xCampo - 12;
    auto rotulo = [this](const char* nome, const QString& texto, int y) {
        auto* label = new QLabel(texto, GrpDados);
        label->setObjectName(QLatin1String(nome));
        label->setGeometry(12, y, 64, 24);
        return label;
    };
    LbUsuario = rotulo("LbUsuario", QStringLiteral("Usuário"), 16);
    LbSenha = rotulo("LbSenha", QStringLiteral("Senha"), 48);
    LbEmpresa = rotulo("LbEmpresa", QStringLiteral("Empresa"), 80);

    EdtUsuario = new QLineEdit(GrpDados);
    EdtUsuario->setObjectName(QStringLiteral("EdtUsuario"));
    EdtUsuario->setGeometry(xCampo, 16, larguraCampo, 24);
    EdtUsuario->setMaxLength(20);
    EdtUsuario->setValidator(new TMaiusculas(EdtUsuario));

    EdtSenha = new QLineEdit(GrpDados);
    EdtSenha->setObjectName(QStringLiteral("EdtSenha"));
    EdtSenha->setGeometry(xCampo, 48, larguraCampo, 24);
    EdtSenha->setEchoMode(QLineEdit::Password);
    // Character 35 is "#", and a delay of 0 masks each letter at once.
    EdtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; "
                                           "lineedit-password-mask-delay: 0; }"));

    ComboEmpresa = new TDBLookupComboBox(GrpDados);
    ComboEmpresa->setObjectName(QStringLiteral("ComboEmpresa"));
    ComboEmpresa->setGeometry(xCampo, 80, larguraCampo, 24);
    ComboEmpresa->SetKeyField(QStringLiteral("ID"));
    ComboEmpresa->SetListField(QStringLiteral("RAZAO_SOCIAL"));
    // The open list is 450 wide against a field of 292, to leave room for longer company names.
    ComboEmpresa->view()->setMinimumWidth(450);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    BtnConfirmar = new TButton(QStringLiteral("Confirmar"), Panel1);
    BtnConfirmar->setObjectName(QStringLiteral("BtnConfirmar"));
    BtnConfirmar->setGeometry(kLargura - 2 * 100 - 16, 10, 100, 28);
    // In a dialog an auto-default button is pressed by Enter. It is off on both buttons, so Enter
    // in a field is left to the key handler below.
    BtnConfirmar->setAutoDefault(false);
    BtnCancelar = new TButton(QStringLiteral("Cancelar"), Panel1);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnCancelar->setGeometry(kLargura - 100 - 8, 10, 100, 28);
    BtnCancelar->setAutoDefault(false);
    BtnConfirmar->OnClick = [this] { BtnConfirmarClick(); };
    BtnCancelar->OnClick = [this] { BtnCancelarClick(); };

    DataUsuarios = new TDataSource(this);
    DataUsuarios->setObjectName(QStringLiteral("DataUsuarios"));
    DataEmpresa = new TDataSource(this);
    DataEmpresa->setObjectName(QStringLiteral("DataEmpresa"));
    ComboEmpresa->SetListSource(DataEmpresa);

    ActionList1 = new TActionList(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActConfirmar
        = ActionList1->AddAction(QStringLiteral("ActConfirmar"), QStringLiteral("Confirmar"));
    ActCancelar = ActionList1->AddAction(QStringLiteral("ActCancelar"), QStringLiteral("Cancelar"));
    ActConfirmar->OnExecute = [this](TAction* a) { ActConfirmarExecute(a); };
    ActCancelar->OnExecute = [this](TAction* a) { ActCancelarExecute(a); };

    setTabOrder(EdtUsuario, EdtSenha);
    setTabOrder(EdtSenha, ComboEmpresa);
    setTabOrder(ComboEmpresa, BtnConfirmar);
    setTabOrder(BtnConfirmar, BtnCancelar);

    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        // Only the three input fields pass the key on; with a button focused it is left alone.
        QWidget* foco = focusWidget();
        if (foco == EdtUsuario || foco == EdtSenha || foco == ComboEmpresa)
            EdtUsuarioKeyPress(key);
    };
    AjustaAltura(116, 351);
}

void TFrmLoginUsuario::AjustaAltura(int grupo, int cliente)
{
    GrpDados->setGeometry(8, kAlturaImagem + 4, kLargura - 16, grupo);
    // The button panel is placed from the bottom. With (116, 351) the group spans 184 to 300 and
    // the panel starts at 351 - 47 = 304; with (82, 314) the group ends at 266 and the panel
    // starts at 267.
    Panel1->setGeometry(0, cliente - kAlturaBotoes, kLargura, kAlturaBotoes);
    setFixedSize(kLargura, cliente);
}

void TFrmLoginUsuario::FormCreate()
{
    sSelEmpresa = true;
}

void TFrmLoginUsuario::FormShow()
{
    // The datasets belong to the data modules; the window only borrows them, so the modules must
    // outlive it.
    DataUsuarios->SetDataSet(m_clientes->CdsUsuarios.get());
    DataEmpresa->SetDataSet(m_trevolo->CdsEmpresa.get());
    try {
        m_trevolo->Dados_Empresa();
    } catch (const std::exception& erro) {
        Falha(erro);
        // Queued: the window is being shown and its modal loop has not started yet; a
        // window closed now would leave that loop running with nothing on screen.
        QMetaObject::invokeMethod(
            this, [this] { Close(); }, Qt::QueuedConnection);
        return;
    }

    LbEmpresa->setVisible(true);
    ComboEmpresa->setVisible(true);
    // Preselects the company on which the dataset stands after loading.
    ComboEmpresa->SetKeyValue(m_trevolo->CdsEmpresa->FieldByName(QStringLiteral("ID"))->Value());
    AjustaAltura(116, 351);
    if (!sSelEmpresa) {
        LbEmpresa->setVisible(false);
        ComboEmpresa->setVisible(false);
        AjustaAltura(82, 314);
        gIDEmpresa = 1;
    }

    sOK = false;
    // Only the count for this showing starts again; the one in login.ini is kept, so reopening the
    // window does not shorten the wait.
    sContador = 0;
    EdtUsuario->setFocus();
}

void TFrmLoginUsuario::EdtUsuarioKeyPress(int& key)
{
    TeclaEnterTab(this, key);
}

void TFrmLoginUsuario::Falha(const std::exception& erro)
{
    Application->HandleException(erro);
    sOK = false;
    // Lets the caller tell a breakdown from a plain refusal, as sOK is false in both.
    m_falhou = true;
}

void TFrmLoginUsuario::BtnConfirmarClick()
{
    // A user that cannot be looked up can never log in: the login fails as a whole.
    try {
        ConfirmaUsuario();
    } catch (const std::exception& erro) {
        Falha(erro);
        Close();
    }
}

void TFrmLoginUsuario::ConfirmaUsuario()
{
    const Falhas falhas = LeFalhas();
    if (falhas.ultima.isValid()) {
        const qint64 espera = EsperaApos(falhas.vezes);
        // Seconds left until the last failure plus the wait. After 3 failures the wait is 4: with
        // the last at 10:00:00 and the clock at 10:00:01, 3 are left; a zero or negative result
        // lets the attempt through.
        qint64 faltam = Now().ToQDateTime().secsTo(falhas.ultima.addSecs(espera));
        // A clock set back leaves the last failure in the future: the wait starts now.
        if (faltam > espera) {
            // Stores the same count with the present time, so the next attempt measures from now
            // instead of from a moment still to come.
            GravaFalhas(falhas.vezes);
            faltam = espera;
        }
        if (faltam > 0) {
            MessageDlg(QStringLiteral("Aguarde %1 segundo(s) para tentar de novo.").arg(faltam),
                TMsgDlgType::mtWarning, mbOK);
            EdtSenha->setFocus();
            return;
        }
    }
    // An empty password is never compared: a user stored without one cannot log in.
    if (EdtSenha->text().isEmpty()) {
        MessageDlg(QStringLiteral("Informe a senha."), TMsgDlgType::mtWarning, mbOK);
        EdtSenha->setFocus();
        return;
    }
    // Counted only here, so an attempt turned away for waiting or for an empty password does not
    // use up one of the three.
    ++sContador;
    TClientDataSet* usuarios = m_clientes->CdsUsuarios.get();
    const bool achou = m_clientes->Dados_Usuarios(EdtUsuario->text().toUpper());
    // Reads a field of the current row of the users dataset, so it is called only after `achou` is
    // known to be true.
    auto campo
        = [usuarios](const char* nome) { return usuarios->FieldByName(QLatin1String(nome)); };

    if (achou && campo("ATIVO")->AsString() == QLatin1String("F")) {
        MessageDlg(
            QStringLiteral("Usuário Desativado. verifique!!!"), TMsgDlgType::mtWarning, mbOK);
        sOK = false;
        EdtUsuario->setFocus();
        return;
    }

    if (achou && CodificaXOR(EdtSenha->text(), kChaveSenhaUsuario) == campo("SENHA")->AsString()) {
        sOK = true;
        gIDEmpresa = m_trevolo->CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger();
        gIDPerfil = campo("ID_PERFIL")->AsInteger();
        gTipoUsuario = campo("TIPO_USUARIO")->AsInteger();
        // The file is written only if there is something to clear, so an ordinary login does not
        // touch it.
        if (falhas.vezes > 0)
            GravaFalhas(0);
        Close();
        return;
    }

    // An unknown user and a wrong password both arrive here and get the same message, which does
    // not tell which of the two was wrong.
    GravaFalhas(falhas.vezes + 1);

    MessageDlg(
        QStringLiteral("Usuário ou senha inválidos. Verifique!!!"), TMsgDlgType::mtWarning, mbOK);
    // The first and second attempts go back to the user name; the third falls through and closes
    // the window.
    if (sContador < 3) {
        EdtUsuario->setFocus();
        return;
    }
    sOK = false;
    Close();
}

void TFrmLoginUsuario::BtnCancelarClick()
{
    sOK = false;
    Close();
}

void TFrmLoginUsuario::ActConfirmarExecute(TAction*) { }

void TFrmLoginUsuario::ActCancelarExecute(TAction*) { }
