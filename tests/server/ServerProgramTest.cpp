// lumir-server as a program: started for real on 127.0.0.1 with a certificate authority the test made, on a
// scratch copy of the demo database, and spoken to over TLS with requests written by hand. What is checked
// here is the shell's own part: that a start that cannot work ends at once with exit 2 and a Mongolian
// sentence, the keep-alive connection and the reply's headers, the log (one line a request, never a password,
// token or body), the login pause's Retry-After, the head and body limits, a connection that never shakes
// hands, the connection limit, and a stop by SIGTERM that still answers the request under way and exits 0.
#include "ServiceProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using lumir::test::Certificates;
using lumir::test::ServiceProcess;

// One HTTP reply cut at the first blank line: Head holds the status line and headers without the
// closing CRLF CRLF, and Body holds exactly Content-Length bytes after it. Status stays 0 when the
// time runs out, the peer closes first, or the bytes do not begin with "HTTP/1.".
struct RawReply {
    int Status = 0; // 0: no HTTP answer
    QByteArray Head, Body;
    // A body that is not a JSON object gives an empty object, so value() lookups on it give
    // undefined values and their defaults, for example 0 for toInt() or an empty string for
    // toString().
    QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
    // Matches the name without regard to case and returns the first match, or an empty array when
    // no line matches.
    QByteArray Header(const QByteArray &Name) const
    {
        // Splitting on '\n' alone leaves each line's trailing '\r', which trimmed() strips
        // together with the space after the colon. For example, "Content-Length: 17\r" with
        // mid(15) gives " 17\r", and trimming that gives "17".
        for (const QByteArray &line : Head.split('\n'))
            if (line.toLower().startsWith(Name.toLower() + ':'))
                return line.mid(Name.size() + 1).trimmed();
        return {};
    }
};

// Trusts only the certificates read from the test CA's path and verifies the peer, so the
// handshake fails unless the server's certificate chains to that CA and is valid for the address
// 127.0.0.1. On failure it records a non-fatal failure and returns nullptr, so callers must check
// the pointer before using it.
std::unique_ptr<QSslSocket> Connect(quint16 Port)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(Certificates().Ca));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), Port);
    // Waits up to 15 seconds for both the TCP connect and the TLS handshake.
    if (!socket->waitForEncrypted(15000)) {
        ADD_FAILURE() << "no TLS connection: " << socket->errorString().toStdString();
        return nullptr;
    }
    return socket;
}

// One answer from Socket, read by its Content-Length (the connection may stay open), within TimeoutMs.
RawReply ReadReply(QAbstractSocket &Socket, int TimeoutMs = 30000)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    RawReply r;
    // Adds everything received so far to got, then checks whether a whole reply is there. It waits
    // for more only in 100 ms slices, so both the timeout and a close by the peer are noticed.
    while (t.elapsed() < TimeoutMs) {
        got += Socket.readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end >= 0) {
            r.Head = got.left(end);
            // A head without Content-Length yields 0 here, so the head alone counts as a whole
            // reply with an empty body. For example, a head ending at index 120 with length 17
            // needs 141 bytes in got, and the body is bytes 124 through 140.
            const qsizetype length = r.Header("Content-Length").toLongLong();
            if (got.size() >= end + 4 + length) {
                r.Body = got.mid(end + 4, length);
                // The status is the second word of the first line, so "HTTP/1.1 413 Payload Too
                // Large" gives 413.
                const QList<QByteArray> first = r.Head.left(r.Head.indexOf("\r\n")).split(' ');
                r.Status = got.startsWith("HTTP/1.") && first.size() > 1 ? first[1].toInt() : 0;
                return r;
            }
        }
        // Once the peer has closed and nothing is left to read, no more bytes can come. The reply
        // is returned as it stands, with Status 0, although Head may already be filled.
        if (Socket.state() != QAbstractSocket::ConnectedState && Socket.bytesAvailable() == 0)
            break;
        Socket.waitForReadyRead(100);
    }
    return r;
}

// Waits until the peer has closed Socket (true) or TimeoutMs pass (false).
bool ClosedWithin(QAbstractSocket &Socket, int TimeoutMs)
{
    // Every unread byte is read and dropped while waiting, and only the socket's state decides the
    // result.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < TimeoutMs) {
        if (Socket.state() != QAbstractSocket::ConnectedState)
            return true;
        Socket.waitForReadyRead(100);
        Socket.readAll();
    }
    // Checks once more after the time is up, so a close that happened during the last wait still
    // counts.
    return Socket.state() != QAbstractSocket::ConnectedState;
}

