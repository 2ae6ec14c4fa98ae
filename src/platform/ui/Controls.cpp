// Window, frame and button classes. The key preview is an application event filter
// that is only installed while the window is visible.
#include "ui/Controls.h"

#include "ui/ActnList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

TForm::TForm(QWidget* parent)
    : QDialog(parent)
{
    // A single border with the system menu only: no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
}

bool TForm::Close()
{
    return close();
}

bool TForm::MayClose()
{
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(action);
    return action != caNone;
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

void TForm::reject()
{
    if (!m_closing && isVisible() && !MayClose())
        return;
    QDialog::reject();
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close a window of this program; only its own buttons do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    if (OnShow && !event->spontaneous())
        OnShow();
}

void TForm::hideEvent(QHideEvent* event)
{
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    QDialog::hideEvent(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_keyPreview || m_previewing)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key event climbs from the focused control to its parents; preview it once.
    if (!widget || widget->window() != this)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : widget != this)
        return false;
    return PreviewKey(widget, static_cast<QKeyEvent*>(event));
}

bool TForm::PreviewKey(QWidget* receiver, QKeyEvent* event)
{
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(key, event->modifiers());
        if (key == 0)
            return true;
    }
    if (!OnKeyPress || event->text().size() != 1)
        return false;
    QChar original = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        ? QChar(13)
        : event->text().at(0);
    QChar key = original;
    OnKeyPress(key);
    if (key.isNull())
        return true;
    if (key == original)
        return false;
    // The control gets the changed character instead of the typed one.
    QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(), QString(key));
    m_previewing = true;
    QApplication::sendEvent(receiver, &replaced);
    m_previewing = false;
    return true;
}

TFrame::TFrame(QWidget* parent)
    : QFrame(parent)
{
}

TButton::TButton(QWidget* parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action->Execute();
        else if (OnClick)
            OnClick();
    });
}

TButton::TButton(const QString& caption, QWidget* parent)
    : TButton(parent)
{
    setText(caption);
}

TAction* TButton::Action() const
{
    return m_action;
}

void TButton::SetAction(TAction* action)
{
    disconnect(m_changed);
    m_action = action;
    if (!action)
        return;
    m_changed = connect(action, &QAction::changed, this, &TButton::ActionChanged);
    ActionChanged();
}

void TButton::ActionChanged()
{
    if (!m_action)
        return;
    setText(m_action->Caption());
    setToolTip(m_action->Hint());
    setEnabled(m_action->Enabled());
    setVisible(m_action->Visible());
}
