// The client store's side of the wire, against a transport that answers as told: what it sends (the token,
// a fresh id on every changing request and none on reads, lastYear=1 on the scope group's reads while last
// year is read), how it reads the login's answers (401 and 429 with the wait), and how every error the service
// can give comes back as the StoreError of its kind with the service's sentence, a session the service ended
// is over here too, and a reply it cannot read or a service out of reach is said so rather than read as nothing.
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
