// The register of product groups and subgroups. Groups go through the registration
// window's actions; subgroups are saved only by "Confirmar os Dados" or Enter in their
// grid, so a half-typed list can still be left unsaved.
#include "registry/uFrmCadGrupo.h"

#include "app/uFrameBotaoVertical.h"
#include "data/uDmProdutos.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

// Edits the groups and subgroups held by one products module. The constructor builds the widgets
// and hooks the window's events; FormShow then attaches and loads both datasets, and entering the
// subgroup tab loads the subgroups again for the group that is current in the list. That current
// group is the only link between the two tabs, so groups must be loaded before subgroups. The
// datasets belong to the module, not to the window, which is why closing the window has to close
// them.
TFrmCadGrupo::TFrmCadGrupo(TDmProdutos* dm, QWidget* parent)
    : TFrmCadPadrao(parent)
    , m_dm(dm ? dm : DmProdutos)
{
    // The widgets come first because the handlers hooked below, FormShow and ActionList1Update
    // among them, use pointers that only setupUi fills.
    setupUi();
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    OnClose = [this](TCloseAction& action) {
        FormClose(action);
        // FormClose can refuse the close by setting caNone. The window then stays in use, so its
        // datasets must stay open.
        if (action == caNone)
            return;
        m_dm->CdsGrupo->Close();
        m_dm->CdsSubGrupo->Close();
    };
    ActionList1->OnUpdate = [this](TActionList* sender) { ActionList1Update(sender); };
}

// Builds both tabs and the button column. The data sources are handed to the controls without a
// dataset here; FormShow attaches the datasets each time the window is shown.
void TFrmCadGrupo::setupUi()
{
    setObjectName(QStringLiteral("FrmCadGrupo"));
    SetCaption(QStringLiteral("Cadastro de Grupos/SubGrupos"));
    resize(640, 420);

    DataSubGrupo = new TDataSource(this);
    DataSubGrupo->setObjectName(QStringLiteral("DataSubGrupo"));

    auto* janela = new QHBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    janela->addWidget(PageControl1, 1);

    // Groups: the fields above the list.
    TabGrupos = new QWidget;
    TabGrupos->setObjectName(QStringLiteral("TabGrupos"));
    auto* grupos = new QVBoxLayout(TabGrupos);
    auto* campos = new QGridLayout;
    auto* lblID = new QLabel(QStringLiteral("Código"), TabGrupos);
    EdtID = new TDBEdit(TabGrupos);
    EdtID->setObjectName(QStringLiteral("EdtID"));
    EdtID->SetDataSource(DataWork);
    EdtID->SetDataField(QStringLiteral("ID"));
    EdtID->SetReadOnly(true);
    // Without focus the code is skipped by both the mouse and the Tab order, so typing goes from
    // the description to the check boxes.
    EdtID->setFocusPolicy(Qt::NoFocus);
    EdtID->setFixedWidth(80);
    auto* lblDescricao = new QLabel(QStringLiteral("Descrição"), TabGrupos);
    EdtDescricao = new TDBEdit(TabGrupos);
    EdtDescricao->setObjectName(QStringLiteral("EdtDescricao"));
    EdtDescricao->SetDataSource(DataWork);
    EdtDescricao->SetDataField(QStringLiteral("DESCRICAO"));
    EdtDescricao->SetCharCase(ecUpperCase);
    EdtDescricao->setMaxLength(20);
    ChkAtivo = new TDBCheckBox(QStringLiteral("Ativo"), TabGrupos);
    ChkAtivo->setObjectName(QStringLiteral("ChkAtivo"));
    ChkAtivoVenda = new TDBCheckBox(QStringLiteral("Ativo para Venda"), TabGrupos);
    ChkAtivoVenda->setObjectName(QStringLiteral("ChkAtivoVenda"));
    // The first pair spells out its type so that the list has an element type; the second, a bare
    // brace list, takes the same one.
    for (auto [check, campo] :
        { std::pair { ChkAtivo, "ATIVO" }, { ChkAtivoVenda, "ATIVO_VENDA" } }) {
        check->SetDataSource(DataWork);
        check->SetDataField(QString::fromLatin1(campo));
        // Both fields hold the letters T and F rather than a boolean, so a check box needs to know
        // which letter stands for each state.
        check->SetValueChecked(QStringLiteral("T"));
        check->SetValueUnchecked(QStringLiteral("F"));
    }
    campos->addWidget(lblID, 0, 0);
    campos->addWidget(lblDescricao, 0, 1);
    campos->addWidget(EdtID, 1, 0);
    campos->addWidget(EdtDescricao, 1, 1);
    campos->addWidget(ChkAtivo, 1, 2);
    campos->addWidget(ChkAtivoVenda, 1, 3);
    campos->setColumnStretch(1, 1);
    grupos->addLayout(campos);
    GridGrupos = new TDBGrid(TabGrupos);
    GridGrupos->setObjectName(QStringLiteral("GridGrupos"));
    GridGrupos->SetDataSource(DataWork);
    GridGrupos->SetRowSelect(true);
    GridGrupos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 250);
    GridGrupos->AddColumn(QStringLiteral("ATIVO"), QStringLiteral("Ativo"), 60);
    GridGrupos->AddColumn(QStringLiteral("ATIVO_VENDA"), QStringLiteral("Ativo Venda"), 80);
    grupos->addWidget(GridGrupos, 1);
    PageControl1->addTab(TabGrupos, QStringLiteral("&Grupos"));

    // Subgroups: the group's description, the editable list and the legend of types.
    TabSubGrupo = new QWidget;
    TabSubGrupo->setObjectName(QStringLiteral("TabSubGrupo"));
    auto* sub = new QVBoxLayout(TabSubGrupo);
    // Left without text here: PageControl1Change writes the group's description each time the tab
    // is entered.
    LblGrupo = new QLabel(TabSubGrupo);
    LblGrupo->setObjectName(QStringLiteral("LblGrupo"));
    QFont negrito = LblGrupo->font();
    negrito.setBold(true);
    LblGrupo->setFont(negrito);
    sub->addWidget(LblGrupo);
    auto* linha = new QHBoxLayout;
    GridSubGrupos = new TDBGrid(TabSubGrupo);
    GridSubGrupos->setObjectName(QStringLiteral("GridSubGrupos"));
    GridSubGrupos->SetDataSource(DataSubGrupo);
    // Rows are typed straight into this grid, unlike the group list, which selects whole rows and
    // is edited through the fields above it.
    GridSubGrupos->SetReadOnly(false);
    GridSubGrupos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descricao"), 200);
    GridSubGrupos->AddColumn(QStringLiteral("ATIVO"), QStringLiteral("Ativo"), 50);
    GridSubGrupos->AddColumn(QStringLiteral("TIPO"), QStringLiteral("Tipo"), 50);
    linha->addWidget(GridSubGrupos, 1);
    GrpTipos = new QGroupBox(QStringLiteral(" Tipos "), TabSubGrupo);
    GrpTipos->setObjectName(QStringLiteral("GrpTipos"));
    auto* tipos = new QVBoxLayout(GrpTipos);
    // A legend only: the digit is what goes in the TIPO column, so a colour is typed as 3. The
    // texts need fromUtf8 because "Derivação" has accented letters, which take two bytes each and
    // would turn into two characters if read as Latin-1.
    for (const char* tipo :
        { "0 - Marca", "1 - Modelo", "2 - Detalhe", "3 - Cor", "4 - Categoria", "5 - Derivação" })
        tipos->addWidget(new QLabel(QString::fromUtf8(tipo), GrpTipos));
    tipos->addStretch();
    linha->addWidget(GrpTipos);
    sub->addLayout(linha, 1);
    BtnConfirmarDados = new TButton(QStringLiteral("Confirmar os Dados"), TabSubGrupo);
    BtnConfirmarDados->setObjectName(QStringLiteral("BtnConfirmarDados"));
    BtnConfirmarDados->OnClick = [this] { BtnConfirmarDadosClick(); };
    sub->addWidget(BtnConfirmarDados, 0, Qt::AlignRight);
    PageControl1->addTab(TabSubGrupo, QStringLiteral("&SubGrupo"));
    // Connected only after both tabs are in place. Adding the first tab to an empty QTabWidget
    // already emits currentChanged, and an earlier connection would run the handler during
    // construction.
    connect(PageControl1, &QTabWidget::currentChanged, this,
        [this](int index) { PageControl1Change(index); });

    FrameBotaoVertical1 = new TFrameBotaoVertical(this);
    FrameBotaoVertical1->setObjectName(QStringLiteral("FrameBotaoVertical1"));
    LigaBotoes(FrameBotaoVertical1);
    janela->addWidget(FrameBotaoVertical1);
}

// Attaches the datasets, then loads them in order: the subgroup query takes its ID from the group
// row that is current once Dados_Grupo has run.
void TFrmCadGrupo::FormShow()
{
    DataWork->SetDataSet(m_dm->CdsGrupo.get());
    DataSubGrupo->SetDataSet(m_dm->CdsSubGrupo.get());
    m_dm->Dados_Grupo();
    m_dm->Dados_SubGrupo(m_dm->CdsGrupo->FieldByName(QStringLiteral("ID"))->AsInteger());
    // A window closed on the subgroup tab opens on the groups again. The change signal this may
    // emit does nothing, as PageControl1Change returns for index 0.
    PageControl1->setCurrentIndex(0);
    EdtDescricao->setFocus();
}

void TFrmCadGrupo::PageControl1Change(int index)
{
    // The tab is found by its widget, so the test still holds if tabs are reordered. As built,
    // index 0 returns here and index 1 goes on.
    if (index != PageControl1->indexOf(TabSubGrupo))
        return;
    TClientDataSet* grupo = m_dm->CdsGrupo.get();
    // Loaded on every entry, since another group may have become current since FormShow. With no
    // group there is no ID to load by, so the query is skipped.
    if (grupo->Active() && !grupo->IsEmpty())
        m_dm->Dados_SubGrupo(grupo->FieldByName(QStringLiteral("ID"))->AsInteger());
    // Runs even when the load was skipped, so the title follows the group dataset; a closed
    // dataset gives an empty title instead of a field read.
    LblGrupo->setText(
        grupo->Active() ? grupo->FieldByName(QStringLiteral("DESCRICAO"))->AsString() : QString());
}

void TFrmCadGrupo::BtnConfirmarDadosClick()
{
    // The cell being typed is committed before the save; in the other order its text would be
    // missing from what GravaDados receives.
    GridSubGrupos->CommitEdit();
    // Only the subgroup dataset is passed, so a group still being edited on the other tab is not
    // saved by this button.
    if (m_dm->CdsSubGrupo->Active())
        GravaDados(m_dm->CdsSubGrupo.get());
}

void TFrmCadGrupo::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both must act
    // alike.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    QWidget* foco = focusWidget();
    // While a cell is edited the focus may be on an editor inside the grid, and isAncestorOf is
    // false for the grid itself, so both tests are needed. The null test comes first because a
    // window can have no focused widget.
    if (foco && (foco == GridSubGrupos || GridSubGrupos->isAncestorOf(foco))) {
        // The key is passed by reference; zeroing it marks Enter as used, so that saving is its
        // only effect.
        key = 0;
        BtnConfirmarDadosClick();
        return;
    }
    TeclaEnterTab(this, key);
}

void TFrmCadGrupo::ActionList1Update(TActionList*)
{
    // The buttons follow the group dataset even while the subgroup tab is shown; subgroups have
    // their own button.
    HabilitaBotoesFrame(FrameBotaoVertical1, m_dm->CdsGrupo.get());
}
