// The service's own decisions, asked as a client on the network would ask them (ServiceRequest values handed to
// ServiceCore::Handle on a worker store over a SQLite copy of the demo): tokens that run out by the service's
// clock (8 hours, 30 idle minutes), a logout that ends one, forged tokens, replayed and unnumbered changes,
// another unit's report and another aimag's, a unit that confirms, a user disabled in mid-session, the login
// pause, a database out of reach, and malformed bodies, each refused with its status and leaving the data as
// it was; and the unit's copy: who may pull, send, receive a pack and choose, and who sees which conflicts.
#include "service/ServiceCore.h"
#include "TestSupport.h"
#include "data/DemoData.h"
#include "engine/Dsn.h"
#include "pack/PackFile.h"
#include "remote/StoreJson.h"
#include "sqlstore/SqlReportStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <thread>

using namespace lumir;
using namespace lumir::test;

namespace {

QString Password(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    ADD_FAILURE() << "no demo login " << Name.toStdString();
    return {};
}

QByteArray FreshId()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36).rightJustified(20, 'x');
}

class ServiceCoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        scratch = std::make_unique<ScratchDatabase>(Engine::SQLite);
        ASSERT_TRUE(scratch->Ready());
        static QTemporaryDir demoDir;
        static const QString demo = [] {
            const QString path = demoDir.filePath(QStringLiteral("demo.db"));
            TAppCore c(std::make_unique<MemoryVault>());
            TAppDB d(c, StartProfile{ParseDsn(QStringLiteral("file:") + path).Profile, 2021});
            LoadDemoData(d);
            return path;
        }();
        ASSERT_TRUE(QFile::copy(demo, scratch->Profile().rcdServerName));
        core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
        worker = std::make_unique<SqlReportStore>(*core, StartProfile{scratch->Profile(), 2021});
        worker->SetRememberConnection(false);
        limits.MaxListItems = 50;
        service = std::make_unique<ServiceCore>(limits, [this] { return now; });
    }

    ServiceReply Send(const char *Method, const QString &Path, const QByteArray &Token = {},
                      const QByteArray &Body = {}, const QUrlQuery &Query = {}, std::optional<QByteArray> Id = {})
    {
        ServiceRequest r;
        r.Method = Method;
        r.Path = Path;
        r.Query = Query;
        r.Body = Body;
        r.Token = Token;
        r.RequestId = Id ? *Id : (r.Method == "GET" ? QByteArray() : FreshId());
        return service->Handle(r, *worker);
    }

    static QJsonObject Json(const ServiceReply &Reply) { return QJsonDocument::fromJson(Reply.Body).object(); }

    QByteArray LogIn(const QString &Name)
    {
        const QJsonObject body{{QStringLiteral("user"), Name}, {QStringLiteral("password"), Password(Name)}};
        const ServiceReply reply = Send("POST", QStringLiteral("/v1/login"), {}, JsonBytes(body), {}, QByteArray());
        EXPECT_EQ(reply.Status, 200) << reply.Body.toStdString();
        return Json(reply).value(QStringLiteral("token")).toString().toLatin1();
    }

    // A token of Name's kept for the test (a login costs a password hash).
    QByteArray Token(const QString &Name)
    {
        if (!tokens.contains(Name))
            tokens.insert(Name, LogIn(Name));
        return tokens.value(Name);
    }

    QString KeyOf(const QString &Name)
    {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("name"), Name);
        const ServiceReply reply = Send("GET", QStringLiteral("/v1/users/key"), Token(QStringLiteral("admin")), {}, q);
        EXPECT_EQ(reply.Status, 200);
        return Json(reply).value(QStringLiteral("key")).toString();
    }

    // What a change could touch, as the administrator reads it through the service: the audit trail, the
    // report of form 1 and the lock of each demo unit of aimag 61, and the status of their forms. A unit's first
    // form list makes its missing status rows, so the picture is taken once before it is kept.
    std::string Settled()
    {
        Picture();
        return Picture();
    }

    std::string Picture()
    {
        const QByteArray admin = Token(QStringLiteral("admin"));
        QByteArray p = Send("POST", QStringLiteral("/v1/audit"), admin, R"({"form":0,"unit":""})").Body;
        for (const char *unit : {"enkh.elit", "erdmin", "uurkhaichin"}) {
            const QString key = KeyOf(QString::fromLatin1(unit));
            p += Send("GET", QStringLiteral("/v1/reports/1/%1").arg(key), admin).Body;
            p += Send("GET", QStringLiteral("/v1/reports/1/%1/lock").arg(key), admin).Body;
            p += Send("GET", QStringLiteral("/v1/forms"), Token(QString::fromLatin1(unit))).Body;
        }
        p += Send("GET", QStringLiteral("/v1/users"), admin).Body;
        return p.toStdString();
    }

    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<TAppCore> core;
    std::unique_ptr<SqlReportStore> worker;
    ServiceLimits limits;
    QDateTime now = QDateTime(QDate(2021, 6, 1), QTime(9, 0), Qt::UTC);
    std::unique_ptr<ServiceCore> service;
    QHash<QString, QByteArray> tokens;
};

