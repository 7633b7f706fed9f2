// Clients that do not play by the rules, against the real lumir-server over real TLS: requests written by hand
// (no client store in between, so nothing on the client side can refuse them first) for what a user may not
// see or do, tokens that are not, bodies that are too big or malformed, a client that never finishes its head,
// a captured request sent again, plain HTTP on the TLS port. Each must be refused, and the database read past
// the service afterwards must hold exactly what it held before: values, status rows, audit rows, users.
#include "ServiceProcess.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using lumir::test::ServiceOptions;
using lumir::test::ServiceProcess;

struct RawReply {
    int Status = 0; // 0: no HTTP answer at all
    QByteArray Head, Body;
    QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
    QString Kind() const { return Json().value(QStringLiteral("error")).toString(); }
};

// Splits what came back into the status, the head and the body.
RawReply Parse(const QByteArray &Received)
{
    RawReply r;
    const qsizetype end = Received.indexOf("\r\n\r\n");
    if (!Received.startsWith("HTTP/1.") || end < 0)
        return r;
    r.Head = Received.left(end);
    r.Body = Received.mid(end + 4);
    const QList<QByteArray> first = r.Head.left(r.Head.indexOf("\r\n")).split(' ');
    r.Status = first.size() > 1 ? first[1].toInt() : 0;
    return r;
}

// A TLS connection to the service that trusts the test's authority only, as a client must.
std::unique_ptr<QSslSocket> Connect(const ServiceProcess &Service)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(Service.CaFile()));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), Service.Port());
    if (!socket->waitForEncrypted(15000)) {
        ADD_FAILURE() << "no TLS connection: " << socket->errorString().toStdString();
        return nullptr;
    }
    return socket;
}

// Reads until the peer closes or TimeoutMs pass; what came.
QByteArray ReadToClose(QAbstractSocket &Socket, int TimeoutMs)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (Socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < TimeoutMs) {
        Socket.waitForReadyRead(200);
        got += Socket.readAll();
    }
    got += Socket.readAll();
    return got;
}

// One request written as bytes on a connection of its own ("Connection: close": the service answers and
// closes), its answer read within a bound.
RawReply Exchange(const ServiceProcess &Service, const QByteArray &Request)
{
    const std::unique_ptr<QSslSocket> socket = Connect(Service);
    if (!socket)
        return {};
    socket->write(Request);
    socket->flush();
    return Parse(ReadToClose(*socket, 30000));
}

QByteArray NewRequestId()
{
    return QCryptographicHash::hash(QByteArray::number(QRandomGenerator::global()->generate64()),
                                    QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

// A well-formed request with the given parts; Id "-" leaves the X-Lumir-Request header out.
QByteArray Request(const QByteArray &Method, const QByteArray &Path, const QByteArray &Token,
                   const QByteArray &Body = QByteArray(), QByteArray Id = QByteArray())
{
    QByteArray r = Method + ' ' + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!Token.isEmpty())
        r += "Authorization: Bearer " + Token + "\r\n";
    if (Method != "GET") {
        if (Id.isEmpty())
            Id = NewRequestId();
        if (Id != "-")
            r += "X-Lumir-Request: " + Id + "\r\n";
        r += "Content-Type: application/json\r\n";
    }
    if (Method != "GET" || !Body.isEmpty())
        r += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
    return r + "\r\n" + Body;
}

// A grid as the service reads it: its size and its cells, row by row.
QJsonObject Grid(int Rows, int Columns, double Value)
{
    QJsonArray cells;
    for (int r = 0; r < Rows; ++r) {
        QJsonArray row;
        for (int c = 0; c < Columns; ++c)
            row.append(Value);
        cells.append(row);
    }
    return {{QStringLiteral("rows"), Rows}, {QStringLiteral("columns"), Columns}, {QStringLiteral("cells"), cells}};
}

QByteArray SaveBodyOf(const QJsonValue &Values)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("values"), Values},
                                     {QStringLiteral("lines"), QStringLiteral("all")},
                                     {QStringLiteral("action"), QStringLiteral("save")}})
        .toJson(QJsonDocument::Compact);
}

// The JSON body of a unit's save of a grid of Rows x Columns, every cell Value.
QByteArray SaveBody(int Rows, int Columns, double Value)
{
    return SaveBodyOf(Grid(Rows, Columns, Value));
}

