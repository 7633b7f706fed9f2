// The programs' HTTPS transport against a small TLS server in the test: certificates made here by openssl (an
// authority, a server certificate for 127.0.0.1 signed by it, one for another host name, and a second
// authority nobody asked for). What is checked is what the user relies on: nothing leaves the program over
// plain HTTP or to a service whose certificate is not vouched for, each way of not reaching the service has
// its own sentence, and the headers the service decides by arrive as sent.
#include "remote/HttpsTransport.h"
#include "store/StoreError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace lumir {
namespace {

// Creates the process's QCoreApplication only when none exists yet, so the Qt sockets, servers and
// event loop these tests use have an application object whichever test runs first.
void EnsureApp()
{
    // QCoreApplication keeps references to argc and argv, so they need static storage that
    // outlives the application object.
    static int argc = 1;
    static char name[] = "lumir-tests";
    static char *argv[] = {name, nullptr};
    // The function-local static runs its initializer once per process; the object is never deleted
    // and lives until exit.
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Body and Token default to empty, which the tests use for reads and for calls made before logging
// in.
ServiceRequest Req(const QByteArray &Method, const char *Path, const QByteArray &Body = {},
                   const QByteArray &Token = {})
{
    ServiceRequest r;
    r.Method = Method;
    r.Path = QString::fromUtf8(Path);
    r.Body = Body;
    r.Token = Token;
    return r;
}

// With CI set to "true", missing certificates fail the test instead of skipping it, so a CI
// machine without openssl cannot pass by skipping every case.
bool Required()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// The certificates of the test, made once: ca.pem/ca.key, server.pem/server.key (127.0.0.1, localhost),
// elsewhere.pem (the host name other.invalid only), other-ca.pem (an unrelated authority).
class Certificates {
public:
    // A function-local static, so openssl runs only on first use and every test shares the same
    // temporary directory and files.
    static Certificates &Get()
    {
        static Certificates c;
        return c;
    }
    // An empty error means every openssl step succeeded, because run stops recording at the first
    // failure.
    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    // Only joins the name to the directory path; it does not check that the file exists, which the
    // unreadable-authority test relies on for "no-such.pem".
    QString File(const char *Name) const { return m_dir.filePath(QString::fromLatin1(Name)); }

private:
    // The order matters: both authorities are made before any server certificate, because server()
    // signs with ca.pem and ca.key.
    Certificates()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        // An unusable temporary directory is reported with the same "openssl not found" sentence.
        if (openssl.isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("openssl not found");
            return;
        }
        // After the first failure every later run returns at once, so m_error keeps the first
        // failing command with its standard error output.
        const auto run = [&](const QStringList &Args) {
            if (!m_error.isEmpty())
                return;
            QProcess p;
            p.setWorkingDirectory(m_dir.path());
            p.start(openssl, Args);
            // A process that does not finish within 60 seconds counts as failed, just as a nonzero
            // exit code does.
            if (!p.waitForFinished(60000) || p.exitCode() != 0)
                m_error = QStringLiteral("openssl %1: %2")
                              .arg(Args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()));
        };
        // Each key is a P-256 EC key; -nodes leaves it unencrypted, so QSslKey can load it without
        // a passphrase.
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // Makes a self-signed authority valid for two days, marked CA:TRUE and allowed to sign
        // certificates, written as Name.key and Name.pem.
        const auto authority = [&](const QString &Name, const QString &Subject) {
            run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), Name + QStringLiteral(".key"), QStringLiteral("-out"),
                            Name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-subj"), Subject, QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        };
        // Writes an extension file, makes a key and a signing request, then has ca sign it. Both
        // server certificates therefore come from the trusted authority and differ only in
        // subjectAltName.
        const auto server = [&](const QString &Name, const QByteArray &AltNames) {
            QFile ext(m_dir.filePath(Name + QStringLiteral(".ext")));
            // QFile::write returns -1 on error, so a negative result means the extension file is
            // incomplete.
            if (!ext.open(QIODevice::WriteOnly) ||
                ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" + AltNames + "\n") <
                    0) {
                m_error = QStringLiteral("cannot write ") + ext.fileName();
                return;
            }
            ext.close();
            run(QStringList{QStringLiteral("req")} + ec +
                QStringList{QStringLiteral("-keyout"), Name + QStringLiteral(".key"), QStringLiteral("-out"),
                            Name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=lumir-test")});
            // -CAcreateserial creates the serial file in the working directory on the first
            // signing, and the second signing reuses it.
            run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), Name + QStringLiteral(".csr"),
                 QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                 QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), Name + QStringLiteral(".pem"),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                 Name + QStringLiteral(".ext")});
        };
        authority(QStringLiteral("ca"), QStringLiteral("/CN=Lumir test authority"));
        authority(QStringLiteral("other-ca"), QStringLiteral("/CN=Another authority"));
        server(QStringLiteral("server"), "IP:127.0.0.1,DNS:localhost");
        server(QStringLiteral("elsewhere"), "DNS:other.invalid");
    }

    // Removed with its files when the static Certificates is destroyed at exit.
    QTemporaryDir m_dir;
    QString m_error;
};

