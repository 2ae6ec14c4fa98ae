// The waiters' table board: the open tables on 42 buttons, the items of the chosen one,
// opening tables, launching, moving and cancelling items, and the bill printed raw.
#include "restaurant/uFrmMovMesas.h"

#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "print/WinSpool.h"
#include "restaurant/uContaMesa.h"
#include "restaurant/uFrmAbreRegistra.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "ui/ActnList.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>
#include <functional>
#include <utility>

QString gNumeroMesaSelecionada;
QString gImpressoraMesas;

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kFechada = QStringLiteral("FECHADA");
const QString kSelecionada = QStringLiteral("Selecionada a mesa número: ");

// Caption colours of the board, in the platform's blue-green-red order.
constexpr int kVermelho = 255;
constexpr int kVerde = 32768;

QColor CorDaPlataforma(int cor)
{
    return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF);
}

// The bill box: whatever is typed, pasted or put in is held in capital letters.
class TMemoMaiusculo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString texto = event->text();
        if (!texto.isEmpty() && texto != texto.toUpper()) {
            QKeyEvent maiusculo(event->type(), event->key(), event->modifiers(), texto.toUpper(),
                event->isAutoRepeat(), ushort(event->count()));
            QPlainTextEdit::keyPressEvent(&maiusculo);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (source && source->hasText()) {
            insertPlainText(source->text().toUpper());
            return;
        }
        QPlainTextEdit::insertFromMimeData(source);
    }
};

// While it lives, moving through the openings does not load each one's items: walks
// that only read or set the openings' own columns cost one query less per row.
// A table button on the black board. It is flat, so the style draws no focus frame on
// it: the one that has the keyboard is framed in its caption's colour, or 42 Tabs would
// pass over 42 buttons that all look the same.
class TBotaoMesa : public TButton {
public:
    using TButton::TButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter pintor(this);
        QPen caneta(palette().color(QPalette::ButtonText), 3);
        caneta.setJoinStyle(Qt::MiterJoin);
        pintor.setPen(caneta);
        pintor.drawRect(rect().adjusted(2, 2, -3, -3));
    }
    void focusInEvent(QFocusEvent* event) override
    {
        TButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        TButton::focusOutEvent(event);
        update();
    }
};

// A button whose action must run once per click: the second click of a double click
// comes as a double-click event only, which the platform's button takes as another
// press (and so another click when the button is let go). Here it is not a press.
class TBotaoUmaVez : public TButton {
public:
    using TButton::TButton;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

void GuardaLugarQuandoOculto(QWidget* painel)
{
    QSizePolicy politica = painel->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    painel->setSizePolicy(politica);
}

class TSemItensNaRolagem {
public:
    explicit TSemItensNaRolagem(TDataSet* aberturas)
        : m_aberturas(aberturas)
        , m_afterScroll(std::exchange(aberturas->AfterScroll, nullptr))
    {
    }
    ~TSemItensNaRolagem() { m_aberturas->AfterScroll = std::move(m_afterScroll); }
    TSemItensNaRolagem(const TSemItensNaRolagem&) = delete;
    TSemItensNaRolagem& operator=(const TSemItensNaRolagem&) = delete;

private:
    TDataSet* m_aberturas;
    std::function<void(TDataSet*)> m_afterScroll;
};

bool Aberto(TDataSet* ds)
{
    return ds->Active() && !ds->IsEmpty();
}

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// A one-letter setting read as the platform reads a Boolean text.
bool LeVerdadeiro(const QString& valor)
{
    if (valor.isEmpty())
        return false;
    const QChar c = valor.at(0);
    return c == u'T' || c == u't' || c == u'Y' || c == u'y';
}

} // namespace

TFrmMovMesas::TFrmMovMesas(TDmTrevolo* dm, QWidget* parent)
    : TFrmPadrao(parent)
    , m_dm(dm ? dm : DmTrevolo)
{
    setupUi();
    OnShow = [this] { FormShow(); };
    FormCreate();
}

