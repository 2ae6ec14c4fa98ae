// The product registration window. The product lives in the products module's
// CdsProdutos, in edit while the window is open; its rates, stock and commission bands
// are saved on their own, the product itself by "F4 - &Confirmar".
#include "registry/uFrmCadProdutos.h"

#include "app/uFrameConfirmaCancela.h"
#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "fiscal/uDmAcBr.h"
#include "ncm/ACBrNCMs.h"
#include "registry/uFrmCadGrupo.h"
#include "registry/uFrmCadProdFornecedor.h"
#include "registry/uFrmProdComposto.h"
#include "registry/uFrmProdutoCores.h"
#include "registry/uFrmProdutoTamanho.h"
#include "registry/uFrmProdutos.h"
#include "registry/uFrmTabNCM.h"
#include "rtl/Classes.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The tax defaults last read from "tributos.ini", kept for the life of the program.
QString gTribAliquotaICMS, gTribAliquotaIPI, gTribTributacao, gTribAliquotaPIS, gTribAliquotaCOFINS,
    gTribCSTInterno, gTribCFOPInterno, gTribCSTPis, gTribCSTCofins, gTribCSOSNInterno,
    gTribAliquotaUF, gTribAliquotaCST, gTribAliquotaCFOP, gTribAliquotaALIQUOTA, gTribReducaoBase,
    gTribAliquotaCSOSN;

// Reads the tax defaults used by BtnIsentarClick. Each call overwrites every global, so an edited
// file takes effect on the next click without restarting the program. A key missing from the
// section comes back as an empty string, and DefineTexto later turns that into a cleared field.
void LeTributos()
{
    const TIniFile ini(ExePath(QStringLiteral("tributos.ini")));
    const QString secao = QStringLiteral("TRIBUTOS");
    auto le = [&](const char* chave) {
        return ini.ReadString(secao, QString::fromLatin1(chave), QString());
    };
    gTribAliquotaICMS = le("ALIQUOTA_ICMS");
    gTribAliquotaIPI = le("ALIQUOTA_IPI");
    gTribTributacao = le("TRIBUTACAO");
    gTribAliquotaPIS = le("ALIQUOTA_PIS");
    gTribAliquotaCOFINS = le("ALIQUOTA_COFINS");
    gTribCSTInterno = le("CST_INTERNO");
    gTribCFOPInterno = le("CFOP_INTERNO");
    gTribCSTPis = le("CST_PIS");
    gTribCSTCofins = le("CST_COFINS");
    gTribCSOSNInterno = le("CSOSN_INTERNO");
    // From here on the values belong to the rate row of one state, not to the product.
    // BtnIsentarClick compares this one with the UF of the existing rows to choose between
    // updating and appending.
    gTribAliquotaUF = le("AliquotaUF");
    gTribAliquotaCST = le("AliquotaCST");
    gTribAliquotaCFOP = le("AliquotaCFOP");
    gTribAliquotaALIQUOTA = le("AliquotaALIQUOTA");
    // Despite having no "Aliquota" prefix, this one goes to the rate row's REDUCAO_BASE. The
    // product has a field of the same name, which the defaults do not touch.
    gTribReducaoBase = le("REDUCAO_BASE");
    gTribAliquotaCSOSN = le("AliquotaCSOSN");
}

// An empty text empties the field.
void DefineTexto(TField* campo, const QString& texto)
{
    // Clear leaves the field null instead of holding an empty text, so the IsNull tests elsewhere
    // in this window see a value that was not given.
    if (texto.isEmpty())
        campo->Clear();
    else
        campo->SetAsString(texto);
}

// Back to a field the user is leaving: once the focus has moved, or the move would
// undo it (and leave the field a second time).
void VoltaFoco(QWidget* campo)
{
    // The zero timer runs setFocus once control is back in the event loop, after the current focus
    // change has finished. Passing the control as context also drops the call if the control is
    // destroyed first.
    QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
}

// Qt reports the main Enter key as Key_Return and the one on the numeric pad as Key_Enter; both
// have to count.
bool TeclaEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Callers use the returned field straight away, so the name must be one the dataset really has.
TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QString::fromLatin1(nome));
}

} // namespace

