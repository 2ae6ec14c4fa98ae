// A confirm/cancel pair of buttons, glyph above the caption; the owning window binds
// their clicks.
#pragma once

#include "ui/Controls.h"

class QToolButton;

class TFrameConfirmaCancela : public TFrame {
    Q_OBJECT
public:
    explicit TFrameConfirmaCancela(QWidget* parent = nullptr);

    QToolButton* BtnConfirmar;
    QToolButton* BtnCancelar;

private:
    void setupUi();
};
