/*
 * Reads the command line in two passes. The first sorts each word after the program name into the
 * help and version flags or a name with its value, written as "--name=value" or "--name value",
 * and refuses unknown names, missing values and repeated names. The second pass runs only when
 * neither flag was given and nothing was refused so far: it checks the four required options and
 * converts the values into fields within their ranges. Only the first refusal is kept in Error.
 * UsageText is the text that main prints for --help and, cut to its first two lines, after an
 * error.
 */
#include "ServerOptions.h"

#include <QHash>

namespace lumir::server {

namespace {

// The only names besides --help, -h and --version that are accepted, and each of them takes a
// value.
const QStringList ValueOptions = {
    QStringLiteral("--database"), QStringLiteral("--listen"),  QStringLiteral("--cert"),      QStringLiteral("--key"),
    QStringLiteral("--year"),     QStringLiteral("--threads"), QStringLiteral("--token-life")};

// "HOST:PORT" or "[IPV6]:PORT".
bool ParseListen(const QString &Text, QString &Host, quint16 &Port)
{
    QString host;
    QString port;
    // The bracketed form takes the host between '[' and the first "]:". For example, "[::1]:8443"
    // gives close 4, host "::1" and port "8443".
    if (Text.startsWith(QLatin1Char('['))) {
        const qsizetype close = Text.indexOf(QLatin1String("]:"));
        if (close < 0)
            return false;
        host = Text.mid(1, close - 1);
        port = Text.mid(close + 2);
    } else {
        const qsizetype colon = Text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        host = Text.left(colon);
        port = Text.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return false; // an IPv6 address goes in brackets, else its port cannot be told apart
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // An empty host (":8443") or an empty or non-numeric port fails here, and so does a port
    // written with a leading '+'. Port 0 passes; it asks for a free port.
    if (host.isEmpty() || !ok || number > 65535 || port.startsWith(QLatin1Char('+')))
        return false;
    Host = host;
    Port = static_cast<quint16>(number);
    return true;
}

// Both bounds are inclusive and the text is trimmed first, so " 4 " gives 4, while "0" with
// Minimum 1 gives nothing.
std::optional<qint64> Number(const QString &Text, qint64 Minimum, qint64 Maximum)
{
    bool ok = false;
    const qint64 v = Text.trimmed().toLongLong(&ok);
    if (!ok || v < Minimum || v > Maximum)
        return std::nullopt;
    return v;
}

} // namespace

ServerOptions ServerOptions::Parse(const QStringList &Arguments, QString &Error)
{
    ServerOptions o;
    QHash<QString, QString> values;
    Error.clear();
    // Keeps the first reason only; later problems are still checked but never replace it.
    const auto refuse = [&](const QString &Why) {
        if (Error.isEmpty())
            Error = Why;
    };
    // Index 0 is the program's own name.
    for (int i = 1; i < Arguments.size(); ++i) {
        const QString &word = Arguments[i];
        if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            o.Help = true;
            continue;
        }
        if (word == QLatin1String("--version")) {
            o.Version = true;
            continue;
        }
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        // eq > 0 requires a name before '='; a word that starts with '=' is taken whole and so
        // refused as unknown. "--year=" gives an empty value, which the second pass refuses.
        const QString name = eq > 0 ? word.left(eq) : word;
        if (!ValueOptions.contains(name)) {
            refuse(QStringLiteral("Үл мэдэх сонголт: «%1».").arg(word));
            continue;
        }
        QString value;
        if (eq > 0) {
            value = word.mid(eq + 1);
        } else if (i + 1 < Arguments.size() && !Arguments[i + 1].startsWith(QLatin1String("--"))) {
            value = Arguments[++i];
        } else {
            refuse(QStringLiteral("«%1» сонголтын утгыг өгөөгүй байна (%1 УТГА эсвэл %1=УТГА гэж өгнө үү).").arg(name));
            continue;
        }
        // The value has already been consumed at this point, so a repeated "--year 1 --year 2"
        // refuses without reading "2" as an option.
        if (values.contains(name)) {
            refuse(
                QStringLiteral("«%1» сонголтыг хоёр удаа өгсөн байна: аль нь зөв болохыг тодорхойлж нэг удаа өгнө үү.")
                    .arg(name));
            continue;
        }
        values.insert(name, value);
    }
    // Help and version win over any refusal: "--help --bogus" still prints the help.
    if (o.Help || o.Version || !Error.isEmpty())
        return o;

