// The client store's side of the wire, against a transport that answers as told: what it sends (the token,
// a fresh id on every changing request and none on reads, lastYear=1 on the scope group's reads while last
// year is read), how it reads the login's answers (401 and 429 with the wait), and how every error the service
// can give comes back as the StoreError of its kind with the service's sentence, a session the service ended
// is over here too, and a reply it cannot read or a service out of reach is said so rather than read as nothing;
// the copy's requests, and the malformed ones refused before they are sent.
#include "remote/RemoteReportStore.h"
#include "remote/StoreJson.h"

#include <QSet>
#include <deque>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

ServiceReply Reply(int Status, const QByteArray &Body)
{
    ServiceReply r;
    r.Status = Status;
    r.Body = Body;
    return r;
}

class ScriptedTransport final : public ServiceTransport {
public:
    std::deque<ServiceReply> Replies; // answered in order; none left: 500
    std::vector<ServiceRequest> Seen;
    bool Away = false;

    ServiceReply Send(const ServiceRequest &Request) override
    {
        Seen.push_back(Request);
        if (Away)
            throw StoreError(StoreErrorKind::Unavailable, QStringLiteral("Сервистэй холбогдож чадсангүй."));
        if (Replies.empty())
            return Reply(500, R"({"error":"server","message":"script ran out","details":""})");
        ServiceReply r = Replies.front();
        Replies.pop_front();
        return r;
    }
    QString Address() const override { return QStringLiteral("https://script"); }
};

QByteArray LoginReply()
{
    StoreSession s;
    s.LoggedIn = true;
    s.UserKey = QStringLiteral("61040101001");
    s.Name = QStringLiteral("enkh.elit");
    s.OrgKey = 1;
    s.Aimag = 61;
    return JsonBytes({{QStringLiteral("token"), QStringLiteral("tok-123")},
                      {QStringLiteral("expires"), QStringLiteral("2021-06-01T17:00:00Z")},
                      {QStringLiteral("year"), 2021},
                      {QStringLiteral("session"), ToJson(s)}});
}

struct Fixture {
    ScriptedTransport *wire;
    std::unique_ptr<RemoteReportStore> store;
    Fixture()
    {
        auto t = std::make_unique<ScriptedTransport>();
        wire = t.get();
        store = std::make_unique<RemoteReportStore>(std::move(t));
    }
    void LogIn()
    {
        wire->Replies.push_back(Reply(200, LoginReply()));
        ASSERT_TRUE(store->LogIn(QStringLiteral("enkh.elit"), QStringLiteral("pw"), false).Done);
    }
};

TEST(RemoteReportStore, SendsTheTokenAFreshIdOnChangesAndLastYearOnTheScopeReads)
{
    Fixture f;
    f.LogIn();
    ASSERT_EQ(f.wire->Seen.size(), 1u);
    EXPECT_TRUE(f.wire->Seen[0].Token.isEmpty());
    EXPECT_EQ(f.wire->Seen[0].Path, QStringLiteral("/v1/login"));
    EXPECT_EQ(f.store->WorkingYear(), 2021);
    EXPECT_EQ(f.store->Session().Aimag, 61);

    f.wire->Replies = {Reply(200, R"({"done":0,"refused":[]})"), Reply(200, R"({"done":0,"refused":[]})"),
                       Reply(200, R"({"formKey":1,"listed":true,"units":[]})"),
                       Reply(200, R"({"formKey":1,"listed":true,"units":[]})"), Reply(200, R"({"forms":[]})")};
    f.store->Confirm(1, {QStringLiteral("61040101004")}, false);
    f.store->Confirm(1, {QStringLiteral("61040101004")}, false);
    f.store->ReadScope(1);
    {
        const ReadingLastYear last(*f.store);
        f.store->ReadScope(1);
        f.store->UnitForms();
    }
    const std::vector<ServiceRequest> &s = f.wire->Seen;
    ASSERT_EQ(s.size(), 6u);
    QSet<QByteArray> ids;
    for (std::size_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(s[i].Method, "POST");
        EXPECT_EQ(s[i].Token, "tok-123");
        EXPECT_GE(s[i].RequestId.size(), 16);
        EXPECT_LE(s[i].RequestId.size(), 64);
        for (const char c : s[i].RequestId)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
        ids << s[i].RequestId;
    }
    EXPECT_EQ(ids.size(), 2); // a fresh id each time
    EXPECT_TRUE(s[3].RequestId.isEmpty());
    EXPECT_FALSE(s[3].Query.hasQueryItem(QStringLiteral("lastYear")));
    EXPECT_EQ(s[4].Query.queryItemValue(QStringLiteral("lastYear")), QStringLiteral("1"));
    EXPECT_FALSE(s[5].Query.hasQueryItem(QStringLiteral("lastYear"))); // the unit's forms are not the scope group
}

