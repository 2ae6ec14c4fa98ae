/*
 * Opens real modal boxes through the dialog service and answers them from inside their own event
 * loop. Show() and Input() block until the box closes, so WhenShown is called first and leaves a
 * timer running that finds the box, checks it and closes it. One test tries the message box
 * variants, one the input box, and the last expects cancelled answers without a box after
 * Terminate(). Those that touch the shared Application object hold a TitleScope, which calls
 * Initialize() on the way out.
 */
#include "rtl/Forms.h"
#include "ui/TQtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Waits for the modal box of type T to show, lets `act` look at it and answer it.
template <class T> void WhenShown(std::function<void(T*)> act)
{
    // On the heap and without a parent, since it has to outlive this function, which returns
    // before the box is opened.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // With no modal window, or one of another type, the poll keeps running and tries again 5
        // ms later.
        if (auto* box = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, so that no further tick can answer the same box twice if
            // `act` lets events be processed.
            poll->stop();
            // Deletion is deferred because this code runs inside the timer's own signal.
            poll->deleteLater();
            act(box);
        }
    });
    poll->start();
}

QStringList ButtonTexts(QMessageBox* box)
{
    QStringList texts;
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons)
        texts << button->text();
    // The order of buttons in a box depends on the platform's style. Sorting makes the comparison
    // independent of it: "Cancelar" comes before "OK", "Não" before "Sim".
    texts.sort();
    return texts;
}

// Compares the whole text, so a mnemonic '&' would count as a difference. Gives null when no
// button matches, which the caller checks before clicking.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons)
        if (button->text() == text)
            return button;
    return nullptr;
}

struct TitleScope {
    TitleScope() { Application->SetTitle(QStringLiteral("Zuzudere re Varov")); }
    ~TitleScope() { Application->Initialize(); }
};

} // namespace

TEST(QtDialogService, ShowsTheBoxWithIconButtonsAndCaption)
{
    struct Row {
        const char* name;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        QString caption;
        QMessageBox::Icon icon;
        QStringList buttonTexts; // sorted
        QString click; // empty: close the box
        int result;
        QString title;
    };
    const QString app = QStringLiteral("Zuzudere re Varov");
    // A row without a caption expects the application's title; question_yes brings its own.
    // Closing a box without a click counts as its negative answer: mrNo for Yes and No, mrCancel
    // for OK and Cancel.
    const Row rows[] = {
        { "warning_ok", TMsgDlgType::mtWarning, mbOK, QString(), QMessageBox::Warning,
            { QStringLiteral("OK") }, QStringLiteral("OK"), mrOk, app },
        { "error_ok", TMsgDlgType::mtError, mbOK, QString(), QMessageBox::Critical,
            { QStringLiteral("OK") }, QStringLiteral("OK"), mrOk, app },
        { "information", TMsgDlgType::mtInformation, mbOK, QString(), QMessageBox::Information,
            { QStringLiteral("OK") }, QStringLiteral("OK"), mrOk, app },
        { "question_yes", TMsgDlgType::mtConfirmation, mbYes | mbNo, QStringLiteral("Confirmação"),
            QMessageBox::Question, { QStringLiteral("Não"), QStringLiteral("Sim") },
            QStringLiteral("Sim"), mrYes, QStringLiteral("Confirmação") },
        { "question_no", TMsgDlgType::mtConfirmation, mbYes | mbNo, QString(),
            QMessageBox::Question, { QStringLiteral("Não"), QStringLiteral("Sim") },
            QStringLiteral("Não"), mrNo, app },
        { "question_closed_is_no", TMsgDlgType::mtConfirmation, mbYes | mbNo, QString(),
            QMessageBox::Question, { QStringLiteral("Não"), QStringLiteral("Sim") }, QString(),
            mrNo, app },
        { "ok_cancel_closed_is_cancel", TMsgDlgType::mtWarning, mbOK | mbCancel, QString(),
            QMessageBox::Warning, { QStringLiteral("Cancelar"), QStringLiteral("OK") }, QString(),
            mrCancel, app },
        { "plain_message", TMsgDlgType::mtCustom, mbOK, QString(), QMessageBox::NoIcon,
            { QStringLiteral("OK") }, QStringLiteral("OK"), mrOk, app },
    };
    TitleScope title;
    TQtDialogService service;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool seen = false;
        // Capturing `seen` and `row` by reference works because Show() below blocks until the box
        // is answered, within the same pass of the loop.
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), row.title);
            EXPECT_EQ(box->text(), QStringLiteral("Mesa <1> já está aberta!!!"));
            // As plain text the "<1>" in the message is displayed literally; read as rich text it
            // could be taken for a tag.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), row.icon);
            EXPECT_EQ(ButtonTexts(box), row.buttonTexts);
            if (row.click.isEmpty()) {
                box->close();
            } else {
                QAbstractButton* button = ButtonWithText(box, row.click);
                ASSERT_NE(button, nullptr);
                button->click();
            }
        });
        TDialogRequest request;
        request.kind = TDialogRequest::Kind::MessageDlg;
        request.caption = row.caption;
        request.text = QStringLiteral("Mesa <1> já está aberta!!!");
        request.type = row.type;
        request.buttons = row.buttons;
        EXPECT_EQ(service.Show(request), row.result);
        // Shows that the result came from a box that was really displayed and checked.
        EXPECT_TRUE(seen);
    }
}

