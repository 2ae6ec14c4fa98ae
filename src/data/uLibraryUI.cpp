// Window routines of the utility unit. Data grids keep their Enter key (it ends a cell
// edit there); everywhere else Enter walks the tab order like Tab.
#include "data/uLibraryUI.h"

#include "rtl/SysUtils.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace
{

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == 13;
}

// The focused control, or a cell editor inside it, belongs to a data grid.
bool InDataGrid(QWidget* control, QWidget* form)
{
    for (QWidget* w = control; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w))
            return true;
    }
    return false;
}

bool TakesTabFocus(QWidget* w, QWidget* form)
{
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

    key = 0;
    QWidget* start = active ? active : form;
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
            key = FormatSettings.DecimalSeparator;
            return;
        }
    }
}