// A token lives 8 hours however busy its session, and 30 idle minutes; the clock is the service's.
TEST_F(ServiceCoreTest, TokensRunOutByLifeAndByIdleTime)
{
    const QString session = QStringLiteral("/v1/session");
    QByteArray token = LogIn(QStringLiteral("enkh.elit"));
    EXPECT_EQ(Send("GET", session, token).Status, 200);
    now = now.addSecs(29 * 60);
    EXPECT_EQ(Send("GET", session, token).Status, 200); // used: the idle time starts again
    now = now.addSecs(29 * 60);
    EXPECT_EQ(Send("GET", session, token).Status, 200);
    now = now.addSecs(30 * 60);
    const ServiceReply idle = Send("GET", session, token);
    EXPECT_EQ(idle.Status, 401);
    EXPECT_EQ(Json(idle).value(QStringLiteral("error")).toString(), QStringLiteral("unauthorized"));
    EXPECT_FALSE(Json(idle).value(QStringLiteral("message")).toString().isEmpty());
    EXPECT_EQ(Send("GET", session, token).Status, 401); // and stays ended

    token = LogIn(QStringLiteral("enkh.elit"));
    const QDateTime start = now;
    int answered = 0;
    while (start.secsTo(now) < 8 * 3600) {
        ASSERT_EQ(Send("GET", session, token).Status, 200) << start.secsTo(now);
        ++answered;
        now = now.addSecs(25 * 60);
    }
    EXPECT_EQ(answered, 20); // 0 ... 7 h 55 min
    EXPECT_EQ(Send("GET", session, token).Status, 401);
}

TEST_F(ServiceCoreTest, TheLoginReplySaysWhenTheTokenEndsAndTheYear)
{
    const QJsonObject body{{QStringLiteral("user"), QStringLiteral("orkhon")},
                           {QStringLiteral("password"), Password(QStringLiteral("orkhon"))}};
    const ServiceReply reply = Send("POST", QStringLiteral("/v1/login"), {}, JsonBytes(body), {}, QByteArray());
    ASSERT_EQ(reply.Status, 200);
    const QJsonObject j = Json(reply);
    EXPECT_EQ(j.value(QStringLiteral("expires")).toString(), QStringLiteral("2021-06-01T17:00:00Z"));
    EXPECT_EQ(j.value(QStringLiteral("year")).toInt(), 2021);
    EXPECT_EQ(j.value(QStringLiteral("session")).toObject().value(QStringLiteral("aimag")).toInt(), 61);
    // 32 random bytes, base64url without padding; a second login gets another.
    const QByteArray token = j.value(QStringLiteral("token")).toString().toLatin1();
    EXPECT_EQ(token.size(), 43);
    EXPECT_EQ(QByteArray::fromBase64(token, QByteArray::Base64UrlEncoding).size(), 32);
    EXPECT_NE(LogIn(QStringLiteral("orkhon")), token);
    // Neither the reply's log fields nor anything but the body carries the password.
    EXPECT_FALSE(reply.Body.contains(Password(QStringLiteral("orkhon")).toUtf8()));
    EXPECT_EQ(reply.User, QStringLiteral("orkhon"));
}

TEST_F(ServiceCoreTest, LogoutEndsOneTokenOnly)
{
    const QByteArray first = LogIn(QStringLiteral("erdmin"));
    const QByteArray second = LogIn(QStringLiteral("erdmin"));
    EXPECT_EQ(Send("POST", QStringLiteral("/v1/logout"), first).Status, 204);
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/forms"), first).Status, 401);
    EXPECT_EQ(Send("POST", QStringLiteral("/v1/logout"), first).Status, 401);
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/forms"), second).Status, 200);
}

TEST_F(ServiceCoreTest, ForgedAndMissingTokensAreRefused)
{
    const QByteArray real = LogIn(QStringLiteral("admin"));
    QByteArray changed = real;
    changed[5] = changed[5] == 'A' ? 'B' : 'A';
    ServiceCore other(limits, [this] { return now; });
    const QByteArray random =
        QByteArray(32, 'x').toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString key = KeyOf(QStringLiteral("enkh.elit"));
    for (const QByteArray &token : {QByteArray(), changed, random, real + "A", real.left(42), QByteArray("' OR 1=1 --"),
                                    QByteArray(100000, 'a')}) {
        SCOPED_TRACE(token.left(50).toStdString());
        for (const QString &path : {QStringLiteral("/v1/users"), QStringLiteral("/v1/reports/1/%1").arg(key)}) {
            const ServiceReply reply = Send("GET", path, token);
            EXPECT_EQ(reply.Status, 401) << reply.Body.toStdString();
            EXPECT_FALSE(reply.Body.contains("\"users\""));
        }
    }
    // A token of another service (another run) is no token here.
    ServiceRequest login;
    login.Method = "POST";
    login.Path = QStringLiteral("/v1/login");
    login.Body = JsonBytes({{QStringLiteral("user"), QStringLiteral("admin")},
                            {QStringLiteral("password"), Password(QStringLiteral("admin"))}});
    const QByteArray elsewhere =
        Json(other.Handle(login, *worker)).value(QStringLiteral("token")).toString().toLatin1();
    ASSERT_FALSE(elsewhere.isEmpty());
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/users"), elsewhere).Status, 401);
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/users"), real).Status, 200);
}

// A change sent again with its id does nothing the second time; a change without a proper id is not done.
TEST_F(ServiceCoreTest, ReplayedAndUnnumberedChangesDoNothing)
{
    const QByteArray token = LogIn(QStringLiteral("enkh.elit"));
    const auto save = [&](double First, std::optional<QByteArray> Id) {
        const QByteArray body = QStringLiteral(R"({"values":{"rows":6,"columns":5,"cells":[[%1,0,0,0,0],[0,0,0,0,0],)"
                                               R"([0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0]]}})")
                                    .arg(First)
                                    .toUtf8();
        return Send("PUT", QStringLiteral("/v1/reports/1"), token, body, {}, Id);
    };
    const QByteArray id = "replay-test-id-0001";
    ASSERT_EQ(save(0, id).Status, 200);
    const std::string before = Settled();
    const ServiceReply again = save(7, id);
    EXPECT_EQ(again.Status, 409);
    EXPECT_EQ(Json(again).value(QStringLiteral("error")).toString(), QStringLiteral("replayed"));
    for (const std::optional<QByteArray> &bad :
         {std::optional<QByteArray>(QByteArray()), std::optional<QByteArray>("short"),
          std::optional<QByteArray>("has spaces in the id here"), std::optional<QByteArray>(QByteArray(65, 'a'))}) {
        const ServiceReply refused = save(7, bad);
        EXPECT_EQ(refused.Status, 400) << bad->toStdString();
        EXPECT_EQ(Json(refused).value(QStringLiteral("error")).toString(), QStringLiteral("bad-request"));
    }
    EXPECT_EQ(Picture(), before);
    // Another session's ids are its own: the same id there is new.
    const QByteArray other = LogIn(QStringLiteral("enkh.elit"));
    EXPECT_EQ(Send("POST", QStringLiteral("/v1/logout"), other, {}, {}, id).Status, 204);
}

// A unit reads its own report only; a statistics user the units of the aimag; and nobody without a token.
TEST_F(ServiceCoreTest, ReportsAreReadWithinTheReadersScopeOnly)
{
    const QString enkh = KeyOf(QStringLiteral("enkh.elit"));
    const QString path = QStringLiteral("/v1/reports/1/%1").arg(enkh);
    struct Case {
        const char *who;
        int status;
    };
    for (const Case &c : {Case{"enkh.elit", 200}, Case{"orkhon", 200}, Case{"admin", 200}, Case{"erdmin", 403},
                          Case{"narlag", 403}, Case{"darkhan", 403}, Case{"", 401}}) {
        SCOPED_TRACE(c.who);
        const QByteArray token = *c.who ? LogIn(QString::fromLatin1(c.who)) : QByteArray();
        for (const QString &p : {path, path + QStringLiteral("/last-year")}) {
            const ServiceReply reply = Send("GET", p, token);
            EXPECT_EQ(reply.Status, c.status) << p.toStdString() << " " << reply.Body.toStdString();
            if (c.status == 403) {
                EXPECT_EQ(Json(reply).value(QStringLiteral("error")).toString(), QStringLiteral("refused"));
                EXPECT_TRUE(Json(reply).value(QStringLiteral("message")).toString().contains(enkh));
            }
            if (c.status != 200) {
                EXPECT_FALSE(reply.Body.contains("\"cells\""));
            }
        }
    }
}

// A unit may not confirm, one report or a batch: refused for every unit, nothing locked.
TEST_F(ServiceCoreTest, AUnitConfirmingIsRefused)
{
    const QString enkh = KeyOf(QStringLiteral("enkh.elit"));
    const std::string before = Settled();
    const QByteArray unit = LogIn(QStringLiteral("erdmin"));
    const ServiceReply batch = Send("POST", QStringLiteral("/v1/reports/1/confirm"), unit,
                                    QStringLiteral(R"({"units":["%1"],"undo":false})").arg(enkh).toUtf8());
    ASSERT_EQ(batch.Status, 200);
    EXPECT_EQ(Json(batch).value(QStringLiteral("done")).toInt(), 0);
    EXPECT_EQ(Json(batch).value(QStringLiteral("refused")).toArray().size(), 1);
    const ServiceReply one =
        Send("POST", QStringLiteral("/v1/reports/1/%1/confirm").arg(enkh), unit, R"({"undo":false})");
    ASSERT_EQ(one.Status, 200);
    EXPECT_FALSE(Json(one).value(QStringLiteral("done")).toBool());
    EXPECT_FALSE(Json(one).value(QStringLiteral("why")).toString().isEmpty());
    EXPECT_EQ(Picture(), before);
}

// The user's row is read for every request: disabled in mid-session, the user is refused at once.
TEST_F(ServiceCoreTest, AUserDisabledMeanwhileIsRefusedAtOnce)
{
    const QByteArray unit = LogIn(QStringLiteral("enkh.elit"));
    ASSERT_EQ(Send("GET", QStringLiteral("/v1/forms"), unit).Status, 200);
    const ServiceReply disabled =
        Send("POST", QStringLiteral("/v1/users/changes"), LogIn(QStringLiteral("admin")),
             JsonBytes(ToJson(UserChange{UserChange::Kind::Disable, {}, {}, QStringLiteral("enkh.elit"), {}})));
    ASSERT_EQ(disabled.Status, 200) << disabled.Body.toStdString();
    const ServiceReply refused = Send("GET", QStringLiteral("/v1/forms"), unit);
    EXPECT_EQ(refused.Status, 403);
    EXPECT_EQ(Json(refused).value(QStringLiteral("message")).toString(), DisabledUserText());
}

