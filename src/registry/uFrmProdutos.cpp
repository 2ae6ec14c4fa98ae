// The product search window: the active products with their stock in the current
// company, searched by code or description, chosen for a caller or managed and printed.
#include "registry/uFrmProdutos.h"

#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "registry/uFrmCadProdutos.h"
#include "registry/uFrmEstoqueLojas.h"
#include "registry/uFrmProdutoCores.h"
#include "registry/uFrmProdutoTamanho.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <memory>

namespace {

// The list as the window's own design prints it, used when the layout file beside the
// executable cannot be read.
TfrxLayout LayoutPadrao()
{
    TfrxLayout l;
    l.Title.Text = QStringLiteral("Relatorio de Produtos e Estoque");
    l.Title.Height = 12;
    l.Title.FontSize = 14;
    l.Title.Bold = true;
    l.Title.Align = Qt::AlignHCenter;
    // Must equal the user name given to frxDBDataset1 in setupUi, since the layout finds its data
    // by that name.
    l.DataSetName = QStringLiteral("frxDBDataset1");
    // Heading, field, width and alignment. The field names are those of CdsConsulta, so renaming a
    // column in the search means changing it here as well.
    l.Columns = {
        { QStringLiteral("Código"), QStringLiteral("ID"), 18, Qt::AlignRight },
        { QStringLiteral("Descrição"), QStringLiteral("DESCRICAO"), 80, Qt::AlignLeft },
        { QStringLiteral("Und."), QStringLiteral("UNIDADE"), 12, Qt::AlignHCenter },
        { QStringLiteral("Estoque"), QStringLiteral("QUANTIDADE"), 22, Qt::AlignRight },
        { QStringLiteral("ICMS"), QStringLiteral("ALIQUOTA_ICMS"), 16, Qt::AlignRight },
        { QStringLiteral("CST"), QStringLiteral("CST_INTERNO"), 12, Qt::AlignHCenter },
        { QStringLiteral("Preço Venda"), QStringLiteral("PRECO_VENDA"), 30, Qt::AlignRight },
    };
    // [Page#] is FastReport's variable for the page number.
    l.Footer.Text = QStringLiteral("Página: [Page#]");
    l.Footer.Height = 8;
    l.Footer.FontSize = 8;
    l.Footer.Align = Qt::AlignRight;
    return l;
}

bool TeclaEnter(int key)
{
    // Qt has separate codes for the main Enter key and the one on the numeric keypad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// setupUi comes first because the clone button it creates is shown or hidden here. Without the
// DmTrevolo module, or with a setting other than "S", the button stays hidden. A caller that wants
// fuels left out or a product chosen changes the two flags after construction and before showing,
// as FormShow already runs a search.
TFrmProdutos::TFrmProdutos(QWidget* parent)
    : TFrmConsPadrao(parent)
{
    setupUi();
    sPermitirCombustivel = true;
    sApenasConsulta = false;
    const bool clonar = DmTrevolo && DmTrevolo->sClonarProdutos == QStringLiteral("S");
    BtnClonarProduto->setVisible(clonar);
}

void TFrmProdutos::setupUi()
{
    setObjectName(QStringLiteral("FrmProdutos"));
    SetCaption(QStringLiteral("Consulta de Produtos"));
    setFixedSize(859, 517);

    // The fields are declared once, ahead of any search, so grid columns and report have them
    // while the dataset is closed. The select list in ActLocalizarExecute has to keep returning
    // these names.
    const struct {
        const char* nome;
        TFieldType tipo;
        int tamanho;
        bool requerido;
    } campos[] = {
        { "ID", ftInteger, 0, true },
        { "EAN13", ftString, 14, false },
        { "DESCRICAO", ftString, 90, true },
        { "REFERENCIA", ftString, 20, false },
        { "UNIDADE", ftString, 3, false },
        { "CST_INTERNO", ftString, 3, false },
        { "CFOP_INTERNO", ftString, 4, false },
        { "QUANTIDADE", ftFloat, 0, false },
        { "PRECO_VENDA", ftFloat, 0, false },
        { "IPPT", ftFixedChar, 1, false },
        { "IAT", ftFixedChar, 1, false },
        { "ALIQUOTA_ICMS", ftFloat, 0, false },
        { "ID_COR", ftInteger, 0, false },
        { "ID_TAMANHO", ftInteger, 0, false },
        { "NOME", ftString, 30, false },
        { "METRAGEM", ftFloat, 0, false },
    };
    for (const auto& c : campos)
        CdsConsulta->AddField(QString::fromLatin1(c.nome), c.tipo, c.tamanho)
            ->SetRequired(c.requerido);
    // A valid query that yields no rows, in place until ActLocalizarExecute writes the real one.
    QryConsulta->SQL() << QStringLiteral("select produtos.id from produtos")
                       << QStringLiteral("where 1 < 0");

    // A width of 0 is replaced below for EAN13, UNIDADE, QUANTIDADE and PRECO_VENDA; the other
    // zeros go to AddColumn as they are. The two hidden columns carry ids, which EscolheLinha
    // reads from the dataset rather than from the grid.
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
        bool visivel;
    } colunas[] = {
        { "EAN13", "EAN", 0, true },
        { "DESCRICAO", "Descrição", 261, true },
        { "NOME", "Cor", 110, true },
        { "METRAGEM", "Tam.", 43, true },
        { "UNIDADE", "Unid.", 0, true },
        { "QUANTIDADE", "Estoque", 0, true },
        { "PRECO_VENDA", "Preço Unit.", 0, true },
        { "CST_INTERNO", "CST", 0, true },
        { "CFOP_INTERNO", "CFOP", 0, true },
        { "ALIQUOTA_ICMS", "Aliq.ICMS", 0, true },
        { "IPPT", "IPPT", 0, true },
        { "IAT", "IAT", 0, true },
        { "ID", "Cód.Interno", 0, true },
        { "REFERENCIA", "Referência", 0, true },
        { "ID_COR", "ID_COR", 0, false },
        { "ID_TAMANHO", "ID_TAMANHO", 0, false },
    };
    // The code and the price are what a waiter looks for: their columns take the
    // widest value they hold (a 14-digit code, a price up to 99.999,99) and the bold
    // title, whatever the screen's font; the unit and the stock take only what they
    // need, so the price is still in view beside them.
    const QFontMetrics texto(GridDados->font());
    QFont negrito = GridDados->font();
    negrito.setBold(true);
    const QFontMetrics titulo(negrito);
    // Takes the wider of sample value and bold title, then adds the margin: a value 70 pixels wide
    // under a title of 50 gives 70 + 16 = 86.
    const auto larguraPara = [&](const QString& maior, const QString& cabecalho) {
        constexpr int kMargens = 16;
        return qMax(texto.horizontalAdvance(maior), titulo.horizontalAdvance(cabecalho)) + kMargens;
    };
    for (const auto& c : colunas) {
        const QString campo = QString::fromLatin1(c.campo);
        // The titles hold accented letters and need UTF-8, while the field names are plain ASCII.
        const QString cabecalho = QString::fromUtf8(c.titulo);
        int largura = c.largura;
        if (campo == QStringLiteral("EAN13"))
            largura = larguraPara(QStringLiteral("00000000000000"), cabecalho);
        else if (campo == QStringLiteral("UNIDADE"))
            largura = larguraPara(QStringLiteral("UNID"), cabecalho);
        else if (campo == QStringLiteral("QUANTIDADE"))
            largura = larguraPara(QStringLiteral("99.999,999"), cabecalho);
        else if (campo == QStringLiteral("PRECO_VENDA"))
            largura = larguraPara(QStringLiteral("99.999,99"), cabecalho);
        TColumn* coluna = GridDados->AddColumn(campo, cabecalho, largura);
        coluna->SetTitleBold(true);
        coluna->SetTitleAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        coluna->SetVisible(c.visivel);
    }

    ActEstoqueLojas = ActionList1->AddAction(
        QStringLiteral("ActEstoqueLojas"), QStringLiteral("Estoque Lojas"));
    ActClonarProduto = ActionList1->AddAction(
        QStringLiteral("ActClonarProduto"), QStringLiteral("Clonar Produto"));
    BtnEstoqueLojas = new TButton(this);
    BtnEstoqueLojas->setObjectName(QStringLiteral("BtnEstoqueLojas"));
    BtnEstoqueLojas->SetAction(ActEstoqueLojas);
    BtnClonarProduto = new TButton(this);
    BtnClonarProduto->setObjectName(QStringLiteral("BtnClonarProduto"));
    BtnClonarProduto->SetAction(ActClonarProduto);
    // Beside the bottom buttons, on their left.
    if (auto* barra
        = qobject_cast<QHBoxLayout*>(BtnNovo->parentWidget()->layout()->itemAt(2)->layout())) {
        // Both go in at position 1, so the second insertion pushes the first to the right: Estoque
        // Lojas ends up before Clonar Produto. The place is found through the third item of the
        // base window's layout, so a change to that layout affects this step.
        barra->insertWidget(1, BtnClonarProduto);
        barra->insertWidget(1, BtnEstoqueLojas);
    }
    for (TButton* b : { BtnEstoqueLojas, BtnClonarProduto })
        b->setMinimumSize(110, 30);

    frxDBDataset1 = new TfrxDBDataset(this);
    frxDBDataset1->setObjectName(QStringLiteral("frxDBDataset1"));
    frxDBDataset1->SetUserName(QStringLiteral("frxDBDataset1"));
    // The report reads the same dataset as the grid, so it prints the result of the current
    // search.
    frxDBDataset1->SetDataSet(CdsConsulta);
    frxReport1 = new TfrxReport(this);
    frxReport1->setObjectName(QStringLiteral("frxReport1"));
    // The built-in layout is set first, so that there is a design to print when ActImprimirExecute
    // finds no readable file.
    frxReport1->SetLayout(LayoutPadrao());
    frxReport1->AddDataSet(frxDBDataset1);

    ActNovo->OnExecute = [this](TAction* a) { ActNovoExecute(a); };
    ActAlterar->OnExecute = [this](TAction* a) { ActAlterarExecute(a); };
    ActExcluir->OnExecute = [this](TAction* a) { ActExcluirExecute(a); };
    ActImprimir->OnExecute = [this](TAction* a) { ActImprimirExecute(a); };
    ActLocalizar->OnExecute = [this](TAction* a) { ActLocalizarExecute(a); };
    ActEstoqueLojas->OnExecute = [this](TAction* a) { ActEstoqueLojasExecute(a); };
    ActClonarProduto->OnExecute = [this](TAction* a) { ActClonarProdutoExecute(a); };
    GridDados->OnDblClick = [this] { GridDadosDblClick(); };
    GridDados->OnDrawColumnCell
        = [this](TDBGrid* grid, int row, TColumn* column, TGridDrawState state,
              TGridCellStyle& style) { GridDadosDrawColumnCell(grid, row, column, state, style); };
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };

    // The search text is upper case; leaving the field runs the search.
    connect(EdtLocalizar, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // textEdited is emitted for the user's typing and not for setText, so putting the
        // upper-case text back does not call this handler again.
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto) {
            // setText moves the cursor to the end; restoring it lets the user type in the middle
            // of the text.
            const int cursor = EdtLocalizar->cursorPosition();
            EdtLocalizar->setText(maiusculo);
            EdtLocalizar->setCursorPosition(cursor);
        }
    });
    EdtLocalizar->installEventFilter(this);
    ActionList1->UpdateActions();
}

// Runs the search when the focus leaves the search field. Switching to another window or opening a
// popup menu does not count, so a message box shown by the search does not start it again, and
// neither does losing the focus while the window is hidden. The event is then passed on to the
// base class, so the field still handles its own loss of focus.
bool TFrmProdutos::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdtLocalizar && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this window counts as leaving the field.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && isVisible())
            ActLocalizar->Execute();
    }
    return TFrmConsPadrao::eventFilter(watched, event);
}

void TFrmProdutos::FormShow()
{
    TFrmConsPadrao::FormShow();
    ActLocalizar->Execute();
    // The first search lists everything; what the user types next is the next search,
    // so the window opens on the search field (the search itself leaves the grid
    // focused, for Enter to choose a row).
    EdtLocalizar->setFocus();
}