// Builds the controls and connects the handlers, but loads no product: the datasets are attached
// and opened in FormShow. The caller therefore has time to set sIDProduto, or sCadNFe with its x
// values, between construction and showing.
TFrmCadProdutos::TFrmCadProdutos(QWidget* parent)
    : TFrmCadPadrao(parent)
{
    // Has to come first: the actions and widgets that receive handlers below are created in there.
    setupUi();
    // When no product is found for this id, FormShow starts a new one. After the window closes it
    // holds the id of the product last shown, set by FormClose.
    sIDProduto = 0;
    sCadNFe = false;
    // The validator is set up once here and used by EdtEAN13Exit, which only supplies the code to
    // check.
    ACBrValidador1.SetTipoDocto(TACBrValTipoDocto::docGTIN);
    ACBrValidador1.SetIgnorarChar(QStringLiteral("./-"));
    // A borrowed pointer, not owned by the window. It stays null when the fiscal module has not
    // been created, and EdtNCMExit then works with a component of its own.
    m_ncms = DmAcBr ? DmAcBr->ACBrNCMs1.get() : nullptr;

    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
    // The handlers for including, confirming and cancelling call the base class's version
    // themselves, at the point where their own steps need it. The search handler does all its work
    // here and calls no base version.
    ActIncluir->OnExecute = [this](TAction* a) { ActIncluirExecute(a); };
    ActConfirmar->OnExecute = [this](TAction* a) { ActConfirmarExecute(a); };
    ActCancelar->OnExecute = [this](TAction* a) { ActCancelarExecute(a); };
    ActPesquisar->OnExecute = [this](TAction* a) { ActPesquisarExecute(a); };
    ActFornecedores->OnExecute = [this](TAction* a) { ActFornecedoresExecute(a); };
    ActAcertarEstoque->OnExecute = [this](TAction* a) { ActAcertarEstoqueExecute(a); };
    ActGerarEstoque->OnExecute = [this](TAction* a) { ActGerarEstoqueExecute(a); };
    ActInserirAliquota->OnExecute = [this](TAction* a) { ActInserirAliquotaExecute(a); };
    ActDeletarAliquota->OnExecute = [this](TAction* a) { ActDeletarAliquotaExecute(a); };
    ActionList1->UpdateActions();
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

namespace {

// A caption above its control.
QWidget* Rotulado(const QString& rotulo, QWidget* controle, QWidget* pai)
{
    // The layout makes the box the parent of the control, whatever parent it was created with.
    // Callers place the returned box in their layout, not the control itself.
    auto* caixa = new QWidget(pai);
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto* l = new QLabel(rotulo, caixa);
    // More than a keyboard aid: ActConfirmarExecute finds a field's caption by looking for the
    // label whose buddy is that field. Without this link its message would show an empty name.
    l->setBuddy(controle);
    v->addWidget(l);
    v->addWidget(controle);
    return caixa;
}

// Besides refusing input, the control is taken out of the tab order, so moving on with Enter or
// Tab skips it. The base colour is replaced by the button colour to show that it is locked.
void SomenteLeitura(TDBEdit* edit)
{
    edit->SetReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    edit->setPalette(p);
}

} // namespace

// The order matters: the data sources and the actions must exist before the pages are built,
// because the page builders hand those pointers to controls, buttons and menus as they create
// them.
void TFrmCadProdutos::setupUi()
{
    setObjectName(QStringLiteral("FrmCadProdutos"));
    SetCaption(QStringLiteral("Cadastro de Produtos"));
    // Resizable, unlike the other registers.
    setSizeGripEnabled(true);
    resize(1060, 720);

    // The member is passed by reference so that the helper can fill it in. Each source starts
    // without a dataset, which FormShow attaches. DataWork is not among them, since it comes from
    // the base window.
    auto fonte = [this](TDataSource*& ds, const char* nome) {
        ds = new TDataSource(this);
        ds->setObjectName(QString::fromLatin1(nome));
    };
    fonte(DataEstoque, "DataEstoque");
    fonte(DataGrupo, "DataGrupo");
    fonte(DataSubGrupo, "DataSubGrupo");
    fonte(DataComissao, "DataComissao");
    fonte(DataAliquota, "DataAliquota");
    fonte(DataCFOP, "DataCFOP");
    fonte(DataCST, "DataCST");
    fonte(DataCSOSN, "DataCSOSN");
    fonte(DataPisCofins, "DataPisCofins");
    fonte(DataCest, "DataCest");
    fonte(DataUF, "DataUF");
    fonte(DataNCM, "DataNCM");
    fonte(DataCores, "DataCores");
    fonte(DataTamanho, "DataTamanho");

    ActFornecedores = ActionList1->AddAction(
        QStringLiteral("ActFornecedores"), QStringLiteral("F8 - Fornecedores"), Qt::Key_F8);
    // This action and the next have no button: they are reached by their key combination or
    // through the context menu of the first page.
    ActAcertarEstoque = ActionList1->AddAction(QStringLiteral("ActAcertarEstoque"),
        QStringLiteral("Acertar Estoque Manual"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G));
    ActGerarEstoque = ActionList1->AddAction(QStringLiteral("ActGerarEstoque"),
        QStringLiteral("Gerar Dados do Estoque"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));

    auto* janela = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages are created without a parent; addTab hands them to the tab control, which then
    // owns them.
    TabDados = CriaPaginaDados();
    PageControl1->addTab(TabDados, QStringLiteral("Dados do produto"));
    TabAliquotas = CriaPaginaAliquotas();
    PageControl1->addTab(TabAliquotas, QStringLiteral("Aliquotas para NFe e NFCe"));
    janela->addWidget(PageControl1);
}

// Builds the first page row by row. The two helpers create a control, store it in the member
// passed by reference and bind it. Nearly all controls write to the product through DataWork; the
// stock box and the size's metreage read other sources and are locked.
QWidget* TFrmCadProdutos::CriaPaginaDados()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabDados"));
    auto* v = new QVBoxLayout(pagina);
    v->setSpacing(4);

    auto edit = [](TDBEdit*& e, QWidget* pai, const char* nome, TDataSource* fonte,
                    const char* campo, int largura) {
        e = new TDBEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(fonte);
        e->SetDataField(QString::fromLatin1(campo));
        // Zero means no fixed width. The description uses it together with a stretch factor of 1,
        // so it takes the space left over in its row.
        if (largura > 0)
            e->setFixedWidth(largura);
        return e;
    };
    // The first source and field say where the choice is stored; the list source, key and shown
    // fields say what is offered. For the group box, the ID of the chosen DataGrupo row is written
    // to the product's GRUPO while the user sees DESCRICAO. Several shown fields are separated by
    // semicolons, as in "CEST;DESCRICAO".
    auto lookup
        = [](TDBLookupComboBox*& c, QWidget* pai, const char* nome, TDataSource* fonte,
              const char* campo, TDataSource* lista, const char* chave, const char* mostra) {
              c = new TDBLookupComboBox(pai);
              c->setObjectName(QString::fromLatin1(nome));
              c->SetDataSource(fonte);
              c->SetDataField(QString::fromLatin1(campo));
              c->SetListSource(lista);
              c->SetKeyField(QString::fromLatin1(chave));
              c->SetListField(QString::fromLatin1(mostra));
              return c;
          };

    // Identification.
    auto* linha1 = new QHBoxLayout;
    edit(EdtID, pagina, "EdtID", DataWork, "ID", 70);
    SomenteLeitura(EdtID);
    edit(EdtDescricao, pagina, "EdtDescricao", DataWork, "DESCRICAO", 0);
    EdtDescricao->SetCharCase(ecUpperCase);
    EdtDescricao->setMaxLength(90);
    edit(EdtReferencia, pagina, "EdtReferencia", DataWork, "REFERENCIA", 120);
    edit(EdtEAN13, pagina, "EdtEAN13", DataWork, "EAN13", 120);
    edit(EdtDUN14, pagina, "EdtDUN14", DataWork, "DUN14", 120);
    CbxUnidade = new QComboBox(pagina);
    CbxUnidade->setObjectName(QStringLiteral("CbxUnidade"));
    // Units outside the list may be typed. Being editable is also what gives the box a line edit,
    // which the textEdited connection below needs.
    CbxUnidade->setEditable(true);
    CbxUnidade->setFixedWidth(70);
    linha1->addWidget(Rotulado(QStringLiteral("ID"), EdtID, pagina));
    linha1->addWidget(Rotulado(QStringLiteral("Descrição"), EdtDescricao, pagina), 1);
    linha1->addWidget(Rotulado(QStringLiteral("Referencia"), EdtReferencia, pagina));
    linha1->addWidget(Rotulado(QStringLiteral("EAN13"), EdtEAN13, pagina));
    linha1->addWidget(Rotulado(QStringLiteral("DUN14"), EdtDUN14, pagina));
    linha1->addWidget(Rotulado(QStringLiteral("Unidade"), CbxUnidade, pagina));
    v->addLayout(linha1);

    // The unit box writes UNIDADE like a data-aware drop-down: the typed or chosen
    // text, in upper case.
    m_linkUnidade = new TFieldDataLink(CbxUnidade);
    m_linkUnidade->SetDataSource(DataWork);
    m_linkUnidade->SetFieldName(QStringLiteral("UNIDADE"));
    // Row to box. A missing field shows as an empty text. Signals are blocked so that showing the
    // row's value is not taken for a change made by the user.
    m_linkUnidade->OnDataChange = [this] {
        const TField* f = m_linkUnidade->Field();
        const QSignalBlocker bloqueio(CbxUnidade);
        CbxUnidade->setCurrentText(f ? f->AsString() : QString());
    };
    m_linkUnidade->OnStateChange = m_linkUnidade->OnDataChange;
    // Box to row. It runs when UpdateRecord is called on a modified link: at once after a choice
    // from the list, or from AtualizaCampos after typing. An empty box leaves UNIDADE null.
    m_linkUnidade->OnUpdateData = [this] {
        if (TField* f = m_linkUnidade->Field())
            DefineTexto(f, CbxUnidade->currentText().toUpper());
    };
    // Typing "cx" first turns the box's text into "CX". Edit then asks for the row to be put in
    // edit, and only if that succeeds is the link marked as modified, so that a later UpdateRecord
    // has something to write.
    auto unidadeMudou = [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto) {
            const QSignalBlocker bloqueio(CbxUnidade);
            CbxUnidade->setCurrentText(maiusculo);
        }
        if (m_linkUnidade->Edit())
            m_linkUnidade->Modified();
    };
    // A choice from the list is complete, so it is written to the row immediately. Typed text is
    // only marked as modified, because each keystroke may still be followed by another.
    connect(CbxUnidade, &QComboBox::textActivated, this, [this, unidadeMudou](const QString& t) {
        unidadeMudou(t);
        m_linkUnidade->UpdateRecord();
    });
    // textEdited reports only what the user types, not setCurrentText, so the rewriting in upper
    // case does not call the handler again.
    connect(CbxUnidade->lineEdit(), &QLineEdit::textEdited, this, unidadeMudou);

    // Groups, NCM, CEST, PIS/COFINS and kind.
    auto* linha2 = new QHBoxLayout;
    lookup(CbxGrupo, pagina, "CbxGrupo", DataWork, "GRUPO", DataGrupo, "ID", "DESCRICAO");
    CbxGrupo->setMinimumWidth(160);
    BtnGrupo = new TButton(QStringLiteral("..."), pagina);
    BtnGrupo->setObjectName(QStringLiteral("BtnGrupo"));
    BtnGrupo->setFixedWidth(28);
    BtnGrupo->OnClick = [this] { BtnGrupoClick(); };
    // Holds the group box and its "..." button together, so that Rotulado can put one caption
    // above the pair.
    auto* grupo = new QWidget(pagina);
    auto* hg = new QHBoxLayout(grupo);
    hg->setContentsMargins(0, 0, 0, 0);
    hg->addWidget(CbxGrupo, 1);
    hg->addWidget(BtnGrupo);
    lookup(
        CbxSubGrupo, pagina, "CbxSubGrupo", DataWork, "SUBGRUPO", DataSubGrupo, "ID", "DESCRICAO");
    CbxSubGrupo->setMinimumWidth(160);
    edit(EdtEmbalagem, pagina, "EdtEmbalagem", DataWork, "QUANT_CAIXA", 80);
    edit(EdtNCM, pagina, "EdtNCM", DataWork, "CODIGO_NCM", 90);
    edit(EdtExcecao, pagina, "EdtExcecao", DataWork, "EXCECAO_NCM", 55);
    // The exception number is filled in by EdtNCMExit along with the code chosen in the NCM table,
    // so it is not typed here.
    SomenteLeitura(EdtExcecao);
    lookup(CbxCest, pagina, "CbxCest", DataWork, "COD_CEST", DataCest, "CEST", "CEST;DESCRICAO");
    linha2->addWidget(Rotulado(QStringLiteral("Grupo"), grupo, pagina), 1);
    linha2->addWidget(Rotulado(QStringLiteral("Sub-Grupos"), CbxSubGrupo, pagina), 1);
    linha2->addWidget(Rotulado(QStringLiteral("Embalagem"), EdtEmbalagem, pagina));
    linha2->addWidget(Rotulado(QStringLiteral("Cód. NCM"), EdtNCM, pagina));
    linha2->addWidget(Rotulado(QStringLiteral("Exceção"), EdtExcecao, pagina));
    linha2->addWidget(Rotulado(QStringLiteral("CEST"), CbxCest, pagina), 1);
    v->addLayout(linha2);

    auto* linha3 = new QHBoxLayout;
    lookup(CbxCSTPis, pagina, "CbxCSTPis", DataWork, "CST_PIS", DataPisCofins, "COD_CST_PIS_COFINS",
        "COD_CST_PIS_COFINS;DESCRICAO");
    lookup(CbxCSTCofins, pagina, "CbxCSTCofins", DataWork, "CST_COFINS", DataPisCofins,
        "COD_CST_PIS_COFINS", "COD_CST_PIS_COFINS;DESCRICAO");
    RgTipoProduto = new TDBRadioGroup(pagina);
    RgTipoProduto->setObjectName(QStringLiteral("RgTipoProduto"));
    RgTipoProduto->setTitle(QStringLiteral(" Tipo de Produto "));
    RgTipoProduto->SetColumns(2);
    RgTipoProduto->SetItems({ QStringLiteral(" Normal"), QStringLiteral("Composto") });
    // These texts are what TIPOPROD receives. DataWorkDataChange enables the composition button
    // for "1" only, so the values and that test must change together.
    RgTipoProduto->SetValues({ QStringLiteral("0"), QStringLiteral("1") });
    RgTipoProduto->SetDataSource(DataWork);
    RgTipoProduto->SetDataField(QStringLiteral("TIPOPROD"));
    linha3->addWidget(Rotulado(QStringLiteral("CST Pis"), CbxCSTPis, pagina), 1);
    linha3->addWidget(Rotulado(QStringLiteral("CST Cofins"), CbxCSTCofins, pagina), 1);
    linha3->addWidget(RgTipoProduto);
    v->addLayout(linha3);

    // Taxes, commission bands, values, kind of taxation and internal taxation.
    auto* linha4 = new QHBoxLayout;
    auto* esquerda = new QVBoxLayout;
    GrpTributacao = new QGroupBox(QStringLiteral(" Tributação "), pagina);
    GrpTributacao->setObjectName(QStringLiteral("GrpTributacao"));
    {
        auto* g = new QGridLayout(GrpTributacao);
        // The table holds the addresses of the member pointers, since the controls do not exist
        // yet; the loop creates each one through its address. Adding a line here is enough to get
        // a bound and captioned edit.
        const struct {
            TDBEdit** e;
            const char* nome;
            const char* campo;
            const char* rotulo;
        } itens[] = {
            { &EdtAliqICMS, "EdtAliqICMS", "ALIQUOTA_ICMS", "Aliq. ICMS" },
            { &EdtAliqIPI, "EdtAliqIPI", "ALIQUOTA_IPI", "Aliq. IPI" },
            { &EdtAliqPis, "EdtAliqPis", "ALIQUOTA_PIS", "Aliq. Pis" },
            { &EdtAliqCofins, "EdtAliqCofins", "ALIQUOTA_COFINS", "Aliq. Cofins" },
            { &EdtMVA, "EdtMVA", "MVA", "MVA" },
            { &EdtRedBase, "EdtRedBase", "REDUCAO_BASE", "Red. Base" },
        };
        int i = 0;
        for (const auto& it : itens) {
            edit(*it.e, GrpTributacao, it.nome, DataWork, it.campo, 80);
            // Three controls to a row, in table order: MVA is entry 4, so it lands on row 4 / 3 =
            // 1 and column 4 % 3 = 1.
            g->addWidget(
                Rotulado(QString::fromUtf8(it.rotulo), *it.e, GrpTributacao), i / 3, i % 3);
            ++i;
        }
    }
    esquerda->addWidget(GrpTributacao);
    GrpComissao = new QGroupBox(QStringLiteral(" Faixa de Comissão "), pagina);
    GrpComissao->setObjectName(QStringLiteral("GrpComissao"));
    {
        auto* g = new QVBoxLayout(GrpComissao);
        GridComissao = new TDBGrid(GrpComissao);
        GridComissao->setObjectName(QStringLiteral("GridComissao"));
        GridComissao->SetDataSource(DataComissao);
        // The bands are typed directly in the grid. Enter inside it commits the cell and saves the
        // bands, as handled in FormKeyDown.
        GridComissao->SetReadOnly(false);
        GridComissao->AddColumn(QStringLiteral("FAIXA_INI"), QStringLiteral("Minimo"), 80);
        GridComissao->AddColumn(QStringLiteral("FAIXA_FIM"), QStringLiteral("Máximo"), 80);
        GridComissao->AddColumn(QStringLiteral("COMISSAO"), QStringLiteral("Comissão"), 70);
        GridComissao->setMinimumHeight(90);
        g->addWidget(GridComissao);
    }
    esquerda->addWidget(GrpComissao, 1);
    linha4->addLayout(esquerda, 3);

    GrpValores = new QGroupBox(QStringLiteral(" Valores "), pagina);
    GrpValores->setObjectName(QStringLiteral("GrpValores"));
    {
        auto* g = new QGridLayout(GrpValores);
        // Like the table above, with a data source per line, because the stock quantity comes from
        // the stock row and not from the product.
        const struct {
            TDBEdit** e;
            const char* nome;
            TDataSource* fonte;
            const char* campo;
            const char* rotulo;
        } itens[] = {
            { &EdtPrecoCompra, "EdtPrecoCompra", DataWork, "PRECO_COMPRA", "R$Compra" },
            { &EdtMargemLucro, "EdtMargemLucro", DataWork, "MARGEM_LUCRO", "%Lucro" },
            { &EdtPrecoVenda, "EdtPrecoVenda", DataWork, "PRECO_VENDA", "R$Venda" },
            { &EdtPercDesc, "EdtPercDesc", DataWork, "PERC_DESC", "Desc.máx." },
            { &EdtPercCom, "EdtPercCom", DataWork, "PERC_COM", "Comissão" },
            { &EdtEstoque, "EdtEstoque", DataEstoque, "QUANTIDADE", "Estoque" },
            { &EdtFrete, "EdtFrete", DataWork, "FRETE", "Frete" },
            { &EdtCustoOper, "EdtCustoOper", DataWork, "CUSTO_OPER", "Custos Op." },
            { &EdtOutrasDesp, "EdtOutrasDesp", DataWork, "OUTRAS_DESP", "Outras desp." },
            { &EdtAliqSSimples, "EdtAliqSSimples", DataWork, "ALIQ_SSIMPLES", "Aliq.S.Simples" },
        };
        int i = 0;
        for (const auto& it : itens) {
            edit(*it.e, GrpValores, it.nome, it.fonte, it.campo, 90);
            g->addWidget(Rotulado(QString::fromUtf8(it.rotulo), *it.e, GrpValores), i / 2, i % 2);
            ++i;
        }
        // The quantity is display only; a manual correction goes through ActAcertarEstoqueExecute,
        // which saves the stock row apart from the product.
        SomenteLeitura(EdtEstoque);
        BtnCalcular = new TButton(QStringLiteral("Calcular Valores"), GrpValores);
        BtnCalcular->setObjectName(QStringLiteral("BtnCalcular"));
        BtnCalcular->OnClick = [this] { BtnCalcularClick(); };
        // The ten values above fill rows 0 to 4 two by two, which leaves row 5 free for the button
        // across both columns. An eleventh value would fall on row 5 as well, and the button would
        // have to move down.
        g->addWidget(BtnCalcular, 5, 0, 1, 2);
    }
    linha4->addWidget(GrpValores, 2);

    auto* direita = new QVBoxLayout;
    RgTributacao = new TDBRadioGroup(pagina);
    RgTributacao->setObjectName(QStringLiteral("RgTributacao"));
    RgTributacao->setTitle(QStringLiteral(" Tipo de Tributação "));
    RgTributacao->SetItems({ QStringLiteral("0 - Isento"), QStringLiteral("1 - Sub. Tributária"),
        QStringLiteral("2 - Tributado"), QStringLiteral("3 - Não Tributado"),
        QStringLiteral("4 - Serviço") });
    // The stored values equal the digits in front of the captions. FormShow writes the same
    // numbers to TRIBUTACAO when it derives the kind of taxation from an ICMS situation.
    RgTributacao->SetValues({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3"), QStringLiteral("4") });
    RgTributacao->SetDataSource(DataWork);
    RgTributacao->SetDataField(QStringLiteral("TRIBUTACAO"));
    direita->addWidget(RgTributacao);
    GrpTribInterna = new QGroupBox(QStringLiteral(" Tributação Interna "), pagina);
    GrpTribInterna->setObjectName(QStringLiteral("GrpTribInterna"));
    {
        auto* g = new QGridLayout(GrpTribInterna);
        edit(EdtIndiceA, GrpTribInterna, "EdtIndiceA", DataWork, "INDICEA", 60);
        lookup(CbxCFOP, GrpTribInterna, "CbxCFOP", DataWork, "CFOP_INTERNO", DataCFOP, "CFCOD",
            "CFCOD;CFNOME");
        lookup(CbxCST, GrpTribInterna, "CbxCST", DataWork, "CST_INTERNO", DataCST, "CODIGO",
            "CODIGO;DESCRICAO");
        lookup(CbxCSOSN, GrpTribInterna, "CbxCSOSN", DataWork, "CSOSN_INTERNO", DataCSOSN, "CODIGO",
            "CODIGO;DESCRICAO");
        for (TDBLookupComboBox* c : { CbxCFOP, CbxCST, CbxCSOSN })
            c->setFixedWidth(90);
        g->addWidget(Rotulado(QStringLiteral("Índice(A)"), EdtIndiceA, GrpTribInterna), 0, 0);
        g->addWidget(Rotulado(QStringLiteral("CFOP"), CbxCFOP, GrpTribInterna), 0, 1);
        g->addWidget(Rotulado(QStringLiteral("CST"), CbxCST, GrpTribInterna), 1, 0);
        g->addWidget(Rotulado(QStringLiteral("CSOSN"), CbxCSOSN, GrpTribInterna), 1, 1);
    }
    direita->addWidget(GrpTribInterna);
    direita->addStretch();
    linha4->addLayout(direita, 2);
    v->addLayout(linha4, 1);

    // Fixed asset, options, colour and size, picture.
    auto* linha5 = new QHBoxLayout;
    GrpAtivoPermanente = new QGroupBox(QStringLiteral(" Ativo Permanente "), pagina);
    GrpAtivoPermanente->setObjectName(QStringLiteral("GrpAtivoPermanente"));
    {
        auto* g = new QGridLayout(GrpAtivoPermanente);
        edit(EdtProdPrincipal, GrpAtivoPermanente, "EdtProdPrincipal", DataWork, "IDPRODPRINCIPAL",
            80);
        edit(EdtVidaUtil, GrpAtivoPermanente, "EdtVidaUtil", DataWork, "VIDAUTIL_MESES", 60);
        // This memo is not data-aware. DataWorkDataChange copies PROD_FINALIDADE into it, and
        // MemoFinalidadeExit copies the text back when the memo is left or the product is
        // confirmed.
        MemoFinalidade = new QPlainTextEdit(GrpAtivoPermanente);
        MemoFinalidade->setObjectName(QStringLiteral("MemoFinalidade"));
        MemoFinalidade->setFixedHeight(48);
        // At most 250 characters, the width of the column.
        connect(MemoFinalidade, &QPlainTextEdit::textChanged, this, [this] {
            const QString texto = MemoFinalidade->toPlainText();
            if (texto.size() > 250) {
                // Replacing the text would emit textChanged again from inside its own handler;
                // blocking the signals prevents that. What is cut is the end of the text, even
                // when the extra characters were inserted in the middle.
                const QSignalBlocker bloqueio(MemoFinalidade);
                MemoFinalidade->setPlainText(texto.left(250));
                MemoFinalidade->moveCursor(QTextCursor::End);
            }
        });
        g->addWidget(
            Rotulado(QStringLiteral("Produto"), EdtProdPrincipal, GrpAtivoPermanente), 0, 0);
        g->addWidget(Rotulado(QStringLiteral("Vida útil"), EdtVidaUtil, GrpAtivoPermanente), 0, 1);
        g->addWidget(
            Rotulado(QStringLiteral("Finalidade"), MemoFinalidade, GrpAtivoPermanente), 1, 0, 1, 2);
    }
    linha5->addWidget(GrpAtivoPermanente, 2);

    GrpOpcoes = new QGroupBox(QStringLiteral("Outras Opções"), pagina);
    GrpOpcoes->setObjectName(QStringLiteral("GrpOpcoes"));
    {
        auto* g = new QGridLayout(GrpOpcoes);
        g->setVerticalSpacing(2);
        // Each line gives the text stored for ticked and for unticked. The pairs differ: "T" means
        // ticked for ATIVO but unticked for IPPT and IAT, while the remaining options use "S" and
        // "N". Code that tests one of these fields must use that field's own pair.
        const struct {
            TDBCheckBox** c;
            const char* nome;
            const char* rotulo;
            const char* campo;
            const char* marcado;
            const char* desmarcado;
        } itens[] = {
            { &ChkAtivo, "ChkAtivo", "Ativo", "ATIVO", "T", "F" },
            { &ChkFracionado, "ChkFracionado", "Fracionada", "FRACIONADO", "S", "N" },
            { &ChkEditaDescPed, "ChkEditaDescPed", "Mudar Descrição Ped.", "EDITA_DESC_PED", "S",
                "N" },
            { &ChkCombustivel, "ChkCombustivel", "Combustível", "COMBUSTIVEL", "S", "N" },
            { &ChkControlarEstoque, "ChkControlarEstoque", "Controlar Estoque", "CONTROLAR_ESTOQUE",
                "S", "N" },
            { &ChkPesavel, "ChkPesavel", "Pesável", "PESAVEL", "S", "N" },
            { &ChkAGranel, "ChkAGranel", "A Granel", "A_GRANEL", "S", "N" },
            { &ChkBensConsumo, "ChkBensConsumo", "Bens de Consumo", "BENS_CONSUMO", "S", "N" },
            { &ChkProdComponente, "ChkProdComponente", "Tipo Prod.Componente", "PROD_COMPONENTE",
                "S", "N" },
            { &ChkItemACompor, "ChkItemACompor", "Item de Composição", "ITEM_A_COMPOR", "S", "N" },
            { &ChkIPPT, "ChkIPPT", "Produção Propria", "IPPT", "P", "T" },
            { &ChkIAT, "ChkIAT", "Arredondamento", "IAT", "A", "T" },
        };
        int i = 0;
        for (const auto& it : itens) {
            auto* c = new TDBCheckBox(QString::fromUtf8(it.rotulo), GrpOpcoes);
            c->setObjectName(QString::fromLatin1(it.nome));
            c->SetDataSource(DataWork);
            c->SetDataField(QString::fromLatin1(it.campo));
            c->SetValueChecked(QString::fromLatin1(it.marcado));
            c->SetValueUnchecked(QString::fromLatin1(it.desmarcado));
            *it.c = c;
            // Filled column by column, four to a column: entry 5, "Pesável", goes to row 5 % 4 = 1
            // and column 5 / 4 = 1.
            g->addWidget(c, i % 4, i / 4);
            ++i;
        }
    }
    linha5->addWidget(GrpOpcoes, 3);

    auto* corTamanho = new QVBoxLayout;
    GrpCor = new QGroupBox(QStringLiteral(" Cor do produto "), pagina);
    GrpCor->setObjectName(QStringLiteral("GrpCor"));
    {
        auto* h = new QHBoxLayout(GrpCor);
        lookup(CbxCor, GrpCor, "CbxCor", DataWork, "ID_COR", DataCores, "ID", "NOME");
        BtnCor = new TButton(QStringLiteral("..."), GrpCor);
        BtnCor->setObjectName(QStringLiteral("BtnCor"));
        BtnCor->setFixedWidth(28);
        BtnCor->OnClick = [this] { BtnCorClick(); };
        h->addWidget(CbxCor, 1);
        h->addWidget(BtnCor);
    }
    corTamanho->addWidget(GrpCor);
    GrpTamanho = new QGroupBox(QStringLiteral(" Tamanho do produt "), pagina);
    GrpTamanho->setObjectName(QStringLiteral("GrpTamanho"));
    {
        auto* h = new QHBoxLayout(GrpTamanho);
        lookup(CbxTamanho, GrpTamanho, "CbxTamanho", DataWork, "ID_TAMANHO", DataTamanho, "ID",
            "NUMERO;METRAGEM");
        // Bound to the list of sizes, not to the product, so it shows the metreage of the list's
        // current row. It is locked below so that a size record cannot be altered from this
        // window.
        edit(EdtMetragem, GrpTamanho, "EdtMetragem", DataTamanho, "METRAGEM", 70);
        SomenteLeitura(EdtMetragem);
        BtnTamanho = new TButton(QStringLiteral("..."), GrpTamanho);
        BtnTamanho->setObjectName(QStringLiteral("BtnTamanho"));
        BtnTamanho->setFixedWidth(28);
        BtnTamanho->OnClick = [this] { BtnTamanhoClick(); };
        h->addWidget(CbxTamanho, 1);
        h->addWidget(EdtMetragem);
        h->addWidget(BtnTamanho);
    }
    corTamanho->addWidget(GrpTamanho);
    linha5->addLayout(corTamanho, 2);

    auto* imagem = new QVBoxLayout;
    ImgProduto = new QLabel(pagina);
    ImgProduto->setObjectName(QStringLiteral("ImgProduto"));
    ImgProduto->setFixedSize(130, 100);
    ImgProduto->setFrameShape(QFrame::Box);
    ImgProduto->setAlignment(Qt::AlignCenter);
    // The picture is stretched to fill the label's fixed 130 by 100, whatever its own proportions.
    ImgProduto->setScaledContents(true);
    BtnImagem = new TButton(QStringLiteral("Imagem do Produto"), pagina);
    BtnImagem->setObjectName(QStringLiteral("BtnImagem"));
    BtnImagem->OnClick = [this] { BtnImagemClick(); };
    imagem->addWidget(ImgProduto);
    imagem->addWidget(BtnImagem);
    linha5->addLayout(imagem);
    v->addLayout(linha5);

    // Buttons.
    auto* botoes = new QHBoxLayout;
    auto botao = [pagina](TButton*& b, const char* nome, const QString& titulo) {
        b = new TButton(titulo, pagina);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumSize(130, 30);
    };
    // The caption is left empty because SetAction supplies it, here "F8 - Fornecedores". The
    // confirm and cancel buttons below work the same way.
    botao(BtnFornecedores, "BtnFornecedores", QString());
    BtnFornecedores->SetAction(ActFornecedores);
    botao(BtnComposicao, "BtnComposicao", QStringLiteral("Composição"));
    BtnComposicao->OnClick = [this] { BtnComposicaoClick(); };
    botao(BtnIsentar, "BtnIsentar", QStringLiteral("Isentar Trib/Aliq Simples"));
    BtnIsentar->OnClick = [this] { BtnIsentarClick(); };
    botao(BtnConfirmar, "BtnConfirmar", QString());
    BtnConfirmar->SetAction(ActConfirmar);
    botao(BtnCancelar, "BtnCancelar", QString());
    BtnCancelar->SetAction(ActCancelar);
    botoes->addWidget(BtnFornecedores);
    botoes->addWidget(BtnComposicao);
    botoes->addWidget(BtnIsentar);
    botoes->addStretch();
    botoes->addWidget(BtnConfirmar);
    botoes->addWidget(BtnCancelar);
    v->addLayout(botoes);

    PopupMenu1 = new QMenu(pagina);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ActAcertarEstoque);
    PopupMenu1->addAction(ActGerarEstoque);
    // With this policy the page emits a signal in place of opening a menu. The position arrives in
    // page coordinates, so it is converted to screen coordinates before the menu is shown.
    pagina->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pagina, &QWidget::customContextMenuRequested, this,
        [this, pagina](const QPoint& p) { PopupMenu1->popup(pagina->mapToGlobal(p)); });

    // Leaving the bar code, the NCM and the purpose is seen by eventFilter: the window
    // watches every event of the application while it is shown.
    return pagina;
}