// Wrong passwords answer 401 with the pause they began; during the pause even the right one answers 429 with
// the seconds to wait, in the body and in Retry-After.
TEST_F(ServiceCoreTest, TheLoginPauseAnswers429WithTheWait)
{
    ServiceReply last;
    for (int i = 0; i < 5; ++i)
        last = Send("POST", QStringLiteral("/v1/login"), {},
                    JsonBytes({{QStringLiteral("user"), QStringLiteral("narlag")},
                               {QStringLiteral("password"), QStringLiteral("guess-%1").arg(i)}}));
    EXPECT_EQ(last.Status, 401);
    EXPECT_EQ(Json(last).value(QStringLiteral("error")).toString(), QStringLiteral("unauthorized"));
    EXPECT_GT(Json(last).value(QStringLiteral("wait")).toInt(), 0);
    const ServiceReply paused = Send("POST", QStringLiteral("/v1/login"), {},
                                     JsonBytes({{QStringLiteral("user"), QStringLiteral("narlag")},
                                                {QStringLiteral("password"), Password(QStringLiteral("narlag"))}}));
    EXPECT_EQ(paused.Status, 429);
    EXPECT_EQ(Json(paused).value(QStringLiteral("error")).toString(), QStringLiteral("too-many"));
    EXPECT_GT(Json(paused).value(QStringLiteral("wait")).toInt(), 0);
    EXPECT_EQ(paused.RetryAfter, Json(paused).value(QStringLiteral("wait")).toInt());
    EXPECT_TRUE(Json(paused).value(QStringLiteral("token")).isUndefined());
}

TEST_F(ServiceCoreTest, ADatabaseOutOfReachAnswers503)
{
    TAppCore away(std::make_unique<MemoryVault>());
    SqlReportStore unreachable(
        away, StartProfile{ParseDsn(QStringLiteral("file:/nonexistent-lumir-folder/x/lumir.db")).Profile, 2021});
    unreachable.SetRememberConnection(false);
    ServiceRequest status;
    status.Method = "GET";
    status.Path = QStringLiteral("/v1/status");
    const ServiceReply asked = service->Handle(status, unreachable);
    EXPECT_EQ(asked.Status, 200);
    EXPECT_FALSE(Json(asked).value(QStringLiteral("available")).toBool(true));
    ServiceRequest login;
    login.Method = "POST";
    login.Path = QStringLiteral("/v1/login");
    login.Body = JsonBytes({{QStringLiteral("user"), QStringLiteral("admin")},
                            {QStringLiteral("password"), Password(QStringLiteral("admin"))}});
    const ServiceReply refused = service->Handle(login, unreachable);
    EXPECT_EQ(refused.Status, 503);
    EXPECT_EQ(Json(refused).value(QStringLiteral("error")).toString(), QStringLiteral("unavailable"));
}

// lastYear=1 makes that one read read the year before the working one; the next read without it reads this
// year again.
TEST_F(ServiceCoreTest, LastYearIsReadForTheRequestThatAsksOnly)
{
    const QByteArray unit = Token(QStringLiteral("enkh.elit"));
    const QByteArray body = R"({"values":{"rows":6,"columns":5,"cells":[[123456,0,0,0,0],[0,0,0,0,0],)"
                            R"([0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0]]}})";
    ASSERT_EQ(Send("PUT", QStringLiteral("/v1/reports/1"), unit, body).Status, 200);
    const QByteArray statistics = Token(QStringLiteral("orkhon"));
    const QByteArray sumsOfEnkh =
        QStringLiteral(R"({"columns":5,"units":["%1"]})").arg(KeyOf(QStringLiteral("enkh.elit"))).toUtf8();
    QUrlQuery lastYear;
    lastYear.addQueryItem(QStringLiteral("lastYear"), QStringLiteral("1"));
    const QString path = QStringLiteral("/v1/sums/1/by-row");
    const ServiceReply now = Send("POST", path, statistics, sumsOfEnkh);
    ASSERT_EQ(now.Status, 200);
    EXPECT_TRUE(now.Body.contains("[123456,0,0,0,0]")) << now.Body.toStdString();
    const ServiceReply before = Send("POST", path, statistics, sumsOfEnkh, lastYear);
    ASSERT_EQ(before.Status, 200);
    EXPECT_FALSE(before.Body.contains("123456")) << before.Body.toStdString();
    EXPECT_EQ(Send("POST", path, statistics, sumsOfEnkh).Body, now.Body);
    // A route that is not a read of the scope group takes no lastYear.
    Send("GET", QStringLiteral("/v1/forms"), unit); // the first list makes the missing status rows
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/forms"), unit, {}, lastYear).Body,
              Send("GET", QStringLiteral("/v1/forms"), unit).Body);
}