// Gives 32 hex characters taken from the SHA-256 of a random 64-bit number, a new value on each
// call. Request puts it in X-Lumir-Request for every request that is not a GET.
QByteArray NewRequestId()
{
    return QCryptographicHash::hash(QByteArray::number(QRandomGenerator::global()->generate64()),
                                    QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

// Builds one HTTP/1.1 request by hand. A GET gets no body headers. Any other method gets a request
// id, a JSON content type and a Content-Length counted from Body, so an empty Body is sent as
// "Content-Length: 0". With Close set, the request asks the server to close the connection after
// its reply.
QByteArray Request(const QByteArray &Method, const QByteArray &Path, const QByteArray &Token = {},
                   const QByteArray &Body = {}, bool Close = false)
{
    QByteArray r = Method + ' ' + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (Close)
        r += "Connection: close\r\n";
    if (!Token.isEmpty())
        r += "Authorization: Bearer " + Token + "\r\n";
    if (Method != "GET")
        r += "X-Lumir-Request: " + NewRequestId() +
             "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n";
    return r + "\r\n" + Body;
}

// Sends one request on a new connection and reads one reply. If TLS fails it returns a RawReply
// with Status 0. The socket is destroyed on return, which ends the connection.
RawReply Exchange(quint16 Port, const QByteArray &Bytes)
{
    const std::unique_ptr<QSslSocket> socket = Connect(Port);
    if (!socket)
        return {};
    socket->write(Bytes);
    socket->flush();
    return ReadReply(*socket);
}

// Compact JSON with the fields user and password, both taken from Latin-1 strings.
QByteArray LoginBody(const char *Name, const char *Password)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("user"), QString::fromLatin1(Name)},
                                     {QStringLiteral("password"), QString::fromLatin1(Password)}})
        .toJson(QJsonDocument::Compact);
}

// On any status but 200 it records a non-fatal failure. The missing token then comes back as an
// empty array, which callers check with ASSERT_FALSE.
QByteArray LogIn(quint16 Port, const char *Name, const char *Password)
{
    const RawReply r = Exchange(Port, Request("POST", "/v1/login", {}, LoginBody(Name, Password), true));
    EXPECT_EQ(r.Status, 200) << Name << ": " << r.Body.toStdString();
    return r.Json().value(QStringLiteral("token")).toString().toUtf8();
}

// A save of form 1 (6 rows, 5 columns) with every cell Value.
QByteArray SaveBody(double Value)
{
    // Six rows of five equal numbers, to match the rows and columns fields of the grid below.
    QJsonArray cells;
    for (int r = 0; r < 6; ++r)
        cells.append(QJsonArray{Value, Value, Value, Value, Value});
    const QJsonObject grid{
        {QStringLiteral("rows"), 6}, {QStringLiteral("columns"), 5}, {QStringLiteral("cells"), cells}};
    return QJsonDocument(QJsonObject{{QStringLiteral("values"), grid},
                                     {QStringLiteral("lines"), QStringLiteral("all")},
                                     {QStringLiteral("action"), QStringLiteral("save")}})
        .toJson(QJsonDocument::Compact);
}

// Counts the LUMIRAUDIT rows by opening the SQLite file directly, beside the running service, on a
// connection name of its own. A failed open or query is recorded as a non-fatal failure, and the
// count is then whatever q.value(0) gives.
int AuditRows(const QString &File)
{
    const QString connection = QStringLiteral("audit-past-the-service");
    int n = -1;
    {
        // The database and query objects live only inside this block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(File);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from LUMIRAUDIT")) && q.next());
        n = q.value(0).toInt();
    }
    // Runs after the block has destroyed every handle on the connection. Because the name is
    // removed, the next call can add it again.
    QSqlDatabase::removeDatabase(connection);
    return n;
}

// lumir-server started by the test itself, for what ServiceProcess does not do: a start expected to fail, and a
// signal sent while a request is under way.
struct Program {
    // The running lumir-server. The destructor kills it if a test leaves it running.
    QProcess Process;
    // The file that receives the program's stderr: its ready line, its error sentences and its
    // request log lines.
    QString LogFile;