void TFrmMovMesas::setupUi()
{
    setObjectName(QStringLiteral("FrmMovMesas"));
    SetCaption(QStringLiteral("Movimentação de Mesas"));

    DsMesas = new TDataSource(this);
    DsMesas->setObjectName(QStringLiteral("DsMesas"));
    DsMesasAbertas = new TDataSource(this);
    DsMesasAbertas->setObjectName(QStringLiteral("DsMesasAbertas"));
    DsMesasItens = new TDataSource(this);
    DsMesasItens->setObjectName(QStringLiteral("DsMesasItens"));

    ActionList1 = new TActionList(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActAbreMesa
        = ActionList1->AddAction(QStringLiteral("ActAbreMesa"), QStringLiteral("Abrir Mesas"));
    ActVendeItem
        = ActionList1->AddAction(QStringLiteral("ActVendeItem"), QStringLiteral("Vender Item"));
    ActTransfereItem = ActionList1->AddAction(
        QStringLiteral("ActTransfereItem"), QStringLiteral("Tranferir Item"));
    ActAtualizaMesas = ActionList1->AddAction(
        QStringLiteral("ActAtualizaMesas"), QStringLiteral("Atualiza Mesas"));
    ActConferencia
        = ActionList1->AddAction(QStringLiteral("ActConferencia"), QStringLiteral("Conferência"));
    ActEncerrar = ActionList1->AddAction(QStringLiteral("ActEncerrar"), QStringLiteral("Encerrar"));

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(6, 6, 6, 0);
    auto* corpo = new QHBoxLayout;
    janela->addLayout(corpo, 1);

    // Left: the board on black, the buttons under it.
    auto* esquerda = new QVBoxLayout;
    corpo->addLayout(esquerda);
    GrpMesas = new QGroupBox(QStringLiteral(" Mesas Abertas "), this);
    GrpMesas->setObjectName(QStringLiteral("GrpMesas"));
    // Only the panel itself: the buttons keep their own palette for the caption colours.
    GrpMesas->setStyleSheet(QStringLiteral(
        "QGroupBox#GrpMesas { background-color: black; border: 1px solid gray;"
        " margin-top: 1.2em; padding-top: 4px; }"
        "QGroupBox#GrpMesas::title { subcontrol-origin: margin; left: 6px; color: black; }"));
    auto* grade = new QGridLayout(GrpMesas);
    grade->setSpacing(4);
    QFont fonteBotao = font();
    fonteBotao.setBold(true);
    fonteBotao.setPixelSize(13);
    for (int n = 1; n <= kBotoesMesa; ++n) {
        auto* botao = new TBotaoMesa(GrpMesas);
        botao->setObjectName(QStringLiteral("Mesa%1").arg(n));
        botao->setFlat(true);
        botao->setFont(fonteBotao);
        botao->setFixedSize(82, 52);
        botao->setFocusPolicy(Qt::TabFocus);
        QPalette branco = botao->palette();
        branco.setColor(QPalette::ButtonText, Qt::white);
        botao->setPalette(branco);
        botao->OnClick = [this, n] { MesaClick(n); };
        grade->addWidget(botao, (n - 1) / 7, (n - 1) % 7);
        Mesas[n - 1] = botao;
    }
    esquerda->addWidget(GrpMesas);

    PnSemBotao = new QWidget(this);
    PnSemBotao->setObjectName(QStringLiteral("PnSemBotao"));
    auto* semBotao = new QHBoxLayout(PnSemBotao);
    semBotao->setContentsMargins(0, 0, 0, 0);
    LblSemBotao = new QLabel(PnSemBotao);
    LblSemBotao->setObjectName(QStringLiteral("LblSemBotao"));
    LblSemBotao->setWordWrap(true);
    LblSemBotao->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    ComboSemBotao = new QComboBox(PnSemBotao);
    ComboSemBotao->setObjectName(QStringLiteral("ComboSemBotao"));
    ComboSemBotao->setMinimumWidth(120);
    connect(ComboSemBotao, &QComboBox::activated, this,
        [this](int indice) { ComboSemBotaoActivated(indice); });
    semBotao->addWidget(LblSemBotao, 1);
    semBotao->addWidget(ComboSemBotao);
    PnSemBotao->setVisible(false);

    auto* botoes = new QGridLayout;
    const struct {
        TButton*& botao;
        const char* nome;
        TAction* acao;
    } barra[] = {
        { BtnAbreMesa, "BtnAbreMesa", ActAbreMesa },
        { BtnVendeItem, "BtnVendeItem", ActVendeItem },
        { BtnTransfereItem, "BtnTransfereItem", ActTransfereItem },
        { BtnAtualizaMesas, "BtnAtualizaMesas", ActAtualizaMesas },
        { BtnConferencia, "BtnConferencia", ActConferencia },
        { BtnEncerrar, "BtnEncerrar", ActEncerrar },
    };
    int i = 0;
    for (const auto& b : barra) {
        b.botao = new TButton(this);
        b.botao->setObjectName(QString::fromLatin1(b.nome));
        b.botao->SetAction(b.acao);
        b.botao->setMinimumHeight(34);
        botoes->addWidget(b.botao, i / 3, i % 3);
        ++i;
    }
    esquerda->addLayout(botoes);
    // Under the buttons, in room kept for it: the buttons stay where the hand knows them
    // when the notice comes and goes.
    GuardaLugarQuandoOculto(PnSemBotao);
    esquerda->addWidget(PnSemBotao);
    esquerda->addStretch();

    // Right: the items, the transfer panel and the bill.
    auto* direita = new QVBoxLayout;
    corpo->addLayout(direita, 1);
    GrpItens = new QGroupBox(QStringLiteral(" Itens da Mesa "), this);
    GrpItens->setObjectName(QStringLiteral("GrpItens"));
    auto* itens = new QVBoxLayout(GrpItens);
    DBGrid2 = new TDBGrid(GrpItens);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->SetDataSource(DsMesasItens);
    DBGrid2->SetRowSelect(true);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->AddColumn(QStringLiteral("ID_PRODUTO"), QStringLiteral("Produto"), 70);
    DBGrid2->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 320);
    DBGrid2->AddColumn(QStringLiteral("QUANT"), QStringLiteral("Quant."), 90);
    DBGrid2->setMinimumSize(540, 220);
    itens->addWidget(DBGrid2);
    direita->addWidget(GrpItens, 1);

    PnMesas = new QWidget(this);
    PnMesas->setObjectName(QStringLiteral("PnMesas"));
    auto* transfere = new QHBoxLayout(PnMesas);
    transfere->setContentsMargins(0, 0, 0, 0);
    LblTransfere
        = new QLabel(QStringLiteral("Escolha a mesa para onde o item será transferido:"), PnMesas);
    LblTransfere->setObjectName(QStringLiteral("LblTransfere"));
    ComboMesas = new TDBLookupComboBox(PnMesas);
    ComboMesas->setObjectName(QStringLiteral("ComboMesas"));
    ComboMesas->SetListSource(DsMesas);
    // Keyed by the table's ID: two tables with the same description stay apart.
    ComboMesas->SetKeyField(QStringLiteral("ID"));
    ComboMesas->SetListField(QStringLiteral("NUMERO_MESA;DESCRICAO"));
    ComboMesas->setMinimumWidth(200);
    // The table is chosen in the list or typed by its number. What is typed is taken
    // as it stands: no completion turns "155" into the "15" the list happens to hold.
    ComboMesas->setEditable(true);
    ComboMesas->setInsertPolicy(QComboBox::NoInsert);
    ComboMesas->setCompleter(nullptr);
    ComboMesas->lineEdit()->setPlaceholderText(QStringLiteral("número da mesa"));
    ComboMesas->installEventFilter(this);
    transfere->addWidget(LblTransfere);
    transfere->addWidget(ComboMesas, 1);
    PnMesas->setVisible(false);
    // Its room is kept while it is hidden, so showing it moves and resizes nothing.
    GuardaLugarQuandoOculto(PnMesas);
    direita->addWidget(PnMesas);

    Memo1 = new TMemoMaiusculo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMinimumHeight(170);
    // Tab moves on, as in every other control of the window: a TAB typed in the bill
    // would be printed as it stands, in the middle of the printer's columns.
    Memo1->setTabChangesFocus(true);
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(fixa);
    direita->addWidget(Memo1, 1);
    auto* conta = new QHBoxLayout;
    CheckBox2 = new QCheckBox(QStringLiteral("R$ Unitário"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("R$ Subtotal"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox3 = new QCheckBox(QStringLiteral("R$ Total Geral"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    // One bill per click: a double click prints it once.
    BitBtn2 = new TBotaoUmaVez(QStringLiteral("&Imprimir"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->OnClick = [this] { BitBtn2Click(); };
    for (QCheckBox* c : { CheckBox2, CheckBox1, CheckBox3 })
        conta->addWidget(c);
    conta->addStretch();
    conta->addWidget(BitBtn2);
    direita->addLayout(conta);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int larguras[] = { 950, 50 };
    for (int p = 0; p < 2; ++p) {
        StatusPanels[p] = new QLabel(StatusBar1);
        StatusPanels[p]->setObjectName(QStringLiteral("StatusPanel%1").arg(p));
        StatusPanels[p]->setMinimumWidth(larguras[p]);
        StatusBar1->addWidget(StatusPanels[p], p == 0 ? 1 : 0);
    }
    janela->addWidget(StatusBar1);

    // The grid's pop-up. Its keys belong to the grid, as a pop-up's keys do: F4 in the
    // transfer list opens the list and F2 in the bill is only a key there.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const struct {
        QAction*& acao;
        const char* nome;
        const char* caption;
        Qt::Key tecla;
        void (TFrmMovMesas::*handler)();
    } menu[] = {
        { CancelarItemdaMesa1, "CancelarItemdaMesa1", "Cancelar Item da Mesa", Qt::Key_F7,
            &TFrmMovMesas::CancelarItemdaMesa1Click },
        { ImprimeItem1, "ImprimeItem1", "Seleciona Item", Qt::Key_F1,
            &TFrmMovMesas::ImprimeItem1Click },
        { ImprAdicionaritem1, "ImprAdicionaritem1", "Adiciona Item", Qt::Key_F2,
            &TFrmMovMesas::ImprAdicionaritem1Click },
        { AdicionaTodos1, "AdicionaTodos1", "Seleciona Todos", Qt::Key_F3,
            &TFrmMovMesas::AdicionaTodos1Click },
        { Imprime1, "Imprime1", "Imprime", Qt::Key_F4, &TFrmMovMesas::Imprime1Click },
    };
    for (const auto& m : menu) {
        m.acao = PopupMenu1->addAction(QString::fromUtf8(m.caption));
        m.acao->setObjectName(QString::fromLatin1(m.nome));
        m.acao->setShortcut(QKeySequence(m.tecla));
        m.acao->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        DBGrid2->addAction(m.acao);
        const auto handler = m.handler;
        connect(m.acao, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenu1->popup(DBGrid2->viewport()->mapToGlobal(pos)); });

    ActAbreMesa->OnExecute = [this](TAction* a) { ActAbreMesaExecute(a); };
    ActVendeItem->OnExecute = [this](TAction* a) { ActVendeItemExecute(a); };
    ActTransfereItem->OnExecute = [this](TAction* a) { ActTransfereItemExecute(a); };
    ActAtualizaMesas->OnExecute = [this](TAction* a) { ActAtualizaMesasExecute(a); };
    ActEncerrar->OnExecute = [this](TAction* a) { ActEncerrarExecute(a); };
    DBGrid2->OnDrawColumnCell
        = [this](TDBGrid* grid, int row, TColumn* column, int state, TGridCellStyle& style) {
              DBGrid2DrawColumnCell(grid, row, column, state, style);
          };
    // "Conferência" has no handler: it stays disabled.
    ActionList1->UpdateActions();
}

void TFrmMovMesas::FormCreate()
{
    const TIniFile cupom(ExePath(QStringLiteral("cupom.ini")));
    gImpressoraMesas = cupom.ReadString(
        QStringLiteral("IMPRESSORA"), QStringLiteral("NOME"), QStringLiteral(" "));
}

void TFrmMovMesas::FormShow()
{
    DsMesas->SetDataSet(m_dm->CdsMesas.get());
    DsMesasAbertas->SetDataSet(m_dm->CdsMesasAbertas.get());
    DsMesasItens->SetDataSet(m_dm->CdsMesasItens.get());
    m_dm->Dados_Mesa();
    m_dm->Dados_MesasAbertas(TDateTime());
    AtualizaQuadroMesas();
}

// ---------------------------------------------------------------------------
// The board
// ---------------------------------------------------------------------------

void TFrmMovMesas::PintaBotoesMesa(int cor, int primeiro, int ultimo)
{
    const QColor qcor = CorDaPlataforma(cor);
    for (int n = qMax(primeiro, 1); n <= qMin(ultimo, kBotoesMesa); ++n) {
        TButton* botao = Mesas[n - 1];
        // A button already in its colour is left alone: a new palette repaints it.
        if (botao->palette().color(QPalette::ButtonText) == qcor)
            continue;
        QPalette p = botao->palette();
        p.setColor(QPalette::ButtonText, qcor);
        botao->setPalette(p);
    }
}

void TFrmMovMesas::AtualizaQuadroMesas()
{
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    // The items are loaded once, for the row the board ends on.
    TSemItensNaRolagem semItens(abertas);
    const int total = abertas->Active() ? abertas->RecordCount() : 0;
    // Each button painted once, in the colour it ends in: open tables red, the rest green.
    PintaBotoesMesa(kVermelho, 1, total);
    PintaBotoesMesa(kVerde, total + 1, kBotoesMesa);
    int n = 0;
    if (abertas->Active()) {
        for (abertas->First(); !abertas->Eof() && n < kBotoesMesa; abertas->Next()) {
            TButton* botao = Mesas[n++];
            botao->SetCaption(Campo(abertas, "NUMERO_MESA")->AsString());
            botao->SetTag(Campo(abertas, "ID")->AsInteger());
        }
    }
    for (int b = total; b < kBotoesMesa; ++b) {
        Mesas[b]->SetCaption(kFechada);
        Mesas[b]->SetTag(0);
    }
    MostraMesasSemBotao();
    MostraSelecao();
}

void TFrmMovMesas::MostraMesasSemBotao()
{
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    TSemItensNaRolagem semItens(abertas);
    ComboSemBotao->clear();
    if (abertas->Active() && abertas->RecordCount() > kBotoesMesa) {
        // The buttons follow the order of opening; whatever comes after the last button
        // is listed here, in the same order.
        for (abertas->SetRecNo(kBotoesMesa + 1); !abertas->Eof(); abertas->Next())
            ComboSemBotao->addItem(
                Campo(abertas, "NUMERO_MESA")->AsString(), Campo(abertas, "ID")->AsInteger());
    }
    const int semBotao = ComboSemBotao->count();
    if (semBotao == 0) {
        PnSemBotao->setVisible(false);
        return;
    }
    LblSemBotao->setText(semBotao == 1
            ? QStringLiteral("Há 1 mesa aberta sem botão no quadro. Escolha-a pelo número:")
            : QStringLiteral("Há %1 mesas abertas sem botão no quadro. Escolha-as pelo número:")
                  .arg(semBotao));
    // The list shows the chosen table when it is one of them.
    ComboSemBotao->setCurrentIndex(qMax(0, ComboSemBotao->findData(sIDMesa)));
    PnSemBotao->setVisible(true);
}

void TFrmMovMesas::ComboSemBotaoActivated(int indice)
{
    if (indice < 0)
        return;
    // Chosen as its button would choose it.
    EscolheMesa(ComboSemBotao->itemText(indice), ComboSemBotao->itemData(indice).toInt());
}

void TFrmMovMesas::MostraSelecao()
{
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    TSemItensNaRolagem semItens(abertas);
    // The chosen table stays chosen while its opening is open; a repaint must never
    // leave the list, the status bar and the bill on different tables.
    const bool segueAberta = sIDMesa > 0 && Aberto(abertas)
        && abertas->Locate(QStringLiteral("ID"), sIDMesa)
        && Campo(abertas, "STATUS")->AsInteger() == 0;
    if (segueAberta) {
        gNumeroMesaSelecionada = Campo(abertas, "NUMERO_MESA")->AsString();
        StatusPanels[0]->setText(kSelecionada + gNumeroMesaSelecionada);
        StatusPanels[1]->setText(QString::number(sIDMesa));
        m_dm->Dados_MesasItens(sIDMesa);
        return;
    }
    // Otherwise nothing is chosen, and the board stands on the first open table.
    sIDMesa = 0;
    gNumeroMesaSelecionada.clear();
    StatusPanels[1]->clear();
    if (!Aberto(abertas)) {
        StatusPanels[0]->setText(QStringLiteral("Nenhuma mesa aberta no momento."));
        m_dm->Dados_MesasItens(0);
    } else {
        abertas->First();
        m_dm->Dados_MesasItens(Campo(abertas, "ID")->AsInteger());
        StatusPanels[0]->setText(kSelecionada + Mesas[0]->Caption());
    }
}

void TFrmMovMesas::AtualizaTotaisMesas()
{
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    {
        TSemItensNaRolagem semItens(abertas);
        if (!Aberto(m_dm->CdsMesas.get())) {
            m_dm->Dados_MesasAbertas(TDateTime());
            m_dm->Dados_MesasItens(0);
            return;
        }
        // Reloads the openings and saves their totals and ends, as one unit of work.
        m_dm->AtualizaTotaisMesasAbertas();
    }
    // The board repainted stands on the chosen table again, when it is still open.
    AtualizaQuadroMesas();
}

void TFrmMovMesas::MesaClick(int n)
{
    TButton* botao = Mesas[n - 1];
    EscolheMesa(botao->Caption(), botao->Tag());
}

void TFrmMovMesas::EscolheMesa(const QString& caption, int idAbertura)
{
    SelecionaMesa(caption, idAbertura);
    Memo1->clear();
    m_retratoConta.clear();
}

void TFrmMovMesas::SelecionaMesa(const QString& caption, int idAbertura)
{
    // A closed button chooses nothing, and leaves the table chosen before as it was.
    if (caption == kFechada) {
        MessageDlg(QStringLiteral("Mesa fechada. Selecione outra!"), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    gNumeroMesaSelecionada.clear();
    // The button knows the opening it shows: two tables with the same number each
    // select their own. The database still has to hold it open: another terminal may
    // have closed it since the board was painted.
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    TSemItensNaRolagem semItens(abertas);
    int abertaNoBanco = 0;
    const bool naLista
        = idAbertura > 0 && abertas->Active() && abertas->Locate(QStringLiteral("ID"), idAbertura);
    const bool aberta = naLista
        && VerificaMesaAberta(
            abertaNoBanco, abertas->FieldByName(QStringLiteral("ID_MESA"))->AsInteger())
        && abertaNoBanco == idAbertura;
    sIDMesa = aberta ? idAbertura : 0;
    if (aberta) {
        gNumeroMesaSelecionada = caption;
        StatusPanels[0]->setText(kSelecionada + caption);
        StatusPanels[1]->setText(QString::number(idAbertura));
        m_dm->Dados_MesasItens(idAbertura);
    } else if (naLista) {
        // The button is stale: the table was ended or moved on another terminal since
        // the board was painted. The board is painted again as it stands now.
        MessageDlg(QStringLiteral("A mesa %1 não está mais aberta. O quadro de mesas foi "
                                  "atualizado.")
                       .arg(caption),
            TMsgDlgType::mtWarning, mbOK);
        m_dm->Dados_MesasAbertas(TDateTime());
        AtualizaQuadroMesas();
    } else {
        MessageDlg(QStringLiteral("Número da mesa não encontrado no cadastro!"),
            TMsgDlgType::mtWarning, mbOK);
        // Nothing is chosen now: the list and the status bar must not go on naming
        // the table chosen before.
        MostraSelecao();
    }
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

void TFrmMovMesas::AbreRegistro(int idMesa)
{
    TFrmAbreRegistra dialogo(m_dm, this);
    dialogo.sIDMesa = idMesa;
    dialogo.exec();
}

void TFrmMovMesas::ActAbreMesaExecute(TAction*)
{
    TClientDataSet* config = m_dm->CdsConfig.get();
    if (Aberto(config) && LeVerdadeiro(Campo(config, "GRADE_MULTIPLA")->AsString()))
        return;
    AbreRegistro(0);
    AtualizaTotaisMesas();
    if (m_dm->CdsMesas->Active())
        m_dm->CdsMesas->Last();
    {
        TSemItensNaRolagem semItens(m_dm->CdsMesasAbertas.get());
        m_dm->Dados_MesasAbertas(TDateTime());
    }
    AtualizaQuadroMesas();
}

void TFrmMovMesas::ActVendeItemExecute(TAction*)
{
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    if (!Aberto(abertas)) {
        MessageDlg(QStringLiteral("Não há mesas abertas para registro de itens!!!"),
            TMsgDlgType::mtInformation, mbOK);
        return;
    }
    const int idMesa = Campo(abertas, "ID_MESA")->AsInteger();
    AbreRegistro(idMesa);
    AtualizaTotaisMesas();
    if (m_dm->CdsMesas->Active())
        m_dm->CdsMesas->Locate(QStringLiteral("ID"), idMesa);
}

void TFrmMovMesas::ActTransfereItemExecute(TAction*)
{
    // Nothing to move on a table without items.
    if (!Aberto(m_dm->CdsMesasItens.get()) || !Aberto(m_dm->CdsMesasAbertas.get()))
        return;
    // No target is chosen yet: the table of the last transfer is not this item's.
    ComboMesas->SetKeyValue(QVariant());
    ComboMesas->setEditText(QString());
    PnMesas->setVisible(true);
    ComboMesas->setFocus();
}

bool TFrmMovMesas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboMesas && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        QChar key;
        if (tecla == Qt::Key_Escape)
            key = QChar(27);
        else if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
            key = QChar(13);
        if (!key.isNull()) {
            ComboMesasKeyPress(key);
            return true;
        }
    }
    return TFrmPadrao::eventFilter(watched, event);
}

void TFrmMovMesas::ComboMesasKeyPress(QChar& key)
{
    if (key == QChar(27)) {
        PnMesas->setVisible(false);
        return;
    }
    if (key != QChar(13))
        return;
    TClientDataSet* mesas = m_dm->CdsMesas.get();
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    TClientDataSet* itens = m_dm->CdsMesasItens.get();
    // No table typed or chosen, or no item to move: nothing to do.
    if (!Aberto(itens) || !Aberto(abertas) || !mesas->Active())
        return;
    const int idEscolhida = MesaDestinoDigitada();
    if (idEscolhida <= 0 || !mesas->Locate(QStringLiteral("ID"), idEscolhida))
        return;
    const int idMesaDestino = Campo(mesas, "ID")->AsInteger();
    if (idMesaDestino == Campo(abertas, "ID_MESA")->AsInteger()) {
        MessageDlg(
            QStringLiteral("Selecione uma mesa diferente!!!"), TMsgDlgType::mtInformation, mbOK);
        ComboMesas->setFocus();
        return;
    }
    int idAberturaDestino = 0;
    if (!VerificaMesaAberta(idAberturaDestino, idMesaDestino)) {
        MessageDlg(QStringLiteral("A mesa selecionada não esta aberta ou esta cancelada!!!"),
            TMsgDlgType::mtWarning, mbOK);
        ComboMesas->setFocus();
        return;
    }
    // The question names what moves and where: a wrong table is seen before it is
    // too late.
    const QString pergunta = QStringLiteral("Confirma a transferencia do item selecinado?")
        + QStringLiteral("\n\nItem: %1\nMesa de destino: %2")
              .arg(Campo(itens, "DESCRICAO")->AsString().trimmed(),
                  Campo(mesas, "NUMERO_MESA")->AsString().trimmed());
    if (Confirma(pergunta)) {
        // The item, both totals and the target's opening date are written as one unit
        // of work; a move that could not be saved changes nothing.
        switch (m_dm->TransfereItemMesa(idAberturaDestino)) {
        case TDmTrevolo::TResultadoMesa::Gravado:
            AtualizaTotaisMesas();
            break;
        case TDmTrevolo::TResultadoMesa::AberturaEncerrada:
            MessageDlg(QStringLiteral("A mesa selecionada não esta aberta ou esta cancelada!!!"),
                TMsgDlgType::mtWarning, mbOK);
            break;
        case TDmTrevolo::TResultadoMesa::ItemAlterado:
            // The list is loaded again below, as the item stands now.
            MessageDlg(TDmTrevolo::kMensagemItemAlterado, TMsgDlgType::mtWarning, mbOK);
            break;
        default:
            break;
        }
    }
    PnMesas->setVisible(false);
    AtualizaTotaisMesas();
    {
        TSemItensNaRolagem semItens(abertas);
        m_dm->Dados_MesasAbertas(TDateTime());
    }
    AtualizaQuadroMesas();
}

int TFrmMovMesas::MesaDestinoDigitada()
{
    TClientDataSet* mesas = m_dm->CdsMesas.get();
    const QString digitada = ComboMesas->currentText().trimmed();
    if (digitada.isEmpty())
        return 0;
    const auto numero = [mesas] { return Campo(mesas, "NUMERO_MESA")->AsString().trimmed(); };
    // A table picked in the list is that table, also when another has the same number.
    bool escolhida = false;
    const int idEscolhida = ComboMesas->KeyValue().toString().toInt(&escolhida);
    if (escolhida && mesas->Locate(QStringLiteral("ID"), idEscolhida)
        && numero().compare(digitada, Qt::CaseInsensitive) == 0)
        return idEscolhida;
    // Otherwise the number typed names exactly one registered table, or none is taken.
    QList<int> achadas;
    const int posicao = mesas->RecNo();
    for (mesas->First(); !mesas->Eof(); mesas->Next())
        if (numero().compare(digitada, Qt::CaseInsensitive) == 0)
            achadas << Campo(mesas, "ID")->AsInteger();
    mesas->SetRecNo(posicao);
    if (achadas.size() == 1)
        return achadas.first();
    MessageDlg(achadas.isEmpty()
            ? QStringLiteral("A mesa %1 não está cadastrada. Digite o número de uma mesa "
                             "cadastrada ou escolha-a na lista.")
                  .arg(digitada)
            : QStringLiteral("Há mais de uma mesa com o número %1. Escolha a mesa na lista.")
                  .arg(digitada),
        TMsgDlgType::mtWarning, mbOK);
    ComboMesas->setFocus();
    if (QLineEdit* digitacao = ComboMesas->lineEdit())
        digitacao->selectAll();
    return 0;
}

void TFrmMovMesas::CancelarItemdaMesa1Click()
{
    TClientDataSet* itens = m_dm->CdsMesasItens.get();
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    if (!Aberto(itens) || !Aberto(abertas))
        return;
    if (!Confirma(QStringLiteral("Confirma o cancelamendo do item selecionado?")))
        return;
    // The item and the opening's total are written as one unit of work. A refusal
    // reloads the board and the list, so they show what the database holds now.
    switch (m_dm->CancelaItemMesa()) {
    case TDmTrevolo::TResultadoMesa::AberturaEncerrada:
        MessageDlg(TDmTrevolo::kMensagemMesaEncerrada, TMsgDlgType::mtWarning, mbOK);
        AtualizaTotaisMesas();
        break;
    case TDmTrevolo::TResultadoMesa::ItemAlterado:
        MessageDlg(TDmTrevolo::kMensagemItemAlterado, TMsgDlgType::mtWarning, mbOK);
        AtualizaTotaisMesas();
        break;
    default:
        break;
    }
}

void TFrmMovMesas::ActAtualizaMesasExecute(TAction*)
{
    AtualizaTotaisMesas();
    Memo1->clear();
    m_retratoConta.clear();
}

void TFrmMovMesas::ActEncerrarExecute(TAction*)
{
    Close();
}

void TFrmMovMesas::DBGrid2DrawColumnCell(
    TDBGrid* grid, int row, TColumn*, int, TGridCellStyle& style)
{
    if (grid->CellText(row, QStringLiteral("CANCELADO")) == QStringLiteral("S"))
        style.FontColor = Qt::red;
}

// ---------------------------------------------------------------------------
// The bill
// ---------------------------------------------------------------------------

QString TFrmMovMesas::TextoConta() const
{
    return Memo1->toPlainText().replace(u'\n', kCRLF);
}

void TFrmMovMesas::DefineTextoConta(const QString& texto)
{
    // Composed as the printer will print it: no line wider than its columns.
    QString linhas = QuebraLinhasConta(texto);
    linhas.replace(kCRLF, QStringLiteral("\n"));
    Memo1->setPlainText(linhas.toUpper());
    Memo1->moveCursor(QTextCursor::End);
}

namespace {

// Quantities show their grams: a weight of 0.275 kg is "0,275", a unit count "2,00".
const QString kMascaraQuant = QStringLiteral("0.00#");
const QString kMascaraValor = QStringLiteral("0.00");

QString TextoValor(Currency valor)
{
    return FormatFloat(kMascaraValor, valor.ToDouble());
}

} // namespace

bool TFrmMovMesas::BlocoItem(QString& bloco)
{
    TClientDataSet* itens = m_dm->CdsMesasItens.get();
    if (!DmProdutos->Dados_Produto(Campo(itens, "ID_PRODUTO")->AsInteger()))
        return false;
    bloco = FormatFloat(kMascaraQuant, Campo(itens, "QUANT")->AsFloat()) + QStringLiteral("  UN:")
        + Campo(DmProdutos->CdsProdutos.get(), "DESCRICAO")->AsString();
    if (CheckBox2->isChecked())
        bloco += kCRLF + QStringLiteral("R$ UNIT: ")
            + FormatFloat(kMascaraValor, Campo(itens, "PRECO_UNIT")->AsFloat());
    if (CheckBox1->isChecked())
        bloco += kCRLF + QStringLiteral("R$ SUBT:               ")
            + TextoValor(ValorItemMesa(Campo(itens, "PRECO_TOTAL")->AsFloat()));
    bloco += kCRLF + QStringLiteral("OBS.:  ");
    return true;
}

int TFrmMovMesas::AberturaDaConta() const
{
    if (sIDMesa > 0)
        return sIDMesa;
    return Aberto(m_dm->CdsMesasAbertas.get()) ? Mesas[0]->Tag() : 0;
}

QString TFrmMovMesas::NumeroMesaDaConta() const
{
    if (sIDMesa > 0)
        return gNumeroMesaSelecionada;
    return AberturaDaConta() > 0 ? Mesas[0]->Caption() : QString();
}

QString TFrmMovMesas::RetratoDaMesa() const
{
    TClientDataSet* itens = m_dm->CdsMesasItens.get();
    QString retrato = QString::number(AberturaDaConta());
    if (!Aberto(itens))
        return retrato;
    const int posicao = itens->RecNo();
    for (itens->First(); !itens->Eof(); itens->Next())
        retrato += QStringLiteral("|%1;%2;%3;%4;%5")
                       .arg(Campo(itens, "ID")->AsInteger())
                       .arg(Campo(itens, "ID_PRODUTO")->AsInteger())
                       .arg(Campo(itens, "QUANT")->AsFloat(), 0, 'g', 17)
                       .arg(Campo(itens, "PRECO_TOTAL")->AsFloat(), 0, 'g', 17)
                       .arg(Campo(itens, "CANCELADO")->AsString());
    itens->SetRecNo(posicao);
    return retrato;
}

void TFrmMovMesas::ContaMontada(bool temItens)
{
    m_retratoConta = RetratoDaMesa();
    m_contaTemItens = temItens;
}

void TFrmMovMesas::ImprimeItem1Click()
{
    QString bloco;
    if (!Aberto(m_dm->CdsMesasItens.get()) || !BlocoItem(bloco))
        return;
    DefineTextoConta(QStringLiteral(" MESA ") + NumeroMesaDaConta() + QStringLiteral(":")
        + DateTimeToStr(Now()) + kCRLF + bloco);
    ContaMontada(true);
}

void TFrmMovMesas::ImprAdicionaritem1Click()
{
    QString bloco;
    if (!Aberto(m_dm->CdsMesasItens.get()) || !BlocoItem(bloco))
        return;
    DefineTextoConta(TextoConta() + kCRLF + DateTimeToStr(Now()) + kCRLF + bloco);
    ContaMontada(true);
}

void TFrmMovMesas::AdicionaTodos1Click()
{
    TClientDataSet* itens = m_dm->CdsMesasItens.get();
    QString texto = TextoConta();
    Currency total;
    bool temItens = false;
    if (Aberto(itens)) {
        texto = QStringLiteral(" MESA ") + NumeroMesaDaConta() + QStringLiteral(":")
            + DateTimeToStr(Now());
        const int posicao = itens->RecNo();
        for (itens->First(); !itens->Eof(); itens->Next()) {
            // A cancelled item is not charged: the bill totals what the table totals.
            if (Campo(itens, "CANCELADO")->AsString() == QStringLiteral("S"))
                continue;
            texto += kCRLF;
            if (DmProdutos->Dados_Produto(Campo(itens, "ID_PRODUTO")->AsInteger())) {
                const Currency valor = ValorItemMesa(Campo(itens, "PRECO_TOTAL")->AsFloat());
                texto += FormatFloat(kMascaraQuant, Campo(itens, "QUANT")->AsFloat())
                    + QStringLiteral("  UN:")
                    + Campo(DmProdutos->CdsProdutos.get(), "DESCRICAO")->AsString();
                if (CheckBox2->isChecked())
                    texto += kCRLF + QStringLiteral("R$ UNIT: ")
                        + FormatFloat(kMascaraValor, Campo(itens, "PRECO_UNIT")->AsFloat());
                if (CheckBox1->isChecked())
                    texto += kCRLF + QStringLiteral("R$ SUBT:               ") + TextoValor(valor);
                total += valor;
                temItens = true;
            } else {
                texto += QStringLiteral("Produto não encontrado ") + kCRLF;
            }
        }
        itens->SetRecNo(posicao);
    }
    if (CheckBox3->isChecked())
        texto += kCRLF + QStringLiteral("VALOR TOTAL DO PEDIDO  -> R$ ") + TextoValor(total);
    DefineTextoConta(texto);
    ContaMontada(temItens);
}

void TFrmMovMesas::Imprime1Click()
{
    BitBtn2Click();
}

void TFrmMovMesas::BitBtn2Click()
{
    THandle impressora = 0;
    if (!OpenPrinter(gImpressoraMesas, &impressora)) {
        ShowMessage(QStringLiteral("Impressora não encontrada. Defina em Configurações de cupom"));
        return;
    }
    // The bill printed is the table's bill as it stands now: items launched, moved or
    // cancelled since it was composed (here or on another terminal) compose it again.
    if (const int idConta = AberturaDaConta(); idConta > 0)
        m_dm->Dados_MesasItens(idConta);
    if (m_retratoConta.isEmpty() || m_retratoConta != RetratoDaMesa()
        || TextoConta().trimmed().isEmpty())
        AdicionaTodos1Click();
    if (!m_contaTemItens) {
        ClosePrinter(impressora);
        MessageDlg(QStringLiteral("Não há conta para imprimir: nenhuma mesa selecionada ou "
                                  "nenhum item na mesa."),
            TMsgDlgType::mtInformation, mbOK);
        return;
    }
    const QByteArray job = ToWin1252(QStringLiteral("\x1b"
                                                    "E")
        // What was typed in the box is held to the printer's columns too.
        + QuebraLinhasConta(RemoveAcentos(TextoConta(), false))
        + QStringLiteral("\x1b"
                         "F"
                         "\x1b"
                         "5\r\n"));
    // Every step is checked: a bill the printer did not get must not look printed.
    DOC_INFO_1 documento;
    documento.pDocName = QStringLiteral("Conta mesa %1").arg(NumeroMesaDaConta()).trimmed();
    documento.pDatatype = QStringLiteral("RAW");
    QString falha;
    if (StartDocPrinter(impressora, 1, &documento) == 0) {
        falha = QStringLiteral("o documento não pôde ser iniciado");
    } else {
        std::uint32_t gravados = 0;
        if (!StartPagePrinter(impressora))
            falha = QStringLiteral("a página não pôde ser iniciada");
        else if (!WritePrinter(impressora, job.constData(), std::uint32_t(job.size()), &gravados)
            || gravados != std::uint32_t(job.size()))
            falha = QStringLiteral("a conta não foi enviada inteira");
        else if (!EndPagePrinter(impressora))
            falha = QStringLiteral("a página não pôde ser encerrada");
        // Only now is the job handed over; a queue that refuses it says so here.
        if (falha.isEmpty() && !EndDocPrinter(impressora))
            falha = QStringLiteral("a impressora recusou o trabalho");
    }
    ClosePrinter(impressora);
    if (!falha.isEmpty())
        MessageDlg(QStringLiteral("A conta não foi impressa em %1: %2.")
                       .arg(gImpressoraMesas.trimmed(), falha),
            TMsgDlgType::mtError, mbOK);
}
