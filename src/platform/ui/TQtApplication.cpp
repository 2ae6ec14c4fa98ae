// Every event passes through notify(); an exception leaving a handler stops there, is
// shown by the application object, and the loop goes on with the next event.
#include "ui/TQtApplication.h"

#include "rtl/Forms.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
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