// A copy's send of form 1 as the service reads it: the grid, the version it was edited from, the copy and its
// own version, each given as JSON text so that a case can put anything there.
QByteArray SendBody(const QByteArray &Values, const QByteArray &Base = "0", const QByteArray &CopyVersion = "1",
                    const QByteArray &CopyId = "\"copy_0123456789abcdef\"", const QByteArray &Rest = {})
{
    return R"({"formKey": 1, "values": )" + Values + R"(, "base": )" + Base + R"(, "copyId": )" + CopyId +
           R"(, "copyVersion": )" + CopyVersion + Rest + "}";
}

QByteArray GridText(int Rows, int Columns, double Value)
{
    return QJsonDocument(Grid(Rows, Columns, Value)).toJson(QJsonDocument::Compact);
}

// A copy's registration with the public half of a key (standard base64 of 32 bytes).
QByteArray Registration(const QByteArray &Key = "\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\"")
{
    return R"({"copyId": "copy_0123456789abcdef", "publicKey": )" + Key + "}";
}

// A file that looks like a pack: the service must not take it from a unit whatever it holds.
const QByteArray PackLike =
    R"({"format":"lumir-pack","version":1,"copy":"copy_0123456789abcdef","payload":"e30=","signature":"AAAA"})";

// A save of form 1 (6 x 5) written as text: FirstCell in row 1, column 1, every other cell well-formed, and the
// fields after the grid as given. Well-formed itself with FirstCell "1", so a case differs from a valid save by
// what it names alone.
QByteArray RawSave(const QByteArray &FirstCell, const QByteArray &Rest = R"("lines": "all", "action": "save")")
{
    QByteArray cells = "[[" + FirstCell + ",1,1,2,1]";
    for (int r = 1; r < 6; ++r)
        cells += ",[1,1,1,2,1]";
    return R"({"values": {"rows": 6, "columns": 5, "cells": )" + cells + "]}, " + Rest + "}";
}

// The database behind the service, watched past it from a connection of its own. SQLite's data_version of a
// connection changes whenever another connection commits anything, so an unchanged version means nothing at all
// was written in between: no value, status row, audit row, user or login stamp. The rows of each table say,
// when something was, where.
class Watch {
public:
    explicit Watch(const QString &File) : m_name(QStringLiteral("watch-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(File);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << File.toStdString();
    }
    ~Watch() { QSqlDatabase::removeDatabase(m_name); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    struct Mark {
        qint64 Version = -1;
        QString Rows;
    };
    Mark Now() const
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        Mark m;
        {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("pragma data_version")) && q.next());
            m.Version = q.value(0).toLongLong();
        }
        QStringList tables = db.tables();
        tables.sort();
        EXPECT_TRUE(tables.contains(QStringLiteral("LUMIRAUDIT")) && tables.contains(QStringLiteral("LUMIRSTATUS")));
        for (const QString &table : tables) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from ") + table) && q.next()) << table.toStdString();
            m.Rows += table + QLatin1Char(' ') + q.value(0).toString() + QLatin1Char('\n');
        }
        return m;
    }
    // Nothing was committed since M.
    void ExpectUnchangedSince(const Mark &M) const
    {
        const Mark now = Now();
        EXPECT_EQ(now.Version, M.Version) << "the database was written past the refusal; rows before:\n"
                                          << M.Rows.toStdString() << "rows after:\n"
                                          << now.Rows.toStdString();
    }
    bool ChangedSince(const Mark &M) const { return Now().Version != M.Version; }

private:
    QString m_name;
};

int Count(const ServiceProcess &Service, const QString &Statement)
{
    const QString connection = QStringLiteral("count-past-the-service");
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(Service.DatabaseFile());
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(Statement) && q.next()) << Statement.toStdString();
        n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(connection);
    return n;
}

QString KeyOf(const ServiceProcess &Service, const char *Name)
{
    const QString connection = QStringLiteral("key-past-the-service");
    QString key;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(Service.DatabaseFile());
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select USERKEY from LUMIRUSER where USERNAME = ?"));
        q.addBindValue(QString::fromLatin1(Name));
        EXPECT_TRUE(q.exec() && q.next()) << Name;
        key = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(connection);
    return key;
}

