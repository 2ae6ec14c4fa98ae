#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "support/Espera.h"
#include "support/ScriptedDialogs.h"
#include "ui/TQtApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A fresh application object for each test, as the program entry starts it.
class ApplicationLoop : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
    void TearDown() override { Application->Initialize(); }

    // Owns the test's timers: one still pending when the test ends (a loop that never
    // ran, a guard against a hang) goes with it instead of firing in a later test.
    QObject m_timers;
};

} // namespace

TEST_F(ApplicationLoop, TerminateLetsTheHandlerFinishThenEndsTheLoop)
{
    bool handlerFinished = false;
    bool laterEventRan = false;
    QTimer::singleShot(0, &m_timers, [&] {
        Application->SetExitCode(7);
        Application->Terminate();
        EXPECT_TRUE(Application->Terminated());
        handlerFinished = true;
        // Queued after the end of the loop was asked for: must never run. It is due
        // long after any loop that ends comes back, however loaded the machine.
        QTimer::singleShot(kLimiteEsperaMs, &m_timers, [&] { laterEventRan = true; });
    });
    // Guard against a hang.
    QTimer::singleShot(2 * kLimiteEsperaMs, &m_timers, [] { QCoreApplication::exit(99); });

    EXPECT_EQ(Application->Run(), 7);
    EXPECT_TRUE(handlerFinished);
    EXPECT_FALSE(laterEventRan);
}

TEST_F(ApplicationLoop, TerminateBeforeTheLoopEndsItBeforeAnyTimerFires)
{
    bool timerFired = false;
    QTimer::singleShot(0, &m_timers, [&] { timerFired = true; });
    Application->Terminate();
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_FALSE(timerFired);
}

