// The plain dialog every simple window of the program derives from: single border with
// the system menu only, keys seen by the window first, centred on the screen.
#pragma once

#include "ui/Controls.h"

class TFrmPadrao : public TForm {
    Q_OBJECT
public:
    explicit TFrmPadrao(QWidget* parent = nullptr);

private:
    void setupUi();
};