// The token of a login, empty (and a failure) when the service did not give one.
QByteArray LogIn(const ServiceProcess &Service, const char *Name, const char *Password)
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("user"), QString::fromLatin1(Name)},
                                                      {QStringLiteral("password"), QString::fromLatin1(Password)}})
                                .toJson(QJsonDocument::Compact);
    const RawReply r = Exchange(Service, Request("POST", "/v1/login", QByteArray(), body));
    EXPECT_EQ(r.Status, 200) << Name << ": " << r.Body.toStdString();
    return r.Json().value(QStringLiteral("token")).toString().toUtf8();
}

class HostileClient : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        service = new ServiceProcess;
        if (!service->Ready())
            return;
        unit = LogIn(*service, "enkh.elit", "Demo-2021");
        statistician = LogIn(*service, "orkhon", "Orkhon-2021");
        unitKey = KeyOf(*service, "enkh.elit").toUtf8();
        neighbourKey = KeyOf(*service, "erdmin").toUtf8();
        farKey = KeyOf(*service, "narlag").toUtf8();
        confirmedUnit = LogIn(*service, "erdmin", "Demo-2021");
    }
    static void TearDownTestSuite()
    {
        if (service && service->Ready()) {
            EXPECT_EQ(service->Stop(), 0) << service->Log().toStdString();
        }
        delete service;
        service = nullptr;
    }
    void SetUp() override
    {
        LUMIR_REQUIRE_SERVICE(*service);
        ASSERT_FALSE(unit.isEmpty());
        ASSERT_FALSE(statistician.isEmpty());
        ASSERT_FALSE(confirmedUnit.isEmpty());
        watch = std::make_unique<Watch>(service->DatabaseFile());
        before = watch->Now();
    }
    // Nothing was written since SetUp.
    void ExpectUnchanged() const { watch->ExpectUnchangedSince(before); }

    static inline ServiceProcess *service = nullptr;
    // enkh.elit and erdmin are units of aimag 61 (erdmin's report of form 1 is confirmed), narlag one of aimag 45;
    // orkhon is the statistics user of aimag 61.
    static inline QByteArray unit, statistician, confirmedUnit, unitKey, neighbourKey, farKey;
    std::unique_ptr<Watch> watch;
    Watch::Mark before;
};

// A request that must be refused: who sends it, what, and the status and error kind it gets.
struct Refusal {
    const char *Name;
    const char *Who; // "unit", "statistician", "confirmed", "none", "forged", "random"
    QByteArray Method, Path, Body;
    int Status;
    const char *Kind; // the error's kind; null: a confirmation's outcome that says it did nothing
};