// Builds the page of rates per state. The grid and the panel below it share DataAliquota, so the
// panel always edits the grid's current row. The panel is usable only between an insertion or
// double click and its own confirm or cancel button.
QWidget* TFrmCadProdutos::CriaPaginaAliquotas()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabAliquotas"));
    auto* v = new QVBoxLayout(pagina);
    GridAliquotas = new TDBGrid(pagina);
    GridAliquotas->setObjectName(QStringLiteral("GridAliquotas"));
    GridAliquotas->SetDataSource(DataAliquota);
    GridAliquotas->SetRowSelect(true);
    GridAliquotas->AddColumn(QStringLiteral("UF"), QStringLiteral("UF"), 40);
    GridAliquotas->AddColumn(QStringLiteral("CST"), QStringLiteral("CST"), 50);
    GridAliquotas->AddColumn(QStringLiteral("CFOP"), QStringLiteral("CFOP"), 60);
    GridAliquotas->AddColumn(QStringLiteral("ALIQUOTA"), QStringLiteral("Aliquota"), 80);
    GridAliquotas->AddColumn(QStringLiteral("REDUCAO_BASE"), QStringLiteral("Redução"), 80);
    GridAliquotas->AddColumn(QStringLiteral("CSOSN"), QStringLiteral("CSOSN"), 60);
    GridAliquotas->OnDblClick = [this] { GridAliquotasDblClick(); };
    v->addWidget(GridAliquotas, 1);

    // The grid's own menu; Ins and Del act only while the grid has the focus.
    ActInserirAliquota = new TAction(GridAliquotas);
    ActInserirAliquota->setObjectName(QStringLiteral("ActInserirAliquota"));
    ActInserirAliquota->SetCaption(QStringLiteral("Inserir Aliquota para o produto"));
    ActInserirAliquota->SetShortCut(Qt::Key_Insert);
    ActDeletarAliquota = new TAction(GridAliquotas);
    ActDeletarAliquota->setObjectName(QStringLiteral("ActDeletarAliquota"));
    ActDeletarAliquota->SetCaption(QStringLiteral("Deletar Aliquota do produto"));
    ActDeletarAliquota->SetShortCut(Qt::Key_Delete);
    PopupAliquotas = new QMenu(GridAliquotas);
    PopupAliquotas->setObjectName(QStringLiteral("PopupAliquotas"));
    for (TAction* a : { ActInserirAliquota, ActDeletarAliquota }) {
        // Limited to the grid itself, so Del pressed in one of the panel's edits removes a
        // character there and not the whole rate row.
        a->setShortcutContext(Qt::WidgetShortcut);
        // A widget shortcut works only if the action has been added to that widget; being in the
        // popup menu alone would not make the key respond while the grid has the focus.
        GridAliquotas->addAction(a);
        PopupAliquotas->addAction(a);
    }
    GridAliquotas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridAliquotas, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // For a scrolling view the requested position is relative to its viewport, so the
        // conversion starts from there and not from the grid's outer frame.
        PopupAliquotas->popup(GridAliquotas->viewport()->mapToGlobal(p));
    });

    PnAliquota = new QGroupBox(pagina);
    PnAliquota->setObjectName(QStringLiteral("PnAliquota"));
    auto* h = new QHBoxLayout(PnAliquota);
    CbxUF = new TDBLookupComboBox(PnAliquota);
    CbxUF->setObjectName(QStringLiteral("CbxUF"));
    CbxUF->SetDataSource(DataAliquota);
    CbxUF->SetDataField(QStringLiteral("UF"));
    CbxUF->SetListSource(DataUF);
    CbxUF->SetKeyField(QStringLiteral("UF"));
    CbxUF->SetListField(QStringLiteral("UF"));
    CbxUF->setFixedWidth(60);
    auto edit = [this, PnAliquota = PnAliquota](
                    TDBEdit*& e, const char* nome, const char* campo, int largura) {
        e = new TDBEdit(PnAliquota);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(DataAliquota);
        e->SetDataField(QString::fromLatin1(campo));
        e->setFixedWidth(largura);
    };
    edit(EdtAliqCST, "EdtAliqCST", "CST", 50);
    edit(EdtAliqCSOSN, "EdtAliqCSOSN", "CSOSN", 50);
    edit(EdtAliquota, "EdtAliquota", "ALIQUOTA", 80);
    edit(EdtAliqReducao, "EdtAliqReducao", "REDUCAO_BASE", 80);
    CbxAliqCFOP = new TDBLookupComboBox(PnAliquota);
    CbxAliqCFOP->setObjectName(QStringLiteral("CbxAliqCFOP"));
    CbxAliqCFOP->SetDataSource(DataAliquota);
    CbxAliqCFOP->SetDataField(QStringLiteral("CFOP"));
    CbxAliqCFOP->SetListSource(DataCFOP);
    CbxAliqCFOP->SetKeyField(QStringLiteral("CFCOD"));
    CbxAliqCFOP->SetListField(QStringLiteral("CFCOD;CFNOME"));
    CbxAliqCFOP->setMinimumWidth(200);
    h->addWidget(Rotulado(QStringLiteral("UF"), CbxUF, PnAliquota));
    h->addWidget(Rotulado(QStringLiteral("CST"), EdtAliqCST, PnAliquota));
    h->addWidget(Rotulado(QStringLiteral("CFOP"), CbxAliqCFOP, PnAliquota), 1);
    h->addWidget(Rotulado(QStringLiteral("CSOSN"), EdtAliqCSOSN, PnAliquota));
    h->addWidget(Rotulado(QStringLiteral("Aliquota"), EdtAliquota, PnAliquota));
    h->addWidget(Rotulado(QStringLiteral("Redução"), EdtAliqReducao, PnAliquota));
    // The panel has its own confirm and cancel pair. It saves or drops the rate row alone, while
    // the product being edited stays as it is.
    FrameConfirmaCancela1 = new TFrameConfirmaCancela(PnAliquota);
    FrameConfirmaCancela1->setObjectName(QStringLiteral("FrameConfirmaCancela1"));
    connect(FrameConfirmaCancela1->BtnConfirmar, &QToolButton::clicked, this,
        [this] { BtnConfirmarAliquotaClick(); });
    connect(FrameConfirmaCancela1->BtnCancelar, &QToolButton::clicked, this,
        [this] { BtnCancelarAliquotaClick(); });
    h->addWidget(FrameConfirmaCancela1);
    v->addWidget(PnAliquota);
    return pagina;
}

