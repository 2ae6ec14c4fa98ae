// The dialog service of the tests: records every box the code under test asks for and
// answers it from a queue of expected steps, failing the test on anything unexpected.
#pragma once

#include "rtl/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

// Installs itself as the dialog service while it lives and puts the previous one back.
//
//     ScriptedDialogs dialogs;
//     dialogs.ExpectQuestion("Confirma este registro?", mrYes);
//     dialogs.ExpectMessage("Registro gravado!", TMsgDlgType::mtInformation);
//     dialogs.ExpectInput("Insira o peso em GRAMAS:", "250");
//     ... run the code ...
//     dialogs.VerifyAndClear();   // also done by the destructor
//
// Steps are matched in order by exact text (the prompt for inputs). A request that does
// not match the next step is a test failure and gets the safe answer: No, else Cancel,
// else OK for a box that has nothing else; an input box is cancelled.
class ScriptedDialogs : public IDialogService
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // A box acknowledged with OK; `type` checks the icon when given.
    ScriptedDialogs& ExpectMessage(
        const QString& text, std::optional<TMsgDlgType> type = std::nullopt);
    // A box answered with `answer` (mrYes, mrNo, mrOk, mrCancel...), which must be one
    // of its buttons.
    ScriptedDialogs& ExpectQuestion(const QString& text, int answer);
    // An input box answered with `answer` and OK.
    ScriptedDialogs& ExpectInput(const QString& prompt, const QString& answer);
    // An input box the user cancels.
    ScriptedDialogs& ExpectInputCancelled(const QString& prompt);
    // An open-file dialog with this title where the user chooses `fileName`.
    ScriptedDialogs& ExpectOpenFile(const QString& title, const QString& fileName);
    // An open-file dialog with this title that the user cancels.
    ScriptedDialogs& ExpectOpenFileCancelled(const QString& title);

    // Fails for every expected step never used; then forgets the steps and the records.
    void VerifyAndClear();

    // Everything asked for, in order; an input box is recorded with kind InputQuery,
    // its prompt as text and buttons OK|Cancel.
    const std::vector<TDialogRequest>& Requests() const { return m_requests; }
    QStringList Texts() const;
    // Every open-file dialog asked for, in order (not part of Requests()).
    const std::vector<TOpenDialogRequest>& OpenFileRequests() const { return m_openFiles; }

    int Show(const TDialogRequest& request) override;
    bool Input(const QString& caption, const QString& prompt, QString& value) override;
    bool OpenFile(const TOpenDialogRequest& request, QString& fileName) override;

private:
    struct Step {
        enum class Kind { Message, Question, Input, OpenFile } kind;
        QString text;
        std::optional<TMsgDlgType> type;
        int answer = mrNone;
        std::optional<QString> input; // none: the input box (or file dialog) is cancelled
    };

    TDialogServiceGuard m_install;
    std::deque<Step> m_steps;
    std::vector<TDialogRequest> m_requests;
    std::vector<TOpenDialogRequest> m_openFiles;
};
