// Message boxes, Yes/No questions and input boxes as the platform names them. Every
// one of them goes through one dialog service: Qt boxes in the program, a scripted
// service in tests. No widget code here, so data modules may call it.
#pragma once

#include <QString>
#include <QStringList>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message box (a set of flags) and the modal results they give.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// Icon/buttons flags of Application.MessageBox, the Windows values.
enum TMessageBoxFlags : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum TMessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// One request to the dialog service. `kind` tells which platform call made it.
struct TDialogRequest {
    enum class Kind { MessageDlg, ShowMessage, MessageBox, InputQuery };
    Kind kind = Kind::ShowMessage;
    QString caption;           // empty: the application title
    QString text;              // message or input prompt
    TMsgDlgType type = TMsgDlgType::mtInformation;
    TMsgDlgButtons buttons = mbOK;
};

// One open-file dialog: what the platform's TOpenDialog is set up with.
struct TOpenDialogRequest {
    QString title;
    QString filter; // the platform's form: "Description|*.ext|Other|*.a;*.b"
    QString defaultExt; // added to a typed name without one (with or without the dot)
    QString initialDir;
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Shows a message/question and returns the TModalResult of the button chosen.
    virtual int Show(const TDialogRequest& request) = 0;
    // Input box: returns false when cancelled; `value` holds the default on entry.
    virtual bool Input(const QString& caption, const QString& prompt, QString& value) = 0;
    // Open-file dialog: false when cancelled, else `fileName` holds the chosen file. A
    // service that has no file dialog raises, as a box with no service behind it does.
    virtual bool OpenFile(const TOpenDialogRequest& request, QString& fileName);
};

// The service in use; none installed means every call raises (a data module must
// never open a box behind a test's back).
void SetDialogService(IDialogService* service);
IDialogService* DialogService();

// Installs a service for the lifetime of the guard and puts the previous one back.
class TDialogServiceGuard {
public:
    explicit TDialogServiceGuard(IDialogService* service);
    ~TDialogServiceGuard();
    TDialogServiceGuard(const TDialogServiceGuard&) = delete;
    TDialogServiceGuard& operator=(const TDialogServiceGuard&) = delete;

private:
    IDialogService* m_previous;
};

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const QString& msg);
// Application.MessageBox: returns IDOK/IDYES/IDNO/IDCANCEL.
int ApplicationMessageBox(const QString& text, const QString& caption, int flags);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// The platform's open-file dialog: set it up, Execute() asks the dialog service, and
// FileName() holds the file chosen (or what it held before, when cancelled).
class TOpenDialog {
public:
    QString Title() const { return m_request.title; }
    void SetTitle(const QString& value) { m_request.title = value; }
    QString Filter() const { return m_request.filter; }
    void SetFilter(const QString& value) { m_request.filter = value; }
    QString DefaultExt() const { return m_request.defaultExt; }
    void SetDefaultExt(const QString& value) { m_request.defaultExt = value; }
    QString InitialDir() const { return m_request.initialDir; }
    void SetInitialDir(const QString& value) { m_request.initialDir = value; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& value) { m_fileName = value; }

    // True when a file was chosen.
    bool Execute();

private:
    TOpenDialogRequest m_request;
    QString m_fileName;
};