void TFrmProdutos::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Esc is "Fechar" from anywhere in the window: no product is chosen.
    if (key == Qt::Key_Escape && shift == Qt::NoModifier) {
        // Cleared so that Esc is not handled a second time after ActFechar.
        key = 0;
        ActFechar->Execute();
        return;
    }
    if (!TeclaEnter(key))
        return;
    QWidget* foco = focusWidget();
    // Enter depends on where the focus is: in the grid it takes the row, and in the two search
    // controls it goes to TeclaEnterTab. Elsewhere the key is left untouched. Leaving the search
    // field runs the search through eventFilter, so none is started here.
    if (foco == GridDados) {
        key = 0;
        EscolheLinha();
    } else if (foco == EdtLocalizar || foco == CbxTipoPesq) {
        TeclaEnterTab(this, key);
    }
}

// Rebuilds the query from the search type and runs it: index 0 looks for one code, 1 for part of a
// description, and another index lists the active products without a further filter. The order
// matters: close, write the complete SQL, fetch its parameters, fill them in, open. The window's
// other methods call this through ActLocalizar to refresh the list.
void TFrmProdutos::ActLocalizarExecute(TAction*)
{
    CdsConsulta->Close();
    // The parameter set differs between searches (pID, pLoc or neither), so those of the previous
    // one are dropped.
    CdsConsulta->Params()->Clear();
    QryConsulta->Close();
    QStringList& sql = QryConsulta->SQL();
    sql.clear();
    // Outer joins keep a product that has no stock row in the current company, no colour or no
    // size; those columns are then null. The company test belongs to the join condition: in the
    // where clause it would remove the products without stock there.
    sql << QStringLiteral("select produtos.id,produtos.EAN13,produtos.descricao,")
        << QStringLiteral("produtos.referencia,produtos.unidade,produtos.cst_interno,")
        << QStringLiteral("produtos.cfop_interno,estoque.quantidade,produtos.preco_venda,")
        << QStringLiteral("produtos.ippt,produtos.iat,produtos.ALIQUOTA_ICMS,produtos.id_cor,")
        << QStringLiteral(
               "produtos.id_tamanho,produto_cores.nome,produto_tamanho.metragem from produtos")
        << QStringLiteral("left outer join estoque on (estoque.idproduto = produtos.id and")
        << QStringLiteral("                            estoque.idempresa = :pIDEmpresa)")
        << QStringLiteral("left outer join grupo on produtos.grupo = grupo.id")
        << QStringLiteral("left outer join produto_cores on produtos.id_cor = produto_cores.id")
        << QStringLiteral(
               "left outer join produto_tamanho on produtos.id_tamanho = produto_tamanho.id")
        << QStringLiteral("where produtos.ativo = 'T'");
    if (!sPermitirCombustivel)
        sql << QStringLiteral("and produtos.combustivel = 'N'");
    const int tipo = CbxTipoPesq->currentIndex();
    if (tipo == 0)
        sql << QStringLiteral("and produtos.id = :pID");
    else if (tipo == 1)
        sql << QStringLiteral("and produtos.descricao like :pLoc");
    // Repeats the columns of the select list, so a column added above has to be added here too.
    sql << QStringLiteral("group by produtos.id,produtos.EAN13,produtos.descricao,")
        << QStringLiteral("produtos.referencia,produtos.unidade,produtos.cst_interno,")
        << QStringLiteral("produtos.cfop_interno,estoque.quantidade,produtos.preco_venda,")
        << QStringLiteral("produtos.ippt,produtos.iat,produtos.ALIQUOTA_ICMS,produtos.id_cor,")
        << QStringLiteral("produtos.id_tamanho,produto_cores.nome,produto_tamanho.metragem")
        << QStringLiteral(" order by produtos.descricao");

    // Parameters come from the finished SQL, so this has to follow the last line added; before it,
    // pLoc or pID could not be found by name.
    CdsConsulta->FetchParams();
    CdsConsulta->Params()->ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    const QString texto = EdtLocalizar->text();
    if (tipo == 1) {
        // Matches the text anywhere in the description: "cabo" becomes "%CABO%". An empty field
        // gives "%%", which lets through every description that is not null.
        CdsConsulta->Params()
            ->ParamByName(QStringLiteral("pLoc"))
            ->SetAsString(u'%' + texto.toUpper() + u'%');
    } else if (tipo == 0) {
        int codigo = 0;
        // Surrounding spaces are accepted, so " 15 " searches for 15. Text such as "12A" brings
        // the warning, and the list stays closed until the next search; the methods that need a
        // row check for that.
        if (!TryStrToInt(texto.trimmed(), codigo)) {
            MessageDlg(QStringLiteral("Informe um código numérico para pesquisar pelo código. "
                                      "Verifique!"),
                TMsgDlgType::mtWarning, mbOK);
            return;
        }
        CdsConsulta->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(codigo);
    }
    CdsConsulta->Open();

    // A price reads as money: with no decimal mask set up (no PAF-ECF settings file), the
    // two-decimal one, never "3" or "89,9".
    const QString mascaraPreco = DmTrevolo->PAFECF->gMascaraDec;
    CdsConsulta->FieldByName(QStringLiteral("PRECO_VENDA"))
        ->SetDisplayFormat(
            mascaraPreco.isEmpty() ? QStringLiteral("###,###,###,##0.00") : mascaraPreco);
    // Stock shows three decimals, the tax rate below two.
    CdsConsulta->FieldByName(QStringLiteral("QUANTIDADE"))
        ->SetDisplayFormat(QStringLiteral("###,###,###0.000"));
    CdsConsulta->FieldByName(QStringLiteral("ALIQUOTA_ICMS"))
        ->SetDisplayFormat(QStringLiteral("###,###0.00"));
    GridDados->setFocus();
}

