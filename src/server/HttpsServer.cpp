#include "HttpsServer.h"

#include "ShellRequest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <csignal>
#include <list>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <optional>

namespace lumir::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using beast::error_code;

namespace {
class Session;

QString Endpoint(const tcp::endpoint &Point)
{
    const QString address = QString::fromStdString(Point.address().to_string());
    // One arg() for both: an IPv6 zone ("%2") in the address is not a place for the port.
    return (Point.address().is_v6() ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
        .arg(address, QString::number(Point.port()));
}

// Whether File holds a private key in PEM without a passphrase, whatever certificate it belongs to.
bool KeyReadable(const QString &File)
{
    BIO *bio = BIO_new_file(File.toLocal8Bit().constData(), "r");
    if (!bio)
        return false;
    const auto noPassphrase = [](char *, int, int, void *) { return 0; };
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, noPassphrase, nullptr);
    BIO_free(bio);
    ERR_clear_error();
    if (!key)
        return false;
    EVP_PKEY_free(key);
    return true;
}

QByteArray Bytes(beast::string_view Text)
{
    return QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The state of the shell, shared by the listener and its connections.
struct Shell {
    // Declared first, destroyed last: a connection that ends while the I/O context is torn down still counts
    // itself out.
    std::atomic<int> Open{0};
    ShellLimits Limits;
    Dispatch Answer;
    asio::io_context Io{1};
    ssl::context Tls{ssl::context::tls_server};
    tcp::acceptor Acceptor{Io};
    asio::signal_set Signals{Io, SIGINT, SIGTERM};
    asio::steady_timer Pause{Io};
    std::list<std::weak_ptr<Session>> Sessions;
    bool Stopping = false;

    Shell(ShellLimits L, Dispatch A) : Limits(L), Answer(std::move(A)) {}
    void Accept();
    void Stop();
};

// One TLS connection: handshake, then requests one after the other (keep-alive), each read whole before it is
// handed over, its reply written before the next is read. Everything here runs on the I/O thread; only the
// reply arrives from a worker, posted back.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket Socket, Shell &Server) : m_server(Server), m_stream(std::move(Socket), Server.Tls)
    {
        ++m_server.Open;
        error_code ec;
        const tcp::endpoint peer = beast::get_lowest_layer(m_stream).socket().remote_endpoint(ec);
        m_peer = ec ? QStringLiteral("?") : Endpoint(peer);
    }
    ~Session() { --m_server.Open; }

    void Start()
    {
        m_state = State::Handshake;
        Tcp().expires_after(m_server.Limits.Handshake);
        m_stream.async_handshake(ssl::stream_base::server,
                                 [self = shared_from_this()](error_code ec) { self->OnHandshake(ec); });
    }

    // The service stops: a connection that waits for its next request (or is still shaking hands) is closed; a
    // request being read, worked on or answered is finished, and its connection closed afterwards.
    void Stop()
    {
        if (m_state == State::Handshake || m_state == State::Idle)
            Tcp().socket().close(m_ignored);
    }

private:
    enum class State { Handshake, Idle, Reading, Working, Writing, Closing };

    beast::tcp_stream &Tcp() { return beast::get_lowest_layer(m_stream); }

    void OnHandshake(error_code ec)
    {
        if (ec)
            return; // plain HTTP, a scanner, a client that does not trust us, or too slow: nothing to answer
        WaitForRequest();
    }

    void WaitForRequest()
    {
        if (m_server.Stopping)
            return Close();
        m_state = State::Idle;
        if (m_buffer.size() > 0) // the next request came with the last one
            return ReadRequest();
        Tcp().expires_after(m_server.Limits.Idle);
        m_stream.async_read_some(m_buffer.prepare(4096), [self = shared_from_this()](error_code ec, std::size_t n) {
            if (ec)
                return; // the client left, stayed idle too long, or the service stops
            self->m_buffer.commit(n);
            self->ReadRequest();
        });
    }

    void ReadRequest()
    {
        m_state = State::Reading;
        m_started = QDateTime::currentDateTimeUtc();
        m_clock.start();
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_server.Limits.HeadBytes));
        m_parser->body_limit(m_server.Limits.BodyBytes);
        // One deadline for the whole head, not one per read: a byte now and then does not keep it open.
        Tcp().expires_after(m_server.Limits.Request);
        http::async_read_header(m_stream, m_buffer, *m_parser, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec || self->m_parser->is_done())
                return self->OnRead(ec);
            self->ReadBody();
        });
    }

    // The body gets the head's time again and as much more as its length takes at the slowest rate the service
    // waits for: a soum's slow link still delivers a large form, while a client that trickles a few bytes holds
    // the connection no longer than its announced length allows. A chunked body announces nothing and is
    // allowed for the largest body the service takes.
    void ReadBody()
    {
        const std::uint64_t length = m_parser->content_length().value_or(m_server.Limits.BodyBytes);
        const auto transfer = std::chrono::milliseconds(
            std::min<std::uint64_t>(length, m_server.Limits.BodyBytes) * 1000 / m_server.Limits.SlowestBodyRate);
        Tcp().expires_after(m_server.Limits.Request + transfer);
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(error_code ec)
    {
        if (ec == http::error::body_limit)
            return Refuse(BodyTooLarge(m_server.Limits.BodyBytes));
        if (ec == http::error::header_limit)
            return Refuse(HeadTooLarge(m_server.Limits.HeadBytes));
        if (ec == beast::error::timeout) {
            Log(QString(), QStringLiteral("(too-slow)"), 0);
            return Tcp().close();
        }
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message)
            return Refuse(BadRequest(QString::fromStdString(ec.message())));
        if (ec)
            return Tcp().close(); // the client left or the connection failed: there is nobody to answer

        http::request<http::string_body> request = m_parser->release();
        m_keepAlive = request.keep_alive();
        HttpParts parts;
        parts.Method = Bytes(request.method_string());
        parts.Target = Bytes(request.target());
        parts.Authorization = Bytes(request[http::field::authorization]);
        parts.RequestId = Bytes(request["X-Lumir-Request"]);
        parts.Body = QByteArray::fromStdString(request.body());
        request = {};
        QString why;
        std::optional<ServiceRequest> service = MakeServiceRequest(std::move(parts), why);
        if (!service)
            return Reply(BadRequest(why));

        m_state = State::Working;
        Tcp().expires_never();
        // Tracked: the I/O loop waits for the reply even when nothing else is left to do (the service stops).
        const auto io = asio::require(m_server.Io.get_executor(), asio::execution::outstanding_work.tracked);
        m_server.Answer(std::move(*service), [self = shared_from_this(), io](ServiceReply Answer) mutable {
            asio::post(
                io, [self = std::move(self), Answer = std::move(Answer)]() mutable { self->Reply(std::move(Answer)); });
        });
    }

    // A refusal of the shell after a request that was not read whole: the connection cannot go on.
    void Refuse(ServiceReply Answer)
    {
        m_keepAlive = false;
        m_drain = true;
        Reply(std::move(Answer));
    }

    void Reply(ServiceReply Answer)
    {
        m_state = State::Writing;
        m_user = Answer.User;
        m_operation = Answer.Operation;
        m_response = {};
        m_response.version(11);
        m_response.result(static_cast<unsigned>(Answer.Status));
        if (!Answer.Body.isEmpty())
            m_response.set(http::field::content_type, "application/json; charset=utf-8");
        m_response.set(http::field::cache_control, "no-store");
        if (Answer.RetryAfter > 0)
            m_response.set(http::field::retry_after, std::to_string(Answer.RetryAfter));
        m_response.keep_alive(m_keepAlive && !m_server.Stopping);
        m_response.body().assign(Answer.Body.constData(), static_cast<std::size_t>(Answer.Body.size()));
        m_response.prepare_payload();
        Tcp().expires_after(m_server.Limits.Write);
        http::async_write(m_stream, m_response,
                          [self = shared_from_this()](error_code ec, std::size_t) { self->OnWritten(ec); });
    }

    void OnWritten(error_code ec)
    {
        Log(m_user, m_operation, m_response.result_int());
        if (ec)
            return Tcp().close();
        if (m_drain)
            return Drain();
        if (!m_response.keep_alive())
            return Close();
        m_response = {};
        WaitForRequest();
    }

    // Ends the TLS session politely, within a short time.
    void Close()
    {
        m_state = State::Closing;
        Tcp().expires_after(std::chrono::seconds(2));
        m_stream.async_shutdown([self = shared_from_this()](error_code) { self->Tcp().close(); });
    }

    // After a refusal the client may still be sending the body we did not want: the answer is followed by the
    // end of our side, and what still comes is read and dropped for a moment, so that closing with unread
    // bytes (a reset) does not destroy the answer on its way.
    void Drain()
    {
        m_state = State::Closing;
        Tcp().socket().shutdown(tcp::socket::shutdown_send, m_ignored);
        Tcp().expires_after(std::chrono::seconds(2));
        DrainMore();
    }

    void DrainMore()
    {
        Tcp().async_read_some(asio::buffer(m_scrap), [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec)
                return self->Tcp().close();
            self->DrainMore();
        });
    }

    void Log(const QString &User, const QString &Operation, int Status)
    {
        WriteLogLine(LogLine(m_started, m_peer, User, Operation, Status, m_clock.isValid() ? m_clock.elapsed() : 0));
    }

    Shell &m_server;
    beast::ssl_stream<beast::tcp_stream> m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::response<http::string_body> m_response;
    std::array<char, 16 * 1024> m_scrap{};
    State m_state = State::Handshake;
    bool m_keepAlive = false;
    bool m_drain = false;
    QString m_peer;
    QString m_user;
    QString m_operation;
    QDateTime m_started = QDateTime::currentDateTimeUtc();
    QElapsedTimer m_clock;
    error_code m_ignored;
};

} // namespace

