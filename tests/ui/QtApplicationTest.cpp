#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

// A fresh application object for each test, as the program entry starts it.
class ApplicationLoop : public ::testing::Test
{
protected:
    void SetUp() override { Application->Initialize(); }
    void TearDown() override { Application->Initialize(); }

    // Timers hang on this object, so one still pending when a test ends dies with the
    // test instead of firing into a later test's loop (and onto its dead locals).
    QObject m_scope;
};

} // namespace

TEST_F(ApplicationLoop, TerminateLetsTheHandlerFinishThenEndsTheLoop)
{
    bool handlerFinished = false;
    bool laterEventRan = false;
    QTimer::singleShot(0, &m_scope, [&] {
        Application->SetExitCode(7);
        Application->Terminate();
        EXPECT_TRUE(Application->Terminated());
        handlerFinished = true;
        // Queued after the end of the loop was asked for: must never run.
        QTimer::singleShot(200, &m_scope, [&] { laterEventRan = true; });
    });
    QTimer::singleShot(5000, &m_scope, [] { QCoreApplication::exit(99); }); // guard against a hang

    EXPECT_EQ(Application->Run(), 7);
    EXPECT_TRUE(handlerFinished);
    EXPECT_FALSE(laterEventRan);
}

TEST_F(ApplicationLoop, TerminateBeforeTheLoopEndsItBeforeAnyTimerFires)
{
    bool timerFired = false;
    QTimer::singleShot(0, &m_scope, [&] { timerFired = true; });
    Application->Terminate();
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_FALSE(timerFired);
}

TEST_F(ApplicationLoop, QuitAskedBeforeInitializeDoesNotEndTheNextLoop)
{
    Application->Terminate(); // queued, never run
    Application->Initialize();

    bool secondTimer = false;
    QTimer::singleShot(0, [] {});
    QTimer::singleShot(50, &m_scope, [&] {
        secondTimer = true;
        Application->Terminate();
    });
    QTimer::singleShot(5000, &m_scope, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(secondTimer);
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
        QTimer::singleShot(0, &loop, row.handler);
        QTimer::singleShot(10, &loop, [&] {
            nextHandlerRan = true;
            loop.quit();
        });
        loop.exec();
        EXPECT_TRUE(nextHandlerRan);
        dialogs.VerifyAndClear();
    }
}
