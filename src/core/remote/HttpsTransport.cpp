/*
 * Carries one service request at a time over HTTPS with Qt Network and turns every way of not
 * getting an answer into a StoreError of kind Unavailable. The constructor checks the address and
 * the authority's file once, stores any refusal in Parts::problem and builds the TLS
 * configuration; Send throws that refusal before sending anything. Otherwise Send builds the
 * QNetworkRequest, waits in a local event loop guarded by an idle timer and a size cap, and
 * returns any reply that has an HTTP status. When there is no status, it picks the sentence from
 * the network or certificate error.
 */
#include "HttpsTransport.h"

#include "store/StoreError.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace lumir {

namespace {

// An answer larger than this is no answer of the service: the call stops rather than fill the memory.
constexpr qint64 LargestReply = qint64(512) * 1024 * 1024;

// Every failure in this file goes through here, so a caller sees kind Unavailable whatever the
// cause; Details carries Qt's own error text.
[[noreturn]] void Unreachable(const QString &Sentence, const QString &Details = QString())
{
    throw StoreError(StoreErrorKind::Unavailable, Sentence, Details);
}

// The certificate errors that mean "nobody this computer trusts vouches for the service".
bool Untrusted(QSslError::SslError E)
{
    // Host-name mismatch and expiry are left out on purpose: Send checks them separately and gives
    // each its own sentence.
    switch (E) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate: return true;
    default: return false;
    }
}

// Builds the technical list that Send adds to the details of a TLS failure.
QString ErrorList(const QList<QSslError> &Errors)
{
    QStringList texts;
    for (const QSslError &e : Errors)
        texts << e.errorString();
    return texts.join(QStringLiteral("; "));
}

// The query as the service reads it: every key and value percent-encoded, "+" included (QUrlQuery leaves it
// as it is, and a reader that takes it for a blank would see another value).
QString EncodedQuery(const QUrlQuery &Query)
{
    // Items are read fully decoded and then percent-encoded again, so each reserved character is
    // encoded exactly once: a value "a+b c" is sent as "a%2Bb%20c".
    QStringList items;
    for (const auto &[key, value] : Query.queryItems(QUrl::FullyDecoded))
        items << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return items.join(QLatin1Char('&'));
}

} // namespace

// Settings fixed by the constructor; a non-empty problem makes every Send refuse with that
// sentence.
struct HttpsTransport::Parts {
    QString address; // as the messages show it: https://host:port
    QUrl base;
    QString problem;
    QSslConfiguration ssl;
    int idleMs = 60000;
    // Made by the first call, on its thread; a call from another thread uses one of its own (Qt's network
    // objects belong to the thread that made them).
    std::unique_ptr<QNetworkAccessManager> manager;
};

