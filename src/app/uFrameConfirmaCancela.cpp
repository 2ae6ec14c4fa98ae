// The confirm/cancel pair of buttons.
#include "app/uFrameConfirmaCancela.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

// Builds a frame holding two tool buttons side by side and leaves their clicks unbound. The
// constructor runs setupUi, which makes both through one local function, so they share size, icon
// style and focus policy.
TFrameConfirmaCancela::TFrameConfirmaCancela(QWidget* parent)
    : TFrame(parent)
{
    setupUi();
}

void TFrameConfirmaCancela::setupUi()
{
    setObjectName(QStringLiteral("FrameConfirmaCancela"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    auto make = [this, row](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromLatin1(caption));
        button->setIcon(style()->standardIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumSize(80, 52);
        // A QToolButton takes focus by Tab alone unless told otherwise; with the strong policy a
        // click moves the focus to it as well.
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button);
        return button;
    };
    BtnConfirmar = make("BtnConfirmar", "Confirmar", QStyle::SP_DialogApplyButton);
    BtnCancelar = make("BtnCancelar", "Cancelar", QStyle::SP_DialogCancelButton);
}