// One request as the server read it.
struct Seen {
    QByteArray Head; // request line and headers
    QByteArray Body;

    // Matches the header name case-insensitively together with its colon and returns the first
    // match trimmed, which also drops the trailing \r. An absent header gives an empty array.
    QByteArray Header(const QByteArray &Name) const
    {
        for (const QByteArray &line : Head.split('\n'))
            if (line.toLower().startsWith(Name.toLower() + ':'))
                return line.mid(Name.size() + 1).trimmed();
        return {};
    }
    // Returns the bytes before the first \r. With no \r at all, indexOf gives -1 and left(-1)
    // returns the whole head.
    QByteArray Line() const { return Head.left(Head.indexOf('\r')); }
};

// A TLS server on 127.0.0.1 that answers every request with the status, headers and body it is given, and
// keeps what it was sent. It runs on the test's thread: the transport's wait serves it.
class TinyService {
public:
    // If the certificate or key cannot be opened, the server never listens and Port() stays 0,
    // which tests check with ASSERT_NE.
    explicit TinyService(const char *Certificate)
    {
        const Certificates &c = Certificates::Get();
        QFile cert(c.File(Certificate) + QStringLiteral(".pem")), key(c.File(Certificate) + QStringLiteral(".key"));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
        // The key is read as EC, matching the keys made with -newkey ec.
        conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
        m_server.setSslConfiguration(conf);
        // QSslServer offers a socket only after its handshake, and the loop drains every pending
        // connection, so a request is recorded only after a successful handshake.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                Serve(socket);
        });
        // Counts failed handshakes, such as a client that drops the connection after rejecting the
        // certificate.
        QObject::connect(&m_server, &QSslServer::errorOccurred,
                         [this](QSslSocket *, QAbstractSocket::SocketError) { ++HandshakeFailures; });
        // Port 0 is implied, so the system picks a free port and tests read it back through
        // Port().
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 Port() const { return m_server.serverPort(); }
    // Uses the IP literal so the host-name check runs against the certificate's IP entry.
    QString Address() const { return QStringLiteral("https://127.0.0.1:%1").arg(Port()); }

    // These public fields are read each time a request completes, so a test can change the answer
    // between two Send calls.
    QByteArray Status = "200 OK";
    QByteArray ExtraHeaders;
    QByteArray Answer = "{\"ok\":true}";
    std::vector<Seen> Requests;
    int HandshakeFailures = 0;

private:
    // Bytes collect in a per-socket buffer until the blank line and Content-Length body bytes have
    // arrived. For example, with the header terminator at 100 and Content-Length 13, the request
    // completes once the buffer holds 117 bytes.
    void Serve(QSslSocket *Socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(Socket, &QSslSocket::readyRead, Socket, [this, Socket, buffer] {
            *buffer += Socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Seen seen;
            seen.Head = buffer->left(end);
            // A missing Content-Length parses as 0, so a request without a body completes at the
            // blank line.
            const qsizetype length = seen.Header("Content-Length").toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            seen.Body = buffer->mid(end + 4, length);
            Requests.push_back(seen);
            // Cleared so the next request on the same connection starts from an empty buffer.
            buffer->clear();
            // ExtraHeaders is inserted verbatim, so each header it holds must end in \r\n itself.
            Socket->write("HTTP/1.1 " + Status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(Answer.size()) + "\r\n" + ExtraHeaders + "\r\n" + Answer);
        });
        // Each socket deletes itself when the peer disconnects; its readyRead connection goes with
        // it because the socket is the context object.
        QObject::connect(Socket, &QSslSocket::disconnected, Socket, &QObject::deleteLater);
    }

    QSslServer m_server;
};

class HttpsTransportTest : public testing::Test {
protected:
    // Clears LUMIR_CA_FILE so a value from the outer environment cannot change which authority the
    // transport trusts.
    void SetUp() override
    {
        EnsureApp();
        qunsetenv("LUMIR_CA_FILE");
        if (!Certificates::Get().Ok()) {
            // FAIL() returns from SetUp, so on CI the skip below is never reached.
            if (Required())
                FAIL() << Certificates::Get().Error().toStdString();
            GTEST_SKIP() << Certificates::Get().Error().toStdString();
        }
    }
    // Tests that set LUMIR_CA_FILE would otherwise pass it on to later tests in the same process.
    void TearDown() override { qunsetenv("LUMIR_CA_FILE"); }