TEST(RemoteReportStore, ReadsTheLoginsRefusalsAsOutcomes)
{
    Fixture f;
    f.wire->Replies = {Reply(401, R"({"error":"unauthorized","message":"x","details":"","wait":30,"paused":false})"),
                       Reply(429, R"({"error":"too-many","message":"x","details":"","wait":25,"paused":true})")};
    const LoginOutcome wrong = f.store->LogIn(QStringLiteral("a"), QStringLiteral("b"), false);
    EXPECT_FALSE(wrong.Done);
    EXPECT_FALSE(wrong.Paused);
    EXPECT_EQ(wrong.Wait, 30);
    const LoginOutcome paused = f.store->LogIn(QStringLiteral("a"), QStringLiteral("b"), false);
    EXPECT_FALSE(paused.Done);
    EXPECT_TRUE(paused.Paused);
    EXPECT_EQ(paused.Wait, 25);
    EXPECT_FALSE(f.store->Session().LoggedIn);
}

struct WireError {
    int status;
    const char *kind;
    StoreErrorKind expected;
};

class RemoteErrors : public testing::TestWithParam<WireError> {};

TEST_P(RemoteErrors, ComeBackAsTheirKindWithTheServicesSentence)
{
    const WireError &w = GetParam();
    Fixture f;
    f.LogIn();
    const QString sentence = QStringLiteral("Тайланг Бат 2021-06-01 баталгаажуулсан.");
    f.wire->Replies.push_back(Reply(w.status, JsonBytes({{QStringLiteral("error"), QString::fromLatin1(w.kind)},
                                                         {QStringLiteral("message"), sentence},
                                                         {QStringLiteral("details"), QStringLiteral("Үйлдэл: x")}})));
    try {
        f.store->SaveReport(ReportInfo(), EntryGrid(1, 1));
        FAIL() << "no error";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), w.expected);
        EXPECT_EQ(e.Message(), sentence);
        EXPECT_EQ(e.Details(), QStringLiteral("Үйлдэл: x"));
    }
    // Only the service's end of the session ends it here.
    EXPECT_EQ(f.store->Session().LoggedIn, w.status != 401);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RemoteErrors,
                         testing::Values(WireError{403, "refused", StoreErrorKind::Refused},
                                         WireError{401, "unauthorized", StoreErrorKind::Refused},
                                         WireError{404, "not-found", StoreErrorKind::NotFound},
                                         WireError{423, "locked", StoreErrorKind::Locked},
                                         WireError{409, "conflict", StoreErrorKind::Conflict},
                                         WireError{409, "replayed", StoreErrorKind::Conflict},
                                         WireError{503, "unavailable", StoreErrorKind::Unavailable},
                                         WireError{500, "server", StoreErrorKind::Server},
                                         WireError{500, "program-fault", StoreErrorKind::ProgramFault},
                                         WireError{400, "bad-request", StoreErrorKind::ProgramFault},
                                         WireError{429, "too-many", StoreErrorKind::Refused}),
                         [](const testing::TestParamInfo<WireError> &Info) {
                             std::string name = Info.param.kind;
                             std::erase(name, '-');
                             return name;
                         });

TEST(RemoteReportStore, AReplyItCannotReadIsTheServicesFaultNotNothing)
{
    Fixture f;
    f.LogIn();
    struct Case {
        const char *label;
        ServiceReply reply;
    };
    const Case cases[] = {
        {"not JSON", Reply(200, "<html>proxy</html>")},
        {"wrong type", Reply(200, R"({"forms":"none"})")},
        {"missing field", Reply(200, R"({})")},
        {"an error reply of no kind", Reply(502, "Bad Gateway")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        f.wire->Replies.push_back(c.reply);
        try {
            f.store->UnitForms();
            ADD_FAILURE() << "read as a list";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Server);
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    // A body too large for the service (413 from its HTTP layer, no JSON) is refused with a sentence.
    f.wire->Replies.push_back(Reply(413, ""));
    try {
        f.store->SaveReport(ReportInfo(), EntryGrid(1, 1));
        ADD_FAILURE() << "saved";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

TEST(RemoteReportStore, AServiceOutOfReachIsUnavailableAndAvailableSaysNo)
{
    Fixture f;
    f.LogIn();
    f.wire->Away = true;
    EXPECT_FALSE(f.store->Available());
    for (const auto &run : std::vector<std::function<void()>>{
             [&] { f.store->Connect(); }, [&] { f.store->UnitForms(); }, [&] { f.store->ReadScope(1); }}) {
        try {
            run();
            ADD_FAILURE() << "answered";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Unavailable);
        }
    }
    // The logout cannot be told to the service; the session is over here all the same.
    f.store->LogOut();
    EXPECT_FALSE(f.store->Session().LoggedIn);
}

} // namespace

namespace {

// The copy's requests: each goes to its route with its body as the service reads it (a pack as its own bytes),
// the answers come back as values, an answer that contradicts itself is the service's fault, and a request the
// service would refuse as malformed is refused here as the store refuses it, without being sent.
TEST(RemoteReportStore, TheCopysRequestsGoAsTheServiceReadsThemAndMalformedOnesNotAtAll)
{
    Fixture f;
    f.LogIn();
    ReportSend send;
    send.FormKey = 3;
    send.Values = EntryGrid(2, 2);
    send.Values.SetValue(1, 2, 4.25);
    send.Base = 6;
    send.CopyId = QStringLiteral("copy_0123456789abcdef");
    send.CopyVersion = 2;

    struct Malformed {
        const char *label;
        ReportSend send;
    };
    std::vector<Malformed> malformed(5, Malformed{"", send});
    malformed[0] = {"a copy id too short", send};
    malformed[0].send.CopyId = QStringLiteral("copy");
    malformed[1] = {"a copy id with a quote", send};
    malformed[1].send.CopyId = QStringLiteral("copy_0123456789'--");
    malformed[2] = {"a negative base", send};
    malformed[2].send.Base = -1;
    malformed[3] = {"a negative copy version", send};
    malformed[3].send.CopyVersion = -1;
    malformed[4] = {"no form", send};
    malformed[4].send.FormKey = 0;
    const std::size_t sent = f.wire->Seen.size();
    for (const Malformed &m : malformed) {
        SCOPED_TRACE(m.label);
        try {
            f.store->SendReport(m.send);
            ADD_FAILURE() << "sent";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    for (const CopyRegistration &r : {CopyRegistration{QStringLiteral("short"), QByteArray(32, 'k')},
                                      CopyRegistration{send.CopyId, QByteArray(31, 'k')}}) {
        try {
            f.store->PullCopy(r);
            ADD_FAILURE() << "pulled";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
        }
    }
    EXPECT_EQ(f.wire->Seen.size(), sent);

    // A send, and the conflict it met.
    SendResult conflict;
    conflict.FormKey = 3;
    conflict.State = SendState::Conflict;
    conflict.Version = 8;
    conflict.ConflictKey = 12;
    conflict.Why = QStringLiteral("1 нүд ялгаатай");
    conflict.Server = EntryGrid(2, 2);
    f.wire->Replies.push_back(Reply(200, JsonBytes(ToJson(conflict))));
    const SendResult got = f.store->SendReport(send);
    EXPECT_EQ(got.State, SendState::Conflict);
    EXPECT_EQ(got.ConflictKey, 12);
    EXPECT_EQ(got.Version, 8);
    ASSERT_TRUE(got.Server.has_value());
    const ServiceRequest &posted = f.wire->Seen.back();
    EXPECT_EQ(posted.Method, "POST");
    EXPECT_EQ(posted.Path, QStringLiteral("/v1/copy/send"));
    EXPECT_FALSE(posted.RequestId.isEmpty());
    EXPECT_EQ(posted.Token, QByteArray("tok-123"));
    const ReportSend read = FromJson<ReportSend>(ParseJsonObject(posted.Body), JsonPlace{});
    EXPECT_EQ(read.Base, 6);
    EXPECT_EQ(read.CopyVersion, 2);
    EXPECT_EQ(read.Values.Value(1, 2), 4.25);

    // The pack goes as its own bytes, whitespace and all.
    const QByteArray pack = "{ \"format\" : \"lumir-pack\" ,\n \"version\": 1 }";
    SendResult stored;
    stored.FormKey = 3;
    stored.State = SendState::Sent;
    f.wire->Replies.push_back(
        Reply(200, JsonBytes({{QStringLiteral("results"), QJsonArray{ToJson(stored), ToJson(conflict)}}})));
    const std::vector<SendResult> results = f.store->ReceivePack(pack);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].State, SendState::Sent);
    EXPECT_EQ(results[1].State, SendState::Conflict);
    EXPECT_EQ(f.wire->Seen.back().Path, QStringLiteral("/v1/packs"));
    EXPECT_EQ(f.wire->Seen.back().Body, pack);

    // The conflicts' query as the route reads it; the unit only when one is named.
    f.wire->Replies.push_back(Reply(200, R"({"conflicts":[]})"));
    EXPECT_TRUE(f.store->Conflicts(ConflictQuery{7, QString(), false, false}).empty());
    const ServiceRequest &asked = f.wire->Seen.back();
    EXPECT_EQ(asked.Method, "GET");
    EXPECT_TRUE(asked.RequestId.isEmpty());
    EXPECT_EQ(asked.Query.queryItemValue(QStringLiteral("form")), QStringLiteral("7"));
    EXPECT_EQ(asked.Query.queryItemValue(QStringLiteral("open")), QStringLiteral("0"));
    EXPECT_EQ(asked.Query.queryItemValue(QStringLiteral("cells")), QStringLiteral("0"));
    EXPECT_FALSE(asked.Query.hasQueryItem(QStringLiteral("unit")));
    f.wire->Replies.push_back(Reply(200, R"({"conflicts":[]})"));
    f.store->Conflicts(ConflictQuery{0, QStringLiteral("61040101001"), true, true});
    EXPECT_EQ(f.wire->Seen.back().Query.queryItemValue(QStringLiteral("unit")), QStringLiteral("61040101001"));
    EXPECT_EQ(f.wire->Seen.back().Query.queryItemValue(QStringLiteral("open")), QStringLiteral("1"));

    f.wire->Replies.push_back(Reply(204, {}));
    f.store->TakeServerVersion(3);
    EXPECT_EQ(f.wire->Seen.back().Path, QStringLiteral("/v1/conflicts/3/take-server"));
    EXPECT_EQ(f.wire->Seen.back().Method, "POST");

    // A conflict without its record is no answer the client can act on.
    conflict.ConflictKey = 0;
    f.wire->Replies.push_back(Reply(200, JsonBytes(ToJson(conflict))));
    try {
        f.store->SendReport(send);
        ADD_FAILURE() << "read";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Server);
    }
}

} // namespace
