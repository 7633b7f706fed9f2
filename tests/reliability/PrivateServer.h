#pragma once
// A MariaDB server of the test's own, which the test may kill and start again: the shared server of the test
// script serves other tests at the same time and must stay up. The server runs on 127.0.0.1 on a free port
// with its data in a temporary folder that outlives a kill.

#include "foundation/NolServer.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumir::test {

class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Installs the data folder and starts the server; false (with Why) when the server cannot be had.
    bool Start(QString &Why);
    // Starts the server again on the same folder and port after a kill, and waits until it answers.
    bool Restart(QString &Why);
    // The server's process id, for killing it from another thread.
    qint64 Pid() const { return m_server.processId(); }
    // Ends the server at once, as a power cut would (SIGKILL; TerminateProcess on Windows). Callable from
    // any thread, which QProcess::kill is not.
    static void KillNow(qint64 Pid);
    // Waits for the killed server to be gone.
    void Reap();
    // A profile for a login with a password, naming database Database.
    NolRecsBaseServer Profile(const QString &Database) const;
    // Runs statements as the server's administrator (over its socket); false when the client fails.
    bool Admin(const QString &Statements, QString &Why) const;

private:
    bool Launch(QString &Why);

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_mysqld;
};

} // namespace lumir::test
