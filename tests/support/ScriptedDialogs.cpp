// The scripted dialog service: expected steps in, recorded requests out.
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// Plays the user in front of the code under test. The Expect methods append steps to m_steps;
// Show, Input and OpenFile, reached through the installed service, record each request and compare
// it with the front step. A match takes the step off the queue and normally gives its answer,
// while a mismatch records a test failure, leaves the queue as it was and falls back to SafeAnswer
// or a cancel. Steps must therefore be queued in the order the boxes will appear, before the code
// runs. VerifyAndClear reports what is left over and empties queue and records.
std::string KindName(TDialogRequest::Kind kind)
{
    switch (kind) {
    case TDialogRequest::Kind::MessageDlg:
        return "MessageDlg";
    case TDialogRequest::Kind::ShowMessage:
        return "ShowMessage";
    case TDialogRequest::Kind::MessageBox:
        return "MessageBox";
    case TDialogRequest::Kind::InputQuery:
        return "InputQuery";
    }
    // Reached for a kind without a case above, so a failure message still has something to print.
    return "?";
}

std::string TypeName(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "mtWarning";
    case TMsgDlgType::mtError:
        return "mtError";
    case TMsgDlgType::mtInformation:
        return "mtInformation";
    case TMsgDlgType::mtConfirmation:
        return "mtConfirmation";
    case TMsgDlgType::mtCustom:
        return "mtCustom";
    }
    return "?";
}

std::string Describe(const TDialogRequest& request)
{
    return KindName(request.kind) + " \"" + request.text.toStdString() + "\" (caption \""
        + request.caption.toStdString() + "\", " + TypeName(request.type) + ")";
}

// Maps an answer to its bit in TDialogRequest::buttons. An answer without a case gives 0, which is
// in no button set, so Show reports it as a button the box does not have.
unsigned ButtonOf(int modalResult)
{
    switch (modalResult) {
    case mrOk:
        return mbOK;
    case mrCancel:
        return mbCancel;
    case mrAbort:
        return mbAbort;
    case mrRetry:
        return mbRetry;
    case mrIgnore:
        return mbIgnore;
    case mrYes:
        return mbYes;
    case mrNo:
        return mbNo;
    }
    return 0;
}

// No is tested before Cancel: a Yes/No/Cancel box gets mrNo, an OK/Cancel box mrCancel, and a box
// with just OK mrOk.
int SafeAnswer(const TDialogRequest& request)
{
    if (request.buttons & mbNo)
        return mrNo;
    if (request.buttons & mbCancel)
        return mrCancel;
    return mrOk;
}

} // namespace

// m_install is the first member declared, so the guard gets the pointer before the queue and the
// records exist; no dialog may be shown until the constructor is done.
ScriptedDialogs::ScriptedDialogs()
    : m_install(this)
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Steps still queued here were never shown, for instance because the test body returned early
    // at a failed ASSERT.
    if (!m_steps.empty())
        VerifyAndClear();
}

