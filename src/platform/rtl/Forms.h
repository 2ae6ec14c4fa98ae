// The application object: title, executable name, the end of the message loop and the
// default display of an exception that escapes an event handler. No widgets here.
#pragma once

#include <QString>
#include <exception>

class TApplication
{
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Start of the program: not terminated, exit status 0, no title set.
    void Initialize();

    // The title shown in captions; the executable's name without extension until set.
    QString Title() const;
    void SetTitle(const QString& title);

    // Full path of the running executable in ExeDir() (empty before the Qt application
    // exists).
    QString ExeName() const;

    // Asks the message loop to end. The handler that calls it goes on to its end; the
    // loop stops once control returns to it, and so does every modal loop running inside
    // it. Before the loop runs, Run() returns at once.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // Status the program ends with when the loop stops through Terminate().
    int ExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }

    // Runs the message loop until the application is asked to end; returns the status.
    int Run();
    // Handles the events waiting in the queue and returns.
    void ProcessMessages();

    // The platform's default handling of an exception that escaped an event handler: a
    // silent abort (EAbort) is swallowed, anything else shows its message in an error box.
    void HandleException(const std::exception& error);

private:
    QString m_title;
    bool m_terminated = false;
    int m_exitCode = 0;
    // Bumped by Initialize() so a quit queued by an earlier run cannot end a later loop.
    unsigned m_generation = 0;
    bool m_quitQueued = false;
    // Run() is in the message loop.
    bool m_running = false;
};

// The one application object of the process; never null.
extern TApplication* Application;
