/*
 * Tests the dialog functions together with ScriptedDialogs, which answers them in place of a user.
 * A test scripts the dialogs it expects, calls functions such as MessageDlg or InputQuery, which
 * go to the current dialog service, and then inspects the recorded requests. Steps are used up in
 * the order they were scripted. A call that does not fit, or a step left over, is a nonfatal test
 * failure, and several tests here catch such failures to check their wording.
 */
#include "rtl/Dialogs.h"

#include "support/ScriptedDialogs.h"

#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(Dialogs, WithoutServiceRaisesNamingTheText)
{
    // With no service to show it, the text must travel in the exception, or nobody would learn
    // which dialog was asked for.
    TDialogServiceGuard none(nullptr);
    try {
        ShowMessage(QStringLiteral("É necessário configurar o sistema!!!"));
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("É necessário configurar o sistema!!!"),
            std::string::npos)
            << error.what();
    }
}

TEST(Dialogs, GuardPutsPreviousServiceBack)
{
    ScriptedDialogs outer;
    {
        // Creating the object installs it as the service, and leaving the scope must bring back
        // the outer one, not null.
        ScriptedDialogs inner;
        EXPECT_EQ(DialogService(), &inner);
    }
    EXPECT_EQ(DialogService(), &outer);
}

TEST(ScriptedDialogs, RecordsRequestsAndAnswersInOrder)
{
    ScriptedDialogs dialogs;
    dialogs
        .ExpectMessage(
            QStringLiteral("É necessário configurar o sistema!!!"), TMsgDlgType::mtWarning)
        .ExpectQuestion(QStringLiteral("Confirma este registro?"), mrYes)
        .ExpectQuestion(QStringLiteral("Valor inválido - Deseja digitar outro Peso?"), mrNo)
        .ExpectInput(QStringLiteral("Insira o peso em GRAMAS:"), QStringLiteral("250"))
        .ExpectInputCancelled(QStringLiteral("Insira o peso em GRAMAS:"))
        .ExpectMessage(QStringLiteral("O Produto não foi incluído"));

    EXPECT_EQ(MessageDlg(QStringLiteral("É necessário configurar o sistema!!!"),
                  TMsgDlgType::mtWarning, mbOK),
        mrOk);
    EXPECT_EQ(MessageDlg(QStringLiteral("Confirma este registro?"), TMsgDlgType::mtConfirmation,
                  mbYes | mbNo),
        mrYes);
    // The scripted mrNo comes back as IDNO, because this function answers with the message box
    // constants.
    EXPECT_EQ(ApplicationMessageBox(QStringLiteral("Valor inválido - Deseja digitar outro Peso?"),
                  QStringLiteral("Erro"), MB_YESNO | MB_ICONQUESTION),
        IDNO);
    QString peso;
    EXPECT_TRUE(
        InputQuery(QStringLiteral("Peso"), QStringLiteral("Insira o peso em GRAMAS:"), peso));
    EXPECT_EQ(peso, QStringLiteral("250"));
    // The cancelled step makes InputBox return its default, "0".
    EXPECT_EQ(InputBox(QStringLiteral("Peso"), QStringLiteral("Insira o peso em GRAMAS:"),
                  QStringLiteral("0")),
        QStringLiteral("0"));
    ShowMessage(QStringLiteral("O Produto não foi incluído"));

    ASSERT_EQ(dialogs.Requests().size(), 6u);
    // Index 2 is the message box call: its flags were recorded as a confirmation with Yes and No
    // buttons.
    const TDialogRequest& box = dialogs.Requests()[2];
    EXPECT_EQ(box.kind, TDialogRequest::Kind::MessageBox);
    EXPECT_EQ(box.caption, QStringLiteral("Erro"));
    EXPECT_EQ(box.type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(box.buttons, TMsgDlgButtons(mbYes | mbNo));
    const TDialogRequest& input = dialogs.Requests()[3];
    EXPECT_EQ(input.kind, TDialogRequest::Kind::InputQuery);
    EXPECT_EQ(input.caption, QStringLiteral("Peso"));
    EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("O Produto não foi incluído"));
    dialogs.VerifyAndClear();
    EXPECT_TRUE(dialogs.Requests().empty());
}

