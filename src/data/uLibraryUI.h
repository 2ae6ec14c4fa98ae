// The window routines of the utility unit: opening a window modally and the key
// handling (Enter as Tab, either decimal key) that the windows share.
#pragma once

#include <QChar>
#include <QDialog>
#include <memory>
#include <type_traits>
#include <utility>

class QWidget;

// Creates the window (constructor arguments forwarded), shows it modally and frees it
// when it closes, also when an error leaves it. `form` points at the window while it is
// open and is null again afterwards.
template <class TForm, class... Args> void AbreFormulario(TForm*& form, Args&&... args)
{
    static_assert(std::is_base_of_v<QDialog, TForm>, "AbreFormulario opens modal windows");
    std::unique_ptr<TForm> window(new TForm(std::forward<Args>(args)...));
    struct Release {
        TForm*& ref;
        ~Release() { ref = nullptr; }
    } release { form };
    form = window.get();
    window->exec();
}

// Enter (Qt::Key_Return, Qt::Key_Enter or the character 13) outside a data grid: the key
// is swallowed (set to 0) and the focus moves to the next control in tab order.
void TeclaEnterTab(QWidget* form, int& key);

// When the window has at least one plain edit box, "," and "." both become the decimal
// separator of the current regional settings.
void TeclaSeparadorDecimal(QWidget* form, QChar& key);
