// The Qt application of the program: an exception leaving a handler is shown as the
// platform shows it, and Enter and the focus work on buttons as on the Windows platform.
#pragma once

#include <QApplication>

class TQtApplication : public QApplication {
    Q_OBJECT
public:
    TQtApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
