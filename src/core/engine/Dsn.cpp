#include "Dsn.h"

#include "DbEngine.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

namespace lumir {

namespace {

// The embedded kinds have no database or login of their own; the profile still names them, because a
// profile counts as connected only when server, database and login are all filled.
constexpr auto EmbeddedName = "lumir";

DsnResult Failed(const QString &Dsn, const QString &Why)
{
    DsnResult r;
    r.Error = QStringLiteral("Өгөгдлийн сангийн хаяг буруу байна: ") + Dsn.left(200) + QStringLiteral(". ") + Why;
    return r;
}

// The text a percent-encoded part of the name spells, exactly; nothing when its bytes are not UTF-8. QUrl's
// own decoding puts replacement characters for such bytes (and for noncharacters), which would silently name
// another login or database.
std::optional<QString> ExactPart(const QString &Encoded)
{
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decode(QByteArray::fromPercentEncoding(Encoded.toLatin1()));
    if (decode.hasError())
        return std::nullopt;
    return text;
}

// https://HOST:PORT: the service. Nothing but the address: a login or a path in it would be a database's
// account or name, which a client of the service never holds.
DsnResult ServiceDsn(const QString &Text, const QUrl &Url)
{
    if (!Url.userInfo().isEmpty())
        return Failed(Text, QStringLiteral("Сервисийн хаягт нэвтрэх нэр, нууц үг бичихгүй: программд нэвтрэхдээ "
                                           "өгнө."));
    if (Url.host().isEmpty() || Url.hasQuery() || Url.hasFragment() ||
        (!Url.path().isEmpty() && Url.path() != QLatin1String("/")))
        return Failed(Text, QStringLiteral("Сервисийн хаягийг https://ХОСТ:ПОРТ хэлбэрээр бичнэ үү."));
    const int port = Url.port(443);
    if (port < 1)
        return Failed(Text, QStringLiteral("Порт 1 ... 65535 байна."));
    DsnResult r;
    r.Profile.rcdServerType = NolEnumBaseServer::VelBaseServerService;
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(Url.host());
    address.setPort(port);
    r.Profile.rcdServerName = address.toString();
    r.Profile.rcdAuth = true;
    r.Ok = true;
    return r;
}

} // namespace

DsnResult ParseDsn(const QString &Dsn)
{
    const QString text = Dsn.trimmed();
    DsnResult r;
    NolRecsBaseServer &p = r.Profile;
    p.rcdAuth = true;
    if (text.compare(QLatin1String("memory:"), Qt::CaseInsensitive) == 0) {
        p.rcdServerType = NolEnumBaseServer::VelBaseServerMemory;
        p.rcdServerName = QStringLiteral(":memory:");
        p.rcdDataWare = p.rcdUsername = QString::fromLatin1(EmbeddedName);
        r.Ok = true;
        return r;
    }
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString path = text.mid(5);
        if (path.trimmed().isEmpty())
            return Failed(text, QStringLiteral("Файлын нэр алга байна."));
        p.rcdServerType = NolEnumBaseServer::VelBaseServerFile;
        p.rcdServerName = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        p.rcdDataWare = p.rcdUsername = QString::fromLatin1(EmbeddedName);
        r.Ok = true;
        return r;
    }

    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http"))
        return Failed(text, QStringLiteral("Сервистэй зөвхөн шифрлэсэн холболтоор холбогдоно: https://ХОСТ:ПОРТ "
                                           "гэж бичнэ үү."));
    if (url.isValid() && scheme == QLatin1String("https"))
        return ServiceDsn(text, url);
    if (!url.isValid() || (scheme != QLatin1String("mysql") && scheme != QLatin1String("mssql")))
        return Failed(text, QStringLiteral("file:ЗАМ, memory:, mysql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН, "
                                           "mssql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН эсвэл https://ХОСТ:ПОРТ (сервис) "
                                           "хэлбэрээр бичнэ үү."));
    if (!url.password().isEmpty())
        return Failed(text, QStringLiteral("Нууц үгийг хаягт бичихгүй; LUMIR_DB_PASSWORD орчны хувьсагчид өгнө үү."));
    const std::optional<QString> user = ExactPart(url.userName(QUrl::FullyEncoded));
    const std::optional<QString> path = ExactPart(url.path(QUrl::FullyEncoded));
    if (!user || !path)
        return Failed(text, QStringLiteral("Нэвтрэх нэр эсвэл сангийн нэр UTF-8 биш тэмдэгт агуулж байна."));
    const QString host = url.host();
    QString database = *path;
    if (database.startsWith(QLatin1Char('/')))
        database.remove(0, 1);
    if (host.isEmpty() || database.isEmpty() || database.contains(QLatin1Char('/')))
        return Failed(text, QStringLiteral("Хост болон өгөгдлийн сангийн нэр шаардлагатай."));
    const bool mssql = scheme == QLatin1String("mssql");
    const int port = url.port(mssql ? 1433 : 3306);
    // Port 0 names no server; the profile would quietly reach the default port instead.
    if (port < 1)
        return Failed(text, QStringLiteral("Порт 1 ... 65535 байна."));
    const QString hostText = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    p.rcdServerType = mssql ? NolEnumBaseServer::VelBaseServerMSSQL : NolEnumBaseServer::VelBaseServerMySQL;
    p.rcdServerName = hostText + (mssql ? QLatin1Char(',') : QLatin1Char(':')) + QString::number(port);
    p.rcdDataWare = database;
    p.rcdUsername = *user;