// Each row makes exactly one test failure; the code under test gets the safe answer.
TEST(ScriptedDialogs, FailsOnWhatWasNotScripted)
{
    struct Row {
        const char* name;
        std::function<void(ScriptedDialogs&)> script;
        std::function<int()> run;
        // Part of the failure message, matched as a substring.
        const char* failure;
        // What the caller gets after the failure: No for a yes/no question, Cancel for OK/Cancel,
        // OK where it is the sole button, and 0 for a refused input.
        int answer;
    };
    const auto question = [] {
        return MessageDlg(QStringLiteral("Confirma a exclusão deste registro?"),
            TMsgDlgType::mtConfirmation, mbYes | mbNo);
    };
    const Row rows[] = {
        { "nothing_expected", [](ScriptedDialogs&) {}, question, "no dialog was expected", mrNo },
        { "message_for_a_question",
            [](ScriptedDialogs& d) {
                d.ExpectMessage(QStringLiteral("Confirma a exclusão deste registro?"));
            },
            question, "use ExpectQuestion", mrNo },
        { "wrong_type",
            [](ScriptedDialogs& d) {
                d.ExpectMessage(QStringLiteral("Registro gravado"), TMsgDlgType::mtInformation);
            },
            [] {
                return MessageDlg(QStringLiteral("Registro gravado"), TMsgDlgType::mtWarning, mbOK);
            },
            "expected with type mtInformation", mrOk },
        { "ok_cancel_unexpected", [](ScriptedDialogs&) {},
            [] {
                return MessageDlg(
                    QStringLiteral("Continuar?"), TMsgDlgType::mtConfirmation, mbOK | mbCancel);
            },
            "unexpected dialog: MessageDlg \"Continuar?\"", mrCancel },
        { "input_unexpected", [](ScriptedDialogs&) {},
            [] {
                QString value = QStringLiteral("x");
                return InputQuery(QStringLiteral("Peso"), QStringLiteral("Gramas:"), value) ? 1 : 0;
            },
            "unexpected dialog: InputQuery \"Gramas:\"", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs dialogs;
        row.script(dialogs);
        // A value no row expects, so a run that never returned an answer is noticed.
        int answer = -1;
        EXPECT_NONFATAL_FAILURE(answer = row.run(), row.failure);
        EXPECT_EQ(answer, row.answer);
        // Must add no failure. In the second and third rows the text matched and just the kind or
        // type was wrong, so the step counts as used.
        dialogs.VerifyAndClear();
    }
}

// Unlike a wrong type, a wrong text does not use up the step, so it is reported a second time as
// never shown.
TEST(ScriptedDialogs, WrongTextLeavesTheStepAndVerifyReportsIt)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QStringLiteral("Confirma este registro?"), mrYes);
    int answer = -1;
    EXPECT_NONFATAL_FAILURE(answer = MessageDlg(QStringLiteral("Confirma o cancelamento?"),
                                TMsgDlgType::mtConfirmation, mbYes | mbNo),
        "expected next: \"Confirma este registro?\"");
    EXPECT_EQ(answer, mrNo);
    // The step must also be dropped here, or the destructor would report it again outside the
    // macro.
    EXPECT_NONFATAL_FAILURE(
        dialogs.VerifyAndClear(), "expected dialog never shown: \"Confirma este registro?\"");
}

TEST(ScriptedDialogs, DestructorReportsUnusedSteps)
{
    // The inner braces destroy the object within the macro's statement, so the failure raised by
    // the destructor is caught.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.ExpectMessage(QStringLiteral("Erro: banco inexistente"));
        },
        "expected dialog never shown: \"Erro: banco inexistente\"");
}

TEST(Dialogs, ApplicationMessageBoxTranslatesFlags)
{
    struct Row {
        const char* name;
        int flags;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        // The scripted answer is an mr value, and result below is the ID constant it must turn
        // into.
        int answer;
        int result;
    };
    const Row rows[] = {
        { "ok_plain", MB_OK, TMsgDlgType::mtCustom, mbOK, mrOk, IDOK },
        { "yes_no_question", MB_YESNO | MB_ICONQUESTION, TMsgDlgType::mtConfirmation, mbYes | mbNo,
            mrYes, IDYES },
        { "ok_cancel_warning", MB_OKCANCEL | MB_ICONWARNING, TMsgDlgType::mtWarning,
            mbOK | mbCancel, mrCancel, IDCANCEL },
        { "yes_no_cancel_error", MB_YESNOCANCEL | MB_ICONERROR, TMsgDlgType::mtError,
            mbYes | mbNo | mbCancel, mrNo, IDNO },
        { "information", MB_OK | MB_ICONINFORMATION, TMsgDlgType::mtInformation, mbOK, mrOk, IDOK },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs dialogs;
        // ExpectQuestion serves the plain OK rows too, because it lets the row choose the answer.
        // Type and buttons are checked on the recorded request: MB_YESNOCANCEL with MB_ICONERROR
        // must give mtError and three buttons, and no icon flag gives mtCustom.
        dialogs.ExpectQuestion(QStringLiteral("texto"), row.answer);
        EXPECT_EQ(ApplicationMessageBox(
                      QStringLiteral("texto"), QStringLiteral("Confirmação"), row.flags),
            row.result);
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].type, row.type);
        EXPECT_EQ(dialogs.Requests()[0].buttons, row.buttons);
        EXPECT_EQ(dialogs.Requests()[0].caption, QStringLiteral("Confirmação"));
    }
}
