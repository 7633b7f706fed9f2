/*
 * Serves the store over a JSON request and reply interface. Handle treats the login path itself
 * and matches every other path against a static route table under /v1. For those routes it checks
 * the bearer token against in-memory sessions keyed by the token's hash, refuses reused request
 * ids on changing methods, and makes the worker act as the session's user. It then runs the
 * route's handler on a Call that parses the body lazily and reads path and query values.
 * Exceptions thrown by handlers, the JSON readers and the store are turned into error replies with
 * a status, a kind and a message.
 */
#include "ServiceCore.h"

#include "remote/StoreJson.h"
#include "sqlstore/SqlReportStore.h"
#include "store/StoreTexts.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

namespace lumir {

namespace {

// Converts the ASCII literals used as JSON keys and query names.
QString S(const char *Latin1)
{
    return QString::fromLatin1(Latin1);
}

// A reply that is not the store's answer: its status, the kind on the wire and the Mongolian sentence.
struct Answer {
    // Thrown by a route and turned by Handle into an error reply with this status and kind.
    int Status;
    QString Kind;
    QString Message;
    QJsonObject Extra = {};
};

// JsonRefusal reaches Handle's catch and becomes a 400 "bad-request" with Why as its message.
// Because it never returns, callers such as QueryBool may end on it without a return statement.
[[noreturn]] void Answer400(const QString &Why)
{
    throw JsonRefusal(Why);
}

struct ErrorShape {
    int Status;
    const char *Kind;
};

// Gives the HTTP status and wire kind of each store error kind. The final return covers a value
// outside the listed enumerators.
ErrorShape ShapeOf(StoreErrorKind Kind)
{
    switch (Kind) {
    case StoreErrorKind::Refused: return {403, "refused"};
    case StoreErrorKind::NotFound: return {404, "not-found"};
    case StoreErrorKind::Locked: return {423, "locked"};
    case StoreErrorKind::Conflict: return {409, "conflict"};
    case StoreErrorKind::Unavailable: return {503, "unavailable"};
    case StoreErrorKind::Server: return {500, "server"};
    case StoreErrorKind::ProgramFault: return {500, "program-fault"};
    }
    return {500, "program-fault"};
}

// The reply starts from Extra, so fields such as wait and paused travel beside the fixed three.
// Because error, message and details are inserted after Extra, they replace any Extra keys of the
// same names.
ServiceReply ErrorReply(int Status, const QString &Kind, const QString &Message, const QString &Details = QString(),
                        const QJsonObject &Extra = {})
{
    QJsonObject body = Extra;
    body.insert(S("error"), Kind);
    body.insert(S("message"), Message);
    body.insert(S("details"), Details);
    ServiceReply reply;
    reply.Status = Status;
    reply.Body = JsonBytes(body);
    return reply;
}

ServiceReply JsonReply(const QJsonObject &Body, int Status = 200)
{
    ServiceReply reply;
    reply.Status = Status;
    reply.Body = JsonBytes(Body);
    return reply;
}

// 204 carries no body.
ServiceReply NoContent()
{
    ServiceReply reply;
    reply.Status = 204;
    return reply;
}

// URL-safe alphabet without padding: the 32 random bytes of a token become 43 characters.
QString Base64Url(const QByteArray &Bytes)
{
    return QString::fromLatin1(Bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Unkeyed libsodium generic hash (BLAKE2b, 32 bytes). Sessions are looked up by this value, so
// only the hash of a token is held in memory.
QByteArray TokenHash(const QByteArray &Token)
{
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(Token.constData()), std::size_t(Token.size()), nullptr,
                       0);
    return hash;
}

// Example: a 15-character id fails on length, and a 20-character id holding a dot fails on the
// character check.
bool RequestIdValid(const QByteArray &Id)
{
    if (Id.size() < 16 || Id.size() > 64)
        return false;
    for (const char c : Id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// A key of a user or a unit in a path or a body: letters, digits and spaces as the user table keeps them.
bool UnitKeyValid(const QString &Key)
{
    // Built once and reused. "AB 12" matches, while "" and "a-b" do not.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9 ]{1,32}$"));
    return shape.match(Key).hasMatch();
}

} // namespace

// ----- Sessions -----

struct ServiceCore::Sessions {
    // Created bounds the session's whole life and LastUsed its idle time. Ids holds every request
    // id already spent in this session.
    struct One {
        QString UserKey;
        QString Name;
        QDateTime Created;
        QDateTime LastUsed;
        QSet<QByteArray> Ids;
    };
    // Guards ByHash, which LogIn, Handle and the logout route's EndSession all change.
    std::mutex Lock;
    QHash<QByteArray, One> ByHash; // by the token's hash; the token itself is kept nowhere
};

namespace {

// What a route is given: the path's values, the query, the body (read once, strictly), the worker acting as
// the token's user, and whether the reads read last year.
struct Call {
    // All three references are Handle's own arguments and members, valid only while one request is
    // handled.
    const ServiceRequest &Request;
    SqlReportStore &Store;
    const ServiceLimits &Limits;
    QStringList Values;               // the path's {…} segments in order
    std::function<void()> EndSession; // ends the session of the request's token
    // Parsed at most once: Body() and WholeBody() share the result through BodyRead.
    QJsonObject BodyObject;
    bool BodyRead = false;

    // Carries the service's grid and list bounds into the JSON readers, which enforce them.
    JsonPlace Place(const QString &Path = QString()) const
    {
        JsonLimits limits;
        limits.MaxGridCells = Limits.MaxGridCells;
        limits.MaxListItems = Limits.MaxListItems;
        return {Path, limits};
    }

    // The body's fields; Done() is the route's to call once it has read them.
    JsonFields Body()
    {
        if (!BodyRead) {
            BodyObject = ParseJsonObject(Request.Body);
            BodyRead = true;
        }
        return JsonFields(BodyObject, Place());
    }

    QJsonObject WholeBody()
    {
        if (!BodyRead) {
            BodyObject = ParseJsonObject(Request.Body);
            BodyRead = true;
        }
        return BodyObject;
    }

    // toLongLong accepts a leading '+', so that form is refused explicitly. The range is checked
    // on the 64-bit value before narrowing, so "4294967297" is refused rather than wrapping to 1.
    // Index always exists because Match collects one value per "{}" segment.
    int PathInt(int Index, int Min, int Max) const
    {
        bool ok = false;
        const QString &text = Values.at(Index);
        const qlonglong v = text.toLongLong(&ok);
        if (!ok || text.startsWith(QLatin1Char('+')) || v < Min || v > Max)
            Answer400(QStringLiteral("Хаягийн «%1» хэсэг %2 ... %3 хоорондох бүхэл тоо байх ёстой.")
                          .arg(text)
                          .arg(Min)
                          .arg(Max));
        return int(v);
    }

    QString PathUnit(int Index) const
    {
        const QString &key = Values.at(Index);
        if (!UnitKeyValid(key))
            Answer400(QStringLiteral("Хаягийн «%1» хэсэг нэгжийн түлхүүр биш байна.").arg(key));
        return key;
    }

    // An absent item gives Default, or a 400 when there is none. A present but empty item fails to
    // parse and is refused even when a default exists.
    int QueryInt(const char *Name, int Min, int Max, std::optional<int> Default = std::nullopt) const
    {
        const QString name = S(Name);
        if (!Request.Query.hasQueryItem(name)) {
            if (Default)
                return *Default;
            Answer400(QStringLiteral("«%1» параметр байхгүй байна.").arg(name));
        }
        const QString text = Request.Query.queryItemValue(name, QUrl::FullyDecoded);
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok || text.startsWith(QLatin1Char('+')) || v < Min || v > Max)
            Answer400(
                QStringLiteral("«%1» параметр %2 ... %3 хоорондох бүхэл тоо байх ёстой.").arg(name).arg(Min).arg(Max));
        return int(v);
    }

    // Absent means false. Only "1", "true", "0" and "false" are accepted; "yes" is a 400.
    bool QueryBool(const char *Name) const
    {
        const QString name = S(Name);
        if (!Request.Query.hasQueryItem(name))
            return false;
        const QString text = Request.Query.queryItemValue(name, QUrl::FullyDecoded);
        if (text == QLatin1String("1") || text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("0") || text == QLatin1String("false"))
            return false;
        Answer400(QStringLiteral("«%1» параметр 0 эсвэл 1 байх ёстой.").arg(name));
    }

    QString QueryText(const char *Name, int MaxLength) const
    {
        // An absent item reads as an empty string. The length is counted in UTF-16 units.
        const QString text = Request.Query.queryItemValue(S(Name), QUrl::FullyDecoded);
        if (text.size() > MaxLength)
            Answer400(QStringLiteral("«%1» параметр %2 тэмдэгтээс урт байж болохгүй.").arg(S(Name)).arg(MaxLength));
        return text;
    }

    // The form's sizes and name as the query gives them (the client's window), else as the catalogue of the
    // working year has them.
    ReportInfo Info(int FormKey) const
    {
        // If the query names either size, both rows and columns become mandatory and the title is
        // optional. Otherwise the form's catalogue entry supplies all three, and a heading entry
        // counts as no form.
        ReportInfo info;
        info.SetKey(FormKey);
        if (Request.Query.hasQueryItem(S("rows")) || Request.Query.hasQueryItem(S("columns"))) {
            info.SetRow(QueryInt("rows", 1, ReportInfo::MaxRows));
            info.SetColumn(QueryInt("columns", 1, ReportInfo::MaxColumns));
            info.SetTitle(QueryText("title", FormDefinition::MaxNameLength * 4));
            return info;
        }
        if (const std::optional<FormDefinition> form = Store.ReadForm(FormKey); form && !form->IsHeading()) {
            info.SetRow(form->Rows);
            info.SetColumn(form->Columns);
            info.SetTitle(form->Name);
            return info;
        }
        throw StoreError(StoreErrorKind::NotFound, QStringLiteral("%1 дугаартай маягт алга.").arg(FormKey));
    }

    // Required, with no default.
    int Columns() const { return QueryInt("columns", 1, ReportInfo::MaxColumns); }
};

using Handler = std::function<ServiceReply(Call &)>;

// Who may call a route.
enum class Access : std::uint8_t {
    Session, // a valid token
    Anyone,  // no token needed (a token given is still checked)
};

struct Route {
    const char *Method;
    // Example: "reports/{}/own" becomes ["reports", "{}", "own"].
    QStringList Pattern; // segments after /v1; "{}" takes one value
    Access Who;
    bool LastYear; // the query's lastYear=1 makes its reads read last year
    Handler Run;
    bool RawBody = false; // the body is the route's to read as bytes (a pack file), not a JSON object first
};

// Empty parts are dropped, so "/v1//forms/" matches the same route as "/v1/forms".
QStringList Segments(const QString &Path)
{
    return Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// An absent result is sent as JSON null and a present one as an array, so the client can tell
// "nothing" from an empty list.
template <typename T> QJsonValue Optional(const std::optional<T> &Value)
{
    if (!Value)
        return QJsonValue(QJsonValue::Null);
    return ToJsonArray(*Value);
}

QJsonObject SessionBody(SqlReportStore &Store)
{
    return {{S("session"), ToJson(Store.Session())}, {S("year"), Store.WorkingYear()}};
}

const std::vector<Route> &Routes()
{
    // Built once on first use; C++ makes that initialisation thread-safe. Match takes the first
    // route whose segments and method fit, so order matters: GET /v1/reports/5/own meets
    // "reports/{}/own" before the general "reports/{}/{}", and the own last-year route is listed
    // ahead of the general one for the same reason.
    static const std::vector<Route> routes = [] {
        std::vector<Route> r;
        const auto add = [&](const char *Method, const char *Pattern, Access Who, bool LastYear, Handler Run) {
            r.push_back({Method, Segments(S(Pattern)), Who, LastYear, std::move(Run)});
        };
        const auto addRaw = [&](const char *Method, const char *Pattern, Access Who, Handler Run) {
            r.push_back({Method, Segments(S(Pattern)), Who, false, std::move(Run), true});
        };
        constexpr int MaxKey = FormDefinition::MaxKey;
        constexpr int MaxInt = std::numeric_limits<int>::max();
        const Access session = Access::Session, anyone = Access::Anyone;

        // ----- The session (login and logout are the core's own) -----
        add("GET", "status", anyone, false, [](Call &c) {
            // connect=1 asks the store to connect before its availability is reported.
            if (c.QueryBool("connect"))
                c.Store.Connect();
            const bool available = c.Store.Available();
            return JsonReply({{S("available"), available}, {S("year"), c.Store.WorkingYear()}});
        });
        add("POST", "logout", session, false, [](Call &c) {
            // The session is removed before the worker logs out, so the token stops working even
            // if the store's logout throws.
            c.EndSession();
            c.Store.LogOut();
            return NoContent();
        });
        add("GET", "session", session, false, [](Call &c) { return JsonReply(SessionBody(c.Store)); });
        add("POST", "password", session, false, [](Call &c) {
            JsonFields f = c.Body();
            // Both fields are read before Done(), so an unknown extra field is refused before the
            // password changes.
            const QString old = f.Text(S("old"), PasswordMaxBytes);
            const QString now = f.Text(S("new"), PasswordMaxBytes);
            f.Done();
            QJsonObject body = SessionBody(c.Store);
            const bool changed = c.Store.ChangePassword(old, now);
            body = SessionBody(c.Store);
            body.insert(S("changed"), changed);
            return JsonReply(body);
        });
        add("PUT", "users/{}/password", session, false, [](Call &c) {
            JsonFields f = c.Body();
            const QString password = f.Text(S("password"), PasswordMaxBytes);
            f.Done();
            const bool done = c.Store.SetPassword(c.Values.at(0), password);
            QJsonObject body = SessionBody(c.Store);
            body.insert(S("done"), done);
            return JsonReply(body);
        });

        // ----- Forms -----
        add("GET", "forms", session, false, [](Call &c) {
            return JsonReply({{S("forms"), ToJsonArray(c.Store.UnitForms())}});
        });
        add("GET", "catalogue", session, false, [](Call &c) {
            // Absent means year 0, which is passed to the store as is.
            const int year = c.QueryInt("year", 0, 9999, 0);
            return JsonReply({{S("entries"), ToJsonArray(c.Store.Catalogue(year))}});
        });
        add("GET", "catalogue/exists", anyone, false, [](Call &c) {
            return JsonReply({{S("exists"), c.Store.HasCatalogue()}});
        });
        add("GET", "forms/{}", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const int year = c.QueryInt("year", 0, 9999, 0);
            const std::optional<FormDefinition> form = c.Store.ReadForm(key, year);
            if (!form)
                throw StoreError(StoreErrorKind::NotFound, QStringLiteral("%1 дугаартай маягт алга.").arg(key));
            return JsonReply(ToJson(*form));
        });
        add("GET", "forms/{}/titles/{}", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const int kind = c.PathInt(1, 1, 2);
            return JsonReply({{S("titles"), ToJsonArray(c.Store.Titles(key, kind))}});
        });
        add("POST", "forms", session, false, [](Call &c) {
            FormDefinition form = FromJson<FormDefinition>(c.WholeBody(), c.Place());
            c.Store.CreateForm(form);
            return JsonReply({{S("key"), form.Key}, {S("year"), form.Year}});
        });
        add("PUT", "forms/{}", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const FormDefinition form = FromJson<FormDefinition>(c.WholeBody(), c.Place());
            // The key in the body must equal the key in the path, or nothing is saved.
            if (form.Key != key)
                Answer400(
                    QStringLiteral("Биеийн «key» (%1) хаягийн маягтын дугаар (%2) биш байна.").arg(form.Key).arg(key));
            return JsonReply({{S("failing"), c.Store.SaveForm(form)}});
        });
        add("GET", "forms/{}/beyond", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            // Both sizes are required here, and 0 is allowed.
            const int rows = c.QueryInt("rows", 0, ReportInfo::MaxRows);
            const int columns = c.QueryInt("columns", 0, ReportInfo::MaxColumns);
            return JsonReply({{S("count"), c.Store.ReportsBeyond(key, rows, columns)}});
        });
        add("POST", "years/copy", session, false, [](Call &c) {
            JsonFields f = c.Body();
            const int from = f.Int(S("from"), 1, 9999);
            const int to = f.Int(S("to"), 1, 9999);
            f.Done();
            return JsonReply(ToJson(c.Store.CopyYear(from, to)));
        });

        // ----- Reports -----
        const auto readReport = [](Call &c, bool Own) {
            const int key = c.PathInt(0, 1, MaxKey);
            const QString unit = Own ? QString() : c.PathUnit(1);
            const std::optional<StoredReport> report = c.Store.ReadReport(c.Info(key), unit);
            if (!report)
                throw StoreError(StoreErrorKind::NotFound, QStringLiteral("Тайлан олдсонгүй."));
            return JsonReply(ToJson(*report));
        };
        const auto readLastYear = [](Call &c, bool Own) {
            const int key = c.PathInt(0, 1, MaxKey);
            const QString unit = Own ? QString() : c.PathUnit(1);
            const std::optional<EntryGrid> values = c.Store.ReadLastYear(c.Info(key), unit);
            // When there are no last-year values, the reply carries null rather than an empty
            // grid.
            return JsonReply({{S("values"), values ? QJsonValue(ToJson(*values)) : QJsonValue(QJsonValue::Null)}});
        };
        add("GET", "reports/{}/own", session, false, [=](Call &c) { return readReport(c, true); });
        add("GET", "reports/{}/own/last-year", session, false, [=](Call &c) { return readLastYear(c, true); });
        add("GET", "reports/{}/{}", session, false, [=](Call &c) { return readReport(c, false); });
        add("GET", "reports/{}/{}/last-year", session, false, [=](Call &c) { return readLastYear(c, false); });
        add("PUT", "reports/{}", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            JsonFields f = c.Body();
            // Steps in order: values, then info (from the body, or from the query or catalogue
            // through Info), a size match, optional formulas (null counts as absent), lines
            // (default All), action (default Save, only Save or Import allowed), then Done()
            // before anything is stored. Example: info of 10 x 4 with values of 10 x 5 is refused
            // at "values".
            const EntryGrid values = FromJson<EntryGrid>(f.Value(S("values")), f.Place(S("values")));
            ReportInfo info;
            if (f.Has(S("info"))) {
                info = FromJson<ReportInfo>(f.Value(S("info")), f.Place(S("info")));
                if (info.Key() != key)
                    f.Place(S("info.key")).Refuse(QStringLiteral("хаягийн маягтын дугаар (%1) байх ёстой").arg(key));
            } else {
                info = c.Info(key);
            }
            if (info.Row() != values.Rows() || info.Column() != values.Columns())
                f.Place(S("values"))
                    .Refuse(QStringLiteral("маягтын хэмжээ (%1 x %2) байх ёстой").arg(info.Row()).arg(info.Column()));
            std::optional<ReportStore::SaveFormulas> formulas;
            if (f.Has(S("formulas")) && !f.Value(S("formulas")).isNull())
                formulas = FromJson<ReportStore::SaveFormulas>(f.Value(S("formulas")), f.Place(S("formulas")));
            f.Value(S("formulas"));
            const SaveLines lines =
                f.Has(S("lines")) ? FromJson<SaveLines>(f.Value(S("lines")), f.Place(S("lines"))) : SaveLines::All;
            const AuditAction action = f.Has(S("action"))
                                           ? FromJson<AuditAction>(f.Value(S("action")), f.Place(S("action")))
                                           : AuditAction::Save;
            if (action != AuditAction::Save && action != AuditAction::Import)
                f.Place(S("action")).Refuse(QStringLiteral("save эсвэл import байх ёстой"));
            f.Done();
            return JsonReply(ToJson(c.Store.SaveReport(info, values, formulas, lines, action)));
        });
        add("GET", "reports/{}/{}/lock", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            return JsonReply(ToJson(c.Store.ReadLock(key, c.PathUnit(1))));
        });
        add("POST", "reports/{}/confirm", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            JsonFields f = c.Body();
            const QStringList units = f.Texts(S("units"), 64);
            const bool undo = f.Bool(S("undo"));
            f.Done();
            return JsonReply(ToJson(c.Store.Confirm(key, units, undo)));
        });
        add("POST", "reports/{}/{}/confirm", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const QString unit = c.PathUnit(1);
            JsonFields f = c.Body();
            const bool undo = f.Bool(S("undo"));
            f.Done();
            return JsonReply(ToJson(c.Store.ConfirmReport(key, unit, undo)));
        });

        // ----- The unit's copy (who may pull, send, receive a pack and choose is the store's to decide) -----
        add("POST", "copy", session, false, [](Call &c) {
            const CopyRegistration copy = FromJson<CopyRegistration>(c.WholeBody(), c.Place());
            return JsonReply(ToJson(c.Store.PullCopy(copy)));
        });
        // A conflict and a refusal are the send's results (200), not errors.
        add("POST", "copy/send", session, false, [](Call &c) {
            const ReportSend send = FromJson<ReportSend>(c.WholeBody(), c.Place());
            return JsonReply(ToJson(c.Store.SendReport(send)));
        });
        // The body is the pack file as the unit wrote it: its signature covers its payload's bytes, and the
        // store's reader of packs (strict, bounded) is the one to judge it, whatever it holds.
        addRaw("POST", "packs", session, [](Call &c) {
            // Only the raw bytes are passed on; Handle does not parse this route's body as JSON.
            return JsonReply({{S("results"), ToJsonArray(c.Store.ReceivePack(c.Request.Body))}});
        });
        add("GET", "conflicts", session, false, [](Call &c) {
            ConflictQuery query;
            // Form 0 and an empty unit are passed to the store as given. A non-empty unit must
            // pass the key check, and open and cells default to true when absent.
            query.Form = c.QueryInt("form", 0, MaxKey, 0);
            query.Unit = c.QueryText("unit", 64);
            if (!query.Unit.isEmpty() && !UnitKeyValid(query.Unit))
                Answer400(QStringLiteral("«unit» параметр нэгжийн түлхүүр биш байна."));
            query.OpenOnly = c.Request.Query.hasQueryItem(S("open")) ? c.QueryBool("open") : true;
            query.Cells = c.Request.Query.hasQueryItem(S("cells")) ? c.QueryBool("cells") : true;
            return JsonReply({{S("conflicts"), ToJsonArray(c.Store.Conflicts(query))}});
        });
        add("POST", "conflicts/{}/take-server", session, false, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            // The body is still taken and closed with Done() although no field is read.
            c.Body().Done();
            c.Store.TakeServerVersion(key);
            return NoContent();
        });

        // ----- The scope, the consolidation's reads and the overview -----
        add("GET", "scope/{}", session, true,
            [](Call &c) { return JsonReply(ToJson(c.Store.ReadScope(c.PathInt(0, 1, MaxKey)))); });
        add("GET", "scope/{}/rows", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const int columns = c.Columns();
            // byUnit defaults to true when absent. Returning true from the callback keeps the
            // stream going, and every row is gathered in memory before the reply is built.
            const bool byUnit = c.Request.Query.hasQueryItem(S("byUnit")) ? c.QueryBool("byUnit") : true;
            QJsonArray rows;
            qint64 count = 0;
            const bool read = c.Store.StreamRows(
                key, columns,
                [&](const StreamRow &Row) {
                    rows.append(StreamRowToJson(Row, columns));
                    return true;
                },
                &count, byUnit);
            // The count is sent as a JSON number, which QJsonValue holds as a double.
            return JsonReply({{S("read"), read}, {S("count"), double(count)}, {S("rows"), rows}});
        });
        add("POST", "sums/{}/by-row", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            JsonFields f = c.Body();
            const int columns = f.Int(S("columns"), 1, ReportInfo::MaxColumns);
            const QStringList units = f.Texts(S("units"), 64);
            f.Done();
            return JsonReply({{S("sums"), Optional(c.Store.SumsByRow(key, columns, units))}});
        });
        add("GET", "sums/{}/all", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            return JsonReply({{S("sums"), Optional(c.Store.SumsOfAllRows(key, c.Columns()))}});
        });
        add("GET", "sums/{}/by-area", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const int row = c.QueryInt("row", 1, ReportInfo::MaxRows);
            return JsonReply({{S("sums"), Optional(c.Store.SumsByArea(key, c.Columns(), row))}});
        });
        add("GET", "sums/{}/column/{}", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            const int column = c.PathInt(1, 1, ReportInfo::MaxColumns);
            return JsonReply({{S("sums"), Optional(c.Store.SumsOfColumn(key, column))}});
        });
        add("GET", "sums/{}/may-overflow", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            return JsonReply({{S("mayOverflow"), c.Store.SumsMayOverflow(key, c.Columns())}});
        });
        add("GET", "regions", session, true, [](Call &c) {
            return JsonReply({{S("regions"), ToJsonArray(c.Store.Regions())}});
        });
        add("GET", "regions/exists", anyone, false, [](Call &c) {
            return JsonReply({{S("exists"), c.Store.HasRegionList()}});
        });
        add("GET", "areas", session, true, [](Call &c) {
            return JsonReply({{S("areas"), ToJsonArray(c.Store.Areas())}});
        });
        add("GET", "submissions", session, true, [](Call &c) {
            return JsonReply({{S("forms"), ToJsonArray(c.Store.FormSubmissions())}});
        });
        add("GET", "submissions/{}", session, true, [](Call &c) {
            const int key = c.PathInt(0, 1, MaxKey);
            // bySoum absent means false.
            return JsonReply({{S("regions"), ToJsonArray(c.Store.RegionSubmissions(key, c.QueryBool("bySoum")))}});
        });
        add("GET", "open-units/{}", session, true, [](Call &c) {
            return JsonReply({{S("units"), ToJsonArray(c.Store.OpenUnits(c.PathInt(0, 1, MaxKey)))}});
        });

        // ----- Administration and the audit trail -----
        add("GET", "administrator/exists", anyone, false, [](Call &c) {
            return JsonReply({{S("exists"), c.Store.HasAdministrator()}});
        });
        add("GET", "users", session, false, [](Call &c) {
            UserFilter filter;
            // Absent filters read as 0 and an absent text as empty.
            filter.Aimag = c.QueryInt("aimag", 0, MaxInt, 0);
            filter.OrgType = c.QueryInt("orgType", 0, MaxInt, 0);
            filter.Text = c.QueryText("text", 1000);
            return JsonReply({{S("users"), ToJsonArray(c.Store.Users(filter))}});
        });
        // Without a session only the first administrator of a database that has none (see Handle).
        add("POST", "users/changes", anyone, false, [](Call &c) {
            const UserChange change = FromJson<UserChange>(c.WholeBody(), c.Place());
            // Without a token Handle has logged the worker out, so only the first-administrator
            // change gets past here; any other change becomes a 401 through Answer.
            if (!c.Store.Session().LoggedIn && change.What != UserChange::Kind::AddFirstAdministrator)
                throw Answer{401, S("unauthorized"), QStringLiteral("Нэвтрээгүй байна.")};
            return JsonReply({{S("replaced"), c.Store.ChangeUser(change)}});
        });
        add("GET", "regions/next-soum/{}", session, false, [](Call &c) {
            return JsonReply({{S("soum"), c.Store.NextFreeSoum(c.PathInt(0, 0, 99))}});
        });
        add("POST", "regions/changes", session, false, [](Call &c) {
            c.Store.ChangeRegion(FromJson<RegionChange>(c.WholeBody(), c.Place()));
            return NoContent();
        });
        add("POST", "audit", session, false, [](Call &c) {
            const AuditQuery query = FromJson<AuditQuery>(c.WholeBody(), c.Place());
            return JsonReply({{S("entries"), ToJsonArray(c.Store.Audit(query))}});
        });
        add("POST", "audit/names", session, false, [](Call &c) {
            JsonFields f = c.Body();
            const std::vector<AuditEntry> rows = ListFromJson<AuditEntry>(f.Value(S("entries")), f.Place(S("entries")));
            f.Done();
            return JsonReply(ToJson(c.Store.AuditNamesOf(rows)));
        });
        add("GET", "users/key", session, false, [](Call &c) {
            // Checked first because QueryText would turn a missing name into an empty one.
            if (!c.Request.Query.hasQueryItem(S("name")))
                Answer400(QStringLiteral("«name» параметр байхгүй байна."));
            return JsonReply({{S("key"), c.Store.UserKeyOf(c.QueryText("name", 256))}});
        });
        return r;
    }();
    return routes;
}

// PathKnown becomes true as soon as any route's segments fit, even when its method differs, so
// Handle can answer 405 instead of 404. Example: DELETE /v1/forms/3 fits "forms/{}", which only
// GET and PUT serve, so the answer is 405. Every path must begin with the "v1" segment.
const Route *Match(const ServiceRequest &Request, QStringList &Values, bool &PathKnown)
{
    QStringList parts = Segments(Request.Path);
    PathKnown = false;
    if (parts.isEmpty() || parts.first() != QLatin1String("v1"))
        return nullptr;
    parts.removeFirst();
    for (const Route &r : Routes()) {
        if (r.Pattern.size() != parts.size())
            continue;
        QStringList values;
        bool fits = true;
        for (qsizetype i = 0; i < parts.size() && fits; ++i) {
            if (r.Pattern[i] == QLatin1String("{}"))
                values << parts[i];
            else
                fits = r.Pattern[i] == parts[i];
        }
        if (!fits)
            continue;
        PathKnown = true;
        if (Request.Method != r.Method)
            continue;
        // Values is written only on a full match, so it stays untouched on 404 and 405.
        Values = values;
        return &r;
    }
    return nullptr;
}

bool Changing(const QByteArray &Method)
{
    return Method == "POST" || Method == "PUT" || Method == "DELETE";
}

} // namespace

ServiceCore::ServiceCore(ServiceLimits Limits, std::function<QDateTime()> Clock)
    : m_sessions(std::make_unique<Sessions>()), m_limits(Limits), m_clock(std::move(Clock))
{
    // libsodium must be initialised before randombytes_buf and crypto_generichash are used. A
    // repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // A given clock is used as is; with none, the current UTC time is used.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
}

ServiceCore::~ServiceCore() = default;

ServiceReply ServiceCore::LogIn(const ServiceRequest &Request, SqlReportStore &Worker)
{
    JsonFields f(ParseJsonObject(Request.Body), JsonPlace{});
    const QString name = f.Text(S("user"), 256);
    const QString password = f.Text(S("password"), PasswordMaxBytes);
    f.Done();
    // Logging out first keeps an earlier identity on the worker from surviving a failed attempt.
    Worker.LogOut();
    const LoginOutcome outcome = Worker.LogIn(name, password, false);
    if (!outcome.Done) {
        Worker.LogOut();
        const auto named = [&](ServiceReply Reply) {
            Reply.User = name;
            return Reply;
        };
        const QJsonObject extra{{S("wait"), outcome.Wait}, {S("paused"), outcome.Paused}};
        // A paused name gets 429 with Retry-After of at least one second: a Wait of 0 still sends
        // 1.
        if (outcome.Paused) {
            ServiceReply reply = ErrorReply(429, S("too-many"), LoginWaitText(outcome.Wait), QString(), extra);
            reply.RetryAfter = std::max(1, outcome.Wait);
            return named(reply);
        }
        return named(ErrorReply(401, S("unauthorized"), QStringLiteral("Нэвтрэх нэр эсвэл нууц үг буруу байна."),
                                QString(), extra));
    }
    // The session's user and year are copied, then the worker is logged out again; later requests
    // take the identity back through ActAs, not from the worker.
    const StoreSession who = Worker.Session();
    const int year = Worker.WorkingYear();
    Worker.LogOut();

    // The token exists only in the reply; the map keeps its hash.
    QByteArray random(32, Qt::Uninitialized);
    randombytes_buf(random.data(), std::size_t(random.size()));
    const QByteArray token = Base64Url(random).toLatin1();
    const QDateTime now = m_clock();
    {
        std::lock_guard<std::mutex> hold(m_sessions->Lock);
        // The sessions that ended by time go first; a service full of live ones takes no more.
        for (auto i = m_sessions->ByHash.begin(); i != m_sessions->ByHash.end();) {
            // Expired sessions are swept here, on login, and one by one when a request presents
            // them.
            if (i->Created.secsTo(now) >= m_limits.TokenLifeSeconds || i->LastUsed.secsTo(now) >= m_limits.IdleSeconds)
                i = m_sessions->ByHash.erase(i);
            else
                ++i;
        }
        // The limit is checked after the sweep, so only live sessions count against MaxSessions.
        if (m_sessions->ByHash.size() >= m_limits.MaxSessions)
            return ErrorReply(
                503, S("unavailable"),
                QStringLiteral("Сервис дээр хэт олон нэвтрэлт нээлттэй байна; түр хүлээгээд дахин оролдоно уу."));
        m_sessions->ByHash.insert(TokenHash(token), Sessions::One{who.UserKey, who.Name, now, now, {}});
    }
    // The expiry covers the whole token life; idle time can end the session sooner.
    ServiceReply reply =
        JsonReply({{S("token"), QString::fromLatin1(token)},
                   {S("expires"), now.addSecs(m_limits.TokenLifeSeconds).toUTC().toString(Qt::ISODate)},
                   {S("year"), year},
                   {S("session"), ToJson(who)}});
    reply.User = who.Name;
    return reply;
}

