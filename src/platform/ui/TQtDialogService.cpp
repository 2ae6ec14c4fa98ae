// Builds each box from the request: icon from the type, buttons from the flags, caption
// from the request or the application's title; the chosen button becomes the result.
#include "ui/TQtDialogService.h"

#include "rtl/Forms.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <iterator>

namespace
{

// Show walks this table by index, and its array of added buttons runs parallel to it, so a row
// ties the flag asked for, the caption, the role and the result together.
struct ButtonInfo {
    TMsgDlgBtn flag;
    const char* text;
    TModalResult result;
    QMessageBox::ButtonRole role;
};

// In the order the buttons appear, left to right.
const ButtonInfo kButtons[] = {
    { mbYes, "Sim", mrYes, QMessageBox::YesRole },
    { mbNo, "Não", mrNo, QMessageBox::NoRole },
    { mbOK, "OK", mrOk, QMessageBox::AcceptRole },
    { mbCancel, "Cancelar", mrCancel, QMessageBox::RejectRole },
    { mbAbort, "Abortar", mrAbort, QMessageBox::RejectRole },
    { mbRetry, "Repetir", mrRetry, QMessageBox::AcceptRole },
    { mbIgnore, "Ignorar", mrIgnore, QMessageBox::AcceptRole },
};

// A type without an icon of its own leaves the switch and gets the plain box.
QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

QString CaptionOf(const QString& caption)
{
    return caption.isEmpty() ? Application->Title() : caption;
}

// "Tabela IBPTax|*.csv|Todos|*.a;*.b" becomes "Tabela IBPTax (*.csv);;Todos (*.a *.b)".
QString QtFilterOf(const QString& filter)
{
    // Parts are taken in pairs, description then patterns. An unpaired last part is dropped:
    // "A|*.a|B" has three parts and gives just "A (*.a)". An empty filter splits into one empty
    // part, so the loop does not run and the result is empty.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

int TQtDialogService::Show(const TDialogRequest& request)
{
    // A caller can get mrCancel even when its request offers no Cancel button.
    if (Application->Terminated())
        return mrCancel;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(CaptionOf(request.caption));
    box.setIcon(IconOf(request.type));
    // Without this Qt guesses the format, and a message holding "<" or tags could be drawn as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);

    // A request with no flags still gets an OK button, so that the box can be answered.
    const TMsgDlgButtons buttons = request.buttons ? request.buttons : TMsgDlgButtons(mbOK);
    // Entry i belongs to row i of kButtons and stays null when that button was not asked for.
    QAbstractButton* added[std::size(kButtons)] = {};
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        if (buttons & kButtons[i].flag)
            added[i] = box.addButton(QString::fromUtf8(kButtons[i].text), kButtons[i].role);
    }

    // Enter takes OK, else Yes, else the first button; Esc and the close box take
    // Cancel, else No, else OK.
    auto button = [&](TMsgDlgBtn flag) -> QAbstractButton* {
        for (std::size_t i = 0; i < std::size(kButtons); ++i)
            if (kButtons[i].flag == flag)
                return added[i];
        return nullptr;
    };
    QAbstractButton* defaultButton = button(mbOK) ? button(mbOK) : button(mbYes);
    // Reached for sets such as Abort, Retry and Ignore. value(0) gives null on an empty list
    // instead of failing, and the cast below lets that null through.
    if (!defaultButton)
        defaultButton = box.buttons().value(0);
    if (auto* push = qobject_cast<QPushButton*>(defaultButton))
        box.setDefaultButton(push);
    // With none of the three, Qt picks the escape button itself: for Abort, Retry and Ignore that
    // is Abort, the only one with a reject role, so Esc answers mrAbort.
    QAbstractButton* escape = button(mbCancel) ? button(mbCancel)
        : button(mbNo)                         ? button(mbNo)
                                               : button(mbOK);
    if (escape)
        box.setEscapeButton(escape);

    box.exec();
    // For buttons added with their own text the value of exec() does not identify the choice, so
    // the button itself is looked up.
    QAbstractButton* clicked = box.clickedButton();
    // The null test matters: if no button was clicked, a null `clicked` would otherwise match the
    // first row not asked for and return its result.
    for (std::size_t i = 0; i < std::size(kButtons); ++i)
        if (added[i] && added[i] == clicked)
            return kButtons[i].result;
    return mrCancel;
}

// `value` is both the starting text and the answer. It is written on OK and keeps its old content
// on a false return, while an empty text confirmed with OK returns true.
bool TQtDialogService::Input(const QString& caption, const QString& prompt, QString& value)
{
    if (Application->Terminated())
        return false;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(CaptionOf(caption));
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

// `fileName` goes in as the file to preselect and comes out as the chosen path; it is left alone
// when the result is false.
bool TQtDialogService::OpenFile(const TOpenDialogRequest& request, QString& fileName)
{
    if (Application->Terminated())
        return false;
    QFileDialog dialog(QApplication::activeWindow(), CaptionOf(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilterOf(request.filter));
    QString suffix = request.defaultExt;
    // The extension may come with or without its dot: ".csv" and "csv" both end as "csv".
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    dialog.setDirectory(request.initialDir);
    // Kept after setDirectory: a full path in `fileName` moves the dialog to that file's own
    // folder, which setting the initial folder later would undo.
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // The test for an empty list also protects constFirst below, which needs at least one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}