// ---------------------------------------------------------------------------
// Showing and closing
// ---------------------------------------------------------------------------

bool TFrmCadProdutos::Editando() const
{
    // Looks at the product only. A rate or commission row may be in edit while this returns false,
    // and the other way round.
    const TDataSetState estado = DmProdutos->CdsProdutos->State();
    return estado == dsEdit || estado == dsInsert;
}

// Text typed in an edit reaches the dataset only when its link is updated, normally on leaving the
// control. A function key acts without moving the focus, so actions that read the product's fields
// call this first. Links with nothing pending are asked too, in no particular order.
void TFrmCadProdutos::AtualizaCampos()
{
    for (TDBEdit* e : findChildren<TDBEdit*>())
        e->DataLink()->UpdateRecord();
    m_linkUnidade->UpdateRecord();
}

// Fills the unit box from a text file with one unit per line. On the first run the file is created
// with the built-in list; after that its contents decide, so units can be added or reordered
// outside the program.
void TFrmCadProdutos::CarregaUnidades()
{
    const QString arquivo = ExePath(QStringLiteral("Unid.txt"));
    TStringList unidades;
    if (!QFileInfo::exists(arquivo)) {
        for (const char* u : { "UN", "CX", "DZ", "PR", "FD", "PC", "LT", "VD", "M2", "M3", "CM",
                 "MM", "PA", "MT", "GG" })
            unidades.Add(QString::fromLatin1(u));
        unidades.SaveToFile(arquivo);
    }
    // Read back even when it has just been written, so both cases fill the box in the same way.
    // The order counts: NovoProduto gives a new product the first line, which is "UN" in the
    // built-in list.
    unidades.LoadFromFile(arquivo);
    // Clearing and refilling the box changes its current text. That must not be reported as a
    // choice by the user and end up in the product.
    const QSignalBlocker bloqueio(CbxUnidade);
    CbxUnidade->clear();
    for (int i = 0; i < unidades.Count(); ++i)
        CbxUnidade->addItem(unidades[i]);
}