    // A value that is missing or all blanks is refused. Every name is checked, but with nothing
    // given, only the reason for --database is kept.
    for (const char *required : {"--database", "--listen", "--cert", "--key"}) {
        const QString name = QString::fromLatin1(required);
        if (values.value(name).trimmed().isEmpty())
            refuse(QStringLiteral("«%1» сонголт заавал шаардлагатай.").arg(name));
    }
    o.Database = values.value(QStringLiteral("--database")).trimmed();
    // The certificate and key paths are kept as written, untrimmed, unlike the database and the
    // address.
    o.CertFile = values.value(QStringLiteral("--cert"));
    o.KeyFile = values.value(QStringLiteral("--key"));
    if (values.contains(QStringLiteral("--listen")) &&
        !ParseListen(values.value(QStringLiteral("--listen")).trimmed(), o.ListenHost, o.ListenPort))
        refuse(QStringLiteral("Сонсох хаягийг ХОСТ:ПОРТ (IPv6: [ХАЯГ]:ПОРТ) хэлбэрээр өгнө үү, порт 0 ... 65535: «%1».")
                   .arg(values.value(QStringLiteral("--listen"))));
    if (values.contains(QStringLiteral("--year"))) {
        if (const std::optional<qint64> year = Number(values.value(QStringLiteral("--year")), 1900, 2999))
            o.Year = static_cast<int>(*year);
        else
            refuse(QStringLiteral("Буруу ажлын он: «%1» (1900 ... 2999).").arg(values.value(QStringLiteral("--year"))));
    }
    if (values.contains(QStringLiteral("--threads"))) {
        if (const std::optional<qint64> threads = Number(values.value(QStringLiteral("--threads")), 1, 64))
            o.Threads = static_cast<int>(*threads);
        else
            refuse(QStringLiteral("Урсгалын тоо 1 ... 64 байна: «%1».").arg(values.value(QStringLiteral("--threads"))));
    }
    if (values.contains(QStringLiteral("--token-life"))) {
        // 7 × 24 × 3600 = 604800 seconds, one week.
        if (const std::optional<qint64> life = Number(values.value(QStringLiteral("--token-life")), 1, 7 * 24 * 3600))
            o.TokenLifeSeconds = *life;
        else
            refuse(QStringLiteral("Нэвтрэлтийн хугацаа 1 ... 604800 секунд байна: «%1».")
                       .arg(values.value(QStringLiteral("--token-life"))));
    }
    // Error may be set even though options are returned; the caller must check it before using
    // them.
    return o;
}

QString UsageText()
{
    return QStringLiteral(
        "Хэрэглээ: lumir-server --database DSN --listen ХОСТ:ПОРТ --cert ГЭРЧИЛГЭЭ.pem --key ТҮЛХҮҮР.pem\n"
        "                       [--year ОН] [--threads ТОО] [--token-life СЕКУНД]\n"
        "\n"
        "Өгөгдлийн сангийн өмнө зогсох HTTPS сервис: клиентүүд зөвхөн түүгээр дамжиж ажиллана.\n"
        "\n"
        "  --database    өгөгдлийн сан: file:ЗАМ эсвэл mysql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН\n"
        "                (нууц үгийг LUMIR_DB_PASSWORD орчны хувьсагчид өгнө)\n"
        "  --listen      сонсох хаяг ба порт, жишээ нь 0.0.0.0:8443 эсвэл [::]:8443\n"
        "  --cert        серверийн гэрчилгээ (PEM, завсрын гэрчилгээнүүдийн хамт)\n"
        "  --key         гэрчилгээний хувийн түлхүүр (PEM)\n"
        "  --year        ажлын он (өгөөгүй бол сайтын тохиргооных)\n"
        "  --threads     өгөгдлийн сантай ажиллах урсгалын тоо, урсгал бүр өөрийн холболттой (анхдагч 4)\n"
        "  --token-life  нэвтрэлтийн хугацаа секундээр (анхдагч 28800 буюу 8 цаг)\n"
        "  --help        энэ тайлбар\n"
        "  --version     хувилбар\n");
}

} // namespace lumir::server