TEST_F(HostileClient, RequestsOutsideTheUsersRightsAreRefusedAndChangeNothing)
{
    // What the two may do, to show the refusals below are about rights and not about broken requests.
    {
        const RawReply own = Exchange(*service, Request("GET", "/v1/reports/1/" + unitKey, unit));
        EXPECT_EQ(own.Status, 200) << own.Body.toStdString();
        const RawReply inAimag = Exchange(*service, Request("GET", "/v1/reports/1/" + unitKey, statistician));
        EXPECT_EQ(inAimag.Status, 200) << inAimag.Body.toStdString();
        EXPECT_EQ(inAimag.Body, own.Body);
        EXPECT_FALSE(own.Json().isEmpty());
    }
    // A token of the right shape nobody was given, and the unit's token with one character changed.
    QByteArray forged = unit;
    forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
    const QByteArray random = QByteArray::fromHex(NewRequestId() + NewRequestId())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray confirmOne = R"({"units":[")" + unitKey + R"("],"undo":false})";
    const Refusal cases[] = {
        {"another unit's report, same aimag", "unit", "GET", "/v1/reports/1/" + neighbourKey, {}, 403, "refused"},
        {"another unit's report, other aimag", "unit", "GET", "/v1/reports/1/" + farKey, {}, 403, "refused"},
        {"another unit's last year", "unit", "GET", "/v1/reports/1/" + farKey + "/last-year", {}, 403, "refused"},
        {"a statistician outside the aimag", "statistician", "GET", "/v1/reports/1/" + farKey, {}, 403, "refused"},
        {"a unit confirming its own report", "unit", "POST", "/v1/reports/1/" + unitKey + "/confirm",
         R"({"undo":false})", 200, nullptr},
        {"a unit confirming by the list", "unit", "POST", "/v1/reports/1/confirm", confirmOne, 200, nullptr},
        {"a statistician confirming outside the aimag", "statistician", "POST", "/v1/reports/1/" + farKey + "/confirm",
         R"({"undo":false})", 200, nullptr},
        {"a statistician saving a report", "statistician", "PUT", "/v1/reports/1", SaveBody(6, 5, 1), 403, "refused"},
        {"a unit changing its confirmed report", "confirmed", "PUT", "/v1/reports/1", SaveBody(6, 5, 1), 423, "locked"},
        {"a unit undoing its confirmation", "confirmed", "POST",
         "/v1/reports/1/" + KeyOf(*service, "erdmin").toUtf8() + "/confirm", R"({"undo":true})", 200, nullptr},
        {"a unit listing the users", "unit", "GET", "/v1/users", {}, 403, "refused"},
        {"a unit changing another user's password", "unit", "PUT", "/v1/users/orkhon/password",
         R"({"password":"Taken-2021"})", 403, "refused"},
        {"no token", "none", "GET", "/v1/reports/1/" + unitKey, {}, 401, "unauthorized"},
        {"no token on a save", "none", "PUT", "/v1/reports/1", SaveBody(6, 5, 1), 401, "unauthorized"},
        {"a token changed by one character", "forged", "GET", "/v1/reports/1/" + unitKey, {}, 401, "unauthorized"},
        {"a token changed by one character on a save", "forged", "PUT", "/v1/reports/1", SaveBody(6, 5, 1), 401,
         "unauthorized"},
        {"a random token", "random", "GET", "/v1/reports/1/" + unitKey, {}, 401, "unauthorized"},
        // The unit's copy: pulled, sent from and chosen for by units only, received by statistics users only.
        {"a statistician pulling a copy", "statistician", "POST", "/v1/copy", Registration(), 403, "refused"},
        {"a statistician pushing a report", "statistician", "POST", "/v1/copy/send", SendBody(GridText(6, 5, 1)), 403,
         "refused"},
        {"a statistician taking the server's values",
         "statistician",
         "POST",
         "/v1/conflicts/1/take-server",
         {},
         403,
         "refused"},
        {"a unit receiving a pack", "unit", "POST", "/v1/packs", PackLike, 403, "refused"},
        {"a unit receiving a file that is no pack", "unit", "POST", "/v1/packs", "not even JSON", 403, "refused"},
        {"no token on a pull", "none", "POST", "/v1/copy", Registration(), 401, "unauthorized"},
        {"no token on a send", "none", "POST", "/v1/copy/send", SendBody(GridText(6, 5, 1)), 401, "unauthorized"},
        {"no token on a pack", "none", "POST", "/v1/packs", PackLike, 401, "unauthorized"},
        {"no token on the conflicts", "none", "GET", "/v1/conflicts", {}, 401, "unauthorized"},
        {"a forged token on a send", "forged", "POST", "/v1/copy/send", SendBody(GridText(6, 5, 1)), 401,
         "unauthorized"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray token = QByteArrayView(c.Who) == "unit"           ? unit
                                 : QByteArrayView(c.Who) == "statistician" ? statistician
                                 : QByteArrayView(c.Who) == "confirmed"    ? confirmedUnit
                                 : QByteArrayView(c.Who) == "forged"       ? forged
                                 : QByteArrayView(c.Who) == "random"       ? random
                                                                           : QByteArray();
        const Watch::Mark mark = watch->Now();
        const RawReply r = Exchange(*service, Request(c.Method, c.Path, token, c.Body));
        EXPECT_EQ(r.Status, c.Status) << r.Body.toStdString();
        const QJsonObject answer = r.Json();
        if (c.Kind) {
            // A refusal says why in a sentence.
            EXPECT_EQ(r.Kind().toStdString(), c.Kind) << r.Body.toStdString();
            EXPECT_FALSE(answer.value(QStringLiteral("message")).toString().isEmpty());
        } else {
            // A confirmation answers with its outcome, as the store does: nothing done, and why.
            EXPECT_TRUE(answer.contains(QStringLiteral("done"))) << r.Body.toStdString();
            EXPECT_EQ(answer.value(QStringLiteral("done")).toVariant().toInt(), 0) << r.Body.toStdString();
            EXPECT_TRUE(answer.contains(QStringLiteral("why")) || answer.contains(QStringLiteral("refused")));
        }
        // It carries none of the report's values.
        EXPECT_FALSE(answer.contains(QStringLiteral("values")));
        watch->ExpectUnchangedSince(mark);
    }
    // The tokens that were refused are in no log line, nor is any password.
    const QString log = service->Log();
    EXPECT_FALSE(log.contains(QString::fromUtf8(unit)));
    EXPECT_FALSE(log.contains(QString::fromUtf8(forged)));
    EXPECT_FALSE(log.contains(QStringLiteral("Demo-2021")));
}

TEST_F(HostileClient, MalformedSavesAreRefusedWith400AndChangeNothing)
{
    const struct {
        const char *Name;
        QByteArray Body;
    } cases[] = {
        {"not JSON at all", "values=1"},
        {"JSON cut short", RawSave("1").chopped(20)},
        {"an array, not an object", "[" + RawSave("1") + "]"},
        {"values of the wrong type", SaveBodyOf(QStringLiteral("1,2,3"))},
        {"a grid's size of the wrong type",
         R"({"values": {"rows": "6", "columns": 5, "cells": []}, "lines": "all", "action": "save"})"},
        {"a cell of the wrong type", RawSave(R"("x")")},
        {"a cell that is a list", RawSave("[1]")},
        {"a row of the wrong type",
         R"({"values": {"rows": 1, "columns": 5, "cells": [1,1,1,2,1]}, "lines": "all", "action": "save"})"},
        {"cells that disagree with the size",
         R"({"values": {"rows": 6, "columns": 5, "cells": [[1]]}, "lines": "all", "action": "save"})"},
        {"a grid that is not the form's size", SaveBody(7, 5, 1)},
        {"a number beyond double", RawSave("1e400")},
        {"a number beyond what entry admits", RawSave("1e17")},
        {"a negative one beyond", RawSave("-1e17")},
        {"lines of the wrong type", RawSave("1", R"("lines": 7, "action": "save")")},
        {"an unknown action", RawSave("1", R"("lines": "all", "action": "drop")")},
        {"a save that would confirm", RawSave("1", R"("lines": "all", "action": "confirm")")},
        {"formulas of the wrong type", RawSave("1", R"("formulas": 3, "lines": "all", "action": "save")")},
        {"an unknown field", RawSave("1", R"("lines": "all", "action": "save", "admin": true)")},
        {"an oversized grid", SaveBody(2000, 1000, 0)},
        {"an oversized grid announced, not sent",
         R"({"values": {"rows": 100000, "columns": 100000, "cells": []}, "lines": "all", "action": "save"})"},
        {"an empty body", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Watch::Mark mark = watch->Now();
        const RawReply r = Exchange(*service, Request("PUT", "/v1/reports/1", unit, c.Body));
        EXPECT_EQ(r.Status, 400) << r.Body.toStdString();
        EXPECT_EQ(r.Kind(), QStringLiteral("bad-request")) << r.Body.toStdString();
        EXPECT_FALSE(r.Json().value(QStringLiteral("message")).toString().isEmpty());
        watch->ExpectUnchangedSince(mark);
    }
    // Numbers in paths are checked too.
    for (const QByteArray &path : {QByteArray("/v1/reports/abc/") + unitKey, QByteArray("/v1/reports/1e3/") + unitKey,
                                   QByteArray("/v1/reports/99999999999999999999/") + unitKey}) {
        SCOPED_TRACE(path.toStdString());
        const RawReply r = Exchange(*service, Request("GET", path, unit));
        EXPECT_EQ(r.Status, 400) << r.Body.toStdString();
    }
    // The body the cases were made from is a valid save: they were refused for what they changed in it.
    const RawReply valid = Exchange(*service, Request("PUT", "/v1/reports/1", unit, RawSave("1")));
    EXPECT_EQ(valid.Status, 200) << valid.Body.toStdString();
    EXPECT_TRUE(watch->ChangedSince(before));
}

// A copy's requests are read as strictly as a save: a version that is negative, beyond a whole number or not
// whole, a copy id or key of another shape, a grid whose cells disagree with its size, a field the value does
// not have; each refused with 400 before the store is asked, nothing written.
TEST_F(HostileClient, MalformedCopyRequestsAreRefusedWith400AndChangeNothing)
{
    const QByteArray grid = GridText(6, 5, 1);
    const struct {
        const char *Name;
        QByteArray Path, Body;
    } cases[] = {
        {"a send that is not JSON", "/v1/copy/send", "formKey=1"},
        {"an empty send", "/v1/copy/send", ""},
        {"a negative base", "/v1/copy/send", SendBody(grid, "-1")},
        {"a base beyond a whole number", "/v1/copy/send", SendBody(grid, "4294967296")},
        {"a huge base", "/v1/copy/send", SendBody(grid, "1e308")},
        {"a base that is not whole", "/v1/copy/send", SendBody(grid, "0.5")},
        {"a base as text", "/v1/copy/send", SendBody(grid, "\"0\"")},
        {"a negative copy version", "/v1/copy/send", SendBody(grid, "0", "-2147483648")},
        {"a copy id too short", "/v1/copy/send", SendBody(grid, "0", "1", "\"abc\"")},
        {"a copy id with a quote", "/v1/copy/send", SendBody(grid, "0", "1", "\"copy_0123456789'--\"")},
        {"a copy id too long", "/v1/copy/send", SendBody(grid, "0", "1", "\"" + QByteArray(65, 'a') + "\"")},
        {"cells that disagree with the size", "/v1/copy/send",
         SendBody(R"({"rows": 6, "columns": 5, "cells": [[1,1,1,1,1]]})")},
        {"a cell beyond what entry admits", "/v1/copy/send",
         SendBody(R"({"rows": 1, "columns": 1, "cells": [[1e17]]})")},
        {"an oversized grid announced", "/v1/copy/send",
         SendBody(R"({"rows": 100000, "columns": 100000, "cells": []})")},
        {"a send naming its unit", "/v1/copy/send",
         SendBody(grid, "0", "1", "\"copy_0123456789abcdef\"", R"(, "unit": ")" + farKey + "\"")},
        {"a send without its base", "/v1/copy/send",
         R"({"formKey": 1, "values": )" + grid + R"(, "copyId": "copy_0123456789abcdef", "copyVersion": 1})"},
        {"a key of 31 bytes", "/v1/copy", Registration("\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==\"")},
        {"a key in another alphabet", "/v1/copy", Registration("\"-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s=\"")},
        {"a key that is not base64", "/v1/copy", Registration("\"'; drop table LUMIRCOPYKEY; --\"")},
        {"a key as a number", "/v1/copy", Registration("7")},
        {"a body for taking the server's values", "/v1/conflicts/1/take-server", R"({"form": 2})"},
        {"a form that is no number", "/v1/conflicts/x/take-server", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Watch::Mark mark = watch->Now();
        const RawReply r = Exchange(*service, Request("POST", c.Path, unit, c.Body));
        EXPECT_EQ(r.Status, 400) << r.Body.toStdString();
        EXPECT_EQ(r.Kind(), QStringLiteral("bad-request")) << r.Body.toStdString();
        EXPECT_FALSE(r.Json().value(QStringLiteral("message")).toString().isEmpty());
        watch->ExpectUnchangedSince(mark);
    }
    for (const QByteArray &query : {QByteArray("form=-1"), QByteArray("form=abc"), QByteArray("open=2"),
                                    QByteArray("cells=yes"), QByteArray("unit=%27%3Bdrop")}) {
        SCOPED_TRACE(query.toStdString());
        const RawReply r = Exchange(*service, Request("GET", "/v1/conflicts?" + query, statistician));
        EXPECT_EQ(r.Status, 400) << r.Body.toStdString();
    }
    ExpectUnchanged();
}

TEST_F(HostileClient, AReplayedChangingRequestChangesNothing)
{
    const QByteArray id = NewRequestId();
    const RawReply first = Exchange(*service, Request("PUT", "/v1/reports/1", unit, SaveBody(6, 5, 3), id));
    ASSERT_EQ(first.Status, 200) << first.Body.toStdString();
    const int audits = Count(*service, QStringLiteral("select count(*) from LUMIRAUDIT"));
    EXPECT_GT(audits, 0);
    EXPECT_TRUE(watch->ChangedSince(before)); // the first one was saved
    const Watch::Mark saved = watch->Now();

    // The same bytes again, then the same id with other values: both refused, nothing written, no audit row.
    for (const QByteArray &body : {SaveBody(6, 5, 3), SaveBody(6, 5, 4)}) {
        const RawReply again = Exchange(*service, Request("PUT", "/v1/reports/1", unit, body, id));
        EXPECT_EQ(again.Status, 409) << again.Body.toStdString();
        EXPECT_EQ(again.Kind(), QStringLiteral("replayed"));
        watch->ExpectUnchangedSince(saved);
    }
    // A changing request without an id at all, and one whose id is not of the allowed shape.
    for (const QByteArray &bad : {QByteArray("-"), QByteArray("short"), QByteArray("has spaces in it, 1234567890")}) {
        SCOPED_TRACE(bad.toStdString());
        const RawReply r = Exchange(*service, Request("PUT", "/v1/reports/1", unit, SaveBody(6, 5, 5), bad));
        EXPECT_EQ(r.Status, 400) << r.Body.toStdString();
        watch->ExpectUnchangedSince(saved);
    }
}

TEST_F(HostileClient, AnOversizedBodyIsRefusedWith413)
{
    // The head announces 40 MiB; the service refuses on the head, without taking them all.
    const std::unique_ptr<QSslSocket> socket = Connect(*service);
    ASSERT_TRUE(socket);
    QByteArray head = "PUT /v1/reports/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + unit +
                      "\r\nX-Lumir-Request: " + NewRequestId() +
                      "\r\nContent-Type: application/json\r\nContent-Length: 41943040\r\n\r\n";
    socket->write(head + R"({"values": [[)" + QByteArray(1 << 20, '1'));
    socket->flush();
    const RawReply r = Parse(ReadToClose(*socket, 30000));
    EXPECT_EQ(r.Status, 413) << r.Head.toStdString();
    ExpectUnchanged();
}

TEST_F(HostileClient, ASlowClientIsCutOffAndOthersAreStillServed)
{
    const std::unique_ptr<QSslSocket> slow = Connect(*service);
    ASSERT_TRUE(slow);
    const QByteArray head = Request("PUT", "/v1/reports/1", unit, SaveBody(6, 5, 9));
    QElapsedTimer t;
    t.start();
    // A byte every 300 ms: the whole head would take minutes; the service closes after its 15 seconds.
    qsizetype sent = 0;
    bool answeredMeanwhile = false;
    while (slow->state() == QAbstractSocket::ConnectedState && t.elapsed() < 40000 && sent < head.size()) {
        slow->write(head.mid(sent++, 1));
        slow->flush();
        slow->waitForReadyRead(300);
        if (!answeredMeanwhile && t.elapsed() > 2000) {
            // Another client is answered while the slow one dawdles.
            const RawReply other = Exchange(*service, Request("GET", "/v1/session", unit));
            EXPECT_EQ(other.Status, 200) << other.Body.toStdString();
            answeredMeanwhile = true;
        }
    }
    const QByteArray got = slow->readAll();
    EXPECT_NE(slow->state(), QAbstractSocket::ConnectedState) << "still connected after " << t.elapsed() << " ms";
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_LT(sent, head.size());
    EXPECT_TRUE(answeredMeanwhile);
    // Whatever it said on closing (a 408, or nothing), it saved nothing.
    EXPECT_NE(Parse(got).Status, 200);
    ExpectUnchanged();
}

// The body's time is its length at the slowest rate the service waits for, on top of the head's 15 seconds:
// a body that trickles far slower than its length allows is cut off, a large one over a slow but steady link
// (longer in all than the head's limit) is taken.
TEST_F(HostileClient, ABodyGetsTheTimeItsLengthTakesAndNoMore)
{
    {
        const std::unique_ptr<QSslSocket> slow = Connect(*service);
        ASSERT_TRUE(slow);
        const QByteArray request = Request("PUT", "/v1/reports/1", unit, SaveBody(6, 5, 9));
        const qsizetype bodyAt = request.indexOf("\r\n\r\n") + 4;
        slow->write(request.left(bodyAt));
        slow->flush();
        QElapsedTimer t;
        t.start();
        qsizetype sent = bodyAt;
        while (slow->state() == QAbstractSocket::ConnectedState && t.elapsed() < 40000 && sent < request.size()) {
            slow->write(request.mid(sent++, 1));
            slow->flush();
            slow->waitForReadyRead(300);
        }
        EXPECT_NE(slow->state(), QAbstractSocket::ConnectedState) << "still connected after " << t.elapsed() << " ms";
        EXPECT_LT(t.elapsed(), 30000);
        EXPECT_LT(sent, request.size());
        ExpectUnchanged();
    }
    // About 480 KiB (the save padded with spaces, which JSON allows) in 24 KiB pieces every 0.8 s: some 16 s in
    // all, within the 15 s plus 30 s its length is given.
    QByteArray body = SaveBody(6, 5, 7);
    body.insert(body.indexOf('{') + 1, QByteArray(480 * 1024, ' '));
    const QByteArray request = Request("PUT", "/v1/reports/1", unit, body);
    const std::unique_ptr<QSslSocket> steady = Connect(*service);
    ASSERT_TRUE(steady);
    QElapsedTimer t;
    t.start();
    const qsizetype piece = 24 * 1024;
    for (qsizetype at = 0; at < request.size() && steady->state() == QAbstractSocket::ConnectedState; at += piece) {
        steady->write(request.mid(at, piece));
        steady->flush();
        steady->waitForBytesWritten(5000);
        if (at + piece < request.size())
            QThread::msleep(800);
    }
    const RawReply r = Parse(ReadToClose(*steady, 30000));
    EXPECT_GT(t.elapsed(), 15000) << "the body came faster than the head's limit: the case shows nothing";
    EXPECT_EQ(r.Status, 200) << r.Head.toStdString() << r.Body.toStdString();
}

TEST_F(HostileClient, PlainHttpOnTheTlsPortGetsNoHttpAnswer)
{
    QTcpSocket plain;
    plain.connectToHost(QStringLiteral("127.0.0.1"), service->Port());
    ASSERT_TRUE(plain.waitForConnected(10000));
    plain.write("GET /v1/reports/1/" + unitKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + unit +
                "\r\nConnection: close\r\n\r\n");
    plain.flush();
    QElapsedTimer t;
    t.start();
    const QByteArray got = ReadToClose(plain, 20000);
    EXPECT_FALSE(got.contains("HTTP/")) << got.toStdString();
    EXPECT_FALSE(got.contains("61")) << "a value or a key came back in the clear";
    EXPECT_NE(plain.state(), QAbstractSocket::ConnectedState);
    EXPECT_LT(t.elapsed(), 15000);
    ExpectUnchanged();
}

TEST_F(HostileClient, AClientRefusesACertificateFromAnotherAuthority)
{
    // The service with a certificate for the right names, signed by an authority the client does not trust.
    ServiceOptions other;
    other.Cert = lumir::test::Certificates().OtherServerCert;
    other.Key = lumir::test::Certificates().OtherServerKey;
    ServiceProcess impostor(other);
    LUMIR_REQUIRE_SERVICE(impostor);
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(service->CaFile()));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), impostor.Port());
    EXPECT_FALSE(socket.waitForEncrypted(15000));
    EXPECT_FALSE(socket.isEncrypted());
    // With its own authority the same client gets in: the refusal was about the signer.
    QSslSocket trusting;
    config.setCaCertificates(QSslCertificate::fromPath(lumir::test::Certificates().OtherCa));
    trusting.setSslConfiguration(config);
    trusting.connectToHostEncrypted(QStringLiteral("127.0.0.1"), impostor.Port());
    EXPECT_TRUE(trusting.waitForEncrypted(15000)) << trusting.errorString().toStdString();
}