// The common end of Enter and double click on a row. When managing products it opens the row for
// editing; in consult-only mode it leaves the product, its colour and its size in the window's
// fields for the caller, and closes.
void TFrmProdutos::EscolheLinha()
{
    if (!CdsConsulta->Active() || CdsConsulta->IsEmpty())
        return;
    if (!sApenasConsulta) {
        ActAlterar->Execute();
        return;
    }
    // Copied before Close, so the result does not depend on the dataset once the window is gone. A
    // product without colour or size has null in those columns.
    sIDProd = CdsConsulta->FieldByName(QStringLiteral("ID"))->AsInteger();
    xIDCor = CdsConsulta->FieldByName(QStringLiteral("ID_COR"))->AsInteger();
    xIDTamanho = CdsConsulta->FieldByName(QStringLiteral("ID_TAMANHO"))->AsInteger();
    xNomeCor = CdsConsulta->FieldByName(QStringLiteral("NOME"))->AsString();
    xTamanho = CdsConsulta->FieldByName(QStringLiteral("METRAGEM"))->AsString();
    Close();
}

void TFrmProdutos::GridDadosDblClick()
{
    EscolheLinha();
}

void TFrmProdutos::ActNovoExecute(TAction*)
{
    {
        // The inner block destroys the registration window before the list is searched again.
        auto cadastro = std::make_unique<TFrmCadProdutos>(this);
        // An id of 0 stands for a product not yet registered; ActAlterarExecute passes the id of
        // the selected row instead.
        cadastro->sIDProduto = 0;
        cadastro->exec();
    }
    ActLocalizar->Execute();
}

void TFrmProdutos::ActAlterarExecute(TAction*)
{
    if (!CdsConsulta->Active() || CdsConsulta->IsEmpty())
        return;
    {
        auto cadastro = std::make_unique<TFrmCadProdutos>(this);
        cadastro->sIDProduto = CdsConsulta->FieldByName(QStringLiteral("ID"))->AsInteger();
        cadastro->exec();
    }
    // Searched again however the registration window was closed, so changes to the product show in
    // the list.
    ActLocalizar->Execute();
}

void TFrmProdutos::ActExcluirExecute(TAction*)
{
    if (!CdsConsulta->Active() || CdsConsulta->IsEmpty())
        return;
    // The product is loaded into the products module first, and the question is asked only if that
    // succeeds. The deletion is made on that dataset, not on the list, whose rows come from a join
    // of several tables.
    if (DmProdutos->Dados_Produto(CdsConsulta->FieldByName(QStringLiteral("ID"))->AsInteger())
        && Confirma(QStringLiteral("Confirma a exclusão do produto selecionado?"))) {
        DmProdutos->CdsProdutos->Delete();
        // Delete removes the row from the client dataset; GravaDados is the step that passes the
        // change on. The search afterwards refreshes the list.
        GravaDados(DmProdutos->CdsProdutos.get());
        ActLocalizar->Execute();
    }
}

