// The main window of the order pad: menu, tool bar, status bar and the start-up timer
// that logs the user in.
#pragma once

#include <QMainWindow>

class TFrmMenuRest : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMenuRest(QWidget* parent = nullptr);
    ~TFrmMenuRest() override;
};

// The main window: created at start-up after the fuel-station module, freed at the end.
extern TFrmMenuRest* FrmMenuRest;