void TFrmCadProdutos::MostraImagem(const QString& arquivo)
{
    // A file that cannot be read as an image gives a null pixmap, which leaves the label empty
    // without raising an error.
    ImgProduto->setPixmap(QPixmap(arquivo));
}

// The panel starts disabled in FormShow. ActInserirAliquotaExecute and a double click on the grid
// enable it; a successful confirmation or a cancellation disables it again.
void TFrmCadProdutos::HabilitaPainelAliquota(bool habilita)
{
    PnAliquota->setEnabled(habilita);
}

void TFrmCadProdutos::NovoProduto()
{
    // Expects the product to be a freshly appended row, since UNIDADE is overwritten without a
    // test. FormShow and ActIncluirExecute call it right after the insertion. With an empty unit
    // list, UNIDADE is left alone.
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (CbxUnidade->count() > 0)
        Campo(produtos, "UNIDADE")->SetAsString(CbxUnidade->itemText(0));
    // The column is required and the products module leaves it to this window; a new
    // product that never had its box ticked is not an item to compose.
    if (Campo(produtos, "ITEM_A_COMPOR")->IsNull())
        Campo(produtos, "ITEM_A_COMPOR")->SetAsString(QStringLiteral("N"));
}

// Keeps the subgroup list limited to the current product's group. It runs when the product
// changes, when the group changes and after the group window closes. Without a product the group
// passed is 0.
void TFrmCadProdutos::SubGruposDoProduto()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    const bool comProduto = produtos->Active() && !produtos->IsEmpty();
    DmProdutos->Dados_SubGrupo(comProduto ? Campo(produtos, "GRUPO")->AsInteger() : 0);
}

// Reacts to a change of GRUPO. The list has to be reloaded before the test, which asks whether the
// product's subgroup exists under the new group. With subgroup 12 chosen under group 3, a move to
// group 5 reloads the list for 5; if 12 is not in it, the field is cleared.
void TFrmCadProdutos::GrupoAlterado()
{
    SubGruposDoProduto();
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    TField* subgrupo = Campo(produtos, "SUBGRUPO");
    if (subgrupo->IsNull()
        || DmProdutos->CdsSubGrupo->Locate(QStringLiteral("ID"), subgrupo->AsInteger()))
        return;
    // This raises FieldChanged once more, for SUBGRUPO. The handler in FormShow reacts to GRUPO
    // only, so there is no loop.
    subgrupo->Clear();
}

// Runs in a fixed order: attach the datasets, connect the product's signals, open the product and
// its lists, put the product in edit or insert, and only then write the values handed over by an
// invoice. Fields can be written only after the product has entered one of those two states.
void TFrmCadProdutos::FormShow()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    DataWork->SetDataSet(produtos);
    DataEstoque->SetDataSet(DmProdutos->CdsEstoque.get());
    DataGrupo->SetDataSet(DmProdutos->CdsGrupo.get());
    DataSubGrupo->SetDataSet(DmProdutos->CdsSubGrupo.get());
    DataComissao->SetDataSet(DmTrevolo->CdsTabelaComissao.get());
    DataAliquota->SetDataSet(DmProdutos->CdsProduto_Aliquota.get());
    DataCFOP->SetDataSet(DmTrevolo->CdsCFOP.get());
    DataCST->SetDataSet(DmTrevolo->CdsCST.get());
    DataCSOSN->SetDataSet(DmTrevolo->CdsCSOSN.get());
    DataPisCofins->SetDataSet(DmProdutos->CdsCSTPisCofins.get());
    DataCest->SetDataSet(DmProdutos->CdsCest.get());
    DataUF->SetDataSet(DmClientes->CdsUF.get());
    DataNCM->SetDataSet(DmProdutos->CdsNCM.get());
    DataCores->SetDataSet(DmProdutos->CdsProdutoCor.get());
    DataTamanho->SetDataSet(DmProdutos->CdsProdutoTamanho.get());
    // The window may be shown more than once; the unique connection keeps a second FormShow from
    // doubling the calls. FormClose removes all of them again.
    connect(produtos, &TDataSet::Scrolled, this, &TFrmCadProdutos::DataWorkDataChange,
        Qt::UniqueConnection);
    connect(produtos, &TDataSet::RowsReset, this, &TFrmCadProdutos::DataWorkDataChange,
        Qt::UniqueConnection);
    connect(produtos, &TDataSet::FieldChanged, this, &TFrmCadProdutos::DataWorkDataChange,
        Qt::UniqueConnection);
    connect(produtos, &TDataSet::Scrolled, this, &TFrmCadProdutos::SubGruposDoProduto,
        Qt::UniqueConnection);
    connect(produtos, &TDataSet::RowsReset, this, &TFrmCadProdutos::SubGruposDoProduto,
        Qt::UniqueConnection);
    // Qt cannot apply a unique connection to a lambda, so this one depends on the disconnect in
    // FormClose to avoid piling up. The signal comes for any field and may carry no field at all,
    // hence both tests.
    connect(produtos, &TDataSet::FieldChanged, this, [this](TField* campo) {
        if (campo && campo->FieldName() == QLatin1String("GRUPO"))
            GrupoAlterado();
    });

    // Must come before the new product is created further down, because NovoProduto takes its
    // default unit from the filled box.
    CarregaUnidades();

    PageControl1->setCurrentIndex(0);
    // The result decides at the end of the loading whether the product is opened for editing or a
    // new one is appended. The stock, commission and rate queries that follow use the same id.
    const bool achou = DmProdutos->Dados_Produto(sIDProduto);
    DmProdutos->Dados_Estoque(sIDProduto, gIDEmpresa);
    DmProdutos->Dados_Grupo();
    SubGruposDoProduto();
    DmTrevolo->Dados_TabelaComissao(sIDProduto);
    DmTrevolo->Dados_CFOP();
    DmTrevolo->Dados_CST();
    DmTrevolo->Dados_CSOSN();
    DmProdutos->Dados_CST_Pis_Cofins();
    DmProdutos->Dados_NCM();
    DmProdutos->Dados_Cest(QString());
    DmProdutos->Dados_ProdCor();
    DmProdutos->Dados_ProdTamanho();
    DmClientes->Dados_UF();
    DmProdutos->Dados_Produto_Aliquota(sIDProduto, QString());

    HabilitaPainelAliquota(false);
    EdtEAN13->setFocus();
    GrpComissao->setEnabled(gTipoComissao == 2);

    const QString imagem = Campo(produtos, "PATH_IMAGEM")->AsString();
    if (gTipoEmpresa == 2 && !imagem.isEmpty() && QFileInfo::exists(imagem))
        MostraImagem(imagem);

    // In both cases the product ends up in edit or insert. Editando tests for this, and
    // EdtEAN13Exit does nothing without it.
    if (!achou) {
        produtos->Append();
        NovoProduto();
    } else {
        produtos->Edit();
    }

    // The product comes from an invoice item: the caller's x values replace what was loaded or
    // defaulted. An empty text clears its field, on an existing product too, and numbers are
    // written even when zero.
    if (sCadNFe) {
        auto texto = [produtos](const char* campo, const QString& valor) {
            DefineTexto(Campo(produtos, campo), valor);
        };
        texto("DESCRICAO", xDESCRICAO);
        texto("REFERENCIA", xREFERENCIA);
        texto("EAN13", xEAN13);
        texto("UNIDADE", xUNIDADE);
        texto("CODIGO_NCM", xCODIGO_NCM);
        texto("COD_CEST", xCODIGO_CEST);
        texto("CST_INTERNO", xCST_INTERNO);
        texto("CFOP_INTERNO", xCFOP_INTERNO);
        Campo(produtos, "ALIQUOTA_ICMS")->SetAsFloat(xALIQUOTA_ICMS);
        Campo(produtos, "ALIQUOTA_IPI")->SetAsFloat(xALIQUOTA_IPI);
        Campo(produtos, "PRECO_COMPRA")->SetAsFloat(xPRECO_COMPRA);
        Campo(produtos, "REDUCAO_BASE")->SetAsFloat(xREDUCAO_BASE);
        Campo(produtos, "MVA")->SetAsFloat(xMVA);
        Campo(produtos, "ALIQUOTA_PIS")->SetAsFloat(xALIQUOTA_PIS);
        Campo(produtos, "ALIQUOTA_COFINS")->SetAsFloat(xALIQUOTA_COFINS);
        // The ICMS situation's last two digits give the kind of taxation.
        static const struct {
            const char* par;
            int tributacao;
        } tabela[] = { { "00", 2 }, { "10", 1 }, { "20", 2 }, { "30", 0 }, { "40", 0 }, { "41", 3 },
            { "50", 2 }, { "51", 2 }, { "60", 1 }, { "70", 1 }, { "90", 2 } };
        // Skips the first of the three digits: "060" gives "60", which the table turns into
        // TRIBUTACAO 1, and "041" gives "41" and 3. A code of only two digits leaves a single
        // character here, matches nothing and keeps TRIBUTACAO as it was, as does any pair not in
        // the table.
        const QString par = xCST_INTERNO.mid(1, 2);
        for (const auto& t : tabela)
            if (par == QLatin1String(t.par))
                Campo(produtos, "TRIBUTACAO")->SetAsInteger(t.tributacao);
    }
    // Called directly once everything is filled in, so that the memo and the enabled state of the
    // fixed-asset group and composition button match the final values.
    DataWorkDataChange();
}

