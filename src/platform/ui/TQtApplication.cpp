// Every event passes through notify(); an exception leaving a handler stops there, is
// shown by the application object, and the loop goes on with the next event.
#include "ui/TQtApplication.h"

#include "rtl/Forms.h"

#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <stdexcept>

namespace {

// The keyboard of every window as the Windows platform gives it:
// - Enter on a focused push or tool button presses it (Qt only does so for a dialog's
//   default buttons);
// - a control that the focus reaches by Enter moved on as Tab (TeclaEnterTab) shows the
//   focus as one reached by Tab does: Qt draws the focus frame only after a Tab key.
// Installed first, so a window's own key preview sees the key before this does.
class TTecladoDaPlataforma : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            return EnterNoBotao(watched, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusIn)
            MostraFoco(watched, static_cast<QFocusEvent*>(event));
        return false;
    }

private:
    static bool EnterNoBotao(QObject* watched, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Check boxes and radio buttons keep Enter for the window, as there.
        auto* botao = qobject_cast<QAbstractButton*>(watched);
        if (!botao || (!qobject_cast<QPushButton*>(botao) && !qobject_cast<QToolButton*>(botao)))
            return false;
        // The window's own focus, not the application's: a window the system has not
        // made active again (after a modal window over it closed) still gets its keys.
        if (botao->window()->focusWidget() != botao || !botao->isEnabled() || !botao->isVisible())
            return false;
        // A held key presses once: a save must not repeat while the key is down.
        if (!key->isAutoRepeat())
            botao->click();
        return true;
    }

    static void MostraFoco(QObject* watched, const QFocusEvent* focus)
    {
        if (focus->reason() != Qt::TabFocusReason && focus->reason() != Qt::BacktabFocusReason)
            return;
        if (auto* controle = qobject_cast<QWidget*>(watched))
            controle->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    }
};

// A modal window gives the keyboard back to the window that opened it when it closes.
// A window manager does that; a bare X session (a till in kiosk mode) leaves the focus
// on the root window instead, and every key typed next is lost. The opener is the
// window that was active when the modal one appeared (or the one it belongs to); once
// the modal one has gone and no window has taken the focus, the opener is activated
// again, and its own focus widget (the control that had the focus) gets the keys.
class TFocoDoDono : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* janela = qobject_cast<QWidget*>(watched);
        if (!janela || !janela->isWindow() || !janela->isModal())
            return false;
        if (event->type() == QEvent::Show) {
            QWidget* dono = QApplication::activeWindow();
            if ((!dono || dono == janela) && janela->parentWidget())
                dono = janela->parentWidget()->window();
            if (dono && dono != janela)
                m_donos.insert(janela, dono);
        } else {
            const QPointer<QWidget> dono = m_donos.take(janela);
            // After the modal window has gone from the screen: the hide is still on
            // its way when this runs.
            if (dono)
                QMetaObject::invokeMethod(
                    this, [dono] { Devolve(dono); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void Devolve(const QPointer<QWidget>& dono)
    {
        if (!dono || !dono->isVisible())
            return;
        // Another window took the focus meanwhile (the next modal one, the user): it
        // keeps it.
        QWidget* ativa = QApplication::activeWindow();
        if (ativa && ativa != dono && ativa->isVisible())
            return;
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal != dono->window() && !dono->isAncestorOf(modal))
            return;
        dono->activateWindow();
    }

    QHash<QWidget*, QPointer<QWidget>> m_donos;
};

} // namespace

TTraducoesQt::TTraducoesQt()
{
    // The base module holds the texts of widgets and dialogs: the other modules hold
    // nothing the program shows.
    auto tradutor = std::make_unique<QTranslator>();
    if (tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(tradutor.get()))
        m_tradutor = std::move(tradutor);
}

TTraducoesQt::~TTraducoesQt()
{
    if (m_tradutor)
        QCoreApplication::removeTranslator(m_tradutor.get());
}

TQtApplication::TQtApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    installEventFilter(new TTecladoDaPlataforma(this));
    installEventFilter(new TFocoDoDono(this));
}

bool TQtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Application->HandleException(error);
    } catch (...) {
        Application->HandleException(std::runtime_error("Erro desconhecido."));
    }
    return false;
}