// A server of its own whose tokens live four seconds (long enough for a login and a read under the sanitizers).
TEST(HostileClientShortTokens, AnExpiredTokenIsRefusedAndChangesNothing)
{
    ServiceOptions options;
    options.Extra = {QStringLiteral("--token-life"), QStringLiteral("4")};
    ServiceProcess service(options);
    LUMIR_REQUIRE_SERVICE(service);
    const QByteArray key = KeyOf(service, "enkh.elit").toUtf8();
    const QByteArray token = LogIn(service, "enkh.elit", "Demo-2021");
    ASSERT_FALSE(token.isEmpty());
    const RawReply fresh = Exchange(service, Request("GET", "/v1/reports/1/" + key, token));
    EXPECT_EQ(fresh.Status, 200) << fresh.Body.toStdString();
    const Watch watch(service.DatabaseFile());
    const Watch::Mark before = watch.Now();
    // Bounded: at most twenty seconds for a life of four.
    QElapsedTimer t;
    t.start();
    RawReply late;
    do {
        QThread::msleep(500);
        late = Exchange(service, Request("GET", "/v1/reports/1/" + key, token));
    } while (late.Status == 200 && t.elapsed() < 20000);
    EXPECT_EQ(late.Status, 401) << late.Body.toStdString();
    EXPECT_GE(t.elapsed(), 1000); // not refused at once: it lived first
    const RawReply save = Exchange(service, Request("PUT", "/v1/reports/1", token, SaveBody(6, 5, 7)));
    EXPECT_EQ(save.Status, 401) << save.Body.toStdString();
    watch.ExpectUnchangedSince(before);
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace
