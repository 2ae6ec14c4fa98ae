// Every event passes through notify(); an exception leaving a handler stops there, is
// shown by the application object, and the loop goes on with the next event.
#include "ui/TQtApplication.h"

#include "rtl/Forms.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QList>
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

// Every window the program shows gets the keyboard, and a window that goes gives it back
// to the window the user was in before. A window manager does both; a bare X session (a
// till in kiosk mode) does neither: a new window stays without the keyboard, a closed one
// leaves it on the root window, and every key typed next is lost until a click.
// The windows are kept in the order they were shown or made active; when one goes, the
// latest still on the screen that a modal window does not block is activated again, and
// its own focus widget (the control that had the focus) gets the keys.
class TTecladoDasJanelas : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type tipo = event->type();
        if (tipo != QEvent::Show && tipo != QEvent::Hide && tipo != QEvent::WindowActivate)
            return false;
        auto* janela = qobject_cast<QWidget*>(watched);
        if (!janela || !janela->isWindow() || !RecebeTeclado(janela))
            return false;
        if (tipo == QEvent::Hide) {
            m_ordem.removeAll(janela);
            // After the window has gone from the screen: the hide is still on its way
            // when this runs.
            QMetaObject::invokeMethod(
                this, [this] { Devolve(); }, Qt::QueuedConnection);
            return false;
        }
        // A modal window is shown before it becomes the modal one: it is not under the
        // modal window shown before it. (A modal window that opens another at once, before
        // it was ever activated, must still be in the order to get the keyboard back.)
        const bool modalSurgindo = tipo == QEvent::Show && janela->windowModality() != Qt::NonModal;
        if (Bloqueada(janela) && !modalSurgindo)
            return false;
        m_ordem.removeAll(janela);
        m_ordem.append(janela);
        if (tipo == QEvent::Show) {
            const QPointer<QWidget> nova(janela);
            QMetaObject::invokeMethod(
                this,
                [nova] {
                    if (nova && nova->isVisible() && !Bloqueada(nova)
                        && QApplication::activeWindow() != nova)
                        nova->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Menus, lists that drop down and tips take the keyboard their own way, or never.
    static bool RecebeTeclado(const QWidget* janela)
    {
        switch (janela->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            break;
        }
        return !janela->testAttribute(Qt::WA_ShowWithoutActivating)
            && !janela->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    }

    // A window under the modal window on the screen cannot take the keyboard.
    static bool Bloqueada(const QWidget* janela)
    {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != janela && !modal->isAncestorOf(janela);
    }

    void Devolve()
    {
        m_ordem.removeAll(nullptr);
        // Another window of the program has the keyboard already (the next one shown,
        // the user's choice): it keeps it.
        QWidget* ativa = QApplication::activeWindow();
        if (ativa && ativa->isVisible() && !ativa->isHidden())
            return;
        for (auto janela = m_ordem.crbegin(); janela != m_ordem.crend(); ++janela) {
            QWidget* candidata = *janela;
            if (candidata && candidata->isVisible() && !Bloqueada(candidata)) {
                candidata->activateWindow();
                return;
            }
        }
    }

    QList<QPointer<QWidget>> m_ordem;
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
    installEventFilter(new TTecladoDasJanelas(this));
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
