// The table register. Including, deleting and cancelling are the registration
// window's; this window shows the table fields, binds them and confirms a row itself,
// so that a table number in use is refused by the number's field.
#include "restaurant/uFrmCadMesas.h"

#include "app/uFrameBotaoVertical.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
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
    if (mesas->State() != dsEdit && mesas->State() != dsInsert) {
        TFrmCadPadrao::ActConfirmarExecute(sender);
        return;
    }
    // What is typed in the boxes goes to the row now, as the post would take it.
    EdtNumeroMesa->DataLink()->UpdateRecord();
    EdtDescricao->DataLink()->UpdateRecord();
    const QString numero = mesas->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString().trimmed();
    const int id = mesas->FieldByName(QStringLiteral("ID"))->AsInteger();
    // The board and the transfer find a table by its number: a second table with
    // the same number would be taken for the first.
    if (!numero.isEmpty() && OutraMesaComNumero(numero, id) > 0) {
        RecusaNumero(numero);
        return;
    }

    // What was typed, given back to the row when the database refuses the number.
    const bool nova = mesas->State() == dsInsert;
    const bool soEstaLinha = mesas->ChangeCount() == 0;
    QList<QVariant> digitado;
    for (int i = 0; i < mesas->FieldCount(); ++i)
        digitado << mesas->Fields(i)->Value();
    // A post error (a required field left empty) reaches the application's error box
    // and the row stays in edit.
    mesas->Post();

    try {
        // A lasting conflict with another terminal is shown there.
        ExecutaUnidade([mesas] {
            mesas->ApplyUpdates(0);
            return true;
        });
        return;
    } catch (const EDatabaseDuplicate& erro) {
        // Another terminal saved a table with this number after the check above: the
        // database's key refuses the second one. Any other key is told as it is.
        if (numero.isEmpty() || OutraMesaComNumero(numero, id) == 0) {
            ShowMessage(erro.Message());
            return;
        }
    } catch (const EAbort&) {
        return;
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
        return;
    }

    // The refused row leaves the change log and comes back as it was being typed, so
    // only the number needs changing (or Cancel drops it, saving nothing). Each confirmed
    // row is saved at once, so the log held only this one; an older change left by a
    // failed save stays where it is.
    if (soEstaLinha) {
        mesas->CancelUpdates();
        if (nova) {
            mesas->Append();
        } else if (mesas->Locate(QStringLiteral("ID"), id)) {
            mesas->Edit();
        }
        if (mesas->State() == dsInsert || mesas->State() == dsEdit)
            for (int i = 0; i < mesas->FieldCount() && i < digitado.size(); ++i)
                mesas->Fields(i)->SetValue(digitado[i]);
    }
    RecusaNumero(numero);
}

void TFrmCadMesas::RecusaNumero(const QString& numero)
{
    MessageDlg(QStringLiteral("Já existe uma mesa com o número %1. Informe outro número no "
                              "campo \"%2\".")
                   .arg(numero, LblNumeroMesa->text()),
        TMsgDlgType::mtWarning, mbOK);
    EdtNumeroMesa->setFocus(Qt::OtherFocusReason);
    EdtNumeroMesa->selectAll();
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