void TFrmCadProdutos::FormClose(TCloseAction& action)
{
    TFrmCadPadrao::FormClose(action);
    // The base class may refuse the closing. The datasets must then stay open, because the window
    // goes on using them.
    if (action == caNone)
        return;
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    // Read before the dataset is closed: this is how the caller learns the id of a new product, or
    // of one picked through the search.
    if (produtos->Active())
        sIDProduto = Campo(produtos, "ID")->AsInteger();
    // Removes every connection from the product to this window, including the lambda. It is done
    // before Close, so the signals sent while closing do not reach handlers that would read fields
    // or reload the subgroups.
    disconnect(produtos, nullptr, this, nullptr);
    produtos->Close();
    DmProdutos->CdsGrupo->Close();
    DmProdutos->CdsSubGrupo->Close();
    DmTrevolo->CdsTabelaComissao->Close();
    DmProdutos->CdsProduto_Aliquota->Close();
    DmTrevolo->CdsCFOP->Close();
    DmTrevolo->CdsCST->Close();
    DmClientes->CdsUF->Close();
    DmProdutos->CdsNCM->Close();
}

// Brings the parts that are not data-aware in line with the product. It runs when the product
// moves, is reloaded or has a field changed, so it must stay cheap and must not write to the
// product.
void TFrmCadProdutos::DataWorkDataChange()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    const QString finalidade = Campo(produtos, "PROD_FINALIDADE")->AsString();
    // While the user is typing in the memo its text is newer than the field and must not be
    // overwritten. The comparison also avoids resetting an unchanged text.
    if (!MemoFinalidade->hasFocus() && MemoFinalidade->toPlainText() != finalidade) {
        const QSignalBlocker bloqueio(MemoFinalidade);
        MemoFinalidade->setPlainText(finalidade);
    }
    // Fixed-asset data belongs to goods that are not resold: the "Bens de Consumo"
    // products.
    GrpAtivoPermanente->setEnabled(Campo(produtos, "BENS_CONSUMO")->AsString() == u"S");
    BtnComposicao->setEnabled(Campo(produtos, "TIPOPROD")->AsInteger() == 1);
}

// ---------------------------------------------------------------------------
// Keys and field exits
// ---------------------------------------------------------------------------

void TFrmCadProdutos::FormKeyPress(QChar& key)
{
    TeclaSeparadorDecimal(this, key);
}

void TFrmCadProdutos::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    // Other keys pass untouched. Enter normally moves on like Tab; the cases below are the
    // exceptions, and a key set to 0 has been dealt with here.
    if (!TeclaEnter(key))
        return;
    QWidget* foco = focusWidget();
    // The focus may be on the grid or on a cell editor inside it. The cell is committed first, as
    // GravaDados would otherwise save the row without the text still being typed.
    if (foco && (foco == GridComissao || GridComissao->isAncestorOf(foco))) {
        key = 0;
        GridComissao->CommitEdit();
        if (DmTrevolo->CdsTabelaComissao->Active())
            GravaDados(DmTrevolo->CdsTabelaComissao.get());
        return;
    }
    // Leads from the last of the values to the calculate button. BtnCalcularClick then moves the
    // focus to the confirm button, so the keyboard alone can finish the product.
    if (foco == EdtAliqSSimples) {
        key = 0;
        BtnCalcular->setFocus();
        return;
    }
    // These controls have their own use for Enter: a new line in a memo, a press on a button.
    // Turning it into Tab would take that away.
    if (foco == GridAliquotas || qobject_cast<QPlainTextEdit*>(foco)
        || qobject_cast<QAbstractButton*>(foco))
        return;
    TeclaEnterTab(this, key);
}

bool TFrmCadProdutos::eventFilter(QObject* watched, QEvent* event)
{
    // Checks run while the window is visible only, so focus changes during opening or closing do
    // not trigger them.
    if (event->type() == QEvent::FocusOut && isVisible()) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this window counts as leaving the field.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            if (watched == EdtEAN13)
                EdtEAN13Exit();
            else if (watched == EdtNCM)
                EdtNCMExit();
            else if (watched == MemoFinalidade)
                MemoFinalidadeExit();
        }
    }
    // The event is always passed on, so the control still handles its own loss of focus after the
    // exit routine has run.
    return TFrmCadPadrao::eventFilter(watched, event);
}

// Copies the memo into the product. Called when the memo loses the focus and again by
// ActConfirmarExecute, since confirming with a function key leaves the focus where it is.
void TFrmCadProdutos::MemoFinalidadeExit()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    const QString texto = MemoFinalidade->toPlainText();
    TField* campo = Campo(produtos, "PROD_FINALIDADE");
    // Without a difference the product is not put in edit, so merely passing through the memo does
    // not mark it as changed.
    if (campo->AsString() == texto)
        return;
    if (!Editando())
        produtos->Edit();
    DefineTexto(campo, texto);
}

// Checks a filled bar code or generates an empty one, depending on two program settings. The code
// is left alone without a check when checking is off, when it has no digits, when it equals the
// product's id or when its value has at most five digits.
void TFrmCadProdutos::EdtEAN13Exit()
{
    if (!Editando())
        return;
    // The exit is seen before the edit has handled it, so the typed text is written to the field
    // here before being read back.
    EdtEAN13->DataLink()->UpdateRecord();
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    const QString ean = Campo(produtos, "EAN13")->AsString().trimmed();
    const int id = Campo(produtos, "ID")->AsInteger();
    if (!ean.isEmpty()) {
        // Both conditions must hold for the check: the setting is "S" and PESAVEL is exactly "N".
        // A product with PESAVEL still empty is not checked either.
        if (gVerificaGTIN != u"S" || Campo(produtos, "PESAVEL")->AsString() != u"N")
            return;
        bool temDigitos = false;
        for (const QChar c : ean)
            temDigitos = temDigitos || c.isDigit();
        // Lets through a text in place of a number, such as "SEM GTIN".
        if (!temDigitos)
            return;
        qint64 valor = 0;
        try {
            valor = StrToInt64(ean);
        } catch (const EConvertError& erro) {
            // A code with letters among its digits: the conversion error, as the
            // application shows it.
            Application->HandleException(erro);
            VoltaFoco(EdtEAN13);
            return;
        }
        // Codes for internal use are accepted as they are. "0000000001234" has the value 1234,
        // which is only four digits long, and a code built from the product's own id passes
        // whatever its length. "7891000100103" matches neither case and goes on to the validator.
        if (valor == id || QString::number(valor).size() <= 5)
            return;
        ACBrValidador1.SetDocumento(ean);
        if (!ACBrValidador1.Validar()) {
            MessageDlg(ACBrValidador1.MsgErro(), TMsgDlgType::mtError, mbOK);
            // With the text selected, the next thing typed replaces the rejected code once the
            // focus is back.
            EdtEAN13->selectAll();
            VoltaFoco(EdtEAN13);
        }
    } else if (gGerarGTIN == u"S") {
        // The code is built from the product's id with a width of 13, which is why the branch
        // above accepts a value equal to the id.
        Campo(produtos, "EAN13")->SetAsString(CompletaZerosEsquerda(QString::number(id), 13));
    }
}

// Leaving the NCM empty opens the NCM table to choose from; a chosen code is validated and used to
// narrow the CEST list. After that any code, chosen or typed, must be found by Dados_NCM together
// with its exception number. A failure warns the user and returns the focus to the field.
void TFrmCadProdutos::EdtNCMExit()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    EdtNCM->DataLink()->UpdateRecord();
    const QString aviso
        = QStringLiteral("O código NCM informação não possui no cadastro. Verifique!");
    TField* ncm = Campo(produtos, "CODIGO_NCM");
    if (ncm->AsString().isEmpty()) {
        // The chosen code is written to the product, so the table is offered only while the
        // product can be changed.
        if (!Editando())
            return;
        auto tabela = std::make_unique<TFrmTabNCM>(this);
        tabela->exec();
        // If the table returns no code, the field becomes null and both checks below are skipped,
        // so the user can leave the NCM empty.
        DefineTexto(ncm, tabela->sCodigo);
        Campo(produtos, "EXCECAO_NCM")->SetAsInteger(tabela->sExcecao);
        tabela.reset();
        const QString codigo = ncm->AsString();
        if (!codigo.isEmpty()) {
            // Stands in when the fiscal module's component is not available. It is declared in
            // this block because the pointer below may refer to it until the validation is done.
            TACBrNCMs local;
            const TACBrNCMs* componente = m_ncms ? m_ncms : &local;
            if (componente->Validar(codigo)) {
                // When no CEST belongs to the code, the list is loaded again with the same call
                // FormShow makes, so the box is not left without rows.
                if (!DmProdutos->Dados_Cest(codigo))
                    DmProdutos->Dados_Cest(QString());
            } else {
                MessageDlg(aviso, TMsgDlgType::mtWarning, mbOK);
                VoltaFoco(EdtNCM);
                return;
            }
        }
    }
    // A typed code comes straight here. The exception number takes part in the search, so the same
    // code may be found with one exception and not with another.
    if (!ncm->AsString().isEmpty()
        && !DmProdutos->Dados_NCM(ncm->AsString(), Campo(produtos, "EXCECAO_NCM")->AsInteger())) {
        MessageDlg(aviso, TMsgDlgType::mtWarning, mbOK);
        VoltaFoco(EdtNCM);
    }
}

// ---------------------------------------------------------------------------
// Registration actions
// ---------------------------------------------------------------------------

void TFrmCadProdutos::ActIncluirExecute(TAction* sender)
{
    PageControl1->setCurrentIndex(0);
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    // Recorded before the base class acts. If a product was already being typed, the defaults must
    // not be applied again, or its chosen unit would be replaced by the first one of the list.
    const bool novo = !Editando();
    TFrmCadPadrao::ActIncluirExecute(sender);
    if (novo && produtos->State() == dsInsert)
        NovoProduto();
    // Loads the bands of the row now current; for a new product its ID must already have been
    // assigned when the row was appended.
    DmTrevolo->Dados_TabelaComissao(Campo(produtos, "ID")->AsInteger());
    EdtDescricao->setFocus();
}

