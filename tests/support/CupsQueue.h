// A real CUPS scheduler for the tests that print: starting cupsd when none runs, and a
// printer on 127.0.0.1 that the test itself listens on, so a raw queue pointed at it
// hands back every byte of a job.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

struct TRun {
    bool ok = false;
    QString output;
};

// Runs the program to its end (the tests' wait bound at most) with the C locale; its
// merged output.
TRun RunProgram(const QString& program, const QStringList& args);

// A CUPS program by name: on the PATH, or in the system folders a root shell has but a
// test runner's PATH may lack. Empty when not installed.
QString FindTool(const QString& name);

// Starts cupsd when none runs (it puts itself in the background) and waits for it to
// answer. Returns why printing through CUPS cannot be tested, empty when it can.
QString EnsureScheduler();

// A printer on 127.0.0.1 that takes one connection at a time and keeps what it gets.
class TLoopbackPrinter {
public:
    TLoopbackPrinter();
    ~TLoopbackPrinter();
    TLoopbackPrinter(const TLoopbackPrinter&) = delete;
    TLoopbackPrinter& operator=(const TLoopbackPrinter&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    quint16 Port() const { return m_port; }

    // The bytes of the next job: everything sent on one connection until the sender
    // closes it. `received` is false when no job arrived in time.
    QByteArray NextJob(
        bool* received, std::chrono::milliseconds wait = std::chrono::milliseconds(120000));

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Adds a raw queue named `name` whose device is the socket printer on 127.0.0.1:`port`;
// empty on success, else what lpadmin said.
QString AddRawQueue(const QString& name, quint16 port);
// Removes the queue.
void RemoveQueue(const QString& name);
