// Opening a table and launching items: the table, the product found in the product
// search and its quantity are typed into an in-memory row; confirming writes the
// opening and its item together.
#include "restaurant/uFrmAbreRegistra.h"

#include "app/uFrameConfirmaCancela.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "db/DBClient.h"
#include "registry/uFrmProdutos.h"
#include "restaurant/uContaMesa.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "ui/DBCtrls.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

const QString kID = QStringLiteral("ID");
const QString kIDMesa = QStringLiteral("ID_MESA");
const QString kIDProduto = QStringLiteral("ID_PRODUTO");
const QString kQuant = QStringLiteral("QUANT");
const QString kPreco = QStringLiteral("PRECO");

} // namespace

TFrmAbreRegistra::TFrmAbreRegistra(TDmTrevolo* dm, QWidget* parent)
    : TFrmPadrao(parent)
    , m_dm(dm ? dm : DmTrevolo)
{
    setupUi();
    OnShow = [this] { FormShow(); };
    OnKeyPress = [this](QChar& key) {
        QWidget* foco = focusWidget();
        if (foco == ComboMesa || foco == EdtProduto || foco == DbQuant)
            ComboMesaKeyPress(key);
    };
    // Esc leaves the dialog as "Cancelar" does, from whichever control has the focus.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_Escape && shift == Qt::NoModifier) {
            key = 0;
            FrameConfirmaCancela1BtnCancelarClick();
        }
    };
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(FrameConfirmaCancela1->BtnConfirmar, &QToolButton::clicked, this,
        [this] { FrameConfirmaCancela1BtnConfirmarClick(); });
    connect(FrameConfirmaCancela1->BtnCancelar, &QToolButton::clicked, this,
        [this] { FrameConfirmaCancela1BtnCancelarClick(); });
    FormCreate();
}

void TFrmAbreRegistra::setupUi()
{
    setObjectName(QStringLiteral("FrmAbreRegistra"));
    SetCaption(QStringLiteral("Abertura e Registro de Itens"));

    CdsAuxiliar = new TClientDataSet(this);
    CdsAuxiliar->setObjectName(QStringLiteral("CdsAuxiliar"));
    CdsAuxiliar->AddField(kIDMesa, ftInteger);
    CdsAuxiliar->AddField(kIDProduto, ftInteger);
    CdsAuxiliar->AddField(kQuant, ftFloat);
    CdsAuxiliar->AddField(kPreco, ftFloat);
    DataAuxiliar = new TDataSource(this);
    DataAuxiliar->setObjectName(QStringLiteral("DataAuxiliar"));
    DataAuxiliar->SetDataSet(CdsAuxiliar);
    DataMesas = new TDataSource(this);
    DataMesas->setObjectName(QStringLiteral("DataMesas"));

    auto rotulo = [this](const char* nome, const QString& texto) {
        auto* label = new QLabel(texto, this);
        label->setObjectName(QString::fromLatin1(nome));
        return label;
    };

    auto* janela = new QVBoxLayout(this);
    auto* campos = new QGridLayout;
    campos->setHorizontalSpacing(8);
    campos->setVerticalSpacing(2);

    Label1 = rotulo("Label1", QStringLiteral("Mesa"));
    ComboMesa = new TDBLookupComboBox(this);
    ComboMesa->setObjectName(QStringLiteral("ComboMesa"));
    ComboMesa->SetDataSource(DataAuxiliar);
    ComboMesa->SetDataField(kIDMesa);
    ComboMesa->SetListSource(DataMesas);
    ComboMesa->SetKeyField(kID);
    ComboMesa->SetListField(QStringLiteral("DESCRICAO"));
    Label1->setBuddy(ComboMesa);
    campos->addWidget(Label1, 0, 0, 1, 2);
    campos->addWidget(ComboMesa, 1, 0, 1, 2);

    Label2 = rotulo("Label2", QStringLiteral("Produto"));
    EdtProduto = new QLineEdit(this);
    EdtProduto->setObjectName(QStringLiteral("EdtProduto"));
    EdtProduto->setEnabled(false);
    EdtProduto->setMinimumWidth(360);
    // Like the platform's speed button it never takes the focus, so clicking it does
    // not count as leaving the table list.
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    auto* produto = new QHBoxLayout;
    produto->setSpacing(2);
    produto->addWidget(EdtProduto, 1);
    produto->addWidget(SpeedButton1);
    campos->addWidget(Label2, 2, 0, 1, 2);
    campos->addLayout(produto, 3, 0, 1, 2);

    Label3 = rotulo("Label3", QStringLiteral("Quantidade"));
    LblGramas = rotulo("LblGramas", QStringLiteral("Insira a  o peso por GRAMAS"));
    DbQuant = new TDBEdit(this);
    DbQuant->setObjectName(QStringLiteral("DbQuant"));
    DbQuant->SetDataSource(DataAuxiliar);
    DbQuant->SetDataField(kQuant);
    DbQuant->setFixedWidth(120);
    DbQuant->setAlignment(Qt::AlignRight);
    Label3->setBuddy(DbQuant);
    LblGramas2 = rotulo("LblGramas2", QStringLiteral("GRAMAS"));
    for (QLabel* gramas : { LblGramas, LblGramas2 }) {
        QFont fonte = gramas->font();
        fonte.setBold(true);
        gramas->setFont(fonte);
    }
    campos->addWidget(Label3, 4, 0);
    campos->addWidget(LblGramas, 4, 1);
    campos->addWidget(DbQuant, 5, 0);
    campos->addWidget(LblGramas2, 5, 1);
    campos->setColumnStretch(1, 1);
    janela->addLayout(campos);
    janela->addSpacing(8);

    FrameConfirmaCancela1 = new TFrameConfirmaCancela(this);
    FrameConfirmaCancela1->setObjectName(QStringLiteral("FrameConfirmaCancela1"));
    // A click leaves the focus where it is, as the platform's speed buttons do: the
    // quantity is read when confirming, whatever it holds.
    FrameConfirmaCancela1->BtnConfirmar->setFocusPolicy(Qt::TabFocus);
    FrameConfirmaCancela1->BtnCancelar->setFocusPolicy(Qt::TabFocus);
    janela->addWidget(FrameConfirmaCancela1, 0, Qt::AlignRight);
    janela->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmAbreRegistra::FormCreate()
{
    sIDMesa = 0;
    if (!CdsAuxiliar->Active())
        CdsAuxiliar->CreateDataSet();
    CdsAuxiliar->EmptyDataSet();
}

void TFrmAbreRegistra::FormShow()
{
    MostraGramas(false);
    DataMesas->SetDataSet(m_dm->CdsMesas.get());
    m_dm->Dados_Mesa();
    if (!CdsAuxiliar->Active())
        CdsAuxiliar->CreateDataSet();
    CdsAuxiliar->Append();
    CdsAuxiliar->FieldByName(kIDMesa)->SetAsInteger(sIDMesa);
    ComboMesa->setEnabled(true);
    if (sIDMesa > 0) {
        ComboMesa->setEnabled(false);
        // Once the window is up: the search is a window of its own.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                SpeedButton1Click();
        });
    }
}

