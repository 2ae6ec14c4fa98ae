// The main window as the TEF operations see it: brought back to the front while the
// manager program's window may cover it.
#pragma once

#include "fiscal/uFuncoesPAFECF.h"

class TAplicativoTEFUI : public TAplicativoTEF {
public:
    // The main window (FrmMenuRest) from minimised, raised and made the active window;
    // nothing while there is none.
    void Restaura() override;
    // The main window's id; 0 while there is none.
    quintptr Handle() const override;
};
