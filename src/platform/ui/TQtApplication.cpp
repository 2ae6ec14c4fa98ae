// Every event passes through notify(); an exception leaving a handler stops there, is
// shown by the application object, and the loop goes on with the next event.
#include "ui/TQtApplication.h"

#include "rtl/Forms.h"

#include <stdexcept>

TQtApplication::TQtApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TQtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Application->HandleException(error);
    } catch (...) {
        Application->HandleException(std::runtime_error("Erro desconhecido."));
    }
    return false;
}