bool TFrmAbreRegistra::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboMesa && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this window, with a table chosen, counts
        // as leaving the list. Opening the list moves the focus into the list's own
        // view (the first time with a reason that reads like any other move), which is
        // not leaving it: the search opens once the focus has arrived where it went,
        // and only when that is neither the list nor its open view.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && isVisible()
            && !m_pesquisando && MesaEscolhida())
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !m_pesquisando && MesaEscolhida() && !ComboMesa->hasFocus()
                    && !ComboMesa->view()->isVisible())
                    ComboMesaExit();
            });
    }
    return TFrmPadrao::eventFilter(watched, event);
}

bool TFrmAbreRegistra::MesaEscolhida() const
{
    return CdsAuxiliar->Active() && CdsAuxiliar->FieldByName(kIDMesa)->AsInteger() > 0;
}

void TFrmAbreRegistra::ComboMesaExit()
{
    SpeedButton1Click();
}

void TFrmAbreRegistra::ComboMesaKeyPress(QChar& Key)
{
    int tecla = Key.unicode();
    TeclaEnterTab(this, tecla);
    if (tecla == 0)
        Key = QChar();
}

void TFrmAbreRegistra::SpeedButton1Click()
{
    if (m_pesquisando)
        return;
    m_pesquisando = true;
    struct Fim {
        bool& pesquisando;
        ~Fim() { pesquisando = false; }
    } fim { m_pesquisando };

    MostraGramas(false);
    auto pesquisa = std::make_unique<TFrmProdutos>(this);
    pesquisa->sIDProd = 0;
    pesquisa->sApenasConsulta = true;
    pesquisa->exec();
    const int id = pesquisa->sIDProd;
    if (id > 0 && DmProdutos->Dados_Produto(id)) {
        TClientDataSet* produto = DmProdutos->CdsProdutos.get();
        const bool eraGranel = m_granel;
        m_granel
            = produto->FieldByName(QStringLiteral("A_GRANEL"))->AsString() == QStringLiteral("S");
        EdtProduto->setText(produto->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
        CdsAuxiliar->Edit();
        CdsAuxiliar->FieldByName(kIDProduto)->SetAsInteger(produto->FieldByName(kID)->AsInteger());
        CdsAuxiliar->FieldByName(kPreco)->SetAsFloat(
            produto->FieldByName(QStringLiteral("PRECO_VENDA"))->AsFloat());
        // Grams and units do not mix: a quantity typed for the other kind of product
        // is emptied rather than read in the wrong unit.
        if (m_granel || eraGranel) {
            DbQuant->DataLink()->Reset();
            CdsAuxiliar->FieldByName(kQuant)->Clear();
        }
        if (m_granel)
            DbQuant->setFocus();
    }
    // The labels follow the product the row holds, also when the search chose none.
    MostraGramas(m_granel);
    pesquisa.reset();
    if (!EdtProduto->text().isEmpty())
        DbQuant->setFocus();
}

void TFrmAbreRegistra::FrameConfirmaCancela1BtnConfirmarClick()
{
    // What is typed in the quantity goes into the row first; text that is not a
    // number counts as a quantity not given.
    bool quantLida = true;
    try {
        DbQuant->DataLink()->UpdateRecord();
    } catch (const Exception&) {
        quantLida = false;
    }

    const int idProduto = CdsAuxiliar->FieldByName(kIDProduto)->AsInteger();
    const int idMesa = CdsAuxiliar->FieldByName(kIDMesa)->AsInteger();
    // The row keeps the grams as typed, so a refused confirm can be repeated; the
    // kilograms are worked out here, each time. The quantity is kept to what the bill
    // prints (whole grams, three decimals), so its line multiplies out to its amount.
    const double digitada = CdsAuxiliar->FieldByName(kQuant)->AsFloat();
    const double quant = m_granel ? QuilosDeGramas(digitada) : QuantidadeDaConta(digitada);
    const double preco = CdsAuxiliar->FieldByName(kPreco)->AsFloat();

    if (!quantLida || idProduto <= 0 || idMesa <= 0 || !(preco > 0)) {
        Recusa(QStringLiteral("É necessários informar todos os dados!!!"));
        return;
    }
    // The quantity's own faults name its field, and the focus goes back to it.
    const QString campo = Label3->text();
    if (!(quant > 0)) {
        RecusaQuantidade(QStringLiteral("O campo \"%1\" deve ser maior que zero.").arg(campo));
        return;
    }
    if (!(digitada <= (m_granel ? kMaiorGramasConta : kMaiorQuantidadeConta))) {
        RecusaQuantidade(m_granel
                ? QStringLiteral("O campo \"%1\" aceita no máximo %2 gramas.")
                      .arg(campo, FormatFloat(QStringLiteral("#,##0"), kMaiorGramasConta))
                : QStringLiteral("O campo \"%1\" aceita no máximo %2.")
                      .arg(campo, FormatFloat(QStringLiteral("#,##0.000"), kMaiorQuantidadeConta)));
        return;
    }
    if (!(quant * preco <= kMaiorValorConta)) {
        RecusaQuantidade(QStringLiteral("O campo \"%1\" dá ao item o valor de R$ %2, acima de "
                                        "R$ %3, o maior valor que a conta imprime.")
                             .arg(campo, TextoDinheiroConta(quant * preco),
                                 TextoDinheiroConta(kMaiorValorConta)));
        return;
    }
    if (sIDMesa == 0) {
        int idAberta = 0;
        if (VerificaMesaAberta(idAberta, idMesa)) {
            Recusa(QStringLiteral("A mesa selecionada já esta aberta!!!"));
            return;
        }
    }
    if (!Confirma(QStringLiteral("Confirma este registro?"))) {
        Close();
        return;
    }
    if (GravaRegistro(idProduto, idMesa, quant, preco))
        accept();
}

void TFrmAbreRegistra::FrameConfirmaCancela1BtnCancelarClick()
{
    CdsAuxiliar->Cancel();
    Close();
}

void TFrmAbreRegistra::MostraGramas(bool mostra)
{
    LblGramas->setVisible(mostra);
    LblGramas2->setVisible(mostra);
}

void TFrmAbreRegistra::Recusa(const QString& mensagem)
{
    MessageDlg(mensagem, TMsgDlgType::mtWarning, mbOK);
    if (ComboMesa->isEnabled())
        ComboMesa->setFocus();
    else
        EdtProduto->setFocus();
}

void TFrmAbreRegistra::RecusaQuantidade(const QString& mensagem)
{
    MessageDlg(mensagem, TMsgDlgType::mtWarning, mbOK);
    DbQuant->setFocus();
    DbQuant->selectAll();
}

bool TFrmAbreRegistra::GravaRegistro(int idProduto, int idMesa, double quant, double preco)
{
    TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
    if (!abertas->Active())
        m_dm->Dados_MesasAbertas(TDateTime());
    // The opening the board stands on: the one that receives the item, and the one to
    // stand on again when nothing is written.
    const int idAnterior = abertas->IsEmpty() ? 0 : abertas->FieldByName(kID)->AsInteger();
    const auto resultado = m_dm->RegistraItemMesa(
        sIDMesa == 0 ? 0 : idAnterior, idMesa, idProduto, EdtProduto->text(), quant, preco);
    if (resultado == TDmTrevolo::TResultadoMesa::Gravado)
        return true;
    if (idAnterior > 0)
        abertas->Locate(kID, idAnterior);
    switch (resultado) {
    case TDmTrevolo::TResultadoMesa::MesaJaAberta:
        // Another terminal opened it since the check before the question.
        Recusa(QStringLiteral("A mesa selecionada já esta aberta!!!"));
        return false;
    case TDmTrevolo::TResultadoMesa::AberturaEncerrada:
        // Nothing can go onto it any more: the board reloads its tables when the
        // dialog closes.
        MessageDlg(TDmTrevolo::kMensagemMesaEncerrada, TMsgDlgType::mtWarning, mbOK);
        Close();
        return false;
    default:
        // The failure has been shown; the dialog stays open with everything typed.
        return false;
    }
}