HttpsTransport::HttpsTransport(const QString &Address, const QString &CaFile, int IdleSeconds)
    : d(std::make_unique<Parts>())
{
    // An IdleSeconds of zero or below is raised to one second, so 0 gives 1000 ms and the default
    // 60 gives 60000 ms.
    d->idleMs = std::max(1, IdleSeconds) * 1000;
    const QString text = Address.trimmed();
    d->address = text;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Plain http is refused with its own sentence, because passwords and reports would cross the
    // network unencrypted.
    if (scheme == QLatin1String("http")) {
        d->problem = QStringLiteral("Сервистэй зөвхөн шифрлэсэн холболтоор (https://) холбогдоно: %1 хаягаар "
                                    "нууц үг, тайлан задгай дамжих тул холбогдсонгүй.")
                         .arg(text.left(200));
        return;
    }
    if (!url.isValid() || scheme != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/"))) {
        d->problem =
            QStringLiteral("Сервисийн хаяг буруу байна: %1. https://ХОСТ:ПОРТ хэлбэрээр бичнэ үү.").arg(text.left(200));
        return;
    }
    d->base.setScheme(QStringLiteral("https"));
    d->base.setHost(url.host());
    // Without a port the address means 443; base is rebuilt from host and port alone, and messages
    // show that form from here on.
    d->base.setPort(url.port(443));
    d->address = d->base.toString();
    // This is checked after the address, so the messages still name the address as it was rebuilt.
    if (!QSslSocket::supportsSsl()) {
        d->problem = QStringLiteral("Энэ компьютерт шифрлэсэн холболтын (TLS) сан алга тул сервистэй холбогдож "
                                    "чадсангүй.");
        return;
    }
    d->ssl = QSslConfiguration::defaultConfiguration();
    d->ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    d->ssl.setProtocol(QSsl::SecureProtocols);
    // A CaFile given by the profile takes precedence; LUMIR_CA_FILE is read only when CaFile is
    // blank.
    const QString ca = CaFile.trimmed().isEmpty() ? qEnvironmentVariable("LUMIR_CA_FILE").trimmed() : CaFile.trimmed();
    if (!ca.isEmpty()) {
        QFile file(ca);
        // At most 4 MiB is read as PEM. A file that cannot be opened, or one that holds no
        // certificate, gives the same refusal.
        const QList<QSslCertificate> roots = file.open(QIODevice::ReadOnly)
                                                 ? QSslCertificate::fromData(file.read(4 * 1024 * 1024), QSsl::Pem)
                                                 : QList<QSslCertificate>();
        if (roots.isEmpty()) {
            d->problem = QStringLiteral("Итгэмжлэх гэрчилгээний (CA) файлыг уншиж чадсангүй: %1. PEM хэлбэрийн "
                                        "гэрчилгээтэй файлыг өгнө үү.")
                             .arg(ca);
            return;
        }
        // The given roots are added to the default ones rather than replacing them, so publicly
        // trusted certificates still pass.
        d->ssl.addCaCertificates(roots);
    }
}

HttpsTransport::~HttpsTransport() = default;

QString HttpsTransport::Address() const
{
    return d->address;
}

QString HttpsTransport::Problem() const
{
    return d->problem;
}

