// The main window as the TEF operations see it: brought back to the front while the
// manager program's window may cover it.
#include "app/uAplicativoTEFUI.h"

#include "app/uFrmMenuRest.h"

void TAplicativoTEFUI::Restaura()
{
    if (!FrmMenuRest)
        return;
    if (FrmMenuRest->isMinimized())
        FrmMenuRest->setWindowState(FrmMenuRest->windowState() & ~Qt::WindowMinimized);
    FrmMenuRest->raise();
    FrmMenuRest->activateWindow();
}

quintptr TAplicativoTEFUI::Handle() const
{
    return FrmMenuRest ? static_cast<quintptr>(FrmMenuRest->winId()) : 0;
}