// Saves the product and closes the window. Pending text is written first, then the values are
// checked and completed, and the base class does the saving. The steps after that need a product
// that is already in the database. A check that fails returns early with the window open.
void TFrmCadProdutos::ActConfirmarExecute(TAction* sender)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    AtualizaCampos();
    MemoFinalidadeExit();
    // Only a missing price is refused here; a typed zero is accepted. BtnCalcularClick has the
    // same rule.
    if (Campo(produtos, "PRECO_COMPRA")->IsNull()) {
        MessageDlg(QStringLiteral("É necessário informar um valor para o preço de compra"),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // A negative sale price would charge the customer less than nothing.
    if (Campo(produtos, "PRECO_VENDA")->AsFloat() < 0) {
        QString rotulo;
        // Takes the caption from the screen, "R$Venda", through the buddy set by Rotulado, so the
        // message follows any change of the label.
        for (const QLabel* l : findChildren<QLabel*>())
            if (l->buddy() == EdtPrecoVenda)
                rotulo = l->text();
        MessageDlg(QStringLiteral("O campo \"%1\" não pode ser negativo.").arg(rotulo),
            TMsgDlgType::mtWarning, mbOK);
        // The page holding the field is brought to the front first, since a control on a hidden
        // page cannot receive the focus.
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->widget(i)->isAncestorOf(EdtPrecoVenda))
                PageControl1->setCurrentIndex(i);
        EdtPrecoVenda->setFocus();
        EdtPrecoVenda->selectAll();
        return;
    }
    // Values left blank are stored as zero. BtnCalcularClick has the same list, so a new component
    // of the price has to be added in both places.
    for (const char* nome :
        { "MARGEM_LUCRO", "FRETE", "OUTRAS_DESP", "CUSTO_OPER", "ALIQ_SSIMPLES" }) {
        if (Campo(produtos, nome)->IsNull()) {
            if (!Editando())
                produtos->Edit();
            Campo(produtos, nome)->SetAsFloat(0);
        }
    }
    TFrmCadPadrao::ActConfirmarExecute(sender);
    // A refused save leaves the product in edit (or its changes pending) and already
    // told the user why; the window stays open so nothing typed is lost.
    if (Editando() || produtos->ChangeCount() > 0)
        return;

    DmTrevolo->GravaPDVNaoSincronizado();

    const int id = Campo(produtos, "ID")->AsInteger();
    // A product needs a stock row for the current company. A new one has none, so it is created
    // with quantity 0 and then the product and its stock are read again.
    if (!DmProdutos->Dados_Estoque(id, gIDEmpresa)) {
        GeraEstoqueEmpresa(id, gIDEmpresa, 0);
        DmProdutos->Dados_Produto(id);
        DmProdutos->Dados_Estoque(id, gIDEmpresa);
    }

    // For an invoice item the rate of the supplier's state is saved too, built from the same x
    // values as the product. The set is opened first if needed, because Append requires an open
    // dataset.
    if (sCadNFe) {
        TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
        if (!aliquotas->Active())
            DmProdutos->Dados_Produto_Aliquota(id, QString());
        aliquotas->Append();
        DefineTexto(Campo(aliquotas, "UF"), xUF_Fornec);
        DefineTexto(Campo(aliquotas, "CST"), xCST_INTERNO);
        DefineTexto(Campo(aliquotas, "CFOP"), xCFOP_INTERNO);
        Campo(aliquotas, "ALIQUOTA")->SetAsFloat(xALIQUOTA_ICMS);
        Campo(aliquotas, "REDUCAO_BASE")->SetAsFloat(xREDUCAO_BASE);
        GravaDados(aliquotas);
    }
    // Goes through FormClose, which leaves the product's id in sIDProduto for the caller.
    Close();
}

void TFrmCadProdutos::ActCancelarExecute(TAction* sender)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    const bool novo = produtos->Active() && produtos->State() == dsInsert;
    // Taken before the base class cancels, because the inserted row and its ID are gone
    // afterwards. It is only needed for a new product; an existing one keeps its rates and bands.
    const int id = novo ? Campo(produtos, "ID")->AsInteger() : 0;
    TFrmCadPadrao::ActCancelarExecute(sender);
    // Only an insertion that was really undone loses its rows. If the product is still being
    // inserted, its rates and bands are still in use.
    if (novo && produtos->State() != dsInsert)
        RemoveDadosDoNovo(id);
    Close();
}

// Rates and commission bands are saved on their own, possibly before the new product itself.
// Cancelling that product would leave them in the database pointing to an id that does not exist,
// so they are deleted here.
void TFrmCadProdutos::RemoveDadosDoNovo(int id)
{
    TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
    TClientDataSet* comissao = DmTrevolo->CdsTabelaComissao.get();
    for (TClientDataSet* cds : { aliquotas, comissao })
        if (cds->State() == dsEdit || cds->State() == dsInsert)
            cds->Cancel();
    // Loaded again by id after any open edit has been cancelled, so that the loops below delete
    // exactly the saved rows of this product.
    DmProdutos->Dados_Produto_Aliquota(id, QString());
    DmTrevolo->Dados_TabelaComissao(id);
    // Each Delete makes a neighbouring row current, so repeating it until the set is empty needs
    // no navigation.
    while (!aliquotas->IsEmpty())
        aliquotas->Delete();
    while (!comissao->IsEmpty())
        comissao->Delete();
    // Both go or neither does; a refused save has been shown and rolled everything back.
    TTransacaoTrabalho transacao;
    if (GravaDados(aliquotas) && GravaDados(comissao))
        transacao.Commit();
}

void TFrmCadProdutos::ActPesquisarExecute(TAction*)
{
    auto pesquisa = std::make_unique<TFrmProdutos>(this);
    // Zero means that nothing was chosen; the search window overwrites it with the id of the
    // chosen product.
    pesquisa->sIDProd = 0;
    pesquisa->sApenasConsulta = true;
    pesquisa->exec();
    const int id = pesquisa->sIDProd;
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    // The product is loaded as part of the condition, so its stock, rates and bands follow only if
    // it was found. Otherwise the window keeps its present contents.
    if (id > 0 && DmProdutos->Dados_Produto(id)) {
        DmProdutos->Dados_Estoque(id, gIDEmpresa);
        DmProdutos->Dados_Produto_Aliquota(id, QString());
        // The purchase price of a composite product comes from its components and may have changed
        // since it was saved, so it is worked out again. A cost of zero keeps the stored price and
        // does not put the product in edit.
        if (Campo(produtos, "TIPOPROD")->AsInteger() == 1) {
            const double custo = RetornaCustoComposto(id);
            if (custo > 0) {
                produtos->Edit();
                Campo(produtos, "PRECO_COMPRA")->SetAsFloat(custo);
            }
        }
        DmTrevolo->Dados_TabelaComissao(id);
        const QString imagem = Campo(produtos, "PATH_IMAGEM")->AsString();
        if (imagem.isEmpty())
            ImgProduto->clear();
        else if (QFileInfo::exists(imagem))
            MostraImagem(imagem);
        EdtDescricao->setFocus();
    }
    // Done whether or not a product was chosen, so the group and subgroup boxes show freshly
    // loaded lists that fit the current product.
    DmProdutos->Dados_Grupo();
    SubGruposDoProduto();
}

// ---------------------------------------------------------------------------
// Side windows
// ---------------------------------------------------------------------------

void TFrmCadProdutos::ActFornecedoresExecute(TAction*)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active() || produtos->IsEmpty())
        return;
    auto fornecedores = std::make_unique<TFrmCadProdFornecedor>(nullptr, nullptr, this);
    // Taken from the row and not from this window's sIDProduto, which does not follow a product
    // that is new or was picked through the search.
    fornecedores->sIDProduto = Campo(produtos, "ID")->AsInteger();
    fornecedores->exec();
}

void TFrmCadProdutos::BtnComposicaoClick()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    // The pending text must be in the fields before the product is saved below, or that save would
    // store the old values.
    AtualizaCampos();
    // The components point at the product: it must be in the database first.
    if (Editando() && !GravaDados(produtos))
        return;
    const int id = Campo(produtos, "ID")->AsInteger();
    {
        // The block destroys the window before the cost is worked out from the components it
        // saved.
        auto composto = std::make_unique<TFrmProdComposto>(nullptr, nullptr, this);
        composto->sIdProduto = id;
        composto->exec();
    }
    const double custo = RetornaCustoComposto(id);
    // A product without priced components gives no cost, and the typed purchase price is kept.
    // Otherwise the price is replaced; the save above may have taken the product out of edit, so
    // that is tested first.
    if (custo > 0) {
        if (!Editando())
            produtos->Edit();
        Campo(produtos, "PRECO_COMPRA")->SetAsFloat(custo);
    }
}

void TFrmCadProdutos::BtnGrupoClick()
{
    {
        auto grupos = std::make_unique<TFrmCadGrupo>(nullptr, this);
        grupos->exec();
    }
    // The boxes would otherwise not offer groups created or renamed in the window just closed. The
    // subgroups follow, because they depend on the product's group.
    DmProdutos->Dados_Grupo();
    SubGruposDoProduto();
}

void TFrmCadProdutos::BtnCorClick()
{
    {
        auto cores = std::make_unique<TFrmProdutoCores>(nullptr, this);
        // Opens the list for maintenance and not just for choosing; the reload after it brings new
        // colours into the box. BtnTamanhoClick does the same for sizes.
        cores->sApenasConsulta = false;
        cores->exec();
    }
    DmProdutos->Dados_ProdCor();
}

void TFrmCadProdutos::BtnTamanhoClick()
{
    {
        auto tamanhos = std::make_unique<TFrmProdutoTamanho>(nullptr, this);
        tamanhos->sApenasConsulta = false;
        tamanhos->exec();
    }
    DmProdutos->Dados_ProdTamanho();
}

void TFrmCadProdutos::BtnImagemClick()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    // The product is put in edit before the dialog opens, so giving up the choice leaves it in
    // edit with nothing changed.
    if (!Editando())
        produtos->Edit();
    QFileDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setNameFilters(
        { QStringLiteral("Imagem JPeg (*.jpg)"), QStringLiteral("Todos os arquivos (*.*)") });
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    // Qt returns paths with forward slashes; the stored one uses the separators of the system, a
    // backslash on Windows.
    const QString arquivo = QDir::toNativeSeparators(dialogo.selectedFiles().first());
    // Only the path is stored, not the picture, so the file has to stay where it is to be shown
    // the next time.
    Campo(produtos, "PATH_IMAGEM")->SetAsString(arquivo);
    if (QFileInfo::exists(arquivo))
        MostraImagem(arquivo);
}

