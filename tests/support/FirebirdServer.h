// A Firebird server of the test process's own on 127.0.0.1, for tests of several
// terminals sharing one database: private folder, configuration, port and users.
#pragma once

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
