/*
 * Turns the pieces found by the HTTP parser into a ServiceRequest, builds the shell's own refusals
 * as compact JSON with "error" and "message", and formats and writes one log line for each
 * request. MakeServiceRequest checks the target in a fixed order: a leading '/', strict percent
 * decoding of the path, UTF-8, control characters, then strict decoding of the query. The first
 * failure sets Why and yields nothing. The log functions escape fields so that a line always
 * splits into the same six fields, and WriteLogLine serialises writers behind one mutex.
 */
#include "ShellRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <cstdio>
#include <mutex>

namespace lumir::server {

namespace {

// Returns -1 for any character that is not a hex digit; the caller takes that as the refusal mark.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// QByteArray::fromPercentEncoding takes "%zz" as it stands; a request that means something else than it says
// is refused instead.
std::optional<QByteArray> StrictPercentDecoded(const QByteArray &Encoded)
{
    QByteArray out;
    out.reserve(Encoded.size());
    for (qsizetype i = 0; i < Encoded.size(); ++i) {
        const char c = Encoded[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A '%' needs two more characters: in "ab%4" (size 4) the '%' is at 2 and 2 + 2 is not
        // below 4, so it is refused.
        if (i + 2 >= Encoded.size())
            return std::nullopt;
        const int high = HexDigit(Encoded[i + 1]);
        const int low = HexDigit(Encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example, "%2f" gives 2 × 16 + 15 = 47.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Blanks, control characters, '%' and '"' become '%' and their UTF-16 code in uppercase hex, at
// least two digits: a blank becomes "%20". Escaping '%' itself keeps a literal "%20" in a name
// apart from an escaped blank.
QString Escaped(const QString &Text)
{
    if (Text.isEmpty())
        return QStringLiteral("-");
    QString out;
    for (const QChar c : Text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('%') || c == QLatin1Char('"'))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

std::optional<ServiceRequest> MakeServiceRequest(HttpParts Parts, QString &Why)
{
    const QByteArray &target = Parts.Target;
    if (!target.startsWith('/')) {
        Why = QStringLiteral("Хүсэлтийн зам «/»-ээр эхэлнэ.");
        return std::nullopt;
    }
    // Only the first '?' splits; later ones stay in the query.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    const QByteArray rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    const std::optional<QByteArray> path = StrictPercentDecoded(rawPath);
    if (!path) {
        Why = QStringLiteral("Хүсэлтийн замд буруу кодолсон тэмдэгт байна.");
        return std::nullopt;
    }
    // Checks hasError only after the whole path is decoded, so any invalid sequence anywhere
    // refuses the request.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decode(*path);
    if (decode.hasError()) {
        Why = QStringLiteral("Хүсэлтийн зам UTF-8 биш байна.");
        return std::nullopt;
    }
    // Runs on the decoded text, so "%0A" in a path is refused as well as a raw control byte.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            Why = QStringLiteral("Хүсэлтийн замд удирдах тэмдэгт байна.");
            return std::nullopt;
        }
    }
    // The query is decoded only to be checked. The value handed on below is still percent-encoded,
    // so QUrlQuery does its own decoding.
    if (!StrictPercentDecoded(rawQuery)) {
        Why = QStringLiteral("Хүсэлтийн асуулгад буруу кодолсон тэмдэгт байна.");
        return std::nullopt;
    }

    ServiceRequest r;
    r.Method = std::move(Parts.Method);
    r.Path = text;
    r.Query = QUrlQuery(QString::fromLatin1(rawQuery));
    r.Body = std::move(Parts.Body);
    // "Bearer TOKEN", the scheme in any case; another scheme carries no token of ours.
    const QByteArray authorization = Parts.Authorization.trimmed();
    // Requires more than seven bytes after trimming, so "Bearer" alone gives no token. The scheme
    // matches in any case: "bearer abc" gives "abc".
    if (authorization.size() > 7 && authorization.left(7).toLower() == "bearer ")
        r.Token = authorization.mid(7).trimmed();
    r.RequestId = Parts.RequestId.trimmed();
    return r;
}

ServiceReply ShellError(int Status, const QString &Kind, const QString &Message)
{
    ServiceReply r;
    r.Status = Status;
    r.Body = QJsonDocument(QJsonObject{{QStringLiteral("error"), Kind}, {QStringLiteral("message"), Message}})
                 .toJson(QJsonDocument::Compact);
    return r;
}

ServiceReply BadRequest(const QString &Why)
{
    return ShellError(400, QStringLiteral("bad-request"), QStringLiteral("Хүсэлтийг уншиж чадсангүй: ") + Why);
}

ServiceReply BodyTooLarge(quint64 Limit)
{
    // Limit >> 20 shows whole MiB, rounded down: 32 × 1024 × 1024 shows 32.
    return ShellError(413, QStringLiteral("bad-request"),
                      QStringLiteral("Хүсэлтийн бие хэт том байна: %1 МиБ-аас ихгүй байна.").arg(Limit >> 20));
}

ServiceReply HeadTooLarge(quint64 Limit)
{
    // Limit >> 10 shows whole KiB: 16 × 1024 shows 16.
    return ShellError(431, QStringLiteral("bad-request"),
                      QStringLiteral("Хүсэлтийн толгой хэт том байна: %1 КиБ-аас ихгүй байна.").arg(Limit >> 10));
}

ServiceReply ServiceFault()
{
    return ShellError(500, QStringLiteral("program-fault"),
                      QStringLiteral("Сервисийн дотоод алдаа гарлаа; хүсэлт гүйцэтгэгдсэнгүй."));
}

// The peer is escaped as well, and a Status of 0 or below prints "-".
QString LogLine(const QDateTime &When, const QString &Peer, const QString &User, const QString &Operation, int Status,
                qint64 Milliseconds)
{
    // One arg() with every field: a field's own "%1" or "%0A" is never read as a place for the next one.
    return QStringLiteral("%1 %2 %3 %4 %5 %6ms")
        .arg(When.toUTC().toString(Qt::ISODateWithMs), Escaped(Peer), Escaped(User), Escaped(Operation),
             Status > 0 ? QString::number(Status) : QStringLiteral("-"), QString::number(Milliseconds));
}

void WriteLogLine(const QString &Line)
{
    // One mutex shared by every thread that logs; the write and the flush both happen under it, so
    // lines from different workers never interleave.
    static std::mutex lock;
    // The line is encoded before the lock is taken, so the lock covers only the write.
    const QByteArray bytes = Line.toUtf8() + '\n';
    const std::lock_guard<std::mutex> hold(lock);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace lumir::server
