// The parts of lumir-server that do not need a connection: its command line, a request made into the service's
// values (the path decoded strictly, the bearer token and the request id), and the log line, whose fields a
// user name must not be able to shift or forge.
#include "ServerOptions.h"
#include "ShellRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using lumir::server::HttpParts;
using lumir::server::MakeServiceRequest;
using lumir::server::ServerOptions;

struct TargetCase {
    const char *Name;
    QByteArray Target;
    bool Ok;
    QString Path; // when Ok
};

class RequestTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(RequestTarget, IsDecodedStrictlyOrRefused)
{
    const TargetCase &c = GetParam();
    QString why;
    // The braced HttpParts are, going by the call in the bearer-token test, the method, the
    // target, the Authorization header, the request id and the body; only the target varies here,
    // and the other parts are left empty.
    const std::optional<lumir::ServiceRequest> r = MakeServiceRequest({"GET", c.Target, {}, {}, {}}, why);
    // ASSERT rather than EXPECT, so that a case whose outcome differs stops before r is
    // dereferenced, and prints the reason MakeServiceRequest gave.
    ASSERT_EQ(r.has_value(), c.Ok) << why.toStdString();
    if (c.Ok) {
        EXPECT_EQ(r->Path.toStdString(), c.Path.toStdString());
    } else {
        EXPECT_FALSE(why.isEmpty());
    }
}

// The lambda turns each Name into the case's suffix, such as
// Targets/RequestTarget.IsDecodedStrictlyOrRefused/NotUtf8, so a Name may hold only letters and
// digits. In "%C3%28" the lead byte 0xC3 wants a continuation byte and 0x28 is not one, so the
// decoded bytes are no valid UTF-8 and the target is refused. In "%4" only one hex digit follows
// the percent sign. The two encoded NUL and line-break bytes decode fine but are refused anyway.
// Only targets that begin with "/" are accepted in this table.
INSTANTIATE_TEST_SUITE_P(
    Targets, RequestTarget,
    testing::Values(
        TargetCase{"Plain", "/v1/reports/1/own", true, QStringLiteral("/v1/reports/1/own")},
        TargetCase{"Cyrillic", "/v1/users/%D0%91%D0%B0%D1%82/password", true, QStringLiteral("/v1/users/Бат/password")},
        TargetCase{"BlankEncoded", "/v1/users/a%20b/password", true, QStringLiteral("/v1/users/a b/password")},
        TargetCase{"QueryLeftOut", "/v1/scope/1/rows?columns=3&lastYear=1", true, QStringLiteral("/v1/scope/1/rows")},
        TargetCase{"NotHex", "/v1/a%zz", false, {}}, TargetCase{"CutShort", "/v1/a%4", false, {}},
        TargetCase{"PercentLast", "/v1/a%", false, {}}, TargetCase{"NotUtf8", "/v1/users/%C3%28/password", false, {}},
        TargetCase{"NulInside", "/v1/users/a%00b/password", false, {}},
        TargetCase{"LineBreakInside", "/v1/users/a%0Ab/password", false, {}},
        TargetCase{"AbsoluteForm", "https://127.0.0.1/v1/session", false, {}}, TargetCase{"Asterisk", "*", false, {}},
        TargetCase{"BadQuery", "/v1/areas?x=%g1", false, {}}),
    [](const testing::TestParamInfo<TargetCase> &Info) { return std::string(Info.param.Name); });

TEST(ShellRequest, TheQueryIsKeptAndDecodedByName)
{
    QString why;
    // The query is not part of Path but is kept whole in Query, still encoded.
    const auto r = MakeServiceRequest({"GET", "/v1/users?text=%D0%91%D0%B0%D1%82&aimag=61", {}, {}, {}}, why);
    ASSERT_TRUE(r) << why.toStdString();
    // FullyDecoded is needed to get the Cyrillic text back from its percent-escapes; the digits of
    // aimag read the same with the default format.
    EXPECT_EQ(r->Query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded).toStdString(), "Бат");
    EXPECT_EQ(r->Query.queryItemValue(QStringLiteral("aimag")).toStdString(), "61");
}