    static QString Ca(const char *Name = "ca") { return Certificates::Get().File(Name) + QStringLiteral(".pem"); }

    // The sentence Send refused with; fails the test when it did not refuse as unreachable.
    static QString Refusal(HttpsTransport &Transport, const ServiceRequest &Request = Req("GET", "/v1/session"))
    {
        // Only StoreError is caught; any other exception escapes and fails the test.
        try {
            Transport.Send(Request);
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Unavailable) << e.Message().toStdString();
            return e.Message();
        }
        ADD_FAILURE() << "the call was not refused";
        return {};
    }
};

TEST_F(HttpsTransportTest, RefusesPlainHttpAndSendsNothing)
{
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    HttpsTransport transport(QStringLiteral("http://127.0.0.1:%1").arg(plain.serverPort()));
    const QString why = Refusal(transport, Req("POST", "/v1/login", "{\"user\":\"a\",\"password\":\"b\"}"));
    EXPECT_TRUE(why.contains(QStringLiteral("https://"))) << why.toStdString();
    // Lets the event loop handle anything pending before checking whether a connection arrived.
    QCoreApplication::processEvents();
    EXPECT_FALSE(plain.waitForNewConnection(200)); // not even a connection was made
}

TEST_F(HttpsTransportTest, AddressesThatNameNoServiceAreRefusedBeforeAnyCall)
{
    for (const char *bad : {"ftp://127.0.0.1:1", "https://", "https://user@127.0.0.1:8443", "https://127.0.0.1:8443/v1",
                            "https://127.0.0.1:8443/?x=1", "127.0.0.1:8443", "https://127.0.0.1:99999"}) {
        HttpsTransport transport(QString::fromLatin1(bad));
        EXPECT_FALSE(transport.Problem().isEmpty()) << bad;
        EXPECT_FALSE(Refusal(transport).isEmpty()) << bad;
    }
    // Surrounding spaces, upper-case letters in the host and a trailing slash are accepted, and
    // Address() returns the host in lower case without the slash.
    HttpsTransport good(QStringLiteral(" https://Lumir.Example.mn:8443/ "));
    EXPECT_TRUE(good.Problem().isEmpty()) << good.Problem().toStdString();
    EXPECT_EQ(good.Address(), QStringLiteral("https://lumir.example.mn:8443"));
}

TEST_F(HttpsTransportTest, UnknownCertificateIsRefusedWithItsSentenceAndNothingIsSent)
{
    TinyService service("server");
    ASSERT_NE(service.Port(), 0);
    // No authority is given, so the test's self-made authority is not trusted.
    HttpsTransport noAuthority(service.Address());
    const QString why = Refusal(noAuthority, Req("POST", "/v1/login", "{\"user\":\"a\",\"password\":\"secret\"}"));
    EXPECT_TRUE(why.contains(QStringLiteral("үл мэдэгдэх гэрчилгээ"))) << why.toStdString();
    EXPECT_TRUE(why.contains(service.Address())) << why.toStdString();
    // An authority of its own that did not sign the service's certificate vouches for nothing.
    HttpsTransport otherAuthority(service.Address(), Ca("other-ca"));
    EXPECT_TRUE(Refusal(otherAuthority).contains(QStringLiteral("үл мэдэгдэх гэрчилгээ")));
    // Stays empty because TinyService records a request only after a completed handshake.
    EXPECT_TRUE(service.Requests.empty());
}

TEST_F(HttpsTransportTest, CertificateOfAnotherHostIsRefused)
{
    TinyService service("elsewhere"); // signed by the trusted authority, but for other.invalid
    HttpsTransport transport(service.Address(), Ca());
    const QString why = Refusal(transport);
    EXPECT_TRUE(why.contains(QStringLiteral("өөр хостын нэр"))) << why.toStdString();
    EXPECT_TRUE(service.Requests.empty());
}

TEST_F(HttpsTransportTest, RefusedConnectionAndSilenceHaveTheirOwnSentences)
{
    // Gets a port that was free a moment ago; the probe closes at the end of the block, so nothing
    // listens there.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    HttpsTransport refused(QStringLiteral("https://127.0.0.1:%1").arg(closedPort), Ca());
    const QString refusedWhy = Refusal(refused);
    EXPECT_TRUE(refusedWhy.contains(QStringLiteral("холболтыг хүлээж авсангүй"))) << refusedWhy.toStdString();

    QTcpServer silent; // takes the connection and never says a word, not even its half of the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The third argument is the wait in seconds, and the expected sentence states the same 1.
    HttpsTransport waiting(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()), Ca(), 1);
    const QString silentWhy = Refusal(waiting);
    EXPECT_TRUE(silentWhy.contains(QStringLiteral("1 секундийн дотор хариу өгсөнгүй"))) << silentWhy.toStdString();
}