    const QUrlQuery query(url);
    const QString auth = query.queryItemValue(QStringLiteral("auth")).toLower();
    if (!mssql && !query.isEmpty())
        return Failed(text, QStringLiteral("mysql хаягт нэмэлт тохиргоо байхгүй."));
    if (mssql && !auth.isEmpty() && auth != QLatin1String("windows") && auth != QLatin1String("server"))
        return Failed(text, QStringLiteral("auth нь windows эсвэл server байна."));
    p.rcdAuth = !(mssql && auth == QLatin1String("windows"));
    if (p.rcdAuth && p.rcdUsername.isEmpty())
        return Failed(text, QStringLiteral("Нэвтрэх нэр шаардлагатай."));
    r.NeedsPassword = p.rcdAuth;
    r.Ok = true;
    return r;
}

QString DsnText(const NolRecsBaseServer &Profile)
{
    switch (Profile.rcdServerType) {
    case NolEnumBaseServer::VelBaseServerMemory: return QStringLiteral("memory:");
    case NolEnumBaseServer::VelBaseServerService: {
        const DsnResult d = ParseDsn(Profile.rcdServerName);
        if (d.Ok && d.Profile.rcdServerType == NolEnumBaseServer::VelBaseServerService)
            return d.Profile.rcdServerName;
        // An address typed without its scheme (host:port) is still the service's.
        return ParseDsn(QStringLiteral("https://") + Profile.rcdServerName.trimmed()).Profile.rcdServerName;
    }
    case NolEnumBaseServer::VelBaseServerFile: return QStringLiteral("file:") + Profile.rcdServerName;
    case NolEnumBaseServer::VelBaseServerMySQL:
    case NolEnumBaseServer::VelBaseServerMSSQL: {
        const bool mssql = Profile.rcdServerType == NolEnumBaseServer::VelBaseServerMSSQL;
        QString host;
        int port = mssql ? 1433 : 3306;
        SplitHostPort(Profile.rcdServerName, host, port);
        QUrl url;
        url.setScheme(mssql ? QStringLiteral("mssql") : QStringLiteral("mysql"));
        url.setUserName(Profile.rcdUsername);
        url.setHost(host);
        url.setPort(port);
        url.setPath(QLatin1Char('/') + Profile.rcdDataWare);
        if (mssql)
            url.setQuery(Profile.rcdAuth ? QStringLiteral("auth=server") : QStringLiteral("auth=windows"));
        // Spaces and the characters a URL may not hold as they are stay percent-encoded, so the name reads
        // back as the same profile; letters of other scripts stay readable.
        return url.toString(QUrl::EncodeSpaces | QUrl::EncodeReserved);
    }
    }
    return {};
}

} // namespace lumir