struct HttpsServer::Impl : Shell {
    using Shell::Shell;
};

void Shell::Accept()
{
    Acceptor.async_accept(Io, [this](error_code ec, tcp::socket Socket) {
        if (Stopping || ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of descriptors, most likely: wait a moment instead of spinning on the same failure.
            Pause.expires_after(std::chrono::milliseconds(100));
            Pause.async_wait([this](error_code) { Accept(); });
            return;
        }
        if (Open >= Limits.Connections) {
            Socket.close(ec);
        } else {
            // A reply goes out whole in one write: nothing is gained by holding its last segment back for an
            // acknowledgement (Nagle's rule), and a client far away would wait a round trip for it.
            Socket.set_option(tcp::no_delay(true), ec);
            Sessions.remove_if([](const std::weak_ptr<Session> &s) { return s.expired(); });
            auto session = std::make_shared<Session>(std::move(Socket), *this);
            Sessions.push_back(session);
            session->Start();
        }
        Accept();
    });
}

void Shell::Stop()
{
    Stopping = true;
    // A second signal ends the program at once, as it would without us.
    error_code ignored;
    Signals.clear(ignored);
    Acceptor.close(ignored);
    Pause.cancel();
    for (const std::weak_ptr<Session> &s : Sessions)
        if (const std::shared_ptr<Session> session = s.lock())
            session->Stop();
}

