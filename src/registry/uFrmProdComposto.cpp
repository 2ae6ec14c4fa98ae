// The composition of a composite product. A row's unit and value come from the chosen
// component when it is confirmed: value = quantity x the component's purchase price.
#include "registry/uFrmProdComposto.h"

#include "app/uFrameBotaoVertical.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

// Edits the component rows of one composite product, with a list page and an entry page over the
// same dataset. FormShow binds that dataset, loads the rows of sIdProduto and fills the shared
// scratch dataset with the product list. That list serves twice: the combo box shows it, and
// ActConfirmarExecute looks the component up in it for unit and purchase price. It therefore has
// to stay open, with those columns, for as long as the window is in use, and both datasets are
// closed when the window closes.
TFrmProdComposto::TFrmProdComposto(TDmProdutos* dm, TDmTrevolo* trevolo, QWidget* parent)
    : TFrmCadPadrao(parent)
    , m_dm(dm ? dm : DmProdutos)
    , m_trevolo(trevolo ? trevolo : DmTrevolo)
{
    setupUi();
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    // FormClose can refuse the close by setting caNone. The datasets must then stay open, because
    // the user goes on working in the window; they are closed once the close really goes ahead.
    OnClose = [this](TCloseAction& action) {
        FormClose(action);
        if (action == caNone)
            return;
        m_trevolo->CdsConsulta->Close();
        m_dm->CdsProdutoComposto->Close();
    };
    ActIncluir->OnExecute = [this](TAction* a) { ActIncluirExecute(a); };
    ActConfirmar->OnExecute = [this](TAction* a) { ActConfirmarExecute(a); };
    ActionList1->OnUpdate = [this](TActionList* sender) { ActionList1Update(sender); };
}

void TFrmProdComposto::setupUi()
{
    setObjectName(QStringLiteral("FrmProdComposto"));
    SetCaption(QStringLiteral("Composição do Produto"));
    resize(640, 380);
    // Left without a dataset here; FormShow attaches the product list after opening it.
    DataProdutos = new TDataSource(this);
    DataProdutos->setObjectName(QStringLiteral("DataProdutos"));

    auto* janela = new QHBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    janela->addWidget(PageControl1, 1);

    TabComposicao = new QWidget;
    TabComposicao->setObjectName(QStringLiteral("TabComposicao"));
    auto* lista = new QVBoxLayout(TabComposicao);
    GridComposicao = new TDBGrid(TabComposicao);
    GridComposicao->setObjectName(QStringLiteral("GridComposicao"));
    GridComposicao->SetDataSource(DataWork);
    GridComposicao->SetRowSelect(true);
    GridComposicao->AddColumn(QStringLiteral("ID_PRODUTO"), QStringLiteral("Código"), 60);
    GridComposicao->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 220);
    GridComposicao->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Quant."), 80);
    GridComposicao->AddColumn(QStringLiteral("UNIDADE"), QStringLiteral("Unid."), 45);
    GridComposicao->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 80);
    lista->addWidget(GridComposicao);
    PageControl1->addTab(TabComposicao, QStringLiteral("Composição"));

    TabCadastro = new QWidget;
    TabCadastro->setObjectName(QStringLiteral("TabCadastro"));
    auto* cadastro = new QVBoxLayout(TabCadastro);
    auto* campos = new QGridLayout;
    // Builds one box bound to a field of the current composition row. The pointer comes in by
    // reference, so the member itself is set; a width of 0 would leave the size to the layout.
    auto edit = [this](TDBEdit*& e, const char* nome, const char* campo, int largura) {
        e = new TDBEdit(TabCadastro);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(DataWork);
        e->SetDataField(QString::fromLatin1(campo));
        if (largura)
            e->setFixedWidth(largura);
    };
    edit(EdtCodigo, "EdtCodigo", "ID_PRODUTO", 80);
    edit(EdtQuantidade, "EdtQuantidade", "QUANTIDADE", 110);
    edit(EdtUnidade, "EdtUnidade", "UNIDADE", 50);
    edit(EdtValor, "EdtValor", "VALOR", 110);
    // Unit and value are worked out by ActConfirmarExecute, which overwrites them when the
    // component is found, so they are not open to typing.
    EdtUnidade->SetReadOnly(true);
    EdtValor->SetReadOnly(true);
    // Bound to ID_PRODUTO just like EdtCodigo: the code box and the list are two ways to fill the
    // same field, which is why confirming needs to read only that field.
    CbxProduto = new TDBLookupComboBox(TabCadastro);
    CbxProduto->setObjectName(QStringLiteral("CbxProduto"));
    CbxProduto->SetDataSource(DataWork);
    CbxProduto->SetDataField(QStringLiteral("ID_PRODUTO"));
    CbxProduto->SetListSource(DataProdutos);
    CbxProduto->SetKeyField(QStringLiteral("ID"));
    CbxProduto->SetListField(QStringLiteral("DESCRICAO"));
    campos->addWidget(new QLabel(QStringLiteral("Código"), TabCadastro), 0, 0);
    campos->addWidget(new QLabel(QStringLiteral("Produto"), TabCadastro), 0, 1);
    campos->addWidget(EdtCodigo, 1, 0);
    campos->addWidget(CbxProduto, 1, 1, 1, 3);
    campos->addWidget(new QLabel(QStringLiteral("Quantidade"), TabCadastro), 2, 0);
    campos->addWidget(new QLabel(QStringLiteral("Unid."), TabCadastro), 2, 1);
    campos->addWidget(new QLabel(QStringLiteral("Valor"), TabCadastro), 2, 2);
    campos->addWidget(EdtQuantidade, 3, 0);
    campos->addWidget(EdtUnidade, 3, 1);
    campos->addWidget(EdtValor, 3, 2);
    campos->setColumnStretch(3, 1);
    cadastro->addLayout(campos);
    cadastro->addStretch();
    PageControl1->addTab(TabCadastro, QStringLiteral("Cadastro"));

    FrameBotaoVertical1 = new TFrameBotaoVertical(this);
    FrameBotaoVertical1->setObjectName(QStringLiteral("FrameBotaoVertical1"));
    LigaBotoes(FrameBotaoVertical1);
    janela->addWidget(FrameBotaoVertical1);
}

