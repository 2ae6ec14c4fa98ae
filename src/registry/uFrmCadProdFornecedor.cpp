// The suppliers of a product. The supplier's name stored with the row is read from the
// supplier list, which is placed on the supplier of the row before it is posted.
#include "registry/uFrmCadProdFornecedor.h"

#include "app/uFrameBotaoVertical.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "rtl/Dialogs.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

// Keeps the supplier rows of one product, using two datasets: the rows themselves, from the
// products module, and a list of contacts to choose from, queried through the other module.
// FormShow loads both, so sIDProduto must already hold the product when the window is shown.
// Including a row moves to the entry tab, and confirming first matches the typed code against the
// contact list before the inherited action runs. Either module can be passed in; a null one is
// replaced by the program's own.
TFrmCadProdFornecedor::TFrmCadProdFornecedor(TDmProdutos* dm, TDmTrevolo* trevolo, QWidget* parent)
    : TFrmCadPadrao(parent)
    , m_dm(dm ? dm : DmProdutos)
    , m_trevolo(trevolo ? trevolo : DmTrevolo)
{
    setupUi();
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    OnClose = [this](TCloseAction& action) {
        FormClose(action);
        // When FormClose refuses the close, the grid and the supplier box are still in use, so
        // neither dataset may be closed.
        if (action == caNone)
            return;
        m_trevolo->CdsConsulta->Close();
        m_dm->CdsProdutoFornecedor->Close();
    };
    // These two actions get the window's own handlers, which add their steps and then call the
    // TFrmCadPadrao versions; the other actions keep the inherited behaviour.
    ActIncluir->OnExecute = [this](TAction* a) { ActIncluirExecute(a); };
    ActConfirmar->OnExecute = [this](TAction* a) { ActConfirmarExecute(a); };
    ActionList1->OnUpdate = [this](TActionList* sender) { ActionList1Update(sender); };
}

void TFrmCadProdFornecedor::setupUi()
{
    setObjectName(QStringLiteral("FrmCadProdFornecedor"));
    SetCaption(QStringLiteral("Cadastro de Fornecedores do produto"));
    resize(640, 380);
    // A second source, apart from DataWork: it feeds the choices of the supplier box, while
    // DataWork carries the row being edited.
    DataFornecedores = new TDataSource(this);
    DataFornecedores->setObjectName(QStringLiteral("DataFornecedores"));

    auto* janela = new QHBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    janela->addWidget(PageControl1, 1);

    TabConsultar = new QWidget;
    TabConsultar->setObjectName(QStringLiteral("TabConsultar"));
    auto* lista = new QVBoxLayout(TabConsultar);
    GridFornecedores = new TDBGrid(TabConsultar);
    GridFornecedores->setObjectName(QStringLiteral("GridFornecedores"));
    GridFornecedores->SetDataSource(DataWork);
    GridFornecedores->SetRowSelect(true);
    GridFornecedores->AddColumn(QStringLiteral("IDFORNECEDOR"), QStringLiteral("Código"), 60);
    GridFornecedores->AddColumn(
        QStringLiteral("NOME_FORNECEDOR"), QStringLiteral("Nome Fornecedor"), 240);
    GridFornecedores->AddColumn(QStringLiteral("VALOR_COMPRA"), QStringLiteral("Valor compra"), 90);
    GridFornecedores->AddColumn(
        QStringLiteral("DATA_ULTCOMPRA"), QStringLiteral("Data Ult. Compra"), 100);
    // Sorting is applied to the dataset behind the grid, so the entry tab, bound to the same
    // dataset, moves through the rows in the new order too.
    GridFornecedores->OnTitleClick = [this](TColumn* column) {
        OrdenaGridTitulo(m_dm->CdsProdutoFornecedor.get(), GridFornecedores, column);
    };
    lista->addWidget(GridFornecedores);
    PageControl1->addTab(TabConsultar, QStringLiteral("Consultar"));

    TabCadastrar = new QWidget;
    TabCadastrar->setObjectName(QStringLiteral("TabCadastrar"));
    auto* cadastro = new QVBoxLayout(TabCadastrar);
    auto* campos = new QGridLayout;
    // Takes the member pointer by reference so that the new control is stored in the member
    // itself. TabCadastrar must exist before the first call, as it becomes the parent.
    auto edit = [this](TDBEdit*& e, const char* nome, const char* campo, int largura) {
        e = new TDBEdit(TabCadastrar);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(DataWork);
        e->SetDataField(QString::fromLatin1(campo));
        e->setFixedWidth(largura);
    };
    edit(EdtCodigo, "EdtCodigo", "IDFORNECEDOR", 80);
    edit(EdtValorCompra, "EdtValorCompra", "VALOR_COMPRA", 110);
    edit(EdtDataUltCompra, "EdtDataUltCompra", "DATA_ULTCOMPRA", 110);
    CbxFornecedor = new TDBLookupComboBox(TabCadastrar);
    CbxFornecedor->setObjectName(QStringLiteral("CbxFornecedor"));
    // The box joins two datasets: it shows NOME from the contact list and keeps the matching ID in
    // the row's IDFORNECEDOR. Choosing a contact with ID 7 puts 7 in the row, and EdtCodigo, bound
    // to the same field, shows it as well.
    CbxFornecedor->SetDataSource(DataWork);
    CbxFornecedor->SetDataField(QStringLiteral("IDFORNECEDOR"));
    CbxFornecedor->SetListSource(DataFornecedores);
    CbxFornecedor->SetKeyField(QStringLiteral("ID"));
    CbxFornecedor->SetListField(QStringLiteral("NOME"));
    campos->addWidget(new QLabel(QStringLiteral("Código"), TabCadastrar), 0, 0);
    campos->addWidget(new QLabel(QStringLiteral("Fornecedor"), TabCadastrar), 0, 1);
    campos->addWidget(EdtCodigo, 1, 0);
    campos->addWidget(CbxFornecedor, 1, 1, 1, 2);
    campos->addWidget(new QLabel(QStringLiteral("Valor compra"), TabCadastrar), 2, 0);
    campos->addWidget(new QLabel(QStringLiteral("Data Ult. Compra"), TabCadastrar), 2, 1);
    campos->addWidget(EdtValorCompra, 3, 0);
    campos->addWidget(EdtDataUltCompra, 3, 1);
    // Spare width goes to column 2, which only the supplier box reaches by spanning columns 1 and
    // 2; the edits keep their fixed widths.
    campos->setColumnStretch(2, 1);
    cadastro->addLayout(campos);
    cadastro->addStretch();
    PageControl1->addTab(TabCadastrar, QStringLiteral("Cadastrar"));

    FrameBotaoVertical1 = new TFrameBotaoVertical(this);
    FrameBotaoVertical1->setObjectName(QStringLiteral("FrameBotaoVertical1"));
    LigaBotoes(FrameBotaoVertical1);
    janela->addWidget(FrameBotaoVertical1);
}

