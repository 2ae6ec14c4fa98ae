// Window routines of the utility unit. Data grids keep their Enter key (it ends a cell
// edit there); everywhere else Enter walks the tab order like Tab.
#include "data/uLibraryUI.h"

#include "db/DBClient.h"
#include "rtl/SysUtils.h"
#include "ui/Controls.h"
#include "ui/DBGrids.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

// The character code 13 is tested as well because callers may pass a typed character, and Qt's own
// key constants have different values.
bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == 13;
}

// The focused control, or a cell editor inside it, belongs to a data grid.
bool InDataGrid(QWidget* control, QWidget* form)
{
    // The walk starts at the control itself, so a focused grid and an editor nested inside one
    // both match. It stops before the form, and a null control gives false.
    for (QWidget* w = control; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w))
            return true;
    }
    return false;
}

bool TakesTabFocus(QWidget* w, QWidget* form)
{
    // A widget with a focus proxy is skipped because setFocus on it would land on the proxy.
    return w != form && form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
        && w->isVisibleTo(form) && !w->focusProxy();
}

// The line edit inside an editable combo or a spin box is part of that control, not an
// edit box of the window.
bool IsPlainEdit(const QLineEdit* edit)
{
    const QObject* parent = edit->parent();
    return !qobject_cast<const QComboBox*>(parent)
        && !qobject_cast<const QAbstractSpinBox*>(parent);
}

} // namespace

void TeclaEnterTab(QWidget* form, int& key)
{
    if (!form || !IsEnter(key))
        return;
    QWidget* active = form->focusWidget();
    if (active && InDataGrid(active, form))
        return;

    // The key is cleared before the search, so Enter is swallowed even when no control can take
    // the focus.
    key = 0;
    QWidget* start = active ? active : form;
    // The focus chain is circular and covers the whole window, so the loop ends on returning to
    // its start, and TakesTabFocus rejects widgets outside the form.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (TakesTabFocus(w, form)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TeclaSeparadorDecimal(QWidget* form, QChar& key)
{
    if (!form || (key != u',' && key != u'.'))
        return;
    const QList<QLineEdit*> edits = form->findChildren<QLineEdit*>();
    for (const QLineEdit* edit : edits) {
        if (IsPlainEdit(edit)) {
            // With a comma as separator, "." becomes "," and "," stays as it is. Any plain edit in
            // the form is enough, focused or not.
            key = FormatSettings.DecimalSeparator;
            return;
        }
    }
}

void OrdenaGridTitulo(TClientDataSet* dataSet, TDBGrid* grid, TColumn* column)
{
    if (!dataSet || !grid || !dataSet->Active())
        return;
    const QColor buttonFace = grid->palette().color(QPalette::Button);
    // Titles are reset before the field is checked, so clicking a memo column, or passing no
    // column, leaves no title marked and the index untouched.
    for (int i = 0; i < grid->ColumnCount(); ++i)
        grid->Columns(i)->SetTitleColor(buttonFace);
    const TField* field = column ? column->Field() : nullptr;
    if (!field || field->DataType() == ftBlob || field->DataType() == ftMemo
        || field->FieldKind() != fkData)
        return;
    dataSet->SetIndexFieldNames(field->FieldName());
    column->SetTitleColor(QColor::fromRgb(kCorTituloOrdenado));
}

void HabilitaBotoesFrame(QWidget* frame, TDataSet* dataSet)
{
    if (!frame || !dataSet || !dataSet->Active())
        return;
    auto button = [frame](const char* name, bool alwaysDriven) -> QAbstractButton* {
        auto* found = frame->findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!found || alwaysDriven)
            return found;
        // A null result means "leave this button alone". Only a TButton carries a tag, so any
        // other button class found by name is driven.
        const auto* withTag = qobject_cast<TButton*>(found);
        return withTag && withTag->Tag() != 0 ? nullptr : found;
    };
    const bool editing = dataSet->State() == dsEdit || dataSet->State() == dsInsert;
    if (QAbstractButton* excluir = button("BtnExcluir", false))
        excluir->setEnabled(!dataSet->IsEmpty());
    if (QAbstractButton* cancelar = button("BtnCancelar", true))
        cancelar->setEnabled(editing);
    if (QAbstractButton* confirmar = button("BtnConfirmar", false))
        confirmar->setEnabled(editing);
    if (QAbstractButton* incluir = button("BtnIncluir", false))
        incluir->setEnabled(!editing);
}
