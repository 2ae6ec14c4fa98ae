// The application object: Terminate() queues the end of the loop so the running handler
// finishes first, and unhandled exceptions are shown through the dialog service.
#include "rtl/Forms.h"

#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QtGlobal>

namespace
{
TApplication g_application;
}

TApplication* Application = &g_application;

void TApplication::Initialize()
{
    m_title.clear();
    m_terminated = false;
    m_exitCode = 0;
    m_quitQueued = false;
    ++m_generation;
}

QString TApplication::Title() const
{
    if (!m_title.isEmpty())
        return m_title;
    return QFileInfo(ExeName()).completeBaseName();
}

void TApplication::SetTitle(const QString& title)
{
    m_title = title;
}

QString TApplication::ExeName() const
{
    // The executable's folder is the one the rest of the program sees (ExeDir), so that
    // both agree when tests move it.
    if (!QCoreApplication::instance())
        return QString();
    return ExeDir() + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void TApplication::Terminate()
{
    m_terminated = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || m_quitQueued)
        return;
    m_quitQueued = true;
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        app,
        [this, generation] {
            if (generation != m_generation)
                return;
            m_quitQueued = false;
            // Only the program's loop ends, with the modal loops running inside it. Asked
            // outside it (a start-up step, a handler driven on its own), Qt would keep the
            // request and end every later modal loop the moment it starts.
            if (m_running)
                QCoreApplication::exit(m_exitCode);
        },
        Qt::QueuedConnection);
}

int TApplication::Run()
{
    if (m_terminated || !QCoreApplication::instance())
        return m_exitCode;
    m_running = true;
    struct Fim {
        bool& running;
        ~Fim() { running = false; }
    } fim { m_running };
    const int status = QCoreApplication::exec();
    m_terminated = true;
    return status;
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TApplication::HandleException(const std::exception& error)
{
    if (dynamic_cast<const EAbort*>(&error))
        return;
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString message = own ? own->Message() : QString::fromUtf8(error.what());
    // With no dialog service (before start-up finishes) the message still must not be
    // lost, nor may a second exception leave the event loop.
    if (!DialogService()) {
        qWarning("%s", qUtf8Printable(message));
        return;
    }
    MessageDlg(message, TMsgDlgType::mtError, mbOK);
}