TEST_F(ApplicationLoop, QuitAskedBeforeInitializeDoesNotEndTheNextLoop)
{
    Application->Terminate(); // queued, never run
    Application->Initialize();

    bool secondTimer = false;
    QTimer::singleShot(0, &m_timers, [] {});
    QTimer::singleShot(50, &m_timers, [&] {
        secondTimer = true;
        Application->Terminate();
    });
    QTimer::singleShot(kLimiteEsperaMs, &m_timers, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(secondTimer);
}

// An end asked for outside the program's loop (a start-up step, a handler driven on
// its own) must not linger in Qt and end the next modal loop the moment it starts.
TEST_F(ApplicationLoop, TerminateOutsideTheLoopLeavesLaterModalLoopsAlone)
{
    Application->Terminate();
    Application->ProcessMessages(); // the queued end runs here, with no loop to end
    EXPECT_TRUE(Application->Terminated());
    Application->Initialize();

    QEventLoop modal;
    bool ranUntilQuit = false;
    QTimer::singleShot(20, &m_timers, [&] {
        ranUntilQuit = true;
        modal.quit();
    });
    QTimer::singleShot(kLimiteEsperaMs, &m_timers, [&] { modal.exit(99); });
    EXPECT_EQ(modal.exec(), 0);
    EXPECT_TRUE(ranUntilQuit);
}

// Inside the program's loop the end takes every modal loop running within it.
TEST_F(ApplicationLoop, TerminateEndsTheModalLoopsInsideTheLoop)
{
    int modalResult = -2;
    QTimer::singleShot(0, &m_timers, [&] {
        QEventLoop modal;
        QTimer::singleShot(0, &m_timers, [] { Application->Terminate(); });
        modalResult = modal.exec();
    });
    QTimer::singleShot(kLimiteEsperaMs, &m_timers, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_EQ(modalResult, 0);
}

TEST(QtApplication, ExceptionLeavingAHandlerIsShownAndTheLoopGoesOn)
{
    struct Row {
        const char* name;
        std::function<void()> handler;
        const char* shown; // nullptr: nothing shown
    };
    const Row rows[] = {
        { "abort_is_silent", [] { Abort(); }, nullptr },
        { "exception_message",
            [] { throw Exception(QStringLiteral("Erro ao comunicar com a impressora!")); },
            "Erro ao comunicar com a impressora!" },
        { "standard_exception", [] { throw std::runtime_error("falha de leitura"); },
            "falha de leitura" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs dialogs;
        if (row.shown)
            dialogs.ExpectMessage(QString::fromUtf8(row.shown), TMsgDlgType::mtError);

        QEventLoop loop;
        bool nextHandlerRan = false;
        QTimer::singleShot(0, row.handler);
        QTimer::singleShot(10, [&] {
            nextHandlerRan = true;
            loop.quit();
        });
        loop.exec();
        EXPECT_TRUE(nextHandlerRan);
        dialogs.VerifyAndClear();
    }
}

// Qt's own texts on the program's windows are Portuguese, as the translations installed
// with Qt give them: the text boxes' context menu and the standard buttons. The test's
// application object is the program's, so it holds them already.
TEST(QtApplication, QtOwnTextsArePortuguese)
{
    ASSERT_NE(qobject_cast<TQtApplication*>(QCoreApplication::instance()), nullptr);
    QPlainTextEdit caixa;
    caixa.setPlainText(QStringLiteral("mesa"));
    const std::unique_ptr<QMenu> menu(caixa.createStandardContextMenu());
    QStringList textos;
    for (QAction* acao : menu->actions())
        if (!acao->isSeparator())
            textos << acao->text().section(u'\t', 0, 0);
    EXPECT_EQ(textos.join(u'|'),
        QStringLiteral("&Desfazer|&Refazer|Recor&tar|&Copiar|Co&lar|Excluir|Selecionar tudo"))
        << textos.join(u'|').toStdString();

    QDialogButtonBox botoes(
        QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    const struct {
        const char* name;
        QDialogButtonBox::StandardButton botao;
        const char* texto;
    } casos[] = {
        { "yes", QDialogButtonBox::Yes, "&Sim" },
        { "no", QDialogButtonBox::No, "&Não" },
        { "cancel", QDialogButtonBox::Cancel, "Cancelar" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        EXPECT_EQ(botoes.button(caso.botao)->text(), QString::fromUtf8(caso.texto));
    }
}

namespace {

// A window with two text boxes, the second one focused, as a till's window stands
// before it opens a modal one.
class JanelaComFoco : public QDialog {
public:
    JanelaComFoco()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(primeira = new QLineEdit(this));
        layout->addWidget(segunda = new QLineEdit(this));
    }
    QLineEdit* primeira;
    QLineEdit* segunda;
};

// Runs `modal` modally; once it is on screen and active, closes it.
void ExecutaEFecha(QDialog& modal)
{
    QTimer::singleShot(0, &modal, [&modal] {
        EXPECT_TRUE(EsperaAte([&] { return QApplication::activeWindow() == &modal; }));
        modal.accept();
    });
    modal.exec();
}

} // namespace

// The offscreen platform has no window manager, like a bare X session: when a modal
// window closes, the window that opened it gets the keyboard back, on the control that
// had the focus.
TEST(QtApplication, FocusGoesBackToTheOpenerWhenAModalWindowCloses)
{
    const struct {
        const char* name;
        bool dentroDeModal; // the opener is itself a modal window
        bool semPai; // the modal window has no parent (a message box of the service)
    } casos[] = {
        { "window_opens_a_dialog", false, false },
        { "window_opens_a_parentless_box", false, true },
        { "modal_window_opens_a_dialog", true, false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        JanelaComFoco dono;
        bool verificado = false;
        auto abreEVerifica = [&] {
            ASSERT_TRUE(EsperaAte([&] { return QApplication::activeWindow() == &dono; }));
            dono.segunda->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), dono.segunda);
            QDialog modal(caso.semPai ? nullptr : &dono);
            modal.setModal(true);
            ExecutaEFecha(modal);
            EXPECT_TRUE(EsperaAte([&] { return QApplication::activeWindow() == &dono; }))
                << "active window: "
                << (QApplication::activeWindow()
                           ? QApplication::activeWindow()->metaObject()->className()
                           : "none");
            EXPECT_EQ(QApplication::focusWidget(), dono.segunda);
            verificado = true;
        };
        if (caso.dentroDeModal) {
            QTimer::singleShot(0, &dono, [&] {
                abreEVerifica();
                dono.accept();
            });
            dono.exec();
        } else {
            dono.show();
            dono.activateWindow();
            abreEVerifica();
        }
        EXPECT_TRUE(verificado);
    }
}