// The worker takes the token's user from the row as a login does, but leaves no login stamp; an unknown or
// disabled user is refused and leaves nobody logged in; a reset waiting for its change is kept.
TEST_F(ServiceCoreTest, ActingAsAUserTakesTheRowWithoutALogin)
{
    const QString enkh = KeyOf(QStringLiteral("enkh.elit"));
    QSqlDatabase direct = scratch->Direct();
    ASSERT_TRUE(direct.open());
    const auto stamp = [&] {
        QSqlQuery q(direct);
        EXPECT_TRUE(q.exec(QStringLiteral("select LASTLOGIN from LUMIRUSER where USERKEY = '%1'").arg(enkh)))
            << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QStringLiteral("no row");
    };
    const QString stampBefore = stamp();
    worker->ActAs(enkh);
    const StoreSession acted = worker->Session();
    EXPECT_EQ(stamp(), stampBefore);
    worker->LogOut();
    ASSERT_TRUE(worker->LogIn(QStringLiteral("enkh.elit"), Password(QStringLiteral("enkh.elit")), false).Done);
    EXPECT_EQ(JsonBytes(ToJson(acted)), JsonBytes(ToJson(worker->Session())));
    EXPECT_NE(stamp(), stampBefore); // a login stamps, so the look above would have seen one

    for (const QString &key : {QString(), QStringLiteral("0000000000"), QStringLiteral("' OR ''='")}) {
        SCOPED_TRACE(key.toStdString());
        try {
            worker->ActAs(key);
            ADD_FAILURE() << "acted as nobody";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
        }
        EXPECT_FALSE(worker->Session().LoggedIn);
    }

    worker->LogOut();
    ASSERT_TRUE(worker->LogIn(QStringLiteral("admin"), Password(QStringLiteral("admin")), false).Done);
    worker->ChangeUser(
        {UserChange::Kind::ResetPassword, {}, {}, QStringLiteral("enkh.elit"), QStringLiteral("Temporary-55")});
    worker->ActAs(enkh);
    EXPECT_TRUE(worker->Session().MustChangePassword);
    ASSERT_TRUE(worker->LogIn(QStringLiteral("admin"), Password(QStringLiteral("admin")), false).Done);
    worker->ChangeUser({UserChange::Kind::Disable, {}, {}, QStringLiteral("enkh.elit"), {}});
    try {
        worker->ActAs(enkh);
        ADD_FAILURE() << "acted as a disabled user";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
        EXPECT_EQ(e.Message(), DisabledUserText());
    }
    EXPECT_FALSE(worker->Session().LoggedIn);
}

// The service holds at most MaxSessions live sessions (ended ones make room) and a session at most
// MaxRequestIds changing requests.
TEST_F(ServiceCoreTest, SessionsAndTheirRequestIdsAreBounded)
{
    limits.MaxSessions = 2;
    limits.MaxRequestIds = 3;
    service = std::make_unique<ServiceCore>(limits, [this] { return now; });
    const QByteArray first = LogIn(QStringLiteral("erdmin"));
    LogIn(QStringLiteral("erdmin"));
    const QJsonObject body{{QStringLiteral("user"), QStringLiteral("erdmin")},
                           {QStringLiteral("password"), Password(QStringLiteral("erdmin"))}};
    const ServiceReply full = Send("POST", QStringLiteral("/v1/login"), {}, JsonBytes(body), {}, QByteArray());
    EXPECT_EQ(full.Status, 503);
    EXPECT_TRUE(Json(full).value(QStringLiteral("token")).isUndefined());
    now = now.addSecs(31 * 60); // both idle past their limit
    const QByteArray third = LogIn(QStringLiteral("erdmin"));
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/forms"), first).Status, 401);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Send("POST", QStringLiteral("/v1/reports/1/confirm"), third, R"({"units":[],"undo":false})").Status,
                  200);
    EXPECT_EQ(Send("POST", QStringLiteral("/v1/reports/1/confirm"), third, R"({"units":[],"undo":false})").Status, 401);
    EXPECT_EQ(Send("GET", QStringLiteral("/v1/forms"), third).Status, 401);
}

// The HTTP shell calls Handle from several threads, each with a worker of its own: sessions made and used at
// once stay apart, and every save is the one read back.
TEST_F(ServiceCoreTest, WorkersOnSeveralThreadsShareTheSessions)
{
    const QStringList units = {QStringLiteral("enkh.elit"), QStringLiteral("uurkhaichin"), QStringLiteral("narlag")};
    std::vector<std::string> faults(std::size_t(units.size()));
    std::vector<std::thread> threads;
    for (qsizetype u = 0; u < units.size(); ++u)
        threads.emplace_back([&, u] {
            std::string &fault = faults[std::size_t(u)];
            TAppCore threadCore(std::make_unique<MemoryVault>());
            SqlReportStore own(threadCore, StartProfile{scratch->Profile(), 2021});
            own.SetRememberConnection(false);
            const auto send = [&](const char *Method, const QString &Path, const QByteArray &Token,
                                  const QByteArray &Body) {
                ServiceRequest r;
                r.Method = Method;
                r.Path = Path;
                r.Body = Body;
                r.Token = Token;
                if (r.Method != "GET")
                    r.RequestId = "thread-" + QByteArray::number(u) + "-" + FreshId();
                return service->Handle(r, own);
            };
            const ServiceReply in =
                send("POST", QStringLiteral("/v1/login"), {},
                     JsonBytes({{QStringLiteral("user"), units[u]}, {QStringLiteral("password"), Password(units[u])}}));
            const QByteArray token = Json(in).value(QStringLiteral("token")).toString().toLatin1();
            if (in.Status != 200 || token.isEmpty()) {
                fault = "login " + std::to_string(in.Status);
                return;
            }
            for (int i = 1; i <= 5; ++i) {
                EntryGrid g(6, 5);
                g.SetValue(2, 1, 1000 * double(u + 1) + i);
                const ServiceReply saved = send("PUT", QStringLiteral("/v1/reports/1"), token,
                                                JsonBytes({{QStringLiteral("values"), ToJson(g)}}));
                if (saved.Status != 200) {
                    fault = "save " + std::to_string(saved.Status) + " " + saved.Body.toStdString();
                    return;
                }
            }
            const ServiceReply read = send("GET", QStringLiteral("/v1/reports/1/own"), token, {});
            const QJsonArray row2 = Json(read)
                                        .value(QStringLiteral("values"))
                                        .toObject()
                                        .value(QStringLiteral("cells"))
                                        .toArray()
                                        .at(1)
                                        .toArray();
            if (read.Status != 200 || row2.at(0).toDouble() != 1000 * double(u + 1) + 5)
                fault = "read back " + read.Body.left(200).toStdString();
            if (Json(send("GET", QStringLiteral("/v1/session"), token, {}))
                    .value(QStringLiteral("session"))
                    .toObject()
                    .value(QStringLiteral("name"))
                    .toString() != units[u])
                fault = "another session's user";
        });
    for (std::thread &t : threads)
        t.join();
    for (qsizetype u = 0; u < units.size(); ++u)
        EXPECT_EQ(faults[std::size_t(u)], "") << units[u].toStdString();
}