void TFrmCadProdFornecedor::FormShow()
{
    DataWork->SetDataSet(m_dm->CdsProdutoFornecedor.get());
    // Loads the rows of the product in sIDProduto, read anew at each show, so one window can serve
    // several products in turn.
    m_dm->Dados_ProdFornecedor(sIDProduto);
    TClientDataSet* lista = m_trevolo->CdsConsulta.get();
    // The query is closed before its text is replaced, since it may still be open from an earlier
    // use.
    lista->Close();
    // This filter also decides which codes can be confirmed: ActConfirmarExecute searches this
    // result, so a contact of any other type is refused as not found. The id and nome columns are
    // the ones the supplier box and that search rely on.
    lista->SetCommandText(QStringLiteral("select contato.id,contato.nome from contato\n"
                                         "where (contato.tipo_contato = 'F'\n"
                                         " or contato.tipo_contato = 'A')"));
    lista->Open();
    DataFornecedores->SetDataSet(lista);
    PageControl1->setCurrentIndex(0);
    GridFornecedores->setFocus();
}

void TFrmCadProdFornecedor::ActIncluirExecute(TAction* sender)
{
    // The entry tab is brought forward first because a control on a hidden page cannot take the
    // focus given below.
    PageControl1->setCurrentIndex(1);
    TFrmCadPadrao::ActIncluirExecute(sender);
    EdtCodigo->setFocus();
}

// Confirms the row only if its supplier is in the list. A refusal returns before the inherited
// action, so the row stays in edit and can be corrected.
void TFrmCadProdFornecedor::ActConfirmarExecute(TAction* sender)
{
    TClientDataSet* fornecedores = m_dm->CdsProdutoFornecedor.get();
    TClientDataSet* lista = m_trevolo->CdsConsulta.get();
    // Confirming by keyboard can leave the focus in an edit whose text has not reached the row
    // yet. Dropping the focus makes the edit finish, so the code read below is the one on screen.
    if (QWidget* foco = focusWidget())
        foco->clearFocus();
    // The name is copied from the list's current row when the row is posted; a code
    // typed by hand must find its supplier there first, or the row would get the name
    // of whichever supplier the list was left on.
    if ((fornecedores->State() == dsEdit || fornecedores->State() == dsInsert) && lista->Active()) {
        // Read after the focus was dropped, for the reason above. A dataset that is merely
        // browsing skips this check and goes straight to the inherited action.
        const int fornecedor
            = fornecedores->FieldByName(QStringLiteral("IDFORNECEDOR"))->AsInteger();
        // Locate both tests the code and moves the list. With the list left on supplier 3 and 12
        // typed, success leaves it on 12, so the name stored is that of 12.
        if (!lista->Locate(QStringLiteral("ID"), fornecedor)) {
            MessageDlg(QStringLiteral("Fornecedor não encontrado. Verifique!"),
                TMsgDlgType::mtWarning, mbOK);
            // The focus was cleared above, so it has to be put back on the code for the user to
            // retype it.
            EdtCodigo->setFocus();
            return;
        }
    }
    TFrmCadPadrao::ActConfirmarExecute(sender);
}

void TFrmCadProdFornecedor::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    // In the supplier list Enter is left to the grid; from any other control, or with no focus at
    // all, the key goes to TeclaEnterTab, which can change it through the reference.
    if (focusWidget() != GridFornecedores)
        TeclaEnterTab(this, key);
}

void TFrmCadProdFornecedor::ActionList1Update(TActionList*)
{
    // Button states follow the product's supplier rows; the contact list is only looked up and
    // plays no part in them.
    HabilitaBotoesFrame(FrameBotaoVertical1, m_dm->CdsProdutoFornecedor.get());
}
