// The column of registration buttons, stacked top to bottom in function-key order.
#include "app/uFrameBotaoVertical.h"

#include <QVBoxLayout>

TFrameBotaoVertical::TFrameBotaoVertical(QWidget* parent)
    : TFrame(parent)
{
    setupUi();
}

// Builds the buttons from one table, as children of the frame, which therefore frees them.
void TFrameBotaoVertical::setupUi()
{
    setObjectName(QStringLiteral("FrameBotaoVertical"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    // Each row holds the address of a button member for the loop to fill. Row order is screen
    // order, and the function keys appear here only as caption text.
    const struct {
        TButton** button;
        const char* name;
        const char* caption;
    } buttons[] = {
        { &BtnIncluir, "BtnIncluir", "F2 - Incluir" },
        { &BtnExcluir, "BtnExcluir", "F3 - Excluir" },
        { &BtnConfirmar, "BtnConfirmar", "F4 - Confirmar" },
        { &BtnCancelar, "BtnCancelar", "F5 - Cancelar" },
        { &BtnPesquisar, "BtnPesquisar", "F6 - Pesquisar" },
        { &BtnRelatorio, "BtnRelatorio", "F7 - Relatório" },
        { &BtnEncerrar, "BtnEncerrar", "F10 - Encerrar" },
    };
    // Captions are decoded as UTF-8 because of the accent in "Relatório"; the object names are
    // plain ASCII.
    for (const auto& b : buttons) {
        *b.button = new TButton(QString::fromUtf8(b.caption), this);
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        (*b.button)->setMinimumSize(120, 32);
        column->addWidget(*b.button);
    }
    // The stretch takes the spare height, keeping the buttons together at the top.
    column->addStretch();
}