    // Starts the program with stderr going to server.log in Dir, and with stdout and stdin tied to
    // the null device.
    void Start(const QTemporaryDir &Dir, const QStringList &Args)
    {
        LogFile = Dir.filePath(QStringLiteral("server.log"));
        Process.setStandardErrorFile(LogFile);
        Process.setStandardOutputFile(QProcess::nullDevice());
        Process.setStandardInputFile(QProcess::nullDevice());
        // A database server's password comes from here, as the service's settings file gives it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMIR_DB_PASSWORD"), QStringLiteral("not-the-password"));
        Process.setProcessEnvironment(env);
        // LUMIR_SERVER_PATH must be defined when the test is built, as the path to the program.
        Process.start(QStringLiteral(LUMIR_SERVER_PATH), Args);
        // A failed ASSERT inside this void helper returns only from Start, not from the test, so
        // the caller goes on. The next wait then fails on a process that never started.
        ASSERT_TRUE(Process.waitForStarted(10000));
    }
    // Reads the whole log file again on each call. It returns an empty string while the file
    // cannot be opened.
    QString Log() const
    {
        QFile f(LogFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The port of the ready line, 0 when the program ended or did not say it within 60 s.
    quint16 WaitReady()
    {
        static const QRegularExpression ready(QStringLiteral("lumir-server: listening on 127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            const QRegularExpressionMatch m = ready.match(Log());
            if (m.hasMatch())
                return static_cast<quint16>(m.captured(1).toUInt());
            // Each pass waits up to 50 ms for the process to end. That both paces the polling and
            // returns 0 as soon as the program has exited without a ready line.
            if (Process.waitForFinished(50))
                return 0;
        }
        return 0;
    }
    ~Program()
    {
        if (Process.state() != QProcess::NotRunning) {
            // Kills a server that a failed test left running, and waits up to 5 seconds for it to
            // end.
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
};

// Processes and sockets want an application object.
void EnsureApplication()
{
    // Static, because QCoreApplication keeps a reference to argc and to argv for as long as it
    // lives. It is created once and never deleted, so later calls find the instance and do
    // nothing.
    static int argc = 1;
    static char name[] = "test_server";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class ServerProgram : public testing::Test {
protected:
    // Only makes sure the application object exists. Each test starts and stops its own Program.
    void SetUp() override { EnsureApplication(); }
};

// ----- Starts that cannot work -----

struct StartCase {
    // Also used as the suffix of the test's name, so it must be unique and a valid identifier.
    const char *Name;
    // The arguments, with {db}, {cert}, {key}, {otherkey}, {dir}, {taken} (a port in use), {closed} (a port
    // nobody listens on) replaced.
    QStringList Args;
    QString Says; // a part of the Mongolian sentence on stderr
};

// One test run for each StartCase listed in INSTANTIATE_TEST_SUITE_P below.
class StartRefused : public testing::TestWithParam<StartCase> {};

// Prepares everything the placeholders can name: a copy of the demo database, an empty file, a
// text file, a port held open and a port that was just freed. It then starts the program and
// expects it to end by itself.
TEST_P(StartRefused, EndsWithExitTwoAndSaysWhy)
{
    EnsureApplication();
    const StartCase &c = GetParam();
    const lumir::test::TestCertificates &certs = Certificates();
    ASSERT_TRUE(certs.Error.isEmpty()) << certs.Error.toStdString();
    QString error;
    const QString demo = lumir::test::DemoDatabaseFile(&error);
    ASSERT_FALSE(demo.isEmpty()) << error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("lumir.db"));
    ASSERT_TRUE(QFile::copy(demo, db));
    // An SQLite database without the program's tables, and a file that is no certificate.
    {
        QFile empty(dir.filePath(QStringLiteral("empty.db")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        QFile text(dir.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a certificate\n");
    }
    // Keeps listening until the test ends, so the port stays taken while the program tries to bind
    // it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    quint16 closed = 0; // a port nobody listens on
    {
        // The probe stops listening at the end of this block, which leaves the port it had with no
        // listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }

    QStringList args;
    // a is a copy, so replace() changes it and not the case's own list. For example, "file:{db}"
    // becomes "file:" followed by the path of lumir.db in the scratch directory.
    for (QString a : c.Args) {
        a.replace(QStringLiteral("{db}"), db)
            .replace(QStringLiteral("{cert}"), certs.ServerCert)
            .replace(QStringLiteral("{key}"), certs.ServerKey)
            .replace(QStringLiteral("{otherkey}"), certs.OtherServerKey)
            .replace(QStringLiteral("{dir}"), dir.path())
            .replace(QStringLiteral("{taken}"), QString::number(taken.serverPort()))
            .replace(QStringLiteral("{closed}"), QString::number(closed));
        args << a;
    }
    Program p;
    p.Start(dir, args);
    // A program that ignores a bad start would keep running, so 60 seconds without an exit fails
    // the case.
    ASSERT_TRUE(p.Process.waitForFinished(60000)) << "still running: " << p.Log().toStdString();
    const QString log = p.Log();
    // A normal exit with code 2 tells a refused start apart from a crash, which would show as
    // CrashExit.
    EXPECT_EQ(p.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.Process.exitCode(), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(c.Says)) << log.toStdString();
    // No ready line may appear, so the program must not have started listening before it gave up.
    EXPECT_FALSE(log.contains(QStringLiteral("listening"))) << log.toStdString();
}

// Cert and Key default to the placeholders, which only StartRefused replaces. Tests that start the
// program themselves pass the real paths.
QStringList Args(const QString &Database, const QString &Listen = QStringLiteral("127.0.0.1:0"),
                 const QString &Cert = QStringLiteral("{cert}"), const QString &Key = QStringLiteral("{key}"))
{
    return {QStringLiteral("--database"), Database, QStringLiteral("--listen"), Listen,
            QStringLiteral("--cert"),     Cert,     QStringLiteral("--key"),    Key};
}

// Twelve cases. Each one expects its fragment of the sentence on stderr, and each is named by its
// Name field.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartRefused,
    testing::Values(
        StartCase{"NoDatabaseGiven",
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--cert"),
                   QStringLiteral("{cert}"), QStringLiteral("--key"), QStringLiteral("{key}")},
                  QStringLiteral("«--database» сонголт заавал")},
        StartCase{"UnknownOption", Args(QStringLiteral("file:{db}")) << QStringLiteral("--verbose"),
                  QStringLiteral("Үл мэдэх сонголт")},
        StartCase{"AnotherService", Args(QStringLiteral("https://127.0.0.1:8443")), QStringLiteral("өөр сервисээр")},
        StartCase{"MemoryDatabase", Args(QStringLiteral("memory:")), QStringLiteral("memory:")},
        StartCase{"DatabaseServerUnreachable", Args(QStringLiteral("mysql://lumir@127.0.0.1:{closed}/lumir")),
                  QStringLiteral("mysql://lumir@127.0.0.1:")},
        StartCase{"DatabaseFileMissing", Args(QStringLiteral("file:{dir}/absent.db")), QStringLiteral("олдсонгүй")},
        StartCase{"CertificateMissing",
                  Args(QStringLiteral("file:{db}"), QStringLiteral("127.0.0.1:0"), QStringLiteral("{dir}/absent.pem")),
                  QStringLiteral("Файл алга")},
        StartCase{"CertificateNotPem",
                  Args(QStringLiteral("file:{db}"), QStringLiteral("127.0.0.1:0"), QStringLiteral("{dir}/notes.txt")),
                  QStringLiteral("Гэрчилгээг уншиж чадсангүй")},
        StartCase{"KeyNotAKey",
                  Args(QStringLiteral("file:{db}"), QStringLiteral("127.0.0.1:0"), QStringLiteral("{cert}"),
                       QStringLiteral("{dir}/notes.txt")),
                  QStringLiteral("Хувийн түлхүүрийг уншиж чадсангүй")},
        StartCase{"KeyOfAnotherCertificate",
                  Args(QStringLiteral("file:{db}"), QStringLiteral("127.0.0.1:0"), QStringLiteral("{cert}"),
                       QStringLiteral("{otherkey}")),
                  QStringLiteral("гэрчилгээнд тохирохгүй")},
        StartCase{"PortTaken", Args(QStringLiteral("file:{db}"), QStringLiteral("127.0.0.1:{taken}")),
                  QStringLiteral("өөр программ эзэлсэн")},
        StartCase{"NoThreads", Args(QStringLiteral("file:{db}")) << QStringLiteral("--threads=0"),
                  QStringLiteral("Урсгалын тоо")}),
    [](const testing::TestParamInfo<StartCase> &Info) { return std::string(Info.param.Name); });

// ----- A running service -----

class RunningServer : public testing::Test {
protected:
    // One service is shared by every RunningServer test, so what one test changes stays for the
    // tests after it: the password change, the audit rows and the login pause.
    static void SetUpTestSuite() { service = new ServiceProcess; }
    static void TearDownTestSuite()
    {
        // Stops the service only if it came up. A clean stop must give exit code 0.
        if (service && service->Ready()) {
            EXPECT_EQ(service->Stop(), 0) << service->Log().toStdString();
        }
        delete service;
        service = nullptr;
    }
    void SetUp() override { LUMIR_REQUIRE_SERVICE(*service); }
    // The port the shared service reports.
    static quint16 Port() { return service->Port(); }
    static inline ServiceProcess *service = nullptr;
};

TEST_F(RunningServer, AnswersOverTlsOnOneKeptConnection)
{
    const std::unique_ptr<QSslSocket> socket = Connect(Port());
    ASSERT_TRUE(socket);
    // Sent without "Connection: close", so the connection stays open for the next requests.
    socket->write(Request("POST", "/v1/login", {}, LoginBody("enkh.elit", "Demo-2021")));
    const RawReply login = ReadReply(*socket);
    ASSERT_EQ(login.Status, 200) << login.Head.toStdString() << login.Body.toStdString();
    EXPECT_EQ(login.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(login.Header("Cache-Control"), "no-store");
    const QByteArray token = login.Json().value(QStringLiteral("token")).toString().toUtf8();
    ASSERT_FALSE(token.isEmpty());

    // The same connection, kept open, answers the next two requests in turn, even sent back to back.
    socket->write(Request("GET", "/v1/session", token) + Request("GET", "/v1/forms", token));
    const RawReply session = ReadReply(*socket);
    EXPECT_EQ(session.Status, 200) << session.Body.toStdString();
    EXPECT_TRUE(session.Body.contains("enkh.elit")) << session.Body.toStdString();
    const RawReply forms = ReadReply(*socket);
    EXPECT_EQ(forms.Status, 200) << forms.Body.toStdString();
    EXPECT_TRUE(forms.Json().contains(QStringLiteral("forms"))) << forms.Body.toStdString();
    // After three replies on it, the connection must still be open.
    EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);

    // A login pause's wait goes out as Retry-After too; here a request without a token is simply 401.
    socket->write(Request("GET", "/v1/session", {}, {}, true));
    const RawReply anonymous = ReadReply(*socket);
    EXPECT_EQ(anonymous.Status, 401) << anonymous.Body.toStdString();
    EXPECT_TRUE(ClosedWithin(*socket, 5000)) << "Connection: close was not honoured";
}

TEST_F(RunningServer, LogsOneLineARequestWithoutPasswordTokenOrBody)
{
    const RawReply wrong =
        Exchange(Port(), Request("POST", "/v1/login", {}, LoginBody("achlal", "Wrong-Secret-4711"), true));
    EXPECT_EQ(wrong.Status, 401) << wrong.Body.toStdString();
    const QByteArray token = LogIn(Port(), "achlal", "Demo-2021");
    ASSERT_FALSE(token.isEmpty());
    const QByteArray change = QJsonDocument(QJsonObject{{QStringLiteral("old"), QStringLiteral("Demo-2021")},
                                                        {QStringLiteral("new"), QStringLiteral("Fresh-Secret-9313")}})
                                  .toJson(QJsonDocument::Compact);
    const RawReply changed = Exchange(Port(), Request("POST", "/v1/password", token, change, true));
    EXPECT_EQ(changed.Status, 200) << changed.Body.toStdString();
    const RawReply session = Exchange(Port(), Request("GET", "/v1/session", token, {}, true));
    EXPECT_EQ(session.Status, 200) << session.Body.toStdString();

    // The lines are written as the replies go out; the last one may be a moment behind.
    QThread::msleep(300);
    const QString log = service->Log();
    // "Bearer" would show a logged Authorization header, and password followed by a quote would
    // show a logged JSON key.
    for (const char *secret : {"Demo-2021", "Wrong-Secret-4711", "Fresh-Secret-9313", "Bearer", "password\""})
        EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret << " in the log:\n" << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromUtf8(token))) << "the token in the log";
    // Also looks for the token's first 12 characters, so a shortened token in the log fails as
    // well.
    EXPECT_FALSE(log.contains(QString::fromUtf8(token.left(12)))) << "a part of the token in the log";

    // time, peer, user, operation, status, milliseconds
    static const QRegularExpression line(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z 127\\.0\\.0\\.1:\\d+ (\\S+) (\\S+) (\\d{3}|-) \\d+ms$"));
    QStringList requests;
    for (const QString &l : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines starting with "lumir-server:" are the program's own messages, such as the ready
        // line. Every other line must match the pattern.
        if (l.startsWith(QLatin1String("lumir-server:")))
            continue;
        const QRegularExpressionMatch m = line.match(l);
        EXPECT_TRUE(m.hasMatch()) << "not a log line: " << l.toStdString();
        // Collects only this user's lines. The failed login must be logged under the name it gave
        // as well.
        if (m.hasMatch() && m.captured(1) == QLatin1String("achlal"))
            requests << m.captured(2) + QLatin1Char(' ') + m.captured(3);
    }
    EXPECT_TRUE(requests.contains(QStringLiteral("POST%20/v1/login 401")))
        << requests.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(requests.contains(QStringLiteral("POST%20/v1/login 200")))
        << requests.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(requests.contains(QStringLiteral("POST%20/v1/password 200")))
        << requests.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(requests.contains(QStringLiteral("GET%20/v1/session 200")))
        << requests.join(QLatin1Char(',')).toStdString();
}

TEST_F(RunningServer, TheLoginPauseGoesOutAsRetryAfter)
{
    // Wrong passwords of one name until the service pauses it: the pause's seconds are in the body and in the
    // header, the same number.
    RawReply paused;
    // At most 12 attempts, stopping at the first 429. Every reply before that must be a 401.
    for (int i = 0; i < 12 && paused.Status != 429; ++i) {
        const RawReply r =
            Exchange(Port(), Request("POST", "/v1/login", {}, LoginBody("narlag", "Not-Her-Password"), true));
        ASSERT_TRUE(r.Status == 401 || r.Status == 429) << r.Status << " " << r.Body.toStdString();
        if (r.Status == 429)
            paused = r;
    }
    ASSERT_EQ(paused.Status, 429) << "no pause after 12 wrong passwords";
    const int wait = paused.Json().value(QStringLiteral("wait")).toInt();
    EXPECT_GT(wait, 0) << paused.Body.toStdString();
    // The header must give the same number of seconds as the body's wait field, written in
    // decimal.
    EXPECT_EQ(paused.Header("Retry-After"), QByteArray::number(wait)) << paused.Head.toStdString();
    EXPECT_EQ(paused.Header("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(RunningServer, AnOversizedHeadIs431AndTheConnectionCloses)
{
    const std::unique_ptr<QSslSocket> socket = Connect(Port());
    ASSERT_TRUE(socket);
    // One header line of 20 KiB, sent in full before any reply is read.
    socket->write("GET /v1/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + QByteArray(20 * 1024, 'a') +
                  "\r\n\r\n");
    const RawReply r = ReadReply(*socket);
    EXPECT_EQ(r.Status, 431) << r.Head.toStdString();
    // Besides the 431, the body must be JSON with error set to "bad-request".
    EXPECT_EQ(r.Json().value(QStringLiteral("error")).toString().toStdString(), "bad-request");
    EXPECT_TRUE(ClosedWithin(*socket, 5000));
}

TEST_F(RunningServer, AChunkedBodyBeyondTheLimitIs413AndChangesNothing)
{
    // No Content-Length to refuse on: the limit is met while the body arrives.
    const QByteArray token = LogIn(Port(), "darkhan.farm", "Demo-2021");
    ASSERT_FALSE(token.isEmpty());
    // Counted before the upload, so an upload the service refused must leave the count the same.
    const int auditBefore = AuditRows(service->DatabaseFile());
    const std::unique_ptr<QSslSocket> socket = Connect(Port());
    ASSERT_TRUE(socket);
    socket->write("PUT /v1/reports/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                  "\r\nX-Lumir-Request: " + NewRequestId() +
                  "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // A 1 MiB chunk: its size line in hex is "100000" (1048576), then the data and CRLF. The
    // closing zero-size chunk is never sent.
    const QByteArray chunk = QByteArray::number(1 << 20, 16) + "\r\n" + QByteArray(1 << 20, ' ') + "\r\n";
    int sent = 0;
    // Sends at most 40 MiB. It stops early once the service closes the connection or any reply
    // byte arrives.
    for (; sent < 40 && socket->state() == QAbstractSocket::ConnectedState; ++sent) {
        socket->write(chunk);
        // Waits until each chunk has left the socket's buffer, so sent counts only chunks handed
        // over to the connection.
        while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState)
            socket->waitForBytesWritten(1000);
        // waitForReadyRead(0) only checks whether data is there and does not wait.
        if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(0))
            break;
    }
    const RawReply r = ReadReply(*socket);
    EXPECT_EQ(r.Status, 413) << "after " << sent << " MiB: " << r.Head.toStdString();
    // The refusal must come after the client has handed over at least 31 chunks (31 MiB), so a
    // refusal that comes too early fails as well.
    EXPECT_GE(sent, 31);
    EXPECT_TRUE(ClosedWithin(*socket, 10000));
    // The audit count is unchanged, so nothing of the refused body was saved.
    EXPECT_EQ(AuditRows(service->DatabaseFile()), auditBefore);
    const RawReply after = Exchange(Port(), Request("GET", "/v1/session", token, {}, true));
    EXPECT_EQ(after.Status, 200) << "the service still answers";
}

TEST_F(RunningServer, AConnectionThatNeverShakesHandsIsClosedAfterTenSeconds)
{
    // Plain TCP with no TLS, so the client never starts the handshake.
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), Port());
    ASSERT_TRUE(silent.waitForConnected(10000));
    QElapsedTimer t;
    // The clock starts at connect, so the limits below measure how long the service keeps the
    // connection open.
    t.start();
    // Meanwhile others are served.
    const RawReply other = Exchange(Port(), Request("POST", "/v1/login", {}, LoginBody("erdmin", "Demo-2021"), true));
    EXPECT_EQ(other.Status, 200);
    EXPECT_TRUE(ClosedWithin(silent, 20000));
    // The close must come between 9 and 14 seconds after connect.
    EXPECT_GE(t.elapsed(), 9000);
    EXPECT_LT(t.elapsed(), 14000);
    EXPECT_TRUE(silent.readAll().isEmpty());
}

TEST_F(RunningServer, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    // 512 connections that have not shaken hands yet hold every place for up to 10 seconds.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Plain TCP connections that never start TLS, so each one stays in place until the handshake
    // time runs out.
    for (int i = 0; i < 512; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QStringLiteral("127.0.0.1"), Port());
    }
    for (const auto &s : held)
        ASSERT_TRUE(s->state() == QAbstractSocket::ConnectedState || s->waitForConnected(5000));
    QElapsedTimer t;
    t.start();
    QThread::msleep(500); // the service accepts them
    QTcpSocket extra;
    extra.connectToHost(QStringLiteral("127.0.0.1"), Port());
    // The connect itself succeeds. What is checked is that the service closes this connection soon
    // afterwards.
    ASSERT_TRUE(extra.waitForConnected(5000));
    EXPECT_TRUE(ClosedWithin(extra, 3000)) << "the 513th connection was kept";
    // Closing in under 8 seconds, before the 10 second handshake time, shows the limit closed the
    // connection and not the handshake timeout.
    EXPECT_LT(t.elapsed(), 8000) << "too slow to tell the limit from the handshake time";
    int open = 0;
    for (const auto &s : held)
        open += s->state() == QAbstractSocket::ConnectedState;
    // All 512 must still be open, so the service refused the newest connection and dropped none of
    // the older ones.
    EXPECT_EQ(open, 512);
    // Destroying the sockets closes them. The 500 ms pause after gives the service time to free
    // their places.
    held.clear();
    // Places free again: a client gets in.
    QThread::msleep(500);
    const RawReply again = Exchange(Port(), Request("POST", "/v1/login", {}, LoginBody("erdmin", "Demo-2021"), true));
    EXPECT_EQ(again.Status, 200);
}

TEST_F(ServerProgram, AnEmptyDatabaseFileGetsTheTablesOnceAndTheServiceStarts)
{
    // Every worker opens its own connection; the first makes the tables of an empty file, the others find them.
    const lumir::test::TestCertificates &certs = Certificates();
    ASSERT_TRUE(certs.Error.isEmpty()) << certs.Error.toStdString();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("empty.db"));
    {
        QFile empty(db);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    Program p;
    // Four workers, all starting on the same empty file.
    p.Start(dir, Args(QStringLiteral("file:") + db, QStringLiteral("127.0.0.1:0"), certs.ServerCert, certs.ServerKey)
                     << QStringLiteral("--threads=4"));
    const quint16 port = p.WaitReady();
    ASSERT_NE(port, 0) << p.Log().toStdString();
    const RawReply r = Exchange(port, Request("GET", "/v1/administrator/exists", {}, {}, true));
    EXPECT_EQ(r.Status, 200) << r.Body.toStdString();
    // The default true makes a missing exists field fail, so only an explicit false passes.
    EXPECT_EQ(r.Json().value(QStringLiteral("exists")).toBool(true), false) << r.Body.toStdString();
    // processId() is the program's system process id. SIGTERM asks for the clean stop, which must
    // end with exit code 0.
    ASSERT_EQ(::kill(static_cast<pid_t>(p.Process.processId()), SIGTERM), 0);
    ASSERT_TRUE(p.Process.waitForFinished(30000));
    EXPECT_EQ(p.Process.exitCode(), 0) << p.Log().toStdString();
}

// ----- The stop -----

TEST_F(ServerProgram, SigtermAnswersTheRequestUnderWayAndExitsZero)
{
    const lumir::test::TestCertificates &certs = Certificates();
    ASSERT_TRUE(certs.Error.isEmpty()) << certs.Error.toStdString();
    QString error;
    const QString demo = lumir::test::DemoDatabaseFile(&error);
    ASSERT_FALSE(demo.isEmpty()) << error.toStdString();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("lumir.db"));
    ASSERT_TRUE(QFile::copy(demo, db));
    Program p;
    p.Start(dir, Args(QStringLiteral("file:") + db, QStringLiteral("127.0.0.1:0"), certs.ServerCert, certs.ServerKey));
    const quint16 port = p.WaitReady();
    ASSERT_NE(port, 0) << p.Log().toStdString();
    const QByteArray token = LogIn(port, "enkh.elit", "Demo-2021");
    ASSERT_FALSE(token.isEmpty());
    // Counted after the login, so the only change expected later is the save's own row.
    const int auditBefore = AuditRows(db);

    // Another writer holds the database: the save waits for it inside the service.
    const QString connection = QStringLiteral("holding-the-file");
    {
        // A second SQLite connection on the file, opened directly and not through the service.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        holder.setDatabaseName(db);
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        // BEGIN IMMEDIATE takes SQLite's write lock, so no other connection can start writing
        // until the ROLLBACK below.
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));

        // A kept connection that waits for its next request, and one that carries the save.
        const std::unique_ptr<QSslSocket> idle = Connect(port);
        ASSERT_TRUE(idle);
        // Gets one reply and then sits open, waiting for a next request.
        idle->write(Request("GET", "/v1/session", token));
        ASSERT_EQ(ReadReply(*idle).Status, 200);
        const std::unique_ptr<QSslSocket> socket = Connect(port);
        ASSERT_TRUE(socket);
        // Sent without Close. The save cannot finish while the lock is held.
        socket->write(Request("PUT", "/v1/reports/1", token, SaveBody(7)));
        socket->flush();
        // Gives the save 1.5 seconds to reach the service and start waiting, so the SIGTERM
        // arrives while the request is under way.
        QThread::msleep(1500);
        ASSERT_EQ(::kill(static_cast<pid_t>(p.Process.processId()), SIGTERM), 0);
        // Stopping: the idle connection is closed at once, no new connection is taken, but the request is still
        // being worked on.
        EXPECT_TRUE(ClosedWithin(*idle, 3000)) << "an idle connection held the stop";
        // The save is still held up, so the process must still be running.
        EXPECT_EQ(p.Process.state(), QProcess::Running) << p.Log().toStdString();
        QTcpSocket late;
        late.connectToHost(QStringLiteral("127.0.0.1"), port);
        // Counts as taken only if the TCP connect succeeds and the service then keeps the
        // connection open for a whole second. Either a refused connect or a quick close passes.
        const bool taken = late.waitForConnected(3000) && !ClosedWithin(late, 1000);
        EXPECT_FALSE(taken) << "a new connection was taken while stopping";

        // Releasing the lock lets the save go ahead.
        ASSERT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
        const RawReply saved = ReadReply(*socket);
        EXPECT_EQ(saved.Status, 200) << saved.Head.toStdString() << saved.Body.toStdString();
        // While stopping, the reply must carry "Connection: close".
        EXPECT_EQ(saved.Header("Connection").toLower(), "close");
    }
    // Runs after the block has destroyed the holder and its query, so no handle on the connection
    // is left.
    QSqlDatabase::removeDatabase(connection);
    ASSERT_TRUE(p.Process.waitForFinished(30000)) << p.Log().toStdString();
    EXPECT_EQ(p.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.Process.exitCode(), 0) << p.Log().toStdString();
    // The log writes the report's number in this path as {}, so the save's line reads
    // "PUT%20/v1/reports/{}".
    EXPECT_TRUE(p.Log().contains(QStringLiteral("PUT%20/v1/reports/{}"))) << p.Log().toStdString();
    // Exactly one audit row more, which shows the save under way was written.
    EXPECT_EQ(AuditRows(db), auditBefore + 1) << "the save under way was not written";
}

} // namespace