void TFrmProdComposto::FormShow()
{
    // The module owns the dataset; the window borrows it through DataWork, to which the grid and
    // the entry boxes are already tied.
    DataWork->SetDataSet(m_dm->CdsProdutoComposto.get());
    m_dm->Dados_ProdComposto(sIdProduto);
    PageControl1->setCurrentIndex(0);
    TClientDataSet* lista = m_trevolo->CdsConsulta.get();
    // CdsConsulta is shared scratch space and may still hold another query, so it is closed before
    // its command text is replaced.
    lista->Close();
    lista->SetCommandText(QStringLiteral("select produtos.id,produtos.descricao,\n"
                                         "produtos.unidade,produtos.PRECO_COMPRA from produtos\n"
                                         "order by produtos.descricao"));
    lista->Open();
    DataProdutos->SetDataSet(lista);
}

void TFrmProdComposto::ActIncluirExecute(TAction* sender)
{
    // The entry page is brought forward first, so that EdtCodigo is on the visible page when it
    // takes the focus at the end, after the inherited insert has run.
    PageControl1->setCurrentIndex(1);
    TFrmCadPadrao::ActIncluirExecute(sender);
    EdtCodigo->setFocus();
}

// Completes the row before the inherited confirm handles it. Focus is dropped first so a pending
// entry reaches the row, then unit and value are filled from the component, and the base class
// comes last so that it works on the finished row.
void TFrmProdComposto::ActConfirmarExecute(TAction* sender)
{
    TClientDataSet* composto = m_dm->CdsProdutoComposto.get();
    TClientDataSet* lista = m_trevolo->CdsConsulta.get();
    // What was typed in a box still being edited belongs to the row.
    if (QWidget* foco = focusWidget())
        foco->clearFocus();
    // Fields are written only while the row is being edited or inserted; in any other state the
    // call goes straight to the inherited confirm.
    if (composto->State() == dsEdit || composto->State() == dsInsert) {
        // The component typed by its code as well as the one picked in the list.
        const int componente = composto->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger();
        // Locate also moves the list to the component, and the reads of UNIDADE and PRECO_COMPRA
        // below depend on that position. With a code of 0, or one not in the list, unit and value
        // stay as they were and the confirm still goes on.
        if (lista->Active() && componente > 0 && lista->Locate(QStringLiteral("ID"), componente)) {
            composto->FieldByName(QStringLiteral("UNIDADE"))
                ->SetAsString(lista->FieldByName(QStringLiteral("UNIDADE"))->AsString());
            // The price is taken at this moment, so a later change of PRECO_COMPRA does not reach
            // the row until it is confirmed again here.
            const double valor = composto->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat()
                * lista->FieldByName(QStringLiteral("PRECO_COMPRA"))->AsFloat();
            // Rounded to four decimals: 0.333 x 12.5599 = 4.1824467 becomes 41824.467, rounds to
            // 41824 and is stored as 4.1824.
            composto->FieldByName(QStringLiteral("VALOR"))
                ->SetAsFloat(std::round(valor * 10000.0) / 10000.0);
        }
    }
    TFrmCadPadrao::ActConfirmarExecute(sender);
}

void TFrmProdComposto::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    // The grid keeps its own handling of keys; from the other controls the key goes to
    // TeclaEnterTab.
    if (focusWidget() != GridComposicao)
        TeclaEnterTab(this, key);
}

void TFrmProdComposto::ActionList1Update(TActionList*)
{
    HabilitaBotoesFrame(FrameBotaoVertical1, m_dm->CdsProdutoComposto.get());
}