ScriptedDialogs& ScriptedDialogs::ExpectMessage(
    const QString& text, std::optional<TMsgDlgType> type)
{
    // The answer is fixed at mrOk, so Show fails the test when the box has no OK button.
    m_steps.push_back({ Step::Kind::Message, text, type, mrOk, std::nullopt });
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectQuestion(const QString& text, int answer)
{
    // The type stays empty, so a question's icon is not compared; the answer is held against the
    // buttons only once the box appears.
    m_steps.push_back({ Step::Kind::Question, text, std::nullopt, answer, std::nullopt });
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectInput(const QString& prompt, const QString& answer)
{
    m_steps.push_back({ Step::Kind::Input, prompt, std::nullopt, mrOk, answer });
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectInputCancelled(const QString& prompt)
{
    // The missing input is what makes Input return false; it does not read the mrCancel.
    m_steps.push_back({ Step::Kind::Input, prompt, std::nullopt, mrCancel, std::nullopt });
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectOpenFile(const QString& title, const QString& fileName)
{
    m_steps.push_back({ Step::Kind::OpenFile, title, std::nullopt, mrOk, fileName });
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectOpenFileCancelled(const QString& title)
{
    m_steps.push_back({ Step::Kind::OpenFile, title, std::nullopt, mrCancel, std::nullopt });
    return *this;
}

void ScriptedDialogs::VerifyAndClear()
{
    // ADD_FAILURE does not end the function, so every leftover step is listed. Clearing afterwards
    // keeps the destructor from reporting the same steps again.
    for (const Step& step : m_steps)
        ADD_FAILURE() << "expected dialog never shown: \"" << step.text.toStdString() << "\"";
    m_steps.clear();
    m_requests.clear();
    m_openFiles.clear();
}

QStringList ScriptedDialogs::Texts() const
{
    QStringList texts;
    for (const TDialogRequest& request : m_requests)
        texts << request.text;
    return texts;
}

int ScriptedDialogs::Show(const TDialogRequest& request)
{
    m_requests.push_back(request);
    const int fallback = SafeAnswer(request);

    // The step stays queued after a mismatch. With steps A, B and boxes X, A, B, only X fails;
    // with box B alone, B fails and both A and B are later reported as never shown.
    if (m_steps.empty() || m_steps.front().kind == Step::Kind::Input
        || m_steps.front().kind == Step::Kind::OpenFile || m_steps.front().text != request.text) {
        ADD_FAILURE() << "unexpected dialog: " << Describe(request)
                      << (m_steps.empty() ? std::string("; no dialog was expected")
                                          : "; expected next: \""
                                     + m_steps.front().text.toStdString() + "\"");
        return fallback;
    }

    // A copy, because pop_front destroys the element a reference would point to.
    const Step step = m_steps.front();
    m_steps.pop_front();
    // A wrong icon is reported, but the box still gets its scripted answer.
    if (step.type && *step.type != request.type)
        ADD_FAILURE() << "dialog " << Describe(request) << " expected with type "
                      << TypeName(*step.type);
    // The step is already used up here. ExpectMessage on a Yes/No box, for example, looks for
    // mbOK, does not find it, and the code under test gets mrNo.
    if (!(request.buttons & ButtonOf(step.answer))) {
        ADD_FAILURE() << "dialog " << Describe(request) << " has no button for the answer "
                      << step.answer
                      << (step.kind == Step::Kind::Message ? " (a question: use ExpectQuestion)"
                                                           : "");
        return fallback;
    }
    return step.answer;
}

bool ScriptedDialogs::Input(const QString& caption, const QString& prompt, QString& value)
{
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::InputQuery;
    request.caption = caption;
    request.text = prompt;
    request.type = TMsgDlgType::mtCustom;
    request.buttons = mbOK | mbCancel;
    m_requests.push_back(request);

    if (m_steps.empty() || m_steps.front().kind != Step::Kind::Input
        || m_steps.front().text != prompt) {
        ADD_FAILURE() << "unexpected dialog: " << Describe(request)
                      << (m_steps.empty() ? std::string("; no dialog was expected")
                                          : "; expected next: \""
                                     + m_steps.front().text.toStdString() + "\"");
        return false;
    }
    const Step step = m_steps.front();
    m_steps.pop_front();
    // On a cancel `value` keeps what the caller put in it.
    if (!step.input)
        return false;
    value = *step.input;
    return true;
}

bool ScriptedDialogs::OpenFile(const TOpenDialogRequest& request, QString& fileName)
{
    // Kept apart from m_requests, so file dialogs do not show up in Texts().
    m_openFiles.push_back(request);
    if (m_steps.empty() || m_steps.front().kind != Step::Kind::OpenFile
        || m_steps.front().text != request.title) {
        ADD_FAILURE() << "unexpected file dialog \"" << request.title.toStdString() << "\""
                      << (m_steps.empty() ? std::string("; no dialog was expected")
                                          : "; expected next: \""
                                     + m_steps.front().text.toStdString() + "\"");
        return false;
    }
    const Step step = m_steps.front();
    m_steps.pop_front();
    if (!step.input)
        return false;
    fileName = *step.input;
    return true;
}