void TFrmProdutos::ActImprimirExecute(TAction*)
{
    // A layout file that cannot be read leaves the window's own design in use.
    frxReport1->LoadFromFile(ExePath(QStringLiteral("Relatorios\\RelProdutos.fr3")));
    frxReport1->ShowReport();
}

void TFrmProdutos::ActEstoqueLojasExecute(TAction*)
{
    if (!CdsConsulta->Active() || CdsConsulta->IsEmpty())
        return;
    auto estoque = std::make_unique<TFrmEstoqueLoja>(this);
    // Set before exec, because the stock window reads it when it is shown.
    estoque->sIDProduto = CdsConsulta->FieldByName(QStringLiteral("ID"))->AsInteger();
    estoque->exec();
}

// Copies the selected product into another colour and size. Both are picked in turn in the
// consult-only lists, and giving up on either ends the copy before anything is created.
void TFrmProdutos::ActClonarProdutoExecute(TAction*)
{
    if (!CdsConsulta->Active() || CdsConsulta->IsEmpty())
        return;
    // Taken before the dialogs open, so the copy refers to the row selected when the action
    // started.
    const int idProduto = CdsConsulta->FieldByName(QStringLiteral("ID"))->AsInteger();

    // A window closed without a choice gives 0: the user gave the copy up, and a copy
    // without a colour or a size would only be one more product to delete.
    int idCor = 0;
    {
        auto cores = std::make_unique<TFrmProdutoCores>(DmProdutos, this);
        // Has to follow the construction, which resets the flag to false; without it Enter would
        // offer to save the list instead of choosing a colour.
        cores->sApenasConsulta = true;
        cores->exec();
        idCor = cores->sIDCor;
    }
    if (idCor <= 0)
        return;
    int idTamanho = 0;
    {
        auto tamanhos = std::make_unique<TFrmProdutoTamanho>(DmProdutos, this);
        tamanhos->sApenasConsulta = true;
        tamanhos->exec();
        idTamanho = tamanhos->sIDTamanho;
    }
    if (idTamanho <= 0)
        return;

    // A true answer for this product, colour and size ends the copy here, with nothing created.
    if (DmTrevolo->VerificaProdutoGrade(idProduto, idCor, idTamanho))
        return;
    const int novo = DmTrevolo->ClonarProdutoCodTamanho(idProduto, idCor, idTamanho);
    // A positive result is the id of the new product, which is then loaded into the products
    // module; 0 or less is reported as an error.
    if (novo > 0)
        DmProdutos->Dados_Produto(novo);
    else
        MessageDlg(
            QStringLiteral("Erro ao clonar o produto. Verifique!!!"), TMsgDlgType::mtWarning, mbOK);
}

void TFrmProdutos::GridDadosDrawColumnCell(
    TDBGrid*, int row, TColumn*, TGridDrawState state, TGridCellStyle& style)
{
    // Record numbers count from 1: odd ones silver, even ones light green.
    style.Background = (row + 1) % 2 == 1 ? QColor(0xC0, 0xC0, 0xC0) : QColor(0xC0, 0xDC, 0xC0);
    if (!CdsConsulta->Active() || CdsConsulta->IsEmpty())
        return;
    // The selected row replaces the stripe set above: row 0 gives (0 + 1) % 2 = 1 and is silver,
    // row 1 gives 0 and is green, but either turns yellow with bold blue text when selected.
    if (state & gdSelected) {
        style.Background = Qt::yellow;
        style.FontColor = Qt::blue;
        style.Bold = true;
    } else {
        style.FontColor = Qt::black;
    }
}
