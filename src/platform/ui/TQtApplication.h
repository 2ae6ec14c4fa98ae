// The Qt application of the program: an exception that escapes an event handler is
// shown like the platform does (Application->HandleException) instead of ending it.
#pragma once

#include <QApplication>

class TQtApplication : public QApplication
{
    Q_OBJECT
public:
    TQtApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