// ----- Malformed requests: each answers 400 with a reason, before the store is asked, and changes nothing -----

// The unit's copy through the service, on the real store: a copy is pulled, sent from and chosen for by its
// unit only, a pack is received by statistics users only (and judged whatever its bytes), and the conflicts are
// listed to the unit, the statistics users whose scope holds it and the administrator, to nobody else.
TEST_F(ServiceCoreTest, TheCopysRoutesActForTheirOwnersAndConflictsAreListedWithinScope)
{
    const QString enkh = KeyOf(QStringLiteral("enkh.elit"));
    const QString erdmin = KeyOf(QStringLiteral("erdmin"));
    const QByteArray unit = Token(QStringLiteral("enkh.elit"));
    const QByteArray orkhon = Token(QStringLiteral("orkhon"));
    const PackKeys keys = NewPackKeys();
    const QByteArray registration =
        JsonBytes(ToJson(CopyRegistration{QStringLiteral("copy_service_test_0001"), keys.Public}));
    const auto sendBody = [](int Base, int CopyVersion, double Value) {
        ReportSend send;
        send.FormKey = 1;
        send.Values = EntryGrid(6, 5);
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 5; ++c)
                send.Values.SetValue(r, c, Value);
        send.Base = Base;
        send.CopyId = QStringLiteral("copy_service_test_0001");
        send.CopyVersion = CopyVersion;
        return JsonBytes(ToJson(send));
    };
    const auto conflictsOf = [&](const QByteArray &Token, const QString &Query = QString()) {
        const ServiceReply reply = Send("GET", QStringLiteral("/v1/conflicts"), Token, {}, QUrlQuery(Query));
        EXPECT_EQ(reply.Status, 200) << reply.Body.toStdString();
        return Json(reply).value(QStringLiteral("conflicts")).toArray();
    };
    // What a refusal must leave as it was: the reports, the audit trail, the users and every conflict.
    const auto state = [&] {
        return Picture() + JsonBytes(QJsonObject{{QStringLiteral("c"), conflictsOf(Token(QStringLiteral("admin")),
                                                                                   QStringLiteral("open=0"))}})
                               .toStdString();
    };
    Settled();
    const std::string before = state();

    // Not a unit: no pull, no send, no choice; not a statistics user: no pack.
    struct Refusal {
        const char *Name;
        QByteArray Token, Path, Body;
    };
    QByteArray oversized(MaxPackBytes + 1, ' ');
    oversized.replace(0, 10, "{\"format\":");
    for (const Refusal &r : {
             Refusal{"a statistician pulling", orkhon, "/v1/copy", registration},
             Refusal{"a statistician sending", orkhon, "/v1/copy/send", sendBody(0, 1, 3)},
             Refusal{"a statistician taking the server's", orkhon, "/v1/conflicts/1/take-server", {}},
             Refusal{"the administrator sending", Token(QStringLiteral("admin")), "/v1/copy/send", sendBody(0, 1, 3)},
             Refusal{"a unit receiving a pack", unit, "/v1/packs", "{\"format\":\"lumir-pack\"}"},
             Refusal{"a statistician receiving what is no pack", orkhon, "/v1/packs", "values=1"},
             Refusal{"a statistician receiving a pack of no copy", orkhon, "/v1/packs",
                     WritePack(
                         Pack{QStringLiteral("copy_nobody_knows_it"), enkh, QStringLiteral("enkh.elit"), 2021, now, {}},
                         keys.Secret)},
             Refusal{"a statistician receiving an oversized pack", orkhon, "/v1/packs", oversized},
         }) {
        SCOPED_TRACE(r.Name);
        const ServiceReply reply = Send("POST", QString::fromLatin1(r.Path), r.Token, r.Body);
        EXPECT_EQ(reply.Status, 403) << reply.Body.toStdString();
        EXPECT_EQ(Json(reply).value(QStringLiteral("error")).toString(), QStringLiteral("refused"));
        EXPECT_FALSE(Json(reply).value(QStringLiteral("message")).toString().isEmpty());
        EXPECT_EQ(state(), before);
    }

    // The unit pulls its copy: its own row, no other unit's key anywhere in it.
    const ServiceReply pulled = Send("POST", QStringLiteral("/v1/copy"), unit, registration);
    ASSERT_EQ(pulled.Status, 200) << pulled.Body.toStdString();
    JsonLimits any;
    any.MaxCellMagnitude = std::numeric_limits<double>::max();
    const UnitCopy copy = FromJson<UnitCopy>(Json(pulled), JsonPlace{QString(), any});
    EXPECT_EQ(copy.User.Key, enkh);
    EXPECT_EQ(copy.CopyId, QStringLiteral("copy_service_test_0001"));
    EXPECT_FALSE(pulled.Body.contains(erdmin.toUtf8()));
    int base = -1;
    for (const CopyReport &r : copy.Reports)
        if (r.Form.Info.Key() == 1)
            base = r.Version;
    ASSERT_GE(base, 0) << "form 1 is not in the unit's copy";

    // Meanwhile the unit saves on another machine: the copy's send from the old version is a conflict.
    const QByteArray save = R"({"values":{"rows":6,"columns":5,"cells":[[1,1,1,2,1],[1,1,1,2,1],[1,1,1,2,1],)"
                            R"([1,1,1,2,1],[1,1,1,2,1],[1,1,1,2,1]]}})";
    ASSERT_EQ(Send("PUT", QStringLiteral("/v1/reports/1"), unit, save).Status, 200);
    const ServiceReply sent = Send("POST", QStringLiteral("/v1/copy/send"), unit, sendBody(base, 1, 7));
    ASSERT_EQ(sent.Status, 200) << sent.Body.toStdString();
    const SendResult result = FromJson<SendResult>(Json(sent), JsonPlace{QString(), any});
    EXPECT_EQ(result.State, SendState::Conflict) << result.Why.toStdString();
    EXPECT_GT(result.ConflictKey, 0);
    EXPECT_EQ(result.Version, base + 1);

    struct Sees {
        const char *Who;
        const char *Query;
        int Conflicts;
    };
    for (const Sees &c :
         {Sees{"enkh.elit", "", 1}, Sees{"orkhon", "", 1}, Sees{"orkhon", "form=1", 1}, Sees{"orkhon", "form=2", 0},
          Sees{"admin", "", 1}, Sees{"darkhan", "", 0}, Sees{"erdmin", "", 0}, Sees{"narlag", "", 0}}) {
        SCOPED_TRACE(std::string(c.Who) + " " + c.Query);
        const QJsonArray seen = conflictsOf(Token(QString::fromLatin1(c.Who)), QString::fromLatin1(c.Query));
        EXPECT_EQ(seen.size(), c.Conflicts);
        for (const QJsonValue &v : seen)
            EXPECT_EQ(v.toObject().value(QStringLiteral("unit")).toString(), enkh);
    }
    // Another unit naming this one sees nothing of it either.
    EXPECT_TRUE(conflictsOf(Token(QStringLiteral("erdmin")), QStringLiteral("unit=") + enkh).isEmpty());
    // Without the cells, a list; with them, the cells that differ (every one: 7 against the saved values).
    const QJsonArray listed = conflictsOf(orkhon, QStringLiteral("cells=0"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].toObject().value(QStringLiteral("cells")).toArray().isEmpty());
    const QJsonArray withCells = conflictsOf(orkhon);
    ASSERT_EQ(withCells.size(), 1);
    EXPECT_EQ(withCells[0].toObject().value(QStringLiteral("cells")).toArray().size(), 30);

    // The unit takes the server's values: the conflict is closed, listed only with the chosen ones.
    const ServiceReply took = Send("POST", QStringLiteral("/v1/conflicts/1/take-server"), unit);
    EXPECT_EQ(took.Status, 204) << took.Body.toStdString();
    EXPECT_TRUE(conflictsOf(unit).isEmpty());
    const QJsonArray chosen = conflictsOf(unit, QStringLiteral("open=0"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].toObject().value(QStringLiteral("choice")).toString(), QStringLiteral("server"));
}

