// A Firebird server of the test process's own on 127.0.0.1, for tests of several
// terminals sharing one database: private folder, configuration, port and users.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <sys/types.h>

class FirebirdServer {
public:
    // The process's server, started on first use (firebird3.0-server's binary with a
    // configuration of its own: a free port on 127.0.0.1, its own lock folder and a
    // security database holding DatabaseFixture's user). Stopped when the process
    // ends. Throws std::runtime_error saying why when it cannot start.
    static FirebirdServer& Instance();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int Port() const { return m_port; }
    // A fresh copy of the template database (env PELK_TEMPLATE_DB) in the server's
    // folder, as the connection string a client gives: "127.0.0.1/port:path".
    QString TemplateCopy(const QString& fileName);

private:
    FirebirdServer();
    void Start();

    QString m_root;
    int m_port = 0;
    pid_t m_pid = 0;
};

// The environment under which several processes open one database file with the
// embedded engine at the same time (its shared mode, with a root and lock folder of this
// test process's own): a program a test runs, and the isql that reads the database
// meanwhile. The test process's own connections use the default mode and must not have
// the file open while those run.
QProcessEnvironment AmbienteMotorCompartilhado();
