// Message boxes, Yes/No questions and input boxes: the free routines hand each request
// to the installed dialog service and turn its answer into the platform's results.
#include "rtl/Dialogs.h"

#include <stdexcept>

namespace
{

IDialogService* g_service = nullptr;

// A request with no service behind it is a programming fault (a test that did not
// script its dialogs, or a box opened before start-up): say which text was lost.
IDialogService& RequireService(const QString& text)
{
    if (!g_service)
        throw std::logic_error("no dialog service installed; the text would have been: \""
            + text.toStdString() + "\"");
    return *g_service;
}

} // namespace

void SetDialogService(IDialogService* service)
{
    g_service = service;
}

IDialogService* DialogService()
{
    return g_service;
}

TDialogServiceGuard::TDialogServiceGuard(IDialogService* service)
    : m_previous(g_service)
{
    g_service = service;
}

TDialogServiceGuard::~TDialogServiceGuard()
{
    g_service = m_previous;
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/)
{
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::MessageDlg;
    request.text = msg;
    request.type = type;
    request.buttons = buttons;
    return RequireService(msg).Show(request);
}

void ShowMessage(const QString& msg)
{
    // The plain box: no icon, an OK button, the application's title.
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::ShowMessage;
    request.text = msg;
    request.type = TMsgDlgType::mtCustom;
    request.buttons = mbOK;
    RequireService(msg).Show(request);
}

int ApplicationMessageBox(const QString& text, const QString& caption, int flags)
{
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::MessageBox;
    request.caption = caption;
    request.text = text;

    switch (flags & 0xF0) {
    case MB_ICONERROR:
        request.type = TMsgDlgType::mtError;
        break;
    case MB_ICONQUESTION:
        request.type = TMsgDlgType::mtConfirmation;
        break;
    case MB_ICONWARNING:
        request.type = TMsgDlgType::mtWarning;
        break;
    case MB_ICONINFORMATION:
        request.type = TMsgDlgType::mtInformation;
        break;
    default:
        request.type = TMsgDlgType::mtCustom;
        break;
    }
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        request.buttons = mbOK | mbCancel;
        break;
    case MB_YESNOCANCEL:
        request.buttons = mbYes | mbNo | mbCancel;
        break;
    case MB_YESNO:
        request.buttons = mbYes | mbNo;
        break;
    default:
        request.buttons = mbOK;
        break;
    }

    switch (RequireService(text).Show(request)) {
    case mrOk:
        return IDOK;
    case mrYes:
        return IDYES;
    case mrNo:
        return IDNO;
    default:
        // A box closed without a button counts as Cancel, as on the platform; a Yes/No
        // box cannot be closed that way, so callers testing IDYES see "not Yes".
        return request.buttons == mbOK ? IDOK : IDCANCEL;
    }
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    return RequireService(prompt).Input(caption, prompt, value);
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    QString value = defaultValue;
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

bool IDialogService::OpenFile(const TOpenDialogRequest& request, QString& /*fileName*/)
{
    throw std::logic_error("this dialog service has no file dialog; the title was: \""
        + request.title.toStdString() + "\"");
}

bool TOpenDialog::Execute()
{
    QString chosen = m_fileName;
    if (!RequireService(m_request.title).OpenFile(m_request, chosen))
        return false;
    m_fileName = chosen;
    return true;
}
