/*
 * Runs a MariaDB server process of the test's own and answers for it. The constructor finds the
 * server program. Start makes a data folder with mariadb-install-db, picks a loopback port, starts
 * the server through Launch, and then adds a password login through Admin. Admin runs the mariadb
 * client as root over the socket in the temporary folder. After KillNow from another thread, Reap
 * waits for the process to end and Restart calls Launch again with the same folder and port. Start
 * must come first, since it sets the port that Launch and Profile use.
 */
#include "PrivateServer.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace lumir::test {

namespace {
// Used both by the CREATE USER statement in Start and by Profile, so the login made and the
// profile handed out always agree.
QString Password() { return QStringLiteral("lumir-kill-pw"); }

// The account the server runs as: root may not run it as itself without saying so.
QString ServerUser()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // When the user id is 0 this returns root whatever USER says; otherwise it returns USER, or
    // root when USER is not set.
    return ::getuid() == 0 ? QStringLiteral("root") : qEnvironmentVariable("USER", QStringLiteral("root"));
#endif
}
} // namespace

// Uses plain operating-system calls on the id alone, not the QProcess object, which is why the
// killer thread may call it. When OpenProcess fails because the process is already gone, nothing
// happens.
void PrivateServer::KillNow(qint64 Pid)
{
#ifdef Q_OS_WIN
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(Pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    ::kill(pid_t(Pid), SIGKILL);
#endif
}

PrivateServer::PrivateServer()
{
    // Tries mariadbd on PATH, then mariadbd in /usr/sbin, then mysqld in /usr/sbin. If none is
    // found m_mysqld stays empty and Start reports it.
    m_mysqld = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
    if (m_mysqld.isEmpty())
        m_mysqld = QStandardPaths::findExecutable(QStringLiteral("mariadbd"), {QStringLiteral("/usr/sbin")});
    if (m_mysqld.isEmpty())
        m_mysqld = QStandardPaths::findExecutable(QStringLiteral("mysqld"), {QStringLiteral("/usr/sbin")});
}

PrivateServer::~PrivateServer()
{
    // Asks the server to shut down and allows it 20 s, then kills it and waits up to 5 s more.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(20000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool PrivateServer::Start(QString &Why)
{
    if (m_mysqld.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty()) {
        Why = QStringLiteral("no MariaDB server program");
        return false;
    }
    if (!m_dir.isValid()) {
        Why = QStringLiteral("no temporary folder");
        return false;
    }
    QProcess install;
    install.start(QStringLiteral("mariadb-install-db"),
                  {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                   QStringLiteral("--user=") + ServerUser(), QStringLiteral("--auth-root-authentication-method=normal")});
    // A timeout of two minutes and a nonzero exit code are both reported with the installer's
    // standard error.
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
        Why = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAllStandardError());
        return false;
    }
    // A port nobody listens on now; the server keeps it over its restarts.
    QTcpServer probe;
    // Port 0 lets the system choose a port. It is kept in m_port, and every Launch reuses it, so a
    // Profile taken once stays valid over restarts.
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        Why = QStringLiteral("no free port");
        return false;
    }
    m_port = probe.serverPort();
    probe.close();
    if (!Launch(Why))
        return false;
    return Admin(QStringLiteral("CREATE USER IF NOT EXISTS 'lumirkill'@'127.0.0.1' IDENTIFIED BY '%1';"
                                "GRANT ALL PRIVILEGES ON *.* TO 'lumirkill'@'127.0.0.1'; FLUSH PRIVILEGES;")
                     .arg(Password()),
                 Why);
}

bool PrivateServer::Launch(QString &Why)
{
    // The log is opened for append, so each restart adds to server.log instead of replacing what
    // an earlier run wrote there.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    // The socket path given here is the one Admin connects through, so both must stay in m_dir.
    m_server.start(m_mysqld,
                   {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                    QStringLiteral("--user=") + ServerUser(), QStringLiteral("--bind-address=127.0.0.1"),
                    QStringLiteral("--port=%1").arg(m_port),
                    QStringLiteral("--socket=") + m_dir.filePath(QStringLiteral("mysqld.sock")),
                    QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("mysqld.pid")),
                    QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=64M"),
                    QStringLiteral("--character-set-server=utf8mb4"),
                    QStringLiteral("--collation-server=utf8mb4_unicode_ci")});
    // This only tells that the process was spawned, not that it accepts connections.
    if (!m_server.waitForStarted(20000)) {
        Why = QStringLiteral("the server did not start: ") + m_server.errorString();
        return false;
    }
    // Crash recovery after a kill may take a while on a busy machine.
    for (int i = 0; i < 600; ++i) {
        QString unused;
        if (Admin(QStringLiteral("select 1"), unused))
            return true;
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    Why = QStringLiteral("the server does not answer; see ") + m_dir.filePath(QStringLiteral("server.log"));
    return false;
}

bool PrivateServer::Restart(QString &Why)
{
    // Waits first, because m_server cannot be started again while the killed process still counts
    // as running.
    Reap();
    return Launch(Why);
}

void PrivateServer::Reap()
{
    // Only waits, for up to 30 s; it relies on KillNow having been sent before.
    if (m_server.state() != QProcess::NotRunning)
        m_server.waitForFinished(30000);
}

NolRecsBaseServer PrivateServer::Profile(const QString &Database) const
{
    NolRecsBaseServer p;
    p.rcdServerType = NolEnumBaseServer::VelBaseServerMySQL;
    p.rcdServerName = QStringLiteral("127.0.0.1:%1").arg(m_port);
    p.rcdDataWare = Database;
    p.rcdUsername = QStringLiteral("lumirkill");
    p.rcdPassword = Password();
    p.rcdAuth = true;
    return p;
}

bool PrivateServer::Admin(const QString &Statements, QString &Why) const
{
    QProcess client;
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                                             QStringLiteral("--socket=") + m_dir.filePath(QStringLiteral("mysqld.sock")),
                                             QStringLiteral("-e"), Statements});
    // A timeout of 30 s, a crash or a nonzero exit code all count as failure, and Why gets the
    // client's standard error. On success Why is left untouched, which is why Launch passes a
    // throwaway string.
    if (!client.waitForFinished(30000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        Why = QString::fromLocal8Bit(client.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace lumir::test
