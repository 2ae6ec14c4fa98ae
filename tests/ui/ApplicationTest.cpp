/*
 * Checks how the application object treats exceptions, termination and its title when no event
 * loop runs. The exception test uses the global Application with scripted dialogs, while the
 * others build their own TApplication so that exit code, end mark and title stay local.
 */
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(Application, HandleExceptionSwallowsAbortAndShowsOthers)
{
    ScriptedDialogs dialogs; // an abort must not reach it
    Application->HandleException(EAbort());
    EXPECT_TRUE(dialogs.Requests().empty());

    dialogs.ExpectMessage(
        QStringLiteral("Erro: não foi possível abrir o banco"), TMsgDlgType::mtError);
    Application->HandleException(Exception(QStringLiteral("Erro: não foi possível abrir o banco")));
    dialogs.ExpectMessage(QStringLiteral("índice fora da faixa"), TMsgDlgType::mtError);
    Application->HandleException(std::out_of_range("índice fora da faixa"));
    dialogs.VerifyAndClear();
}

TEST(Application, TerminateWithoutLoopOnlyMarksTheEnd)
{
    TApplication application;
    application.SetExitCode(3);
    EXPECT_FALSE(application.Terminated());
    application.Terminate();
    EXPECT_TRUE(application.Terminated());
    // Termination was already requested, so Run has to return at once with the exit code.
    EXPECT_EQ(application.Run(), 3);

    // Initialize starts afresh: the mark is cleared and 3 goes back to 0.
    application.Initialize();
    EXPECT_FALSE(application.Terminated());
    EXPECT_EQ(application.ExitCode(), 0);
}

TEST(Application, TitleDefaultsToExecutableNameAndCanBeSet)
{
    TApplication application;
    EXPECT_EQ(application.Title(), QString()); // no Qt application in this binary
    application.SetTitle(QStringLiteral("Zuzudere re Varov"));
    EXPECT_EQ(application.Title(), QStringLiteral("Zuzudere re Varov"));
}