QByteArray HttpsTransport::NewRequestId()
{
    // Six 32-bit words make 24 random bytes, which base64url without padding turns into exactly 32
    // characters.
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

ServiceReply HttpsTransport::Send(const ServiceRequest &Request)
{
    if (!d->problem.isEmpty())
        Unreachable(d->problem);
    // The shared manager belongs to the thread of the first call. A call from any other thread
    // uses a temporary manager held by own, which dies when the call ends.
    if (!d->manager)
        d->manager = std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager *manager = d->manager.get();
    if (manager->thread() != QThread::currentThread()) {
        own = std::make_unique<QNetworkAccessManager>();
        manager = own.get();
    }

    QUrl url = d->base;
    // Path is given decoded, so QUrl percent-encodes any unit key or name placed in it.
    url.setPath(Request.Path, QUrl::DecodedMode);
    if (!Request.Query.isEmpty())
        url.setQuery(EncodedQuery(Request.Query), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setSslConfiguration(d->ssl);
    // The service speaks HTTP/1.1; a redirect is never followed (it could lead off TLS or to another host).
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    if (!Request.Token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + Request.Token);
    const QByteArray method = Request.Method.toUpper();
    // Only methods other than GET and HEAD carry X-Lumir-Request; a caller's id is kept, and an
    // empty one gets a fresh id.
    const bool changing = method != "GET" && method != "HEAD";
    if (changing)
        request.setRawHeader("X-Lumir-Request", Request.RequestId.isEmpty() ? NewRequestId() : Request.RequestId);
    if (changing || !Request.Body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    // reply is declared after own, so it is destroyed first and never outlives a temporary
    // manager. A GET with a body has to go through sendCustomRequest.
    std::unique_ptr<QNetworkReply> reply(method == "GET" && Request.Body.isEmpty()
                                             ? manager->get(request)
                                             : manager->sendCustomRequest(request, method, Request.Body));
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(d->idleMs);
    bool timedOut = false, tooLarge = false;
    QList<QSslError> sslErrors;
    // The loop ends on finished; the timeout and size handlers only abort, and that abort then
    // emits finished.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Not ignored: a certificate error ends the handshake, and the call says which error it was.
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop,
                     [&sslErrors](const QList<QSslError> &Errors) { sslErrors = Errors; });
    // Each byte sent or received restarts the single-shot timer, so the limit is a stretch of
    // silence, not the length of the whole call.
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &idle, [&idle] { idle.start(); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle, [&](qint64 Received, qint64) {
        idle.start();
        // Received counts the bytes so far; passing 512 MiB aborts the download.
        if (Received > LargestReply) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    idle.start();
    // A reply that has already finished would never emit finished again, so the loop only runs
    // when there is still something to wait for.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();

    const QString where = d->address;
    // Timeout and size are checked before the status because each of them aborts the reply and
    // leaves Qt's generic cancelled error.
    if (timedOut)
        Unreachable(QStringLiteral("Сервис (%1) %2 секундийн дотор хариу өгсөнгүй: сүлжээ болон сервис ажиллаж байгааг "
                                   "шалгаад дахин оролдоно уу.")
                        .arg(where)
                        .arg(d->idleMs / 1000));
    if (tooLarge)
        Unreachable(QStringLiteral("Сервисийн (%1) хариу хэт том байсан тул хүлээж авсангүй.").arg(where));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any reply with an HTTP status is returned as it is, 4xx and 5xx included. The caller words
    // those, and only answers without a status are treated as unreachable here.
    if (status.isValid() && status.toInt() > 0) {
        ServiceReply answer;
        answer.Status = status.toInt();
        answer.Body = reply->readAll();
        bool number = false;
        // Only the whole-seconds form of Retry-After counts; a date, a zero or a negative value
        // gives 0.
        const int wait = reply->rawHeader("Retry-After").trimmed().toInt(&number);
        answer.RetryAfter = number && wait > 0 ? wait : 0;
        return answer;
    }

    const QString details = QStringLiteral("Сервис: %1; %2").arg(where, reply->errorString());
    switch (reply->error()) {
    // The more specific causes are checked first: a wrong host name, then an unknown authority,
    // then a certificate outside its validity dates, and at last a generic TLS failure.
    case QNetworkReply::SslHandshakeFailedError: {
        const auto has = [&](auto Test) {
            return std::any_of(sslErrors.cbegin(), sslErrors.cend(),
                               [&](const QSslError &e) { return Test(e.error()); });
        };
        const QString errors = sslErrors.isEmpty() ? details : details + QStringLiteral("; ") + ErrorList(sslErrors);
        if (has([](QSslError::SslError e) { return e == QSslError::HostNameMismatch; }))
            Unreachable(QStringLiteral("Сервисийн (%1) гэрчилгээ өөр хостын нэр дээр гарсан байна: холболт өөр газар "
                                       "очиж байж болзошгүй тул холбогдсонгүй.")
                            .arg(where),
                        errors);
        if (has(Untrusted))
            Unreachable(
                QStringLiteral("Сервисийн (%1) гэрчилгээг итгэмжлэгдсэн байгууллага баталгаажуулаагүй байна "
                               "(үл мэдэгдэх гэрчилгээ) тул холбогдсонгүй. Байгууллагынхаа итгэмжлэх гэрчилгээг "
                               "(CA) тохиргоонд эсвэл LUMIR_CA_FILE-д өгнө үү.")
                    .arg(where),
                errors);
        if (has([](QSslError::SslError e) {
                return e == QSslError::CertificateExpired || e == QSslError::CertificateNotYetValid;
            }))
            Unreachable(
                QStringLiteral("Сервисийн (%1) гэрчилгээний хугацаа хүчингүй байна тул холбогдсонгүй.").arg(where),
                errors);
        Unreachable(QStringLiteral("Сервистэй (%1) шифрлэсэн холболт (TLS) тогтоож чадсангүй.").arg(where), errors);
    }
    case QNetworkReply::ConnectionRefusedError:
        Unreachable(QStringLiteral("Сервис (%1) холболтыг хүлээж авсангүй: сервис ажиллаж байгаа эсэх, хаяг, порт зөв "
                                   "эсэхийг шалгана уу.")
                        .arg(where),
                    details);
    case QNetworkReply::HostNotFoundError:
        Unreachable(QStringLiteral("Сервисийн хост олдсонгүй: %1. Хаягаа шалгана уу.").arg(where), details);
    // Any other network error, including a cancellation that did not come from the timer or the
    // size cap, ends with the general sentence.
    default: Unreachable(QStringLiteral("Сервистэй (%1) холбогдож чадсангүй.").arg(where), details);
    }
}

} // namespace lumir
