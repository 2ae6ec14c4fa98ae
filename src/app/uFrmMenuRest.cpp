// The main window of the order pad: menu, tool bar, status bar and the start-up timer
// that logs the user in.
#include "app/uFrmMenuRest.h"

TFrmMenuRest* FrmMenuRest = nullptr;

TFrmMenuRest::TFrmMenuRest(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMenuRest"));
    setWindowTitle(QStringLiteral("VELQUARA 16 - COMANDA ELETRÔNICA"));
}

TFrmMenuRest::~TFrmMenuRest() = default;
