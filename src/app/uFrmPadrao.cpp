// The plain dialog. Descendants add their controls in their own setupUi() and bind
// OnKeyDown/OnKeyPress for the key handling they share (Enter as Tab and the like).
#include "app/uFrmPadrao.h"

#include <QPalette>

TFrmPadrao::TFrmPadrao(QWidget* parent)
    : TForm(parent)
{
    setupUi();
}

void TFrmPadrao::setupUi()
{
    setObjectName(QStringLiteral("FrmPadrao"));
    SetKeyPreview(true);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}
