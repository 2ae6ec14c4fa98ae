// The main window of the order pad: menu, tool bar, status bar and the start-up timer
// that logs the user in.
#include "app/uFrmMenuRest.h"

#include "app/uFrmLoginUsuario.h"
#include "data/uDMClientes.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "restaurant/uFrmCadMesas.h"
#include "restaurant/uFrmMovMesas.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// Runs the program's main window and holds it locked until a user has logged in. The constructor
// builds the controls and starts a one-second timer; when that fires, PassosDeInicio checks the
// users and the company, shows the login and loads the chosen company. Its result goes into
// m_logado, which both table commands test before they open anything. An exception or a failed
// step ends the program through Application, with exit code 1 where it counts as a failure.
TFrmMenuRest* FrmMenuRest = nullptr;

// setupUi comes first because FormCreate puts the picture into ImgLogo. The two openers are stored
// as callables, so they can be replaced without touching the click handlers.
TFrmMenuRest::TFrmMenuRest(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi();
    AbreCadMesas = [] { AbreFormulario(FrmCadMesas); };
    AbreMovMesas = [] {
        // A new null pointer on each call, whereas the table registration window above goes
        // through the global FrmCadMesas.
        TFrmMovMesas* frmMovMesas = nullptr;
        AbreFormulario(frmMovMesas);
    };
    FormCreate();
}

TFrmMenuRest::~TFrmMenuRest() = default;

void TFrmMenuRest::setupUi()
{
    setObjectName(QStringLiteral("FrmMenuRest"));
    setWindowTitle(QStringLiteral("VELQUARA 16 - COMANDA ELETRÔNICA"));
    QPalette branco = palette();
    branco.setColor(QPalette::Window, Qt::white);
    setPalette(branco);
    setAutoFillBackground(true);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Mesas1 = MainMenu1->addMenu(QStringLiteral("&Arquivo"));
    Mesas1->setObjectName(QStringLiteral("Mesas1"));
    CadastrarMesas1 = Mesas1->addAction(QStringLiteral("Cadastrar Mesas"));
    CadastrarMesas1->setObjectName(QStringLiteral("CadastrarMesas1"));
    MovimentaodemESAS1 = Mesas1->addAction(QStringLiteral("Movimentação de Mesas"));
    MovimentaodemESAS1->setObjectName(QStringLiteral("MovimentaodemESAS1"));
    Sair1 = MainMenu1->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    connect(CadastrarMesas1, &QAction::triggered, this, [this] { CadastrarMesas1Click(); });
    connect(MovimentaodemESAS1, &QAction::triggered, this, [this] { MovimentaodemESAS1Click(); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    auto* cliente = new QWidget(this);
    cliente->setObjectName(QStringLiteral("ClientArea"));
    auto* coluna = new QVBoxLayout(cliente);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    Panel1 = new QFrame(cliente);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(63);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setBackgroundRole(QPalette::Button);
    Panel1->setAutoFillBackground(true);
    auto* botoes = new QHBoxLayout(Panel1);
    botoes->setContentsMargins(2, 1, 2, 1);
    botoes->setSpacing(2);
    // The tool buttons run the same handlers as the menu entries.
    const struct {
        // A reference to the member, so the loop below stores each new button straight into
        // SpeedButton1 to SpeedButton3.
        QToolButton*& botao;
        const char* nome;
        QAction* entrada;
        QStyle::StandardPixmap icone;
    } ferramentas[] = {
        { SpeedButton1, "SpeedButton1", CadastrarMesas1, QStyle::SP_FileDialogDetailedView },
        { SpeedButton2, "SpeedButton2", MovimentaodemESAS1, QStyle::SP_FileDialogContentsView },
        { SpeedButton3, "SpeedButton3", Sair1, QStyle::SP_DialogCloseButton },
    };
    for (const auto& f : ferramentas) {
        f.botao = new QToolButton(Panel1);
        f.botao->setObjectName(QLatin1String(f.nome));
        f.botao->setAutoRaise(true);
        f.botao->setFixedSize(70, 60);
        f.botao->setIcon(style()->standardIcon(f.icone));
        f.botao->setIconSize(QSize(32, 32));
        f.botao->setToolTip(RemoveEComercial(f.entrada->text()));
        // The pointer is copied out because the lambda outlives the `ferramentas` table, which
        // ends with this method.
        QAction* entrada = f.entrada;
        connect(f.botao, &QToolButton::clicked, entrada, [entrada] { entrada->trigger(); });
        botoes->addWidget(f.botao);
    }
    botoes->addStretch(1);
    coluna->addWidget(Panel1);

    ImgLogo = new QLabel(cliente);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    ImgLogo->setScaledContents(true);
    // With this policy the size of the picture has no say in the layout. Together with the scaled
    // contents, the picture is stretched to the space there is, whatever its proportions.
    ImgLogo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImgLogo->setVisible(false);
    coluna->addWidget(ImgLogo, 1);
    // Without a picture the white client area stays empty.
    coluna->addStretch(0);
    setCentralWidget(cliente);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 takes the date, 1 the IP address, 2 the user and 3 the company. The first two are
    // filled when the window is shown, the other two only after the login.
    const int larguras[5] = { 80, 80, 100, 200, 400 };
    for (int i = 0; i < 5; ++i) {
        auto* painel = new QLabel(StatusBar1);
        painel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The company's name is as long as it is: its panel widens to show it whole.
        if (i == 3)
            painel->setMinimumWidth(larguras[i]);
        else
            painel->setFixedWidth(larguras[i]);
        painel->setFrameShape(QFrame::StyledPanel);
        painel->setAlignment(i < 3 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        StatusBar1->addWidget(painel);
        StatusPanels[i] = painel;
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Started while the window is still being built, but it can fire only once the event loop
    // runs, so the start-up steps do not run inside the constructor.
    Timer1->start();
}

void TFrmMenuRest::FormCreate()
{
    CarregaImagemFundo();
}

void TFrmMenuRest::CarregaImagemFundo()
{
    const QString arquivo = ExePath(QStringLiteral("imagens\\fundosys.jpg"));
    if (!FileExists(arquivo))
        return;
    // A picture that cannot be read leaves the background white, as a missing one does.
    QImageReader leitor(arquivo);
    // Turns the picture as its stored orientation asks; QImageReader does not do this by default.
    leitor.setAutoTransform(true);
    const QImage imagem = leitor.read();
    if (imagem.isNull())
        return;
    ImgLogo->setPixmap(QPixmap::fromImage(imagem));
    ImgLogo->setVisible(true);
}

void TFrmMenuRest::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; those must not read the settings and fill the panels again.
    if (!event->spontaneous())
        FormShow();
}

void TFrmMenuRest::FormShow()
{
    // DmTrevolo and its PAFECF must exist before this window is first shown, as neither is tested
    // here.
    DmTrevolo->PAFECF->LeArquivoINI();
    DmTrevolo->PAFECF->ArqTemp = ExeDir() + QStringLiteral("INTPOS.001");
    StatusPanels[0]->setText(DateToStr(DataAtual()));
    StatusPanels[1]->setText(QStringLiteral("IP: ") + RetornaIPLocal());
    StatusPanels[4]->setText(QStringLiteral("Zuzudere re Varov"));
    // Where no window manager maximises windows the window still takes the screen.
    if (QScreen* tela = screen())
        setGeometry(tela->availableGeometry());
    // Adds the maximised flag to the present state, so other state flags are kept.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmMenuRest::Timer1Timer()
{
    // Stopped before anything else: the login runs its own event loop, and a timer still going
    // would start a second round of these steps after another second.
    Timer1->stop();
    // Nobody may use the main window without a user: a step that fails is shown and
    // ends the program.
    try {
        m_logado = PassosDeInicio();
    } catch (const std::exception& erro) {
        Application->HandleException(erro);
        EncerraPorFalha();
    }
}

// Returns true only after the whole sequence of users, company, login and company settings; each
// early return has already asked the program to end. The order matters, since the login needs a
// user and a company to choose from.
bool TFrmMenuRest::PassosDeInicio()
{
    // With no user at all and no administrator made, nobody could ever log in; the save
    // has shown why.
    if (!DmClientes->Dados_Usuarios() && !DmClientes->Adciona_UsuarioPadrao()) {
        EncerraPorFalha();
        return false;
    }

    // A starting value for the steps before the login; a login that succeeds replaces it with the
    // id from the company dataset.
    gIDEmpresa = 1;
    if (!DmTrevolo->Dados_Empresa()) {
        MessageDlg(
            QStringLiteral("É necessário configurar o sistema!!!"), TMsgDlgType::mtWarning, mbOK);
        Application->Terminate();
        return false;
    }

    bool logado = false;
    bool falhou = false;
    {
        // The block destroys the login window before the steps go on, so its two results are
        // copied out first.
        auto login = std::make_unique<TFrmLoginUsuario>();
        login->sOK = false;
        login->exec();
        logado = login->sOK;
        falhou = login->Falhou();
    }
    // Tested before `logado`, because a breakdown leaves that false too and would otherwise end
    // the program without exit code 1.
    if (falhou) {
        EncerraPorFalha();
        return false;
    }
    // Nobody logged in: the program ends without opening any company or its settings.
    if (!logado) {
        Application->Terminate();
        return false;
    }
    // The login used the global DmClientes, having been given no other, so the dataset still
    // stands on the user it found.
    StatusPanels[2]->setText(
        DmClientes->CdsUsuarios->FieldByName(QStringLiteral("USUARIO"))->AsString());

    // Loads again with the id set by the login, so the name in the panel and the settings read
    // next belong to that company.
    DmTrevolo->Dados_Empresa(gIDEmpresa);
    StatusPanels[3]->setText(
        DmTrevolo->CdsEmpresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString());
    DmTrevolo->CarregaDadosEmpresa();
    return true;
}

void TFrmMenuRest::EncerraPorFalha()
{
    // Set before Terminate, so the code is in place when the program starts to end. Cancelling the
    // login or a missing company calls Terminate alone.
    Application->SetExitCode(1);
    Application->Terminate();
}

void TFrmMenuRest::CadastrarMesas1Click()
{
    // The menu and tool bar can be used during the second before the login appears; until m_logado
    // is true the click does nothing. An empty opener is passed over too.
    if (m_logado && AbreCadMesas)
        AbreCadMesas();
}

void TFrmMenuRest::MovimentaodemESAS1Click()
{
    if (m_logado && AbreMovMesas)
        AbreMovMesas();
}

void TFrmMenuRest::Sair1Click()
{
    // Needs no login, so the program can be left at any time.
    Application->Terminate();
}
