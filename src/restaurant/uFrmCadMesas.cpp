// The table register. Including, deleting, confirming and cancelling are the
// registration window's; this window only shows the table fields and binds them.
#include "restaurant/uFrmCadMesas.h"

#include "app/uFrameBotaoVertical.h"
#include "data/uDmTrevolo.h"
#include "data/uLibraryUI.h"
#include "restaurant/uCadastroMesas.h"
#include "rtl/Dialogs.h"
#include "ui/DBCtrls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

TFrmCadMesas* FrmCadMesas = nullptr;

TFrmCadMesas::TFrmCadMesas(TDmTrevolo* dm, QWidget* parent)
    : TFrmCadPadrao(parent)
    , m_dm(dm ? dm : DmTrevolo)
{
    setupUi();
    OnShow = [this] { FormShow(); };
    ActionList1->OnUpdate = [this](TActionList* sender) { ActionList1Update(sender); };
    ActIncluir->OnExecute = [this](TAction* sender) { ActIncluirExecute(sender); };
    ActConfirmar->OnExecute = [this](TAction* sender) { ActConfirmarExecute(sender); };
}

void TFrmCadMesas::ActConfirmarExecute(TAction* sender)
{
    TClientDataSet* mesas = m_dm->CdsMesas.get();
    if (mesas->State() == dsEdit || mesas->State() == dsInsert) {
        // The board and the transfer find a table by its number: a second table with
        // the same number would be taken for the first.
        EdtNumeroMesa->DataLink()->UpdateRecord();
        const QString numero
            = mesas->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString().trimmed();
        if (!numero.isEmpty()
            && OutraMesaComNumero(numero, mesas->FieldByName(QStringLiteral("ID"))->AsInteger())
                > 0) {
            MessageDlg(QStringLiteral("Já existe uma mesa com o número %1. Informe outro número "
                                      "no campo \"%2\".")
                           .arg(numero, LblNumeroMesa->text()),
                TMsgDlgType::mtWarning, mbOK);
            EdtNumeroMesa->setFocus(Qt::OtherFocusReason);
            EdtNumeroMesa->selectAll();
            return;
        }
    }
    TFrmCadPadrao::ActConfirmarExecute(sender);
}

void TFrmCadMesas::ActIncluirExecute(TAction* sender)
{
    TFrmCadPadrao::ActIncluirExecute(sender);
    // The new row is typed from its first field, not in whatever field of the row
    // before still had the focus.
    if (m_dm->CdsMesas->State() == dsInsert)
        EdtNumeroMesa->setFocus(Qt::OtherFocusReason);
}

void TFrmCadMesas::setupUi()
{
    setObjectName(QStringLiteral("FrmCadMesas"));
    SetCaption(QStringLiteral("Cadastro de Mesas"));

    auto* janela = new QHBoxLayout(this);
    auto* campos = new QVBoxLayout;
    campos->setSpacing(2);

    // A caption above its edit, the way every register of the system lays fields out.
    auto campo = [this, campos](QLabel*& rotulo, TDBEdit*& edit, const char* nomeRotulo,
                     const char* nomeEdit, const char* nomeCampo, int largura) {
        rotulo = new QLabel(QString::fromLatin1(nomeCampo), this);
        rotulo->setObjectName(QString::fromLatin1(nomeRotulo));
        edit = new TDBEdit(this);
        edit->setObjectName(QString::fromLatin1(nomeEdit));
        edit->SetDataSource(DataWork);
        edit->SetDataField(QString::fromLatin1(nomeCampo));
        edit->setFixedWidth(largura);
        rotulo->setBuddy(edit);
        campos->addWidget(rotulo);
        campos->addWidget(edit);
        campos->addSpacing(6);
    };
    campo(LblID, EdtID, "LblID", "EdtID", "ID", 80);
    campo(LblNumeroMesa, EdtNumeroMesa, "LblNumeroMesa", "EdtNumeroMesa", "NUMERO_MESA", 160);
    campo(LblDescricao, EdtDescricao, "LblDescricao", "EdtDescricao", "DESCRICAO", 360);
    // The id comes from the generator; nobody types it, and the box looks it.
    EdtID->SetReadOnly(true);
    EdtID->setFocusPolicy(Qt::NoFocus);
    QPalette somenteLeitura = EdtID->palette();
    somenteLeitura.setColor(QPalette::Base, somenteLeitura.color(QPalette::Button));
    EdtID->setPalette(somenteLeitura);

    campos->addStretch();
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSource(DataWork);
    campos->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    janela->addLayout(campos, 1);

    FrameBotaoVertical1 = new TFrameBotaoVertical(this);
    FrameBotaoVertical1->setObjectName(QStringLiteral("FrameBotaoVertical1"));
    LigaBotoes(FrameBotaoVertical1);
    janela->addWidget(FrameBotaoVertical1);
    // A single border: the window keeps the size its contents ask for.
    janela->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmCadMesas::FormShow()
{
    DataWork->SetDataSet(m_dm->CdsMesas.get());
    m_dm->Dados_Mesa();
}

void TFrmCadMesas::ActionList1Update(TActionList*)
{
    HabilitaBotoesFrame(FrameBotaoVertical1, m_dm->CdsMesas.get());
}