TEST(ShellRequest, OnlyABearerTokenIsTaken)
{
    struct Case {
        QByteArray Header, Token;
    };
    // The scheme word matches in any case and the blanks around the token are trimmed. A Basic
    // header, a bare scheme or no header still make a request, just with an empty Token, so a
    // missing token is no reason to refuse at this stage.
    for (const Case &c :
         {Case{"Bearer abc-DEF_1", "abc-DEF_1"}, Case{"bearer   abc ", "abc"}, Case{"BEARER abc", "abc"},
          Case{"Basic dXNlcjpwYXNz", ""}, Case{"Bearer", ""}, Case{"Bearer ", ""}, Case{"", ""}}) {
        QString why;
        // The request id is passed with blanks on both sides and comes back trimmed as "id-123".
        const auto r = MakeServiceRequest({"POST", "/v1/logout", c.Header, " id-123 ", "{}"}, why);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Token, c.Token) << c.Header.toStdString();
        EXPECT_EQ(r->RequestId, "id-123");
        EXPECT_EQ(r->Method, "POST");
        EXPECT_EQ(r->Body, "{}");
    }
}

TEST(ShellReplies, AreTheServiceErrorShape)
{
    // 32u << 20 is 33554432 bytes; the message states the limit in mebibytes, so it must read as
    // 32. Likewise 16u << 10 is the 16 KiB head limit, which gets 431.
    const lumir::ServiceReply tooLarge = lumir::server::BodyTooLarge(32u << 20);
    EXPECT_EQ(tooLarge.Status, 413);
    const QJsonObject body = QJsonDocument::fromJson(tooLarge.Body).object();
    EXPECT_EQ(body.value(QStringLiteral("error")).toString().toStdString(), "bad-request");
    EXPECT_TRUE(body.value(QStringLiteral("message")).toString().contains(QStringLiteral("32 МиБ")));
    EXPECT_EQ(lumir::server::HeadTooLarge(16u << 10).Status, 431);
    EXPECT_EQ(lumir::server::ServiceFault().Status, 500);
}

TEST(LogLine, HasSixFieldsWhateverTheNames)
{
    // The 67 ms part checks that milliseconds are written with three digits, as .067, and that the
    // time is written in UTC with a Z.
    const QDateTime when(QDate(2026, 12, 14), QTime(3, 4, 5, 67), Qt::UTC);
    // The six fields are time, peer, user, route, status and duration. The blank between the
    // method and the route pattern becomes %20, so the route counts as one field.
    EXPECT_EQ(lumir::server::LogLine(when, QStringLiteral("127.0.0.1:5000"), QStringLiteral("enkh.elit"),
                                     QStringLiteral("GET /v1/reports/{}/{}"), 200, 12)
                  .toStdString(),
              "2026-12-14T03:04:05.067Z 127.0.0.1:5000 enkh.elit GET%20/v1/reports/{}/{} 200 12ms");
    // A name with blanks, a line break or a percent sign cannot add a field or a line, and reads back.
    const QString forged =
        lumir::server::LogLine(when, QStringLiteral("[::1]:1"), QStringLiteral("a b\n2026 x 200%"), QString(), 0, 3);
    // The percent sign becomes %25 along with the blank and the line break. An empty route and
    // status 0 are each written as "-", so no field is ever empty and the count of blanks stays
    // fixed.
    EXPECT_EQ(forged.toStdString(), "2026-12-14T03:04:05.067Z [::1]:1 a%20b%0A2026%20x%20200%25 - - 3ms");
    // Splitting on blanks gives exactly six parts only because no field keeps a raw blank.
    EXPECT_EQ(forged.split(QLatin1Char(' ')).size(), 6);
    EXPECT_FALSE(forged.contains(QLatin1Char('\n')));
}

struct OptionsCase {
    const char *Name;
    QStringList Args;
    // The message is matched by fragment, not whole, so only the part that names the fault is
    // pinned down.
    QString ErrorPart; // empty: read
};

class CommandLine : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLine, IsReadOrRefusedWithItsReason)
{
    const OptionsCase &c = GetParam();
    QString error;
    // Like argv, the list starts with the program's name. The options Parse returns are ignored
    // here; only the error text is checked.
    ServerOptions::Parse(QStringList{QStringLiteral("lumir-server")} + c.Args, error);
    if (c.ErrorPart.isEmpty())
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    else
        EXPECT_TRUE(error.contains(c.ErrorPart)) << error.toStdString();
}

// The four options every valid line needs, each given as a name followed by a separate value; the
// cases vary the listen address or append to More.
QStringList Line(const QString &Listen, const QStringList &More = {})
{
    return QStringList{QStringLiteral("--database"), QStringLiteral("file:x.db"),
                       QStringLiteral("--listen"),   Listen,
                       QStringLiteral("--cert"),     QStringLiteral("c.pem"),
                       QStringLiteral("--key"),      QStringLiteral("k.pem")} +
           More;
}

// Both the "--name value" and the "--name=value" forms are read. Port 0 is accepted and 70000 is
// beyond 65535. An IPv6 host is accepted only in brackets. In ValueMissing, --database is followed
// by --listen, so an option name is not taken as a value. In Twice, --cert is given again.
// KeyMissing leaves out --key alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    testing::Values(OptionsCase{"Whole", Line(QStringLiteral("0.0.0.0:8443")), {}},
                    OptionsCase{"Ipv6", Line(QStringLiteral("[::1]:8443")), {}},
                    OptionsCase{"FreePort", Line(QStringLiteral("127.0.0.1:0")), {}},
                    OptionsCase{"AllValues",
                                Line(QStringLiteral("localhost:1"),
                                     {QStringLiteral("--year=2021"), QStringLiteral("--threads"), QStringLiteral("8"),
                                      QStringLiteral("--token-life"), QStringLiteral("2")}),
                                {}},
                    OptionsCase{"Ipv6WithoutBrackets", Line(QStringLiteral("::1:8443")), QStringLiteral("ХОСТ:ПОРТ")},
                    OptionsCase{"NoPort", Line(QStringLiteral("127.0.0.1")), QStringLiteral("ХОСТ:ПОРТ")},
                    OptionsCase{"PortTooBig", Line(QStringLiteral("127.0.0.1:70000")), QStringLiteral("ХОСТ:ПОРТ")},
                    OptionsCase{"NoThreads", Line(QStringLiteral("127.0.0.1:1"), {QStringLiteral("--threads=0")}),
                                QStringLiteral("Урсгалын тоо")},
                    OptionsCase{"YearNotANumber", Line(QStringLiteral("127.0.0.1:1"), {QStringLiteral("--year=20x1")}),
                                QStringLiteral("ажлын он")},
                    OptionsCase{"TokenLifeZero",
                                Line(QStringLiteral("127.0.0.1:1"), {QStringLiteral("--token-life=0")}),
                                QStringLiteral("Нэвтрэлтийн хугацаа")},
                    OptionsCase{"Twice", Line(QStringLiteral("127.0.0.1:1"), {QStringLiteral("--cert=d.pem")}),
                                QStringLiteral("хоёр удаа")},
                    OptionsCase{"Unknown", Line(QStringLiteral("127.0.0.1:1"), {QStringLiteral("--verbose")}),
                                QStringLiteral("Үл мэдэх")},
                    OptionsCase{"ValueMissing",
                                {QStringLiteral("--database"), QStringLiteral("--listen")},
                                QStringLiteral("утгыг өгөөгүй")},
                    OptionsCase{"KeyMissing",
                                {QStringLiteral("--database=file:x"), QStringLiteral("--listen=127.0.0.1:1"),
                                 QStringLiteral("--cert=c.pem")},
                                QStringLiteral("«--key» сонголт заавал")}),
    [](const testing::TestParamInfo<OptionsCase> &Info) { return std::string(Info.param.Name); });

TEST(CommandLine, KeepsTheValuesGiven)
{
    QString error;
    // --year is given as a separate value and --token-life with "=", covering both forms in one
    // line. --threads is not given, so 4 is the value Parse falls back to.
    const ServerOptions o =
        ServerOptions::Parse(QStringList{QStringLiteral("lumir-server")} +
                                 Line(QStringLiteral("[::1]:8443"), {QStringLiteral("--year"), QStringLiteral("2022"),
                                                                     QStringLiteral("--token-life=90")}),
                             error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The host is kept without its brackets.
    EXPECT_EQ(o.ListenHost.toStdString(), "::1");
    EXPECT_EQ(o.ListenPort, 8443);
    EXPECT_EQ(o.Year, 2022);
    EXPECT_EQ(o.Threads, 4);
    EXPECT_EQ(o.TokenLifeSeconds, 90);
    EXPECT_EQ(o.Database.toStdString(), "file:x.db");
}

} // namespace
