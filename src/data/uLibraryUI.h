// The window routines of the utility unit: opening a window modally, the key handling
// (Enter as Tab, either decimal key), grid sorting and the registration buttons.
#pragma once

#include <QChar>
#include <QDialog>
#include <memory>
#include <type_traits>
#include <utility>

class QWidget;
class TClientDataSet;
class TColumn;
class TDataSet;
class TDBGrid;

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

// Title click of a grid over a client dataset: every title goes back to the button
// colour; a data field that is neither memo nor blob becomes the dataset's index (rows
// sorted by it, ascending) and its title turns light blue. Nothing when the dataset is
// closed.
void OrdenaGridTitulo(TClientDataSet* dataSet, TDBGrid* grid, TColumn* column);

// The colour of a sorted column's title (0xFFBB77 in the platform's blue-green-red order).
inline constexpr unsigned kCorTituloOrdenado = 0x77BBFF;

// Drives BtnIncluir, BtnExcluir, BtnConfirmar and BtnCancelar of a registration
// window's button frame from the dataset's state: Excluir when there are rows; while
// editing or inserting Confirmar and Cancelar on and Incluir off, otherwise the
// reverse. A missing button is skipped; a button whose tag is not 0 is left alone,
// except BtnCancelar. Nothing without a frame or an open dataset.
void HabilitaBotoesFrame(QWidget* frame, TDataSet* dataSet);
