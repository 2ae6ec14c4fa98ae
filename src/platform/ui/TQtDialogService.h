// The dialog service of the program: message boxes, Yes/No questions and input boxes
// shown as modal Qt boxes with the Portuguese button texts the users know. Once the
// program has been asked to end, no box is shown: each is answered as cancelled, as a
// modal window of the platform ends at once after the application is terminated.
#pragma once

#include "rtl/Dialogs.h"

class TQtDialogService : public IDialogService
{
public:
    int Show(const TDialogRequest& request) override;
    bool Input(const QString& caption, const QString& prompt, QString& value) override;
    bool OpenFile(const TOpenDialogRequest& request, QString& fileName) override;
};