TEST_F(HttpsTransportTest, UnreadableAuthorityFileIsSaidBeforeAnyCall)
{
    const QString missing = Certificates::Get().File("no-such.pem");
    HttpsTransport fromProfile(QStringLiteral("https://127.0.0.1:8443"), missing);
    EXPECT_TRUE(fromProfile.Problem().contains(missing)) << fromProfile.Problem().toStdString();
    // The key file can be read but holds no certificate, so it cannot serve as an authority.
    qputenv("LUMIR_CA_FILE", Certificates::Get().File("server.key").toUtf8()); // a file, but no certificate in it
    HttpsTransport fromEnvironment(QStringLiteral("https://127.0.0.1:8443"));
    EXPECT_TRUE(fromEnvironment.Problem().contains(QStringLiteral("CA"))) << fromEnvironment.Problem().toStdString();
}

TEST_F(HttpsTransportTest, TrustedServiceGetsTheHeadersItDecidesBy)
{
    TinyService service("server");
    qputenv("LUMIR_CA_FILE", Ca().toUtf8()); // the authority through the environment, as lumir-cli takes it
    HttpsTransport transport(service.Address());
    ASSERT_TRUE(transport.Problem().isEmpty()) << transport.Problem().toStdString();

    // The path mixes Cyrillic, a space, a plus sign and a percent sign to check how each is
    // encoded on the wire.
    ServiceRequest read = Req("GET", "/v1/reports/12/Нэгж 1+%", {}, "token-1");
    read.Query.addQueryItem(QStringLiteral("text"), QStringLiteral("a+b &c"));
    const ServiceReply answer = transport.Send(read);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, QByteArray("{\"ok\":true}"));

    const ServiceRequest change = Req("PUT", "/v1/reports/12", "{\"values\":[]}", "token-1");
    transport.Send(change);
    transport.Send(change);
    // One GET and two PUTs; both PUTs reached the service.
    ASSERT_EQ(service.Requests.size(), 3u);
    const Seen &get = service.Requests[0];
    // The Cyrillic letters go as UTF-8 percent escapes, the space as %20 and % as %25. The plus
    // sign stays as it is in the path, but in the query "a+b &c" becomes a%2Bb%20%26c.
    EXPECT_EQ(get.Line(), QByteArray("GET /v1/reports/12/%D0%9D%D1%8D%D0%B3%D0%B6%201+%25?text=a%2Bb%20%26c HTTP/1.1"));
    EXPECT_EQ(get.Header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_TRUE(get.Header("X-Lumir-Request").isEmpty()); // a read changes nothing and needs no id
    const Seen &put = service.Requests[1];
    EXPECT_TRUE(put.Line().startsWith("PUT /v1/reports/12 "));
    EXPECT_EQ(put.Body, QByteArray("{\"values\":[]}"));
    EXPECT_TRUE(put.Header("Content-Type").startsWith("application/json"));
    // The request id must be 16 to 64 characters drawn from letters, digits, underscore and
    // hyphen.
    const QRegularExpression idShape(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    EXPECT_TRUE(idShape.match(QString::fromLatin1(put.Header("X-Lumir-Request"))).hasMatch());
    // The same change sent twice is two requests, each with its own id.
    EXPECT_NE(put.Header("X-Lumir-Request"), service.Requests[2].Header("X-Lumir-Request"));
}

// A status the service sends, even a refusal, comes back as a ServiceReply; only failing to reach
// the service throws.
TEST_F(HttpsTransportTest, ServiceRefusalsComeBackAsAnswersNotAsUnreachable)
{
    TinyService service("server");
    HttpsTransport transport(service.Address(), Ca());
    service.Status = "429 Too Many Requests";
    service.ExtraHeaders = "Retry-After: 7\r\n";
    service.Answer = "{\"error\":\"too-many\",\"message\":\"x\",\"wait\":7}";
    ServiceReply reply = transport.Send(Req("POST", "/v1/login", "{}"));
    EXPECT_EQ(reply.Status, 429);
    // RetryAfter takes the seconds from the Retry-After header.
    EXPECT_EQ(reply.RetryAfter, 7);
    EXPECT_EQ(reply.Body, service.Answer);
    service.Status = "403 Forbidden";
    service.ExtraHeaders.clear();
    service.Answer = "{\"error\":\"refused\",\"message\":\"Хандах эрхгүй.\"}";
    reply = transport.Send(Req("GET", "/v1/reports/12/0101", {}, "t"));
    EXPECT_EQ(reply.Status, 403);
    // Without a Retry-After header, RetryAfter is 0.
    EXPECT_EQ(reply.RetryAfter, 0);
    EXPECT_EQ(QString::fromUtf8(reply.Body), QString::fromUtf8(service.Answer));
}

} // namespace
} // namespace lumir
