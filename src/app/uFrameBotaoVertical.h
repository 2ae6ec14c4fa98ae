// The column of registration buttons of a registration window: include, delete,
// confirm, cancel, search, report and close, each bound by the window to its action.
#pragma once

#include "ui/Controls.h"

class TFrameBotaoVertical : public TFrame {
    Q_OBJECT
public:
    explicit TFrameBotaoVertical(QWidget* parent = nullptr);

    TButton* BtnIncluir;
    TButton* BtnExcluir;
    TButton* BtnConfirmar;
    TButton* BtnCancelar;
    TButton* BtnPesquisar;
    TButton* BtnRelatorio;
    TButton* BtnEncerrar;

private:
    void setupUi();
};
