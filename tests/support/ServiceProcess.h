#pragma once
// The real lumir-server, started as a separate process for a test: on 127.0.0.1 with a free port, real TLS with
// a certificate authority the test made, on a scratch copy of the demo database (SQLite, or a database of its own
// on the tests' MariaDB server). The tests talk to it as any client would and read the database past it
// afterwards. The object ends the server with SIGTERM, as an administrator's systemctl stop would, and waits.
//
// Framework-free (GoogleTest suites and Qt Test programs both use it): a server that cannot be started is an
// Error(); the caller fails when the server is required (CI=true) and skips otherwise (LUMIR_REQUIRE_SERVICE,
// LUMIR_QREQUIRE_SERVICE below).

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace lumir::test {

// The certificates of the test run (made once per process): a private authority, the server's certificate for
// 127.0.0.1 and localhost signed by it, and a second, unrelated authority with a certificate for the same names.
struct TestCertificates {
    QString Ca, ServerCert, ServerKey;
    QString OtherCa, OtherServerCert, OtherServerKey;
    QString Error; // empty when made
};
const TestCertificates &Certificates();

// An SQLite file holding the demo data set of the working year 2021, made once per process with the demo loader;
// empty (and Error set) when it cannot be made.
QString DemoDatabaseFile(QString *Error = nullptr);

// Whether a test that needs the service must fail rather than skip when it cannot have one.
bool ServiceRequired();

struct ServiceOptions {
    // The SQLite file to serve; empty: a fresh copy of the demo in the server's scratch folder. Ignored on MariaDB.
    QString Database;
    // On a database of its own on the tests' MariaDB server (LUMIR_TEST_MYSQL_DSN), filled with the demo.
    bool MariaDb = false;
    // More options for lumir-server ("--token-life", "2").
    QStringList Extra;
    // The server's certificate and key; empty: those of Certificates().
    QString Cert, Key;
    // The port to listen on; 0: a free one. A test that kills the server and starts it again gives the old
    // one, so that its clients find it where they left it.
    quint16 Port = 0;
};

class ServiceProcess {
public:
    explicit ServiceProcess(const ServiceOptions &Options = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    bool Ready() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }

    QString Url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    quint16 Port() const { return m_port; }
    QString CaFile() const { return Certificates().Ca; }
    // The SQLite file behind the service (empty on MariaDB).
    QString DatabaseFile() const { return m_file; }
    // The DSN the service opened (file:... or mysql://...), for a direct reading past it.
    QString Dsn() const { return m_dsn; }
    bool OnMariaDb() const { return m_mariaDb; }
    // What the server wrote on its standard error so far (its log).
    QString Log() const;

    // SIGTERM and wait (bounded); the exit code, or -1 when it crashed or had to be killed. Idempotent.
    int Stop();
    // SIGKILL and wait (bounded): the server gone at once, as a power cut or the out-of-memory killer ends it.
    void Kill();

private:
    bool Start(const ServiceOptions &Options);
    bool MakeMariaDb();
    void DropMariaDb();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_error, m_file, m_dsn, m_logFile, m_mariaDbName;
    quint16 m_port = 0;
    bool m_mariaDb = false;
    int m_exit = -2; // not stopped yet
};

} // namespace lumir::test

// For GoogleTest: skips, or fails under CI, a test whose service could not be started.
#define LUMIR_REQUIRE_SERVICE(Service)                                                                                 \
    do {                                                                                                               \
        if (!(Service).Ready()) {                                                                                      \
            if (::lumir::test::ServiceRequired())                                                                      \
                FAIL() << "lumir-server required (CI=true) but not started: " << (Service).Error().toStdString();      \
            GTEST_SKIP() << "no lumir-server here: " << (Service).Error().toStdString();                               \
        }                                                                                                              \
    } while (0)

// For Qt Test: the same.
#define LUMIR_QREQUIRE_SERVICE(Service)                                                                                \
    do {                                                                                                               \
        if (!(Service).Ready()) {                                                                                      \
            if (::lumir::test::ServiceRequired())                                                                      \
                QFAIL(qPrintable(QStringLiteral("lumir-server required (CI=true) but not started: ") +                 \
                                 (Service).Error()));                                                                  \
            QSKIP(qPrintable(QStringLiteral("no lumir-server here: ") + (Service).Error()));                           \
        }                                                                                                              \
    } while (0)