HttpsServer::HttpsServer(ShellLimits Limits, Dispatch Answer) : m(std::make_unique<Impl>(Limits, std::move(Answer))) {}

HttpsServer::~HttpsServer() = default;

bool HttpsServer::UseCertificate(const QString &CertFile, const QString &KeyFile, QString &Error)
{
    for (const QString &file : {CertFile, KeyFile}) {
        const QFileInfo info(file);
        if (!info.exists()) {
            Error = QStringLiteral("Файл алга: %1").arg(file);
            return false;
        }
        if (!info.isReadable()) {
            Error = QStringLiteral("Файлыг унших эрх алга: %1").arg(file);
            return false;
        }
    }
    SSL_CTX *context = m->Tls.native_handle();
    m->Tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A key under a passphrase is refused instead of asked for on a terminal the service does not have.
    m->Tls.set_password_callback([](std::size_t, ssl::context::password_purpose) { return std::string(); });
    error_code ec;
    m->Tls.use_certificate_chain_file(CertFile.toStdString(), ec);
    if (ec) {
        Error =
            QStringLiteral("Гэрчилгээг уншиж чадсангүй: %1 (%2)").arg(CertFile, QString::fromStdString(ec.message()));
        return false;
    }
    m->Tls.use_private_key_file(KeyFile.toStdString(), ssl::context::pem, ec);
    if (ec && !KeyReadable(KeyFile)) {
        Error = QStringLiteral("Хувийн түлхүүрийг уншиж чадсангүй: %1 (%2)")
                    .arg(KeyFile, QString::fromStdString(ec.message()));
        return false;
    }
    if (ec || SSL_CTX_check_private_key(context) != 1) {
        Error = QStringLiteral("Хувийн түлхүүр гэрчилгээнд тохирохгүй байна: %1, %2").arg(CertFile, KeyFile);
        return false;
    }
    if (X509 *certificate = SSL_CTX_get0_certificate(context)) {
        if (X509_cmp_current_time(X509_get0_notAfter(certificate)) < 0) {
            Error = QStringLiteral("Гэрчилгээний хугацаа дууссан: %1").arg(CertFile);
            return false;
        }
    }
    return true;
}

bool HttpsServer::Listen(const QString &Host, quint16 Port, QString &Error)
{
    const QString where = (Host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
                              .arg(Host, QString::number(Port));
    error_code ec;
    tcp::resolver resolver(m->Io);
    const auto found = resolver.resolve(Host.toStdString(), std::to_string(Port),
                                        tcp::resolver::numeric_service | tcp::resolver::passive, ec);
    if (ec || found.empty()) {
        Error = QStringLiteral("Сонсох хаягийг олсонгүй: %1 (%2)").arg(where, QString::fromStdString(ec.message()));
        return false;
    }
    const tcp::endpoint point = found.begin()->endpoint();
    tcp::acceptor &a = m->Acceptor;
    a.open(point.protocol(), ec);
    if (!ec)
        a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        a.bind(point, ec);
    if (!ec)
        a.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec)
        return true;
    if (ec == asio::error::address_in_use)
        Error = QStringLiteral("%1 хаягийг өөр программ эзэлсэн байна: өөр порт өгөх эсвэл тэр программыг зогсооно уу.")
                    .arg(where);
    else if (ec == asio::error::access_denied)
        Error = QStringLiteral("%1 хаягийг сонсох эрх алга (1024-өөс бага порт уу?).").arg(where);
    else
        Error = QStringLiteral("%1 хаягийг сонсож чадсангүй (%2).").arg(where, QString::fromStdString(ec.message()));
    a.close(ec);
    return false;
}

QString HttpsServer::ListeningOn() const
{
    error_code ec;
    const tcp::endpoint point = m->Acceptor.local_endpoint(ec);
    return ec ? QString() : Endpoint(point);
}

void HttpsServer::Run()
{
    m->Signals.async_wait([this](error_code ec, int) {
        if (!ec)
            m->Stop();
    });
    m->Accept();
    m->Io.run();
}

} // namespace lumir::server
