// The registration window. Saves go through GravaDados; the window itself never
// writes to the database.
#include "app/uFrmCadPadrao.h"

#include "app/uFrameBotaoVertical.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "rtl/Dialogs.h"

#include <QPalette>

// Carries the edit cycle of one record on whatever dataset DataWork points at: actions open, post,
// cancel or delete a row, and GravaDados then saves it when the dataset is a client dataset.
// setupUi creates the actions and binds their handlers; LigaBotoes hangs a frame's buttons on the
// same actions, so key and button run one handler. The handlers keep no flag of their own:
// Editando reads the dataset state each time, and its answer gates inclusion, deletion and
// closing. Until DataWork has a dataset, the row handlers do nothing.
TFrmCadPadrao::TFrmCadPadrao(QWidget* parent)
    : TForm(parent)
{
    setupUi();
}

void TFrmCadPadrao::setupUi()
{
    setObjectName(QStringLiteral("FrmCadPadrao"));
    SetKeyPreview(true);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    DataWork = new TDataSource(this);
    DataWork->setObjectName(QStringLiteral("DataWork"));
    ActionList1 = new TActionList(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    const QString botoes = QStringLiteral("Botoes");
    ActIncluir
        = ActionList1->AddAction(QStringLiteral("ActIncluir"), QStringLiteral("F2 - &Incluir"),
            Qt::Key_F2, QStringLiteral("Incluir um novo registro no banco de dados"), botoes);
    ActExcluir
        = ActionList1->AddAction(QStringLiteral("ActExcluir"), QStringLiteral("F3 - &Excluir"),
            Qt::Key_F3, QStringLiteral("Excluir um registro do banco de dados"), botoes);
    ActConfirmar
        = ActionList1->AddAction(QStringLiteral("ActConfirmar"), QStringLiteral("F4 - &Confirmar"),
            Qt::Key_F4, QStringLiteral("Confirmar o registro no banco de dados"), botoes);
    ActCancelar
        = ActionList1->AddAction(QStringLiteral("ActCancelar"), QStringLiteral("F5 - C&ancelar"),
            Qt::Key_F5, QStringLiteral("Cancelar o registro no banco de dados"), botoes);
    ActPesquisar
        = ActionList1->AddAction(QStringLiteral("ActPesquisar"), QStringLiteral("F6 - &Pesquisar"),
            Qt::Key_F6, QStringLiteral("Consultar dados no banco de dados"), botoes);
    ActRelatorio
        = ActionList1->AddAction(QStringLiteral("ActRelatorio"), QStringLiteral("F7 - &Relatorio"),
            Qt::Key_F7, QStringLiteral("Imprimir relatório dos dados registrados"), botoes);
    ActEncerrar
        = ActionList1->AddAction(QStringLiteral("ActEncerrar"), QStringLiteral("F10 - &Encerrar"),
            Qt::Key_F10, QStringLiteral("Encerrar a tela de cadastro ativa"), botoes);

    // ActPesquisar and ActRelatorio get no handler here; the other five are bound to the methods
    // below.
    ActIncluir->OnExecute = [this](TAction* a) { ActIncluirExecute(a); };
    ActExcluir->OnExecute = [this](TAction* a) { ActExcluirExecute(a); };
    ActConfirmar->OnExecute = [this](TAction* a) { ActConfirmarExecute(a); };
    ActCancelar->OnExecute = [this](TAction* a) { ActCancelarExecute(a); };
    ActEncerrar->OnExecute = [this](TAction* a) { ActEncerrarExecute(a); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };

    // The list follows DataWork rather than a dataset, because no dataset is attached yet at this
    // point. The update after it sets the first state of the actions.
    ActionList1->SetFollowedSource(DataWork);
    ActionList1->UpdateActions();
}

// The frame must be non-null and its seven buttons already created, since each is dereferenced
// here.
void TFrmCadPadrao::LigaBotoes(TFrameBotaoVertical* frame)
{
    frame->BtnIncluir->SetAction(ActIncluir);
    frame->BtnExcluir->SetAction(ActExcluir);
    frame->BtnConfirmar->SetAction(ActConfirmar);
    frame->BtnCancelar->SetAction(ActCancelar);
    frame->BtnPesquisar->SetAction(ActPesquisar);
    frame->BtnRelatorio->SetAction(ActRelatorio);
    frame->BtnEncerrar->SetAction(ActEncerrar);
}

// True only in dsEdit or dsInsert. A source without a dataset counts as not editing, so such a
// window can still be closed.
bool TFrmCadPadrao::Editando() const
{
    const TDataSet* dataSet = DataWork->DataSet();
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// Opens a blank row at the end. While a row is already in edit or insert the call does nothing, so
// pressing F2 twice does not start a second new row.
void TFrmCadPadrao::ActIncluirExecute(TAction*)
{
    TDataSet* dataSet = DataWork->DataSet();
    if (dataSet && !Editando())
        dataSet->Append();
}

void TFrmCadPadrao::ActExcluirExecute(TAction*)
{
    TDataSet* dataSet = DataWork->DataSet();
    // A row being edited or inserted is confirmed or cancelled first: deleting then
    // would only save the edits nobody confirmed.
    if (!dataSet || !dataSet->Active() || Editando() || dataSet->IsEmpty())
        return;
    if (!Confirma(QStringLiteral("Confirma a exclusão deste registro?")))
        return;
    dataSet->Delete();
    // Delete acts on the dataset and GravaDados carries the change to the database. For any other
    // kind of dataset the cast gives null and this step is skipped.
    if (auto* cds = qobject_cast<TClientDataSet*>(dataSet))
        GravaDados(cds);
}

void TFrmCadPadrao::ActConfirmarExecute(TAction*)
{
    TDataSet* dataSet = DataWork->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    // A post error (a required field left empty) reaches the application's error box
    // and the row stays in edit.
    if (Editando())
        dataSet->Post();
    // Reached also when no row was in edit, so confirming saves changes that were posted earlier.
    // If Post throws, control leaves the method before this line and nothing is saved.
    if (auto* cds = qobject_cast<TClientDataSet*>(dataSet))
        GravaDados(cds);
}

void TFrmCadPadrao::ActCancelarExecute(TAction*)
{
    TDataSet* dataSet = DataWork->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    // The question comes before anything is touched: a "no" leaves the row in edit with what was
    // typed.
    if (!Confirma(QStringLiteral("Confirma o cancelamento dos dados informados?")))
        return;
    // A half-typed new row is dropped like an edit; it must never reach the save.
    if (Editando())
        dataSet->Cancel();
    if (auto* cds = qobject_cast<TClientDataSet*>(dataSet))
        GravaDados(cds);
}

// Goes through Close so that FormClose can still refuse; it does not end the window by itself.
void TFrmCadPadrao::ActEncerrarExecute(TAction*)
{
    Close();
}

void TFrmCadPadrao::FormClose(TCloseAction& action)
{
    if (!Editando())
        return;
    MessageDlg(QStringLiteral("É necessário confirmar ou cancelar os dados no botão "
                              "correspondente (Confirmar ou Cancelar) !!!"),
        TMsgDlgType::mtWarning, mbOK);
    // The caller reads the action back through the reference; caNone keeps the window open with
    // the row still in edit.
    action = caNone;
}
