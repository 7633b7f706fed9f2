/*
 * Runs the report store against the service's /v1/ JSON interface, one transport request per
 * method. Make shapes a request, Ask adds the session token, and SendTo sends it and turns every
 * non-2xx reply into a StoreError. The reply's fields are then read inside Reading, so a malformed
 * reply becomes a Server error and not a JSON refusal. The state shared across calls is m_token
 * and m_session (set by LogIn, cleared by LogOut or by any 401 while logged in), the cached
 * m_year, and m_lastYear, which adds lastYear=1 to the scope, sum, region and submission queries
 * until it is switched off or LogOut runs.
 */
#include "RemoteReportStore.h"

#include "StoreJson.h"

#include <QRandomGenerator>
#include <QUrl>
#include <limits>

namespace lumir {

namespace {

QString S(const char *Latin1)
{
    return QString::fromLatin1(Latin1);
}

QString Number(int Value)
{
    return QString::number(Value);
}

// A fresh id for a changing request (X-Lumir-Request): 24 random bytes, base64url.
QByteArray NewRequestId()
{
    QByteArray bytes(24, Qt::Uninitialized);
    // 24 bytes fill exactly six 32-bit words; base64url without padding gives 32 characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The replies' values are read with the limits of what the service may send: stored grids keep whatever the
// database holds (finite), lists as long as the data is.
JsonPlace ReplyPlace()
{
    // Every limit is raised to its type's maximum, so a reply is refused only for its shape or
    // type, never for a size the service accepted.
    JsonLimits limits;
    limits.MaxCellMagnitude = std::numeric_limits<double>::max();
    limits.MaxListItems = std::numeric_limits<int>::max();
    limits.MaxGridCells = std::numeric_limits<int>::max();
    limits.MaxTextLength = std::numeric_limits<int>::max();
    return {QString(), limits};
}

StoreErrorKind KindOfWire(const QString &Kind, int Status)
{
    // Known wire kinds map directly; "unauthorized" and "too-many" both become Refused, and
    // "replayed" joins "conflict".
    if (Kind == QLatin1String("refused") || Kind == QLatin1String("unauthorized") || Kind == QLatin1String("too-many"))
        return StoreErrorKind::Refused;
    if (Kind == QLatin1String("not-found"))
        return StoreErrorKind::NotFound;
    if (Kind == QLatin1String("locked"))
        return StoreErrorKind::Locked;
    if (Kind == QLatin1String("conflict") || Kind == QLatin1String("replayed"))
        return StoreErrorKind::Conflict;
    if (Kind == QLatin1String("unavailable"))
        return StoreErrorKind::Unavailable;
    if (Kind == QLatin1String("server"))
        return StoreErrorKind::Server;
    if (Kind == QLatin1String("program-fault") || Kind == QLatin1String("bad-request"))
        return StoreErrorKind::ProgramFault;
    // A reply of no kind we know: by its status.
    if (Status == 413)
        return StoreErrorKind::Refused;
    if (Status == 503)
        return StoreErrorKind::Unavailable;
    return StoreErrorKind::Server;
}

// A StreamRow over one row of the service's reply.
class ReplyRow final : public StreamRow {
public:
    // Holds only a reference; each ReplyRow lives for a single Visit call while the row vector it
    // points into stays alive.
    explicit ReplyRow(const StreamedRow &Row) : m_row(Row) {}
    bool IsNull(int Field) const override
    {
        // A field outside the lists reads as null, with 0 as its number and empty bytes, so a
        // short row never reads out of range.
        return Field < 0 || std::size_t(Field) >= m_row.Null.size() || m_row.Null[std::size_t(Field)];
    }
    double Number(int Field) const override
    {
        return Field < 0 || std::size_t(Field) >= m_row.Numbers.size() ? 0 : m_row.Numbers[std::size_t(Field)];
    }
    std::string_view Bytes(int Field) const override
    {
        if (Field < 0 || std::size_t(Field) >= m_row.Texts.size())
            return {};
        const QByteArray &t = m_row.Texts[std::size_t(Field)];
        return {t.constData(), std::size_t(t.size())};
    }

private:
    const StreamedRow &m_row;
};

} // namespace

RemoteReportStore::RemoteReportStore(std::unique_ptr<ServiceTransport> Transport) : m_transport(std::move(Transport)) {}

RemoteReportStore::~RemoteReportStore()
{
    // The session ends with the store; a service out of reach lets it run out by itself.
    try {
        // LogOut already swallows StoreError from the transport; catch-all keeps any other
        // exception from leaving a destructor.
        LogOut();
    } catch (...) {
    }
}

// ----- Requests -----

namespace {

struct Sent {
    ServiceReply Reply;
    // Filled only for a 2xx status or one the caller listed as expected.
    QJsonObject Body; // the reply's JSON; empty for 204
};

} // namespace

// Sends one request and returns the reply of a 2xx status; any other status is the StoreError it words
// (Expected: statuses the caller reads itself).
static Sent SendTo(ServiceTransport &Transport, ServiceRequest Request, QByteArray &Token, StoreSession &Session,
                   std::initializer_list<int> Expected = {})
{
    // The request is taken by value and sent as it stands; the caller has already set the token
    // and the id.
    Sent sent;
    sent.Reply = Transport.Send(Request);
    const int status = sent.Reply.Status;
    QJsonObject body;
    bool parsed = true;
    try {
        // A body that is not JSON is tolerated at first, because an error reply (an HTML 502 page,
        // for instance) must still be worded from its status.
        body = ParseJsonObject(sent.Reply.Body);
    } catch (const JsonRefusal &) {
        parsed = false;
    }
    const bool expected = std::find(Expected.begin(), Expected.end(), status) != Expected.end();
    // For a status the caller reads itself, the body must still be JSON, since the caller reads
    // fields such as "wait" from it.
    if ((status >= 200 && status < 300) || expected) {
        if (!parsed)
            throw StoreError(StoreErrorKind::Server, QStringLiteral("Сервисийн хариу JSON биш байна."),
                             QStringLiteral("Үйлдэл: %1 %2").arg(QString::fromLatin1(Request.Method), Request.Path));
        sent.Body = body;
        return sent;
    }
    const QString kind = body.value(S("error")).toString();
    QString message = body.value(S("message")).toString();
    const QString details = body.value(S("details")).toString();
    // A session the service no longer knows (expired, ended) is over here too.
    if (status == 401 && !Token.isEmpty()) {
        Token.clear();
        Session = StoreSession{};
    }
    // A 413 usually comes from a body limit before the service's own code, so its body carries no
    // sentence and this one is supplied.
    if (status == 413 && message.isEmpty())
        message = QStringLiteral("Илгээх өгөгдөл сервисийн хүлээн авах хэмжээнээс их байна.");
    const StoreErrorKind storeKind = KindOfWire(kind, status);
    // Failing both, the kind's general text is used, so a StoreError always has a message.
    if (message.isEmpty())
        message = StoreErrorKindText(storeKind);
    // Without details from the service, the method, path and status are given instead, such as
    // "Үйлдэл: GET /v1/forms (500)".
    throw StoreError(
        storeKind, message,
        details.isEmpty()
            ? QStringLiteral("Үйлдэл: %1 %2 (%3)").arg(QString::fromLatin1(Request.Method), Request.Path).arg(status)
            : details);
}

namespace {

ServiceRequest Make(const char *Method, const QString &Path, const QUrlQuery &Query = {},
                    const QJsonObject *Body = nullptr)
{
    ServiceRequest r;
    r.Method = Method;
    // Every path is placed under /v1/, so Path "forms/3" becomes "/v1/forms/3".
    r.Path = QStringLiteral("/v1/") + Path;
    r.Query = Query;
    if (Body)
        r.Body = JsonBytes(*Body);
    // Every method other than GET, including HEAD, gets a fresh id here, so a request that is
    // resent through the same ServiceRequest keeps its id.
    if (r.Method != "GET")
        r.RequestId = NewRequestId();
    return r;
}

// Each field is read at its own JsonPlace, so a refusal names the field that failed.
template <typename T> T Read(const QJsonObject &Body, const char *Field)
{
    return FromJson<T>(Body.value(S(Field)), ReplyPlace().At(S(Field)));
}

bool Flag(const QJsonObject &Body, const char *Field)
{
    JsonPlace place = ReplyPlace().At(S(Field));
    const QJsonValue v = Body.value(S(Field));
    if (!v.isBool())
        place.Refuse(QStringLiteral("true эсвэл false байх ёстой"));
    return v.toBool();
}

int Whole(const QJsonObject &Body, const char *Field)
{
    JsonPlace place = ReplyPlace().At(S(Field));
    const QJsonValue v = Body.value(S(Field));
    // A missing or non-numeric field gives NaN, and the isDouble test refuses it. 3.0 reads as 3,
    // while 2.5 or 3e10 are refused.
    const double x = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!v.isDouble() || x != std::floor(x) || x < std::numeric_limits<int>::min() ||
        x > std::numeric_limits<int>::max())
        place.Refuse(QStringLiteral("бүхэл тоо байх ёстой"));
    return int(x);
}

template <typename T> std::vector<T> List(const QJsonObject &Body, const char *Field)
{
    return ListFromJson<T>(Body.value(S(Field)), ReplyPlace().At(S(Field)));
}

template <typename T> std::optional<std::vector<T>> OptionalList(const QJsonObject &Body, const char *Field)
{
    // A JSON null means the service gives no list; only then is nothing returned, and any other
    // value is read as a list.
    if (Body.value(S(Field)).isNull())
        return std::nullopt;
    return List<T>(Body, Field);
}

} // namespace

// Runs Body, wording a reply the client cannot read as the service's fault.
template <typename F> static auto Reading(F &&Body) -> decltype(Body())
{
    // Only JsonRefusal is translated; a StoreError thrown inside Body passes through unchanged.
    try {
        return Body();
    } catch (const JsonRefusal &e) {
        throw StoreError(StoreErrorKind::Server,
                         QStringLiteral("Сервисийн хариуг уншиж чадсангүй: %1").arg(e.Reason()));
    }
}

namespace {
QUrlQuery Q(std::initializer_list<std::pair<QString, QString>> Items)
{
    QUrlQuery q;
    for (const auto &[k, v] : Items)
        q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q;
}
} // namespace

// ----- The session -----

LoginOutcome RemoteReportStore::LogIn(const QString &Name, const QString &Password, bool)
{
    // An existing session is ended first, so a failed login never leaves the previous user's token
    // in place.
    if (!m_token.isEmpty())
        LogOut();
    const QJsonObject body{{S("user"), Name}, {S("password"), Password}};
    ServiceRequest request = Make("POST", S("login"), {}, &body);
    // With the id cleared, the transport is left to supply one; HttpsTransport does so for every
    // POST.
    request.RequestId.clear();
    // 401 (wrong name or password) and 429 (too many tries) are answers to read, not errors;
    // m_token is empty here, so a 401 ends nothing.
    const Sent sent = SendTo(*m_transport, request, m_token, m_session, {401, 429});
    return Reading([&] {
        LoginOutcome outcome;
        if (sent.Reply.Status == 401 || sent.Reply.Status == 429) {
            // wait is optional; when it is present it must be a whole number, and when it is
            // missing it counts as 0.
            outcome.Wait = sent.Body.contains(S("wait")) ? Whole(sent.Body, "wait") : 0;
            outcome.Paused = sent.Reply.Status == 429;
            return outcome;
        }
        // Every field is read before anything is stored, so a malformed reply leaves no half-set
        // session behind.
        const QString token = Read<QString>(sent.Body, "token");
        m_session = Read<StoreSession>(sent.Body, "session");
        m_year = Whole(sent.Body, "year");
        m_token = token.toLatin1();
        outcome.Done = true;
        return outcome;
    });
}

void RemoteReportStore::LogOut()
{
    // Reading last year's data never carries over from one session to the next.
    m_lastYear = false;
    if (m_token.isEmpty()) {
        m_session = StoreSession{};
        return;
    }
    ServiceRequest request = Make("POST", S("logout"));
    request.Token = m_token;
    // Token and session are cleared before sending, so the local session ends even when the
    // request throws.
    m_token.clear();
    m_session = StoreSession{};
    // The session is over here whatever the service answers; one that cannot be told runs out by itself.
    try {
        m_transport->Send(request);
    } catch (const StoreError &) {
    }
}

StoreSession RemoteReportStore::Session() const
{
    return m_session;
}

bool RemoteReportStore::ChangePassword(const QString &Old, const QString &New)
{
    const QJsonObject body{{S("old"), Old}, {S("new"), New}};
    ServiceRequest r = Make("POST", S("password"), {}, &body);
    r.Token = m_token;
    // Any status other than 2xx throws, and a 401 here ends the session through SendTo.
    const Sent sent = SendTo(*m_transport, r, m_token, m_session);
    return Reading([&] {
        m_session = Read<StoreSession>(sent.Body, "session");
        return Flag(sent.Body, "changed");
    });
}

bool RemoteReportStore::SetPassword(const QString &Name, const QString &Password)
{
    const QJsonObject body{{S("password"), Password}};
    ServiceRequest r = Make("PUT", S("users/%1/password").arg(Name), {}, &body);
    r.Token = m_token;
    const Sent sent = SendTo(*m_transport, r, m_token, m_session);
    return Reading([&] {
        // Without a session, such as when an administrator's password is set before any login, the
        // reply's session is not read.
        if (!m_token.isEmpty())
            m_session = Read<StoreSession>(sent.Body, "session");
        return Flag(sent.Body, "done");
    });
}

int RemoteReportStore::WorkingYear() const
{
    // The year is cached; 0 means it is still unknown, so a failed try is made again at the next
    // call.
    if (m_year == 0) {
        // Before a login the service's status tells the year; a service out of reach leaves it unknown (0).
        try {
            ServiceRequest r = Make("GET", S("status"));
            // A throwaway token and session are passed, so a 401 from the status request cannot
            // end the real session.
            QByteArray token;
            StoreSession session;
            const Sent sent = SendTo(*m_transport, r, token, session);
            // Whole runs outside Reading here, so its JsonRefusal is caught directly below.
            m_year = Whole(sent.Body, "year");
        } catch (const StoreError &) {
        } catch (const JsonRefusal &) {
        }
    }
    return m_year;
}

bool RemoteReportStore::Available()
{
    try {
        const Sent sent = SendTo(*m_transport, Make("GET", S("status")), m_token, m_session);
        return Reading([&] {
            m_year = Whole(sent.Body, "year");
            return Flag(sent.Body, "available");
        });
    } catch (const StoreError &e) {
        // Only a service that cannot be reached counts as not available; a refusal or a server
        // error still propagates.
        if (e.Kind() == StoreErrorKind::Unavailable)
            return false;
        throw;
    }
}

bool RemoteReportStore::Connect()
{
    // Same as Available, with connect=1 added to the query, but every failure propagates, even
    // when the service is out of reach.
    const Sent sent = SendTo(*m_transport, Make("GET", S("status"), Q({{S("connect"), S("1")}})), m_token, m_session);
    return Reading([&] {
        m_year = Whole(sent.Body, "year");
        return Flag(sent.Body, "available");
    });
}

namespace {

// Where a request goes and the session it carries; a 401 ends the session here too.
struct Wire {
    ServiceTransport &Transport;
    QByteArray &Token;
    StoreSession &Session;
};

// One request of the session: its token, a fresh id when it changes something; see SendTo.
Sent Ask(const Wire &To, const char *Method, const QString &Path, const QUrlQuery &Query = {},
         const QJsonObject *Body = nullptr)
{
    // To.Token is copied into the request before SendTo, which may clear it on a 401.
    ServiceRequest request = Make(Method, Path, Query, Body);
    request.Token = To.Token;
    return SendTo(To.Transport, request, To.Token, To.Session);
}

} // namespace

namespace {
QUrlQuery WithLastYear(QUrlQuery Query, bool LastYear)
{
    // The flag is added only when it is on, so the service's default covers the current year.
    if (LastYear)
        Query.addQueryItem(S("lastYear"), S("1"));
    return Query;
}

QUrlQuery InfoQuery(const ReportInfo &Form)
{
    // The form's size and title go along with each report read, as rows, columns and title.
    return Q({{S("rows"), Number(Form.Row())}, {S("columns"), Number(Form.Column())}, {S("title"), Form.Title()}});
}
} // namespace

// ----- Forms -----

std::vector<UnitForm> RemoteReportStore::UnitForms()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("forms"));
    return Reading([&] { return List<UnitForm>(sent.Body, "forms"); });
}

std::vector<CatalogueEntry> RemoteReportStore::Catalogue(int Year)
{
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "GET", S("catalogue"), Q({{S("year"), Number(std::max(0, Year))}}));
    return Reading([&] { return List<CatalogueEntry>(sent.Body, "entries"); });
}

std::optional<FormDefinition> RemoteReportStore::ReadForm(int Key, int Year)
{
    // A key outside 1..MaxKey cannot exist, so nothing is asked.
    if (Key < 1 || Key > FormDefinition::MaxKey)
        return std::nullopt;
    ServiceRequest r = Make("GET", S("forms/%1").arg(Key), Q({{S("year"), Number(std::max(0, Year))}}));
    r.Token = m_token;
    // 404 is the answer that means there is no form; every other failure throws.
    const Sent sent = SendTo(*m_transport, r, m_token, m_session, {404});
    if (sent.Reply.Status == 404)
        return std::nullopt;
    return Reading([&] { return FromJson<FormDefinition>(sent.Body, ReplyPlace()); });
}

std::vector<FormTitleRow> RemoteReportStore::Titles(int FormKey, int Kind)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("forms/%1/titles/%2").arg(FormKey).arg(Kind));
    return Reading([&] { return List<FormTitleRow>(sent.Body, "titles"); });
}

void RemoteReportStore::CreateForm(FormDefinition &Form)
{
    const QJsonObject body = ToJson(Form);
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("forms"), {}, &body);
    Reading([&] {
        // The service assigns the key and the year; both are written back into the caller's Form.
        Form.Key = Whole(sent.Body, "key");
        Form.Year = Whole(sent.Body, "year");
    });
}

int RemoteReportStore::SaveForm(const FormDefinition &Form)
{
    const QJsonObject body = ToJson(Form);
    const Sent sent = Ask({*m_transport, m_token, m_session}, "PUT", S("forms/%1").arg(Form.Key), {}, &body);
    // The reply's "failing" count is returned as it is.
    return Reading([&] { return Whole(sent.Body, "failing"); });
}

int RemoteReportStore::ReportsBeyond(int Key, int Rows, int Columns)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("forms/%1/beyond").arg(Key),
                          Q({{S("rows"), Number(Rows)}, {S("columns"), Number(Columns)}}));
    return Reading([&] { return Whole(sent.Body, "count"); });
}

YearCopyResult RemoteReportStore::CopyYear(int From, int To)
{
    const QJsonObject body{{S("from"), From}, {S("to"), To}};
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("years/copy"), {}, &body);
    return Reading([&] { return FromJson<YearCopyResult>(sent.Body, ReplyPlace()); });
}

bool RemoteReportStore::HasCatalogue()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("catalogue/exists"));
    return Reading([&] { return Flag(sent.Body, "exists"); });
}

// ----- Reports -----

std::optional<StoredReport> RemoteReportStore::ReadReport(const ReportInfo &Form, const QString &Unit)
{
    // Nobody logged in reads nothing, as with every store; the service would refuse the request.
    if (m_token.isEmpty())
        return std::nullopt;
    // An empty Unit asks for the logged-in user's own unit, as the path segment "own".
    ServiceRequest r =
        Make("GET", S("reports/%1/%2").arg(Form.Key()).arg(Unit.isEmpty() ? S("own") : Unit), InfoQuery(Form));
    r.Token = m_token;
    const Sent sent = SendTo(*m_transport, r, m_token, m_session, {404});
    if (sent.Reply.Status == 404)
        return std::nullopt;
    return Reading([&] { return FromJson<StoredReport>(sent.Body, ReplyPlace()); });
}

std::optional<EntryGrid> RemoteReportStore::ReadLastYear(const ReportInfo &Form, const QString &Unit)
{
    if (m_token.isEmpty())
        return std::nullopt;
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "GET",
            S("reports/%1/%2/last-year").arg(Form.Key()).arg(Unit.isEmpty() ? S("own") : Unit), InfoQuery(Form));
    return Reading([&]() -> std::optional<EntryGrid> {
        // A JSON null in "values" means there is nothing for last year, which is not an error.
        if (sent.Body.value(S("values")).isNull())
            return std::nullopt;
        return Read<EntryGrid>(sent.Body, "values");
    });
}

std::function<std::optional<EntryGrid>()> RemoteReportStore::LastYearApart(const ReportInfo &)
{
    // One transport, one request at a time: the caller reads last year's after this year's.
    return {};
}

SaveOutcome RemoteReportStore::SaveReport(const ReportInfo &Form, const EntryGrid &Values,
                                          const std::optional<SaveFormulas> &Formulas, SaveLines Lines,
                                          AuditAction Action)
{
    const QJsonObject body{{S("info"), ToJson(Form)},
                           {S("values"), ToJson(Values)},
                           {S("formulas"), Formulas ? QJsonValue(ToJson(*Formulas)) : QJsonValue(QJsonValue::Null)},
                           {S("lines"), ToJson(Lines)},
                           {S("action"), ToJson(Action)}};
    // Formulas go as a JSON null when there are none, so the field is always present.
    const Sent sent = Ask({*m_transport, m_token, m_session}, "PUT", S("reports/%1").arg(Form.Key()), {}, &body);
    return Reading([&] { return FromJson<SaveOutcome>(sent.Body, ReplyPlace()); });
}

ReportLock RemoteReportStore::ReadLock(int FormKey, const QString &Unit)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("reports/%1/%2/lock").arg(FormKey).arg(Unit));
    return Reading([&] { return FromJson<ReportLock>(sent.Body, ReplyPlace()); });
}

ApprovalBatch RemoteReportStore::Confirm(int FormKey, const QStringList &Units, bool Undo)
{
    const QJsonObject body{{S("units"), ToJson(Units)}, {S("undo"), Undo}};
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("reports/%1/confirm").arg(FormKey), {}, &body);
    return Reading([&] { return FromJson<ApprovalBatch>(sent.Body, ReplyPlace()); });
}

ApprovalResult RemoteReportStore::ConfirmReport(int FormKey, const QString &Unit, bool Undo)
{
    const QJsonObject body{{S("undo"), Undo}};
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "POST", S("reports/%1/%2/confirm").arg(FormKey).arg(Unit), {}, &body);
    return Reading([&] { return FromJson<ApprovalResult>(sent.Body, ReplyPlace()); });
}

// ----- The scope and what consolidations and the overview read -----

ReportScope RemoteReportStore::ReadScope(int FormKey)
{
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "GET", S("scope/%1").arg(FormKey), WithLastYear({}, m_lastYear));
    return Reading([&] { return FromJson<ReportScope>(sent.Body, ReplyPlace()); });
}

bool RemoteReportStore::StreamRows(int FormKey, int Columns, const StreamVisit &Visit, qint64 *RowCount, bool ByUnit)
{
    // The rows come in one reply for now, then are visited one at a time as from the database.
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "GET", S("scope/%1/rows").arg(FormKey),
            WithLastYear(Q({{S("columns"), Number(Columns)}, {S("byUnit"), ByUnit ? S("1") : S("0")}}), m_lastYear));
    // The "read" flag and the whole row list are checked before any row is visited. A malformed
    // reply therefore fails before Visit sees a single row.
    return Reading([&] {
        const bool read = Flag(sent.Body, "read");
        const std::vector<StreamedRow> rows = List<StreamedRow>(sent.Body, "rows");
        if (RowCount)
            *RowCount = qint64(sent.Body.value(S("count")).toDouble());
        for (const StreamedRow &row : rows)
            if (!Visit(ReplyRow(row)))
                break;
        return read;
    });
}

bool RemoteReportStore::SumsNearData() const
{
    // The service makes the sums beside its database: one small reply rather than every row.
    return true;
}

// A JSON null in "sums" gives nothing, while any other value must be a list.
std::optional<std::vector<SumRow>> RemoteReportStore::SumsByRow(int FormKey, int Columns, const QStringList &Units)
{
    const QJsonObject body{{S("columns"), Columns}, {S("units"), ToJson(Units)}};
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("sums/%1/by-row").arg(FormKey),
                          WithLastYear({}, m_lastYear), &body);
    return Reading([&] { return OptionalList<SumRow>(sent.Body, "sums"); });
}

bool RemoteReportStore::SumsMayOverflow(int FormKey, int Columns)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("sums/%1/may-overflow").arg(FormKey),
                          WithLastYear(Q({{S("columns"), Number(Columns)}}), m_lastYear));
    return Reading([&] { return Flag(sent.Body, "mayOverflow"); });
}

std::vector<RegionEntry> RemoteReportStore::Regions()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("regions"), WithLastYear({}, m_lastYear));
    return Reading([&] { return List<RegionEntry>(sent.Body, "regions"); });
}

std::vector<AreaRecord> RemoteReportStore::Areas()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("areas"), WithLastYear({}, m_lastYear));
    return Reading([&] { return List<AreaRecord>(sent.Body, "areas"); });
}

std::vector<FormSubmission> RemoteReportStore::FormSubmissions()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("submissions"), WithLastYear({}, m_lastYear));
    return Reading([&] { return List<FormSubmission>(sent.Body, "forms"); });
}

std::vector<RegionSubmission> RemoteReportStore::RegionSubmissions(int FormKey, bool BySoum)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("submissions/%1").arg(FormKey),
                          WithLastYear(Q({{S("bySoum"), BySoum ? S("1") : S("0")}}), m_lastYear));
    return Reading([&] { return List<RegionSubmission>(sent.Body, "regions"); });
}

std::vector<OpenUnit> RemoteReportStore::OpenUnits(int FormKey)
{
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "GET", S("open-units/%1").arg(FormKey), WithLastYear({}, m_lastYear));
    return Reading([&] { return List<OpenUnit>(sent.Body, "units"); });
}

std::optional<std::vector<SumRow>> RemoteReportStore::SumsOfAllRows(int FormKey, int Columns)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("sums/%1/all").arg(FormKey),
                          WithLastYear(Q({{S("columns"), Number(Columns)}}), m_lastYear));
    return Reading([&] { return OptionalList<SumRow>(sent.Body, "sums"); });
}

std::optional<std::vector<SumRow>> RemoteReportStore::SumsByArea(int FormKey, int Columns, int Row)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("sums/%1/by-area").arg(FormKey),
                          WithLastYear(Q({{S("columns"), Number(Columns)}, {S("row"), Number(Row)}}), m_lastYear));
    return Reading([&] { return OptionalList<SumRow>(sent.Body, "sums"); });
}

std::optional<std::vector<AreaRowSum>> RemoteReportStore::SumsOfColumn(int FormKey, int Column)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("sums/%1/column/%2").arg(FormKey).arg(Column),
                          WithLastYear({}, m_lastYear));
    return Reading([&] { return OptionalList<AreaRowSum>(sent.Body, "sums"); });
}

void RemoteReportStore::SetReadingLastYear(bool On)
{
    m_lastYear = On;
}

bool RemoteReportStore::HasRegionList()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("regions/exists"));
    return Reading([&] { return Flag(sent.Body, "exists"); });
}

// ----- Administration and the audit trail -----

bool RemoteReportStore::HasAdministrator()
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("administrator/exists"));
    return Reading([&] { return Flag(sent.Body, "exists"); });
}

QList<UserRecord> RemoteReportStore::Users(const UserFilter &Filter)
{
    const Sent sent =
        Ask({*m_transport, m_token, m_session}, "GET", S("users"),
            Q({{S("aimag"), Number(Filter.Aimag)}, {S("orgType"), Number(Filter.OrgType)}, {S("text"), Filter.Text}}));
    return Reading([&] {
        const std::vector<UserRecord> users = List<UserRecord>(sent.Body, "users");
        // The service's list is copied into the QList the interface returns.
        return QList<UserRecord>(users.begin(), users.end());
    });
}

int RemoteReportStore::ChangeUser(const UserChange &Change)
{
    const QJsonObject body = ToJson(Change);
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("users/changes"), {}, &body);
    return Reading([&] { return Whole(sent.Body, "replaced"); });
}

int RemoteReportStore::NextFreeSoum(int Aimag)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("regions/next-soum/%1").arg(Aimag));
    return Reading([&] { return Whole(sent.Body, "soum"); });
}

void RemoteReportStore::ChangeRegion(const RegionChange &Change)
{
    const QJsonObject body = ToJson(Change);
    // Only the status matters: a 2xx reply returns, and anything else throws in SendTo.
    Ask({*m_transport, m_token, m_session}, "POST", S("regions/changes"), {}, &body);
}

std::vector<AuditEntry> RemoteReportStore::Audit(const AuditQuery &Query)
{
    const QJsonObject body = ToJson(Query);
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("audit"), {}, &body);
    return Reading([&] { return List<AuditEntry>(sent.Body, "entries"); });
}

AuditNames RemoteReportStore::AuditNamesOf(const std::vector<AuditEntry> &Rows)
{
    const QJsonObject body{{S("entries"), ToJsonArray(Rows)}};
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("audit/names"), {}, &body);
    return Reading([&] { return FromJson<AuditNames>(sent.Body, ReplyPlace()); });
}

QString RemoteReportStore::UserKeyOf(const QString &Name)
{
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("users/key"), Q({{S("name"), Name}}));
    return Reading([&] { return Read<QString>(sent.Body, "key"); });
}

// ----- The unit's offline copy -----

// What the service would refuse as a malformed request is refused here as the store refuses it, so that a
// caller is told the same whichever store it has.
namespace {

void CheckCopyId(const QString &Id)
{
    // The id is checked before anything is sent; a bad id is Refused, as the service itself would
    // refuse it.
    if (!CopyIdValid(Id))
        throw StoreError(StoreErrorKind::Refused,
                         QStringLiteral("Хуулбарын дугаар буруу байна: 16-64 латин үсэг, тоо, «_», «-» байх ёстой."));
}

} // namespace

UnitCopy RemoteReportStore::PullCopy(const CopyRegistration &Copy)
{
    CheckCopyId(Copy.CopyId);
    // 32 bytes is the size of an Ed25519 public key, the half against which the copy's packs are
    // later checked.
    if (Copy.PublicKey.size() != 32)
        throw StoreError(StoreErrorKind::Refused, QStringLiteral("Хуулбарын нийтийн түлхүүр 32 байт байх ёстой."));
    const QJsonObject body = ToJson(Copy);
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("copy"), {}, &body);
    return Reading([&] { return FromJson<UnitCopy>(sent.Body, ReplyPlace()); });
}

SendResult RemoteReportStore::SendReport(const ReportSend &Send)
{
    CheckCopyId(Send.CopyId);
    // Both numbers must be 0 or more, and FormKey must lie in 1..MaxKey, the same range ReadForm
    // uses.
    if (Send.Base < 0 || Send.CopyVersion < 0)
        throw StoreError(StoreErrorKind::Refused, QStringLiteral("Хувилбарын дугаар сөрөг байж болохгүй."));
    if (Send.FormKey < 1 || Send.FormKey > FormDefinition::MaxKey)
        throw StoreError(StoreErrorKind::Refused,
                         QStringLiteral("%1 дугаартай маягт таны энэ оны маягтуудад байхгүй.").arg(Send.FormKey));
    const QJsonObject body = ToJson(Send);
    const Sent sent = Ask({*m_transport, m_token, m_session}, "POST", S("copy/send"), {}, &body);
    return Reading([&] { return FromJson<SendResult>(sent.Body, ReplyPlace()); });
}

std::vector<SendResult> RemoteReportStore::ReceivePack(const QByteArray &File)
{
    // The file goes as it is: its signature covers its bytes.
    ServiceRequest request = Make("POST", S("packs"));
    request.Token = m_token;
    request.Body = File;
    const Sent sent = SendTo(*m_transport, request, m_token, m_session);
    return Reading([&] { return List<SendResult>(sent.Body, "results"); });
}

std::vector<ConflictRecord> RemoteReportStore::Conflicts(const ConflictQuery &Query)
{
    // A negative form is sent as 0. The unit is added only when one is given, so an empty Unit
    // leaves the unit filter out.
    QUrlQuery query = Q({{S("form"), Number(std::max(0, Query.Form))},
                         {S("open"), Query.OpenOnly ? S("1") : S("0")},
                         {S("cells"), Query.Cells ? S("1") : S("0")}});
    if (!Query.Unit.isEmpty())
        query.addQueryItem(S("unit"), QString::fromLatin1(QUrl::toPercentEncoding(Query.Unit)));
    const Sent sent = Ask({*m_transport, m_token, m_session}, "GET", S("conflicts"), query);
    return Reading([&] { return List<ConflictRecord>(sent.Body, "conflicts"); });
}

void RemoteReportStore::TakeServerVersion(int FormKey)
{
    // No body is sent, and the reply is not read beyond its status.
    Ask({*m_transport, m_token, m_session}, "POST", S("conflicts/%1/take-server").arg(FormKey));
}

} // namespace lumir