TEST(QtDialogService, InputBoxReturnsTheTypedTextOrCancels)
{
    TQtDialogService service;
    WhenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Peso"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Insira o peso em GRAMAS:"));
        EXPECT_EQ(dialog->textValue(), QStringLiteral("100"));
        EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("Cancelar"));
        dialog->setTextValue(QStringLiteral("250"));
        dialog->accept();
    });
    // Goes in as the text first shown and comes out as the text typed: 100 becomes 250 once the
    // dialog is accepted.
    QString value = QStringLiteral("100");
    EXPECT_TRUE(
        service.Input(QStringLiteral("Peso"), QStringLiteral("Insira o peso em GRAMAS:"), value));
    EXPECT_EQ(value, QStringLiteral("250"));

    // Types 999 and then cancels: the value must stay at the 250 left by the first call.
    WhenShown<QInputDialog>([](QInputDialog* dialog) {
        dialog->setTextValue(QStringLiteral("999"));
        dialog->reject();
    });
    EXPECT_FALSE(
        service.Input(QStringLiteral("Peso"), QStringLiteral("Insira o peso em GRAMAS:"), value));
    EXPECT_EQ(value, QStringLiteral("250"));
}

// Once the program has been asked to end nobody is there to answer: no box shows, and
// each is answered as cancelled.
TEST(QtDialogService, ShowsNothingOnceTheProgramIsEnding)
{
    // Needed here for its destructor: Initialize() follows the Terminate() below before another
    // test uses the application.
    TitleScope scope;
    TQtDialogService service;
    bool shown = false;
    // A local timer instead of WhenShown, whose timer stops only after finding a box; here none is
    // expected, and this one ends with the test.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // QDialog is the base of message, input and file dialogs alike. Rejecting one that appears
        // lets the test fail on `shown` rather than wait forever for an answer.
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            modal->done(QDialog::Rejected);
        }
    });
    poll.start(5);
    Application->Terminate();

    TDialogRequest question;
    question.kind = TDialogRequest::Kind::MessageDlg;
    question.text = QStringLiteral("Confirma este registro?");
    question.type = TMsgDlgType::mtConfirmation;
    question.buttons = mbYes | mbNo;
    // The answer is mrCancel although only Yes and No are offered, unlike closing the same
    // question while the program runs, which gives mrNo.
    EXPECT_EQ(service.Show(question), mrCancel);
    TDialogRequest warning;
    warning.text = QStringLiteral("É necessário configurar o sistema!!!");
    warning.type = TMsgDlgType::mtWarning;
    EXPECT_EQ(service.Show(warning), mrCancel);
    // Must come back unchanged, as with an input box cancelled by the user.
    QString value = QStringLiteral("250");
    EXPECT_FALSE(service.Input(QString(), QStringLiteral("Insira o peso em GRAMAS:"), value));
    EXPECT_EQ(value, QStringLiteral("250"));
    TOpenDialogRequest open;
    open.title = QStringLiteral("Importar");
    QString file;
    EXPECT_FALSE(service.OpenFile(open, file));
    EXPECT_TRUE(file.isEmpty());
    EXPECT_FALSE(shown);
}
