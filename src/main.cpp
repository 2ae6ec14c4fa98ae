// Program entry of the order pad: creates the data modules and the main window in
// their fixed order and runs the message loop.
#include "app/uProgramaUI.h"
#include "rtl/Dialogs.h"
#include "ui/TQtApplication.h"
#include "ui/TQtDialogService.h"

int main(int argc, char* argv[])
{
    InstalaFimPeloSistema();
    TQtApplication app(argc, argv);
    TQtDialogService dialogos;
    TDialogServiceGuard servico(&dialogos);
    return ExecutaPrograma();
}