ServiceReply ServiceCore::Handle(const ServiceRequest &Request, SqlReportStore &Worker)
{
    const auto named = [&](ServiceReply Reply, const QString &Operation, const QString &User) {
        Reply.Operation = Operation;
        Reply.User = User;
        return Reply;
    };
    QString user;
    QString operation = QString::fromLatin1(Request.Method) + QLatin1Char(' ') + Request.Path;
    try {
        // A read leaves the database as it found it, as lumir-cli's reading commands do (no status rows of forms
        // not yet entered, no value rows, no index mended); a changing request, the login among them, writes as
        // the programs do.
        Worker.SetReadOnly(!Changing(Request.Method));
        // Puts the worker back to writable on every exit, exceptions included.
        const auto writable = qScopeGuard([&] { Worker.SetReadOnly(false); });
        // The login makes a session; every other path is a route of one.
        if (Request.Path == QLatin1String("/v1/login")) {
            if (Request.Method != "POST")
                return named(ErrorReply(405, S("bad-request"), QStringLiteral("Нэвтрэхдээ POST хүсэлт илгээнэ.")),
                             operation, user);
            ServiceReply reply = LogIn(Request, Worker);
            reply.Operation = operation;
            return reply;
        }

        QStringList values;
        bool pathKnown = false;
        const Route *route = Match(Request, values, pathKnown);
        if (!route) {
            if (pathKnown)
                return named(
                    ErrorReply(
                        405, S("bad-request"),
                        QStringLiteral("Энэ хаяг %1 хүсэлт хүлээж авахгүй.").arg(QString::fromLatin1(Request.Method))),
                    operation, user);
            return named(ErrorReply(404, S("not-found"), QStringLiteral("Ийм хаяг алга: %1").arg(Request.Path)),
                         operation, user);
        }
        // The pattern replaces the raw path, so the reported operation reads "GET /v1/forms/{}"
        // for every form key.
        operation =
            QString::fromLatin1(route->Method) + QStringLiteral(" /v1/") + route->Pattern.join(QLatin1Char('/'));
        // The session the token stands for, checked and touched in one step.
        std::optional<QString> actingKey; // the session's user; none without a token
        QByteArray hash;
        // A token that is given is checked even on routes open to anyone; a bad one is then a 401
        // there too.
        if (!Request.Token.isEmpty() || route->Who == Access::Session) {
            if (Request.Token.isEmpty())
                return named(ErrorReply(401, S("unauthorized"), QStringLiteral("Нэвтрээгүй байна.")), operation, user);
            hash = TokenHash(Request.Token);
            const QDateTime now = m_clock();
            std::lock_guard<std::mutex> hold(m_sessions->Lock);
            const auto found = m_sessions->ByHash.find(hash);
            if (found == m_sessions->ByHash.end())
                return named(
                    ErrorReply(401, S("unauthorized"),
                               QStringLiteral("Нэвтрэлт хүчингүй эсвэл хугацаа нь дууссан; дахин нэвтэрнэ үү.")),
                    operation, user);
            // A token past its life or idle limit is dropped on first use, so the next try reads
            // as unknown.
            if (found->Created.secsTo(now) >= m_limits.TokenLifeSeconds ||
                found->LastUsed.secsTo(now) >= m_limits.IdleSeconds) {
                m_sessions->ByHash.erase(found);
                return named(ErrorReply(401, S("unauthorized"),
                                        QStringLiteral("Нэвтрэлтийн хугацаа дууссан; дахин нэвтэрнэ үү.")),
                             operation, user);
            }
            user = found->Name;
            // A changing request carries an id of its own, once: one sent again is refused before anything is
            // read or done.
            if (Changing(Request.Method)) {
                if (!RequestIdValid(Request.RequestId))
                    return named(ErrorReply(400, S("bad-request"),
                                            QStringLiteral("Өөрчлөх хүсэлт X-Lumir-Request толгойд 16-64 тэмдэгтийн "
                                                           "(A-Z a-z 0-9 _ -) давтагдашгүй дугаартай байх ёстой.")),
                                 operation, user);
                // The id is recorded before the route runs, so a request that later fails has
                // still used it up. When the set is full, the whole session ends rather than old
                // ids being forgotten.
                if (found->Ids.contains(Request.RequestId))
                    return named(ErrorReply(409, S("replayed"),
                                            QStringLiteral("Энэ хүсэлт өмнө нь илгээгдсэн тул дахин биелүүлсэнгүй.")),
                                 operation, user);
                if (found->Ids.size() >= m_limits.MaxRequestIds) {
                    m_sessions->ByHash.erase(found);
                    return named(ErrorReply(401, S("unauthorized"),
                                            QStringLiteral("Нэвтрэлтийн хүсэлтийн тоо дээд хэмжээндээ хүрсэн; дахин "
                                                           "нэвтэрнэ үү.")),
                                 operation, user);
                }
                found->Ids.insert(Request.RequestId);
            }
            // Touched only after every check has passed, so a refused request does not extend the
            // idle time.
            found->LastUsed = now;
            actingKey = found->UserKey;
        } else if (Changing(Request.Method) && !RequestIdValid(Request.RequestId)) {
            return named(ErrorReply(400, S("bad-request"),
                                    QStringLiteral("Өөрчлөх хүсэлт X-Lumir-Request толгойд 16-64 тэмдэгтийн "
                                                   "(A-Z a-z 0-9 _ -) давтагдашгүй дугаартай байх ёстой.")),
                         operation, user);
        }

        // A changing request's body must be a JSON object before anything is asked of the store; its fields are
        // read strictly by the route, still before the operation. A pack's body is read by the pack's own reader.
        Call call{Request, Worker, m_limits, values, {}, {}, false};
        // A malformed body is refused with 400 here, before ActAs or the route reaches the store.
        if (Changing(Request.Method) && !route->RawBody)
            call.WholeBody();

        // The worker acts as the token's user, read again from the user's row; without a session as nobody.
        if (actingKey)
            Worker.ActAs(*actingKey);
        else
            Worker.LogOut();

        // Captures hash by reference; only the logout route calls it, and Handle's frame outlives
        // it.
        call.EndSession = [&] {
            std::lock_guard<std::mutex> hold(m_sessions->Lock);
            m_sessions->ByHash.remove(hash);
        };
        std::optional<ReadingLastYear> lastYear;
        // The query is read only on routes flagged LastYear. The guard is reset right after Run
        // and unwound on an exception, so the worker leaves the last-year mode before the reply is
        // returned.
        if (route->LastYear && call.QueryBool("lastYear"))
            lastYear.emplace(Worker);
        ServiceReply reply = route->Run(call);
        lastYear.reset();
        return named(reply, operation, user);
    } catch (const JsonRefusal &e) {
        return named(ErrorReply(400, S("bad-request"), e.Reason()), operation, user);
    } catch (const Answer &a) {
        return named(ErrorReply(a.Status, a.Kind, a.Message, QString(), a.Extra), operation, user);
    } catch (const StoreError &e) {
        const ErrorShape shape = ShapeOf(e.Kind());
        // Where a fault of the database came from stays in the service's log; the client is told what failed.
        const bool ownFault = e.Kind() == StoreErrorKind::Server || e.Kind() == StoreErrorKind::ProgramFault ||
                              e.Kind() == StoreErrorKind::Unavailable;
        return named(ErrorReply(shape.Status, S(shape.Kind), StoreErrorText(e), ownFault ? QString() : e.Details()),
                     operation, user);
    } catch (const std::exception &e) {
        // Any other exception gives a generic 500 with no details.
        return named(ErrorReply(500, S("program-fault"), StoreErrorKindText(StoreErrorKind::ProgramFault)), operation,
                     user);
    }
}

} // namespace lumir