// ---------------------------------------------------------------------------
// Prices and tax defaults
// ---------------------------------------------------------------------------

void TFrmCadProdutos::BtnCalcularClick()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    // The calculation reads the fields, so values still in the edits are written first; otherwise
    // it would use the previous ones.
    AtualizaCampos();
    if (Campo(produtos, "PRECO_COMPRA")->IsNull()) {
        MessageDlg(QStringLiteral("É necessário informar um valor para o preço de compra"),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // Blank values count as zero and are stored that way, so the boxes show what the calculation
    // used.
    for (const char* nome :
        { "MARGEM_LUCRO", "FRETE", "OUTRAS_DESP", "CUSTO_OPER", "ALIQ_SSIMPLES" }) {
        if (Campo(produtos, nome)->IsNull()) {
            if (!Editando())
                produtos->Edit();
            Campo(produtos, nome)->SetAsFloat(0);
        }
    }
    const double c = Campo(produtos, "PRECO_COMPRA")->AsFloat();
    const double m = Campo(produtos, "MARGEM_LUCRO")->AsFloat();
    // Freight, other expenses and operating costs are percentages added together into a single
    // factor: 5, 3 and 2 give 1 + 10 / 100 = 1.1.
    const double e = 1
        + (Campo(produtos, "FRETE")->AsFloat() + Campo(produtos, "OUTRAS_DESP")->AsFloat()
              + Campo(produtos, "CUSTO_OPER")->AsFloat())
            / 100;
    const double s = Campo(produtos, "ALIQ_SSIMPLES")->AsFloat();
    const double base = c + c * m / 100;
    // The last percentage is applied on top of the price with margin and costs. With a purchase
    // price of 100, a margin of 50, a factor of 1.1 and a rate of 10, base is 150, base times
    // factor is 165, and 10 percent of that adds 16.5, giving 181.5.
    const double venda = base * e + base * e * s / 100;
    // The box holds the price until the row is posted, as if it had been typed.
    if (EdtPrecoVenda->DataLink()->Edit()) {
        // Rounded to three decimal places by the text format. Modified marks the box as changed,
        // so the next UpdateRecord writes the price to the product.
        EdtPrecoVenda->setText(FormatFloat(QStringLiteral("0.000"), venda));
        EdtPrecoVenda->DataLink()->Modified();
    }
    BtnConfirmar->setFocus();
}

void TFrmCadProdutos::BtnIsentarClick()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active())
        return;
    // Without the file every tax field would be emptied and a rate row without a state
    // saved: nothing is changed.
    if (!FileExists(ExePath(QStringLiteral("tributos.ini")))) {
        MessageDlg(QStringLiteral("Arquivo tributos.ini não encontrado. Nenhum dado do produto "
                                  "foi alterado. Verifique!!!"),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // Read on each click and not once at start, after the test that the file exists.
    LeTributos();
    // Writes what is still being typed before the defaults are set. Done the other way round, a
    // pending edit could later put its old text over a default.
    AtualizaCampos();
    if (!Editando())
        produtos->Edit();
    // A key missing from the file clears the product's field here instead of keeping the old
    // value, so the file has to list every default that should be filled.
    DefineTexto(Campo(produtos, "ALIQUOTA_ICMS"), gTribAliquotaICMS);
    DefineTexto(Campo(produtos, "ALIQUOTA_IPI"), gTribAliquotaIPI);
    DefineTexto(Campo(produtos, "TRIBUTACAO"), gTribTributacao);
    DefineTexto(Campo(produtos, "ALIQUOTA_PIS"), gTribAliquotaPIS);
    DefineTexto(Campo(produtos, "ALIQUOTA_COFINS"), gTribAliquotaCOFINS);
    DefineTexto(Campo(produtos, "CST_INTERNO"), gTribCSTInterno);
    DefineTexto(Campo(produtos, "CFOP_INTERNO"), gTribCFOPInterno);
    DefineTexto(Campo(produtos, "CST_PIS"), gTribCSTPis);
    DefineTexto(Campo(produtos, "CST_COFINS"), gTribCSTCofins);
    DefineTexto(Campo(produtos, "CSOSN_INTERNO"), gTribCSOSNInterno);

    // A file without the rate row's state sets the product's fields only: a rate row
    // without a state applies to no sale.
    TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
    if (!aliquotas->Active() || gTribAliquotaUF.trimmed().isEmpty())
        return;
    // Shared by the update and the insertion below. It leaves UF out: an existing row already has
    // it, and a new row gets it just before this is called.
    auto preenche = [aliquotas] {
        DefineTexto(Campo(aliquotas, "CST"), gTribAliquotaCST);
        DefineTexto(Campo(aliquotas, "CFOP"), gTribAliquotaCFOP);
        DefineTexto(Campo(aliquotas, "ALIQUOTA"), gTribAliquotaALIQUOTA);
        DefineTexto(Campo(aliquotas, "REDUCAO_BASE"), gTribReducaoBase);
        DefineTexto(Campo(aliquotas, "CSOSN"), gTribAliquotaCSOSN);
    };
    bool achou = false;
    // Goes through all the rows without stopping at the first match, so several rows for the same
    // state all receive the defaults. Each one is posted before moving to the next.
    for (aliquotas->First(); !aliquotas->Eof(); aliquotas->Next()) {
        if (Campo(aliquotas, "UF")->AsString() != gTribAliquotaUF)
            continue;
        achou = true;
        aliquotas->Edit();
        preenche();
        aliquotas->Post();
    }
    if (!achou) {
        aliquotas->Append();
        DefineTexto(Campo(aliquotas, "UF"), gTribAliquotaUF);
        preenche();
    }
    // The rate rows are saved now, while the product stays in edit until it is confirmed.
    // Cancelling an existing product therefore does not bring the old rates back.
    GravaDados(aliquotas);
}

// ---------------------------------------------------------------------------
// Stock
// ---------------------------------------------------------------------------

void TFrmCadProdutos::ActAcertarEstoqueExecute(TAction*)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active() || produtos->IsEmpty()) {
        MessageDlg(QStringLiteral("É necessário selecionar um produto para atualizar os dados!"),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // The number typed becomes the new quantity; it is not added to the present stock. Cancelling
    // the question changes nothing.
    QString texto = QStringLiteral("0");
    if (!InputQuery(
            QStringLiteral("Acerto Manual de Estoque"), QStringLiteral("Estoque Atual"), texto))
        return;
    try {
        // A text that is not a number raises an exception, which ends in the general error message
        // below with the stock unchanged.
        const double quantidade = StrToFloat(texto);
        const int id = Campo(produtos, "ID")->AsInteger();
        // Zero, a negative number or a product without a stock row for this company leaves
        // everything as it was, with no message.
        if (quantidade > 0 && DmProdutos->Dados_Estoque(id, gIDEmpresa)) {
            TClientDataSet* estoque = DmProdutos->CdsEstoque.get();
            estoque->Edit();
            Campo(estoque, "QUANTIDADE")->SetAsFloat(quantidade);
            // Only the stock row changes: the product, and whatever is being typed into
            // it, stays as it is.
            GravaDados(estoque);
            // Read again so that the locked stock box shows the saved quantity.
            DmProdutos->Dados_Estoque(id, gIDEmpresa);
        }
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao executar comando!!!"), TMsgDlgType::mtWarning, mbOK);
    }
}

void TFrmCadProdutos::ActGerarEstoqueExecute(TAction*)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    const bool temProduto = produtos->Active() && !produtos->IsEmpty();
    // Without a current product the id is 0, which the question below describes as generating
    // stock data for all products.
    const int id = temProduto ? Campo(produtos, "ID")->AsInteger() : 0;
    // With a product on screen the action only fills a gap: if the company already has its stock
    // row, nothing is generated and the quantity is not reset.
    if (temProduto && DmProdutos->Dados_Estoque(id, gIDEmpresa)) {
        MessageDlg(QStringLiteral("Já existe a informação de estoque do produto nesta filial!!"),
            TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // The question asks whether to stop, so answering yes ends the action and answering no goes on
    // for all products. It is asked only when no product is open.
    if (!temProduto
        && MessageDlg(QStringLiteral("Será Gerado Informação de estoque para todos os produtos. "
                                     "Interromper?"),
               TMsgDlgType::mtConfirmation, mbYes | mbNo)
            == mrYes)
        return;
    GeraEstoqueEmpresa(id, gIDEmpresa, 0);
    DmProdutos->Dados_Produto(id);
    DmProdutos->Dados_Estoque(id, gIDEmpresa);
}

// ---------------------------------------------------------------------------
// Tax-rate rows
// ---------------------------------------------------------------------------

void TFrmCadProdutos::ActInserirAliquotaExecute(TAction*)
{
    TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
    if (!aliquotas->Active())
        return;
    // The panel is enabled before the focus is moved, because a disabled control cannot receive
    // it. The new row comes last and is the one the panel then fills.
    HabilitaPainelAliquota(true);
    CbxUF->setFocus();
    aliquotas->Append();
}

void TFrmCadProdutos::GridAliquotasDblClick()
{
    // Unlike the insertion, no row is opened here: the panel already shows the grid's current row,
    // and its controls put that row in edit when something is changed.
    HabilitaPainelAliquota(true);
    CbxUF->setFocus();
}

void TFrmCadProdutos::ActDeletarAliquotaExecute(TAction*)
{
    TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
    if (!aliquotas->Active() || aliquotas->IsEmpty())
        return;
    // The deletion is saved straight away and does not wait for the product to be confirmed, so
    // cancelling the product does not undo it.
    if (Confirma(QStringLiteral("Confirma a exclusão desta aliquota?"))) {
        aliquotas->Delete();
        GravaDados(aliquotas);
    }
    // Back in the grid, Ins and Del work again, as they respond only while it has the focus.
    GridAliquotas->setFocus();
}

void TFrmCadProdutos::BtnConfirmarAliquotaClick()
{
    TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
    if (!aliquotas->Active())
        return;
    // The edit last used may still hold text its row has not received. Only the panel's own edits
    // are written; those of the product are left as they are.
    for (TDBEdit* e : PnAliquota->findChildren<TDBEdit*>())
        e->DataLink()->UpdateRecord();
    // A refused save keeps the panel open on the row.
    if (!GravaDados(aliquotas))
        return;
    HabilitaPainelAliquota(false);
    GridAliquotas->setFocus();
}

void TFrmCadProdutos::BtnCancelarAliquotaClick()
{
    TClientDataSet* aliquotas = DmProdutos->CdsProduto_Aliquota.get();
    if (!Confirma(QStringLiteral("Confirma o cancelamento deste registro?")))
        return;
    // A panel opened by a double click may have had nothing changed, and then there is no edit to
    // cancel. An inserted row disappears and a changed one returns to its former values.
    if (aliquotas->State() == dsEdit || aliquotas->State() == dsInsert)
        aliquotas->Cancel();
    HabilitaPainelAliquota(false);
    GridAliquotas->setFocus();
}