struct Malformed {
    const char *label;
    const char *who; // the login the request is sent with
    const char *method;
    const char *path; // "%1": enkh.elit's key
    const char *body;
};

class ServiceCoreMalformed : public ServiceCoreTest, public testing::WithParamInterface<Malformed> {};

const char *const Row5 = "[0,0,0,0,0]";

std::string SaveBody(const std::string &Cells, const std::string &Rest = {})
{
    return R"({"values":{"rows":6,"columns":5,"cells":)" + Cells + "}" + Rest + "}";
}

std::string Grid(const std::string &FirstRow)
{
    std::string g = "[" + FirstRow;
    for (int r = 2; r <= 6; ++r)
        g += std::string(",") + Row5;
    return g + "]";
}

const std::vector<std::string> &Bodies()
{
    static const std::vector<std::string> bodies = [] {
        std::string units = "[";
        for (int i = 0; i < 51; ++i)
            units += std::string(i ? "," : "") + "\"6104010100" + std::to_string(i % 10) + "\"";
        units += "]";
        std::string tall = R"({"values":{"rows":1001,"columns":5,"cells":[]}})";
        return std::vector<std::string>{
            "{\"values\": [1,2",                                                      // 0 not JSON
            "[1,2,3]",                                                                // 1 not an object
            R"({"values":"1,2,3"})",                                                  // 2 grid as text
            SaveBody(Grid("[\"12\",0,0,0,0]")),                                       // 3 cell as text
            SaveBody(Grid("[1e17,0,0,0,0]")),                                         // 4 cell beyond the bound
            SaveBody(Grid("[1e999,0,0,0,0]")),                                        // 5 exponent beyond a double
            SaveBody(Grid("[0,0,0,0]")),                                              // 6 a row short
            R"({"values":{"rows":2,"columns":5,"cells":[[0,0,0,0,0],[0,0,0,0,0]]}})", // 7 not the form's size
            tall,                                                                     // 8 taller than any form
            SaveBody(Grid("[0,0,0,0,0]"), R"(,"owner":"61000000001")"),               // 9 unknown field
            SaveBody(Grid("[0,0,0,0,0]"), R"(,"lines":2)"),                           // 10 lines of a wrong type
            SaveBody(Grid("[0,0,0,0,0]"), R"(,"action":"confirm")"),                  // 11 an action a save is not
            SaveBody(Grid("[0,0,0,0,0]"), R"(,"formulas":"1+2")"),                    // 12 formulas of a wrong type
            SaveBody(Grid("[0,0,0,0,0]"), R"(,"info":{"key":2,"title":"x","rows":6,"columns":5})"), // 13 other form
            R"({"units":"all","undo":false})",                                         // 14 units not a list
            R"({"units":[],"undo":"yes"})",                                            // 15 undo not a bool
            R"({"units":)" + units + R"(,"undo":false})",                              // 16 more units than the limit
            R"({"old":"x","new":12345678})",                                           // 17 password as a number
            R"({"what":"drop-table","added":{},"edited":{},"name":"","password":""})", // 18 unknown kind
            R"({"form":1.5,"unit":""})",                                               // 19 fraction
            R"({"form":99999999999999999999,"unit":""})",                              // 20 beyond an int
            R"({"user":7,"password":"x"})",                                            // 21 login name as a number
        };
    }();
    return bodies;
}

