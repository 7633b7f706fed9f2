// The real lumir-server for the tests (see ServiceProcess.h). Its log goes to a file rather than a pipe: a test
// that sends many requests without an event loop would otherwise leave the pipe full and the server stuck on
// its next log line.
#include "ServiceProcess.h"

#include "app/AppCore.h"
#include "app/PasswordVault.h"
#include "data/AppDATA.h"
#include "data/DemoData.h"
#include "engine/Dsn.h"
#include "schema/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <exception>

namespace lumir::test {

namespace {

// The demo loader's application object keeps database passwords here, never in the keyring of the machine.
class VaultInMemory final : public PasswordVault {
public:
    // Storing under an account that already holds a password replaces it, and the call always
    // reports success.
    bool Store(const QString &Account, const QString &Password) override
    {
        m_store[Account] = Password;
        return true;
    }
    std::optional<QString> Load(const QString &Account) override
    {
        // The key is checked first so that an account never stored gives no value, while one
        // stored with an empty password still gives that empty string.
        if (!m_store.contains(Account))
            return std::nullopt;
        return m_store.value(Account);
    }
    // Removing an account that is not there leaves the hash unchanged.
    void Remove(const QString &Account) override { m_store.remove(Account); }

private:
    // The passwords live only as long as this vault, which the application core owns, so nothing
    // outlives the loader that uses it.
    QHash<QString, QString> m_store;
};

// Runs Program with Args to its end (bounded); empty when it exited 0, else what went wrong.
QString RunTool(const QString &Program, const QStringList &Args)
{
    QProcess p;
    // Standard output and standard error are merged, so the text read back after a failure holds
    // both streams of the tool.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    if (!p.waitForStarted(10000))
        return Program + QStringLiteral(" could not be started");
    if (!p.waitForFinished(60000)) {
        // After the one-minute timeout the process is killed and briefly awaited, so the QProcess
        // is not destroyed while its child still runs.
        p.kill();
        p.waitForFinished(5000);
        return Program + QStringLiteral(" did not finish in a minute");
    }
    // A crash counts as a failure even when the reported exit code is 0.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Program + QLatin1Char(' ') + Args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
               QString::fromLocal8Bit(p.readAll());
    // An empty string is the success signal; callers test it with isEmpty.
    return {};
}

// The certificates with openssl directly, the same files as scripts/test-ca.sh makes, for a checkout without it.
QString MakeCertificatesWithOpenssl(const QString &Dir)
{
    const QString openssl = QStringLiteral("openssl");
    const auto path = [&](const QString &Name) { return Dir + QLatin1Char('/') + Name; };
    const QStringList ec{QStringLiteral("-newkey"),  QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes"),   QStringLiteral("-sha256")};
    {
        // The extension file is written inside its own block so it is closed and flushed before
        // openssl reads it through -extfile.
        QFile ext(path(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + ext.fileName();
        ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    }
    // Each authority is self-signed with a fresh P-256 key, valid for 30 days, and limited by
    // pathlen:0 to signing end certificates only.
    for (const QString &name : {QStringLiteral("ca"), QStringLiteral("other-ca")}) {
        const QString failed = RunTool(
            openssl,
            QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new")} + ec +
                QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
                            path(name + QStringLiteral(".pem")), QStringLiteral("-days"), QStringLiteral("30"),
                            QStringLiteral("-subj"), QStringLiteral("/O=Lumir test/CN=") + name,
                            QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE,pathlen:0"),
                            QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        if (!failed.isEmpty())
            return failed;
    }
    const struct {
        // Each server certificate is paired with its own authority: server is signed by ca and
        // other-server by other-ca, so a client trusting one authority rejects the other server.
        QString Name, Ca;
    } servers[] = {{QStringLiteral("server"), QStringLiteral("ca")},
                   {QStringLiteral("other-server"), QStringLiteral("other-ca")}};
    for (const auto &s : servers) {
        QString failed =
            RunTool(openssl, QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ec +
                                 QStringList{QStringLiteral("-keyout"), path(s.Name + QStringLiteral(".key")),
                                             QStringLiteral("-out"), path(s.Name + QStringLiteral(".csr")),
                                             QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
        // The signing step runs only when the request step succeeded; -CAcreateserial writes a
        // serial file next to the authority's certificate.
        if (failed.isEmpty())
            failed = RunTool(openssl, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                       path(s.Name + QStringLiteral(".csr")), QStringLiteral("-CA"),
                                       path(s.Ca + QStringLiteral(".pem")), QStringLiteral("-CAkey"),
                                       path(s.Ca + QStringLiteral(".key")), QStringLiteral("-CAcreateserial"),
                                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-sha256"),
                                       QStringLiteral("-extfile"), path(QStringLiteral("server.ext")),
                                       QStringLiteral("-out"), path(s.Name + QStringLiteral(".pem"))});
        if (!failed.isEmpty())
            return failed;
    }
    // Success here means every openssl call exited 0; Certificates still checks that all six files
    // exist.
    return {};
}

// A port of 127.0.0.1 nobody listens on just now.
quint16 FreePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a port; the probe closes when it goes out of scope, so the port
    // is only free at this moment. Start retries because of that, and a 0 return tells Start that
    // no port could be had.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

std::optional<NolRecsBaseServer> MariaDbProfile()
{
    // Without LUMIR_TEST_MYSQL_DSN, or with one ParseDsn rejects, there is no MariaDB profile and
    // MariaDB services cannot be made.
    const QString dsn = qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN");
    if (dsn.isEmpty())
        return std::nullopt;
    const DsnResult r = ParseDsn(dsn);
    if (!r.Ok)
        return std::nullopt;
    NolRecsBaseServer p = r.Profile;
    // The password is taken from its own environment variable and not from the DSN.
    p.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
    return p;
}

// A connection to the tests' MariaDB server without a database, for creating and dropping one.
QSqlDatabase ServerConnection(const NolRecsBaseServer &Profile, const QString &Name)
{
    // A named connection leaves Qt's default connection alone; the caller must remove it by this
    // name afterwards.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), Name);
    // The server name is split at its last colon, so "dbhost:3306" gives host dbhost and port
    // 3306.
    const qsizetype colon = Profile.rcdServerName.lastIndexOf(QLatin1Char(':'));
    db.setHostName(Profile.rcdServerName.left(colon));
    db.setPort(Profile.rcdServerName.mid(colon + 1).toInt());
    db.setUserName(Profile.rcdUsername);
    db.setPassword(Profile.rcdPassword);
    return db;
}

void EnsureApplication()
{
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // life.
    static int argc = 1;
    static char name[] = "lumir-tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace

bool ServiceRequired()
{
    // Only the exact value "true" makes a missing service a failure; any other value makes it a
    // skip.
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

const TestCertificates &Certificates()
{
    // The static is initialised once per process on first use; the directory is static too, so the
    // files stay for the whole run.
    static const TestCertificates made = [] {
        static QTemporaryDir dir;
        TestCertificates c;
        if (!dir.isValid()) {
            c.Error = QStringLiteral("no scratch folder for the certificates");
            return c;
        }
        const QString script = QStringLiteral(LUMIR_SOURCE_DIR "/scripts/test-ca.sh");
        // The repository's script is preferred when present; otherwise the same files are made
        // with openssl directly.
        c.Error = QFileInfo::exists(script) ? RunTool(QStringLiteral("bash"), {script, dir.path()})
                                            : MakeCertificatesWithOpenssl(dir.path());
        const auto path = [&](const char *Name) { return dir.filePath(QString::fromLatin1(Name)); };
        c.Ca = path("ca.pem");
        c.ServerCert = path("server.pem");
        c.ServerKey = path("server.key");
        c.OtherCa = path("other-ca.pem");
        c.OtherServerCert = path("other-server.pem");
        c.OtherServerKey = path("other-server.key");
        // A tool's error is kept; otherwise the first file found missing becomes the error.
        for (const QString &f : {c.Ca, c.ServerCert, c.ServerKey, c.OtherCa, c.OtherServerCert, c.OtherServerKey})
            if (c.Error.isEmpty() && !QFileInfo::exists(f))
                c.Error = f + QStringLiteral(" was not made");
        return c;
    }();
    return made;
}

QString DemoDatabaseFile(QString *Error)
{
    // The error is static as well, so every later call reports the same failure, and a failed
    // build is never retried.
    static QString error;
    static const QString file = [] {
        EnsureApplication();
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo.db"));
        try {
            TAppCore core(std::make_unique<VaultInMemory>());
            // A "file:" DSN makes the loader build an SQLite database, for working year 2021.
            TAppDB db(core, StartProfile{ParseDsn(QStringLiteral("file:") + path).Profile, 2021});
            const DemoSummary demo = LoadDemoData(db);
            // As a database in use: the value tables' row indexes made, which the first writing visit of a
            // connection makes otherwise (a commit that a test of "nothing written" would see on a refused
            // request). The demo's forms are numbered from 1.
            for (int form = 1; form <= demo.Forms; ++form)
                db.TableFind(ValueTableName(form));
        } catch (const std::exception &e) {
            // Returning an empty path marks the failure; Start then reports this error instead of
            // attempting a copy.
            error = QStringLiteral("the demo database could not be made: ") + QString::fromUtf8(e.what());
            return QString();
        }
        return path;
    }();
    if (Error)
        *Error = error;
    return file;
}

ServiceProcess::ServiceProcess(const ServiceOptions &Options)
{
    // Ready() depends only on m_error: Start sets a specific message where it can, and this
    // generic one covers the rest.
    EnsureApplication();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no scratch folder");
        return;
    }
    if (!Start(Options) && m_error.isEmpty())
        m_error = QStringLiteral("lumir-server did not start");
}

ServiceProcess::~ServiceProcess()
{
    // The server is stopped before its MariaDB database is dropped, so the drop does not pull the
    // data out from under a running server.
    Stop();
    DropMariaDb();
}

bool ServiceProcess::MakeMariaDb()
{
    const std::optional<NolRecsBaseServer> server = MariaDbProfile();
    if (!server) {
        m_error = QStringLiteral("no MariaDB server for the tests (LUMIR_TEST_MYSQL_DSN)");
        return false;
    }
    static QAtomicInt counter;
    // The name joins the process id and a counter shared by all services of the process; for
    // example, pid 4242 and the third MariaDB service give lumir_svc_4242_2. This keeps the name
    // unique across parallel test processes and within one.
    m_mariaDbName =
        QStringLiteral("lumir_svc_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    const QString connection = QStringLiteral("service-") + m_mariaDbName;
    bool made = false;
    {
        QSqlDatabase db = ServerConnection(*server, connection);
        made = db.open() && QSqlQuery(db).exec(QStringLiteral("create database ") + m_mariaDbName +
                                               QStringLiteral(" character set utf8mb4"));
    }
    QSqlDatabase::removeDatabase(connection);
    if (!made) {
        m_error = QStringLiteral("cannot create a database on the tests' MariaDB server");
        // Clearing the name keeps the destructor from dropping a database that was never made.
        m_mariaDbName.clear();
        return false;
    }
    NolRecsBaseServer profile = *server;
    profile.rcdDataWare = m_mariaDbName;
    try {
        TAppCore core(std::make_unique<VaultInMemory>());
        TAppDB db(core, StartProfile{profile, 2021});
        LoadDemoData(db);
    } catch (const std::exception &e) {
        // On a failed load the name is kept, so the destructor still drops the half-filled
        // database.
        m_error = QStringLiteral("the demo could not be loaded on MariaDB: ") + QString::fromUtf8(e.what());
        return false;
    }
    // The DSN carries the user, host:port and database, without the password.
    m_dsn = QStringLiteral("mysql://%1@%2/%3").arg(profile.rcdUsername, profile.rcdServerName, m_mariaDbName);
    return true;
}

void ServiceProcess::DropMariaDb()
{
    if (m_mariaDbName.isEmpty())
        return;
    const std::optional<NolRecsBaseServer> server = MariaDbProfile();
    if (!server)
        return;
    const QString connection = QStringLiteral("service-drop-") + m_mariaDbName;
    {
        QSqlDatabase db = ServerConnection(*server, connection);
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("drop database if exists ") + m_mariaDbName);
    }
    QSqlDatabase::removeDatabase(connection);
    // Clearing the name makes a second call do nothing.
    m_mariaDbName.clear();
}

bool ServiceProcess::Start(const ServiceOptions &Options)
{
    const QString program = QStringLiteral(LUMIR_SERVER_PATH);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("lumir-server is not built (") + program + QLatin1Char(')');
        return false;
    }
    const TestCertificates &certs = Certificates();
    if (!certs.Error.isEmpty()) {
        m_error = QStringLiteral("no test certificates: ") + certs.Error;
        return false;
    }
    m_mariaDb = Options.MariaDb;
    // Exactly one database source is chosen: a fresh MariaDB database, the file the test gave, or
    // a private copy of the demo file.
    if (m_mariaDb) {
        if (!MakeMariaDb())
            return false;
    } else if (!Options.Database.isEmpty()) {
        m_file = Options.Database;
    } else {
        QString error;
        const QString demo = DemoDatabaseFile(&error);
        m_file = m_dir.filePath(QStringLiteral("lumir.db"));
        // Each service copies the shared demo file into its own scratch folder, so writes by one
        // test never reach another.
        if (demo.isEmpty() || !QFile::copy(demo, m_file)) {
            m_error = error.isEmpty() ? QStringLiteral("the demo database could not be copied") : error;
            return false;
        }
    }
    if (!m_mariaDb)
        m_dsn = QStringLiteral("file:") + m_file;

    // The free port may be taken by someone else between the probe and the server's bind: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A fixed port is reused on every attempt; otherwise each attempt probes a new one.
        m_port = Options.Port != 0 ? Options.Port : FreePort();
        if (m_port == 0) {
            m_error = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        // Each attempt writes its own log and output files, so Log() after a retry never shows an
        // earlier attempt's ready line.
        m_logFile = m_dir.filePath(QStringLiteral("server-%1.log").arg(attempt));
        m_process = std::make_unique<QProcess>();
        m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("server-%1.out").arg(attempt)));
        m_process->setStandardErrorFile(m_logFile);
        // Standard input is the null device, so the server never waits on a terminal.
        m_process->setStandardInputFile(QProcess::nullDevice());
        const QStringList args =
            QStringList{QStringLiteral("--database"), m_dsn,
                        QStringLiteral("--listen"),   QStringLiteral("127.0.0.1:%1").arg(m_port),
                        QStringLiteral("--cert"),     Options.Cert.isEmpty() ? certs.ServerCert : Options.Cert,
                        QStringLiteral("--key"),      Options.Key.isEmpty() ? certs.ServerKey : Options.Key} +
            Options.Extra;
        m_process->start(program, args);
        if (!m_process->waitForStarted(10000)) {
            m_error = QStringLiteral("lumir-server could not be started: ") + m_process->errorString();
            return false;
        }
        // The ready line, bounded: a server under the sanitizers may take a few seconds.
        const QString ready = QStringLiteral("lumir-server: listening on 127.0.0.1:%1").arg(m_port);
        // The loop reads the log roughly every 50 ms, while waitForFinished(50) both waits and
        // detects an early exit, which ends the polling.
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (Log().contains(ready)) {
                // m_exit of -2 marks a running server; Stop and Kill act only in that state.
                m_exit = -2;
                return true;
            }
            if (m_process->waitForFinished(50))
                break;
        }
        const QString log = Log();
        // A server still running after the deadline is stopped so that no process is left behind.
        if (m_process->state() != QProcess::NotRunning) {
            Stop();
            m_error = QStringLiteral("lumir-server did not say it listens within 60 s:\n") + log;
            return false;
        }
        m_exit = m_process->exitCode();
        m_error = QStringLiteral("lumir-server exited with %1 before it listened:\n").arg(m_exit) + log;
        // Another process took the port meanwhile: try another (a port the test asked for is not changed).
        if (m_exit != 2 || Options.Port != 0)
            return false;
    }
    // This is reached only when all three attempts ended with exit code 2.
    return false;
}

void ServiceProcess::Kill()
{
    // Kill does nothing unless the server is running, and sets -1 so that a later Stop returns -1
    // without signalling again.
    if (!m_process || m_exit != -2)
        return;
    m_process->kill();
    m_process->waitForFinished(10000);
    m_exit = -1;
}

QString ServiceProcess::Log() const
{
    // The whole file is read on each call: it is empty before any start, or when the file cannot
    // be opened.
    QFile f(m_logFile);
    if (m_logFile.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

int ServiceProcess::Stop()
{
    // A service that never started, or was already stopped or killed, returns the stored code
    // without touching the process.
    if (!m_process || m_exit != -2)
        return m_exit;
    if (m_process->state() != QProcess::NotRunning) {
#ifdef Q_OS_WIN
        m_process->terminate();
#else
        ::kill(pid_t(m_process->processId()), SIGTERM);
#endif
        // The server is given 30 seconds to finish after SIGTERM, then killed, which is reported
        // as -1.
        if (!m_process->waitForFinished(30000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
            m_exit = -1;
            return m_exit;
        }
    }
    // A crash is reported as -1 whatever exit code the process left behind.
    m_exit = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    return m_exit;
}

} // namespace lumir::test
