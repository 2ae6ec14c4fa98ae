// The consultation window. It is connected to the main connection when shown; each
// descendant writes its own query and opens the result.
#include "app/uFrmConsPadrao.h"

#include "data/uLibrary.h"
#include "data/uLibraryUI.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

// Sets up a search window whose rows travel from QryConsulta through DspConsulta and CdsConsulta
// to DataConsulta, which feeds the grid. setupUi creates the parts and binds the events, but the
// data chain is joined only in FormShow, so that has to run before a descendant opens a result.
// Showing starts with a closed dataset and closing the window closes it again. The search, new,
// change, delete and print actions lead to empty handlers until a descendant binds its own.
TFrmConsPadrao::TFrmConsPadrao(QWidget* parent)
    : TForm(parent)
{
    setupUi();
}

TFrmConsPadrao::~TFrmConsPadrao()
{
    // The grid outlives this part of the window: Qt deletes the children later, and
    // hiding the window on the way takes the focus from the grid. Its handlers must not
    // reach a window that is no longer whole.
    GridDados->OnEnter = nullptr;
    GridDados->OnExit = nullptr;
    GridDados->OnTitleClick = nullptr;
}

void TFrmConsPadrao::setupUi()
{
    setObjectName(QStringLiteral("FrmConsPadrao"));
    SetCaption(QStringLiteral("Consulta"));
    SetKeyPreview(true);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(760, 480);

    QryConsulta = new TSQLQuery(this);
    QryConsulta->setObjectName(QStringLiteral("QryConsulta"));
    DspConsulta = new TDataSetProvider(this);
    DspConsulta->setObjectName(QStringLiteral("DspConsulta"));
    // Updates are to find their row by its key fields alone, not by comparing the old values of
    // the other columns.
    DspConsulta->SetUpdateMode(upWhereKeyOnly);
    CdsConsulta = new TClientDataSet(this);
    CdsConsulta->setObjectName(QStringLiteral("CdsConsulta"));
    DataConsulta = new TDataSource(this);
    DataConsulta->setObjectName(QStringLiteral("DataConsulta"));

    ActionList1 = new TActionList(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActNovo = ActionList1->AddAction(QStringLiteral("ActNovo"), QStringLiteral("Novo"));
    ActAlterar = ActionList1->AddAction(QStringLiteral("ActAlterar"), QStringLiteral("Alterar"));
    ActExcluir = ActionList1->AddAction(QStringLiteral("ActExcluir"), QStringLiteral("Excluir"));
    ActImprimir = ActionList1->AddAction(QStringLiteral("ActImprimir"), QStringLiteral("Imprimir"));
    ActFechar = ActionList1->AddAction(QStringLiteral("ActFechar"), QStringLiteral("Fechar"));
    ActLocalizar
        = ActionList1->AddAction(QStringLiteral("ActLocalizar"), QStringLiteral("Localizar"));
    // These lambdas call methods that are not declared virtual here. A descendant that merely
    // declares a method of the same name is not reached; it has to assign OnExecute again.
    ActNovo->OnExecute = [this](TAction* a) { ActNovoExecute(a); };
    ActAlterar->OnExecute = [this](TAction* a) { ActAlterarExecute(a); };
    ActExcluir->OnExecute = [this](TAction* a) { ActExcluirExecute(a); };
    ActImprimir->OnExecute = [this](TAction* a) { ActImprimirExecute(a); };
    ActFechar->OnExecute = [this](TAction* a) { ActFecharExecute(a); };
    ActLocalizar->OnExecute = [this](TAction* a) { ActLocalizarExecute(a); };

    auto* page = new QVBoxLayout(this);

    PnConsulta = new QFrame(this);
    PnConsulta->setObjectName(QStringLiteral("PnConsulta"));
    PnConsulta->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(PnConsulta);
    CbxTipoPesq = new QComboBox(PnConsulta);
    CbxTipoPesq->setObjectName(QStringLiteral("CbxTipoPesq"));
    CbxTipoPesq->addItems({ QStringLiteral("Código"), QStringLiteral("Descrição") });
    // Index 0 is the code and 1 the description, so the window starts on a search by description.
    // Code that reads currentIndex depends on this order.
    CbxTipoPesq->setCurrentIndex(1);
    EdtLocalizar = new QLineEdit(PnConsulta);
    EdtLocalizar->setObjectName(QStringLiteral("EdtLocalizar"));
    BtnLocalizar = new TButton(PnConsulta);
    BtnLocalizar->setObjectName(QStringLiteral("BtnLocalizar"));
    BtnLocalizar->SetAction(ActLocalizar);
    bar->addWidget(CbxTipoPesq);
    bar->addWidget(EdtLocalizar, 1);
    bar->addWidget(BtnLocalizar);
    page->addWidget(PnConsulta);

    GridDados = new TDBGrid(this);
    GridDados->setObjectName(QStringLiteral("GridDados"));
    GridDados->SetRowSelect(true);
    GridDados->SetDataSource(DataConsulta);
    GridDados->OnEnter = [this] { GridDadosEnter(); };
    GridDados->OnExit = [this] { GridDadosExit(); };
    GridDados->OnTitleClick = [this](TColumn* column) { GridDadosTitleClick(column); };
    page->addWidget(GridDados, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The table holds the address of each button member, because the loop below creates the button
    // and stores it there. The actions are copied by value, so they must be created before this
    // point.
    const struct {
        TButton** button;
        const char* name;
        TAction* action;
    } bottom[] = {
        { &BtnNovo, "BtnNovo", ActNovo },
        { &BtnAlterar, "BtnAlterar", ActAlterar },
        { &BtnExcluir, "BtnExcluir", ActExcluir },
        { &BtnImprimir, "BtnImprimir", ActImprimir },
        { &BtnFechar, "BtnFechar", ActFechar },
    };
    for (const auto& b : bottom) {
        *b.button = new TButton(this);
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        (*b.button)->SetAction(b.action);
        (*b.button)->setMinimumSize(90, 30);
        buttons->addWidget(*b.button);
    }
    page->addLayout(buttons);

    // A descendant that replaces OnShow must call FormShow itself, or the query, provider and
    // client dataset stay unconnected.
    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    ActionList1->UpdateActions();
}

void TFrmConsPadrao::FormShow()
{
    // The connection is read at each show and not in the constructor, so gConexao may be set after
    // the window is built.
    QryConsulta->SetSQLConnection(gConexao);
    DspConsulta->SetDataSet(QryConsulta);
    CdsConsulta->SetProvider(DspConsulta);
    DataConsulta->SetDataSet(CdsConsulta);
    // Closed once the chain is joined, so rows left from an earlier showing do not appear and the
    // grid starts empty.
    CdsConsulta->Close();
    EdtLocalizar->setFocus();
}

void TFrmConsPadrao::FormClose(TCloseAction&)
{
    // The dataset is taken from the source, so whichever one the grid is showing gets closed. It
    // is tested for null because FormShow is what attaches it. The close action stays untouched,
    // so the window does close.
    if (TDataSet* dataSet = DataConsulta->DataSet())
        dataSet->Close();
}

void TFrmConsPadrao::GridDadosEnter()
{
    // The tag tells whether the grid has the focus: 1 from entering it until GridDadosExit puts
    // back 0.
    GridDados->SetTag(1);
}

void TFrmConsPadrao::GridDadosExit()
{
    GridDados->SetTag(0);
}

void TFrmConsPadrao::GridDadosTitleClick(TColumn* column)
{
    // Sorting works on the client dataset already loaded, together with the grid and the clicked
    // column; QryConsulta is not passed.
    OrdenaGridTitulo(CdsConsulta, GridDados, column);
}

void TFrmConsPadrao::ActFecharExecute(TAction*)
{
    Close();
}