TEST_P(ServiceCoreMalformed, IsRefusedWith400AndChangesNothing)
{
    const Malformed &m = GetParam();
    const QString enkh = KeyOf(QStringLiteral("enkh.elit"));
    const std::string before = Settled();
    const QByteArray token = *m.who ? LogIn(QString::fromLatin1(m.who)) : QByteArray();
    QByteArray body(m.body);
    if (body.startsWith('#'))
        body = QByteArray::fromStdString(Bodies().at(std::size_t(body.mid(1).toInt())));
    const ServiceReply reply = Send(m.method, QString::fromLatin1(m.path).arg(enkh), token, body);
    EXPECT_EQ(reply.Status, 400) << reply.Body.toStdString();
    const QJsonObject j = Json(reply);
    EXPECT_EQ(j.value(QStringLiteral("error")).toString(), QStringLiteral("bad-request"));
    EXPECT_FALSE(j.value(QStringLiteral("message")).toString().trimmed().isEmpty());
    EXPECT_EQ(Picture(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServiceCoreMalformed,
    testing::Values(Malformed{"SaveNotJson", "enkh.elit", "PUT", "/v1/reports/1", "#0"},
                    Malformed{"SaveNotAnObject", "enkh.elit", "PUT", "/v1/reports/1", "#1"},
                    Malformed{"SaveGridAsText", "enkh.elit", "PUT", "/v1/reports/1", "#2"},
                    Malformed{"SaveCellAsText", "enkh.elit", "PUT", "/v1/reports/1", "#3"},
                    Malformed{"SaveCellBeyondTheBound", "enkh.elit", "PUT", "/v1/reports/1", "#4"},
                    Malformed{"SaveCellBeyondADouble", "enkh.elit", "PUT", "/v1/reports/1", "#5"},
                    Malformed{"SaveRowShort", "enkh.elit", "PUT", "/v1/reports/1", "#6"},
                    Malformed{"SaveNotTheFormsSize", "enkh.elit", "PUT", "/v1/reports/1", "#7"},
                    Malformed{"SaveOversizedGrid", "enkh.elit", "PUT", "/v1/reports/1", "#8"},
                    Malformed{"SaveUnknownField", "enkh.elit", "PUT", "/v1/reports/1", "#9"},
                    Malformed{"SaveLinesOfAWrongType", "enkh.elit", "PUT", "/v1/reports/1", "#10"},
                    Malformed{"SaveAsConfirmation", "enkh.elit", "PUT", "/v1/reports/1", "#11"},
                    Malformed{"SaveFormulasAsText", "enkh.elit", "PUT", "/v1/reports/1", "#12"},
                    Malformed{"SaveInfoOfAnotherForm", "enkh.elit", "PUT", "/v1/reports/1", "#13"},
                    Malformed{"SaveToAFormKeyNotANumber", "enkh.elit", "PUT", "/v1/reports/abc", "#9"},
                    Malformed{"SaveToAHugeFormKey", "enkh.elit", "PUT", "/v1/reports/99999999999", "#9"},
                    Malformed{"ConfirmUnitsNotAList", "orkhon", "POST", "/v1/reports/1/confirm", "#14"},
                    Malformed{"ConfirmUndoNotABool", "orkhon", "POST", "/v1/reports/1/confirm", "#15"},
                    Malformed{"ConfirmTooManyUnits", "orkhon", "POST", "/v1/reports/1/confirm", "#16"},
                    Malformed{"ConfirmOneUnitEmptyBody", "orkhon", "POST", "/v1/reports/1/%1/confirm", ""},
                    Malformed{"ReadAnUnitKeyThatIsNone", "orkhon", "GET", "/v1/reports/1/'%20OR%201=1", ""},
                    Malformed{"PasswordAsNumber", "enkh.elit", "POST", "/v1/password", "#17"},
                    Malformed{"UserChangeOfUnknownKind", "admin", "POST", "/v1/users/changes", "#18"},
                    Malformed{"AuditFormFraction", "admin", "POST", "/v1/audit", "#19"},
                    Malformed{"AuditFormBeyondAnInt", "admin", "POST", "/v1/audit", "#20"},
                    Malformed{"LoginNameAsNumber", "", "POST", "/v1/login", "#21"}),
    [](const testing::TestParamInfo<Malformed> &Info) { return std::string(Info.param.label); });

} // namespace
