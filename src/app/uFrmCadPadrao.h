// The registration window over one client dataset: the function-key actions to
// include, delete, confirm, cancel and close, and the rule that an open edit must be
// confirmed or cancelled before the window closes.
#pragma once

#include "ui/ActnList.h"
#include "ui/Controls.h"

class TFrameBotaoVertical;

class TFrmCadPadrao : public TForm {
    Q_OBJECT
public:
    explicit TFrmCadPadrao(QWidget* parent = nullptr);

    // Each descendant points it at its client dataset.
    TDataSource* DataWork;
    // Updated whenever the dataset of DataWork changes state, moves or gains or loses
    // rows; a descendant binds OnUpdate to HabilitaBotoesFrame with its button frame.
    TActionList* ActionList1;
    TAction* ActIncluir;
    TAction* ActExcluir;
    TAction* ActConfirmar;
    TAction* ActCancelar;
    TAction* ActPesquisar;
    TAction* ActRelatorio;
    TAction* ActEncerrar;

protected:
    void ActIncluirExecute(TAction* sender);
    void ActExcluirExecute(TAction* sender);
    void ActConfirmarExecute(TAction* sender);
    void ActCancelarExecute(TAction* sender);
    void ActEncerrarExecute(TAction* sender);
    void FormClose(TCloseAction& action);
    // Binds the frame's buttons to this window's actions.
    void LigaBotoes(TFrameBotaoVertical* frame);

private:
    void setupUi();
    bool Editando() const;
};
