/*
 * Converts the store's value types to JSON and back for the requests and replies that pass between
 * the client store and the service. The ToJson writers build compact objects field by field. The
 * FromJson readers go through JsonFields, which takes each named field, checks its type and range
 * against the Limits carried by a JsonPlace, and in Done refuses any key that was not read, so a
 * body must carry exactly the expected fields. Each refusal throws JsonRefusal with a path such as
 * "reports[2].form.info.key", built by JsonPlace::At. Enums travel as fixed lowercase names from
 * tables that both directions share, and grids, conflicts and the copy's key get shape checks
 * beyond their types.
 */
#include "StoreJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace lumir {

namespace {

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();
// Used as a bound, this value only rules out NaN and infinities, because every finite double lies
// within plus or minus the largest double.
constexpr double AnyFinite = std::numeric_limits<double>::max();

// Builds the Latin-1 field names; each key written or read in this file goes through it, so a
// writer and its reader must spell a key identically.
QString S(const char *Latin1)
{
    return QString::fromLatin1(Latin1);
}

// Names the JSON type that actually arrived, for use inside a refusal message. Undefined is what a
// QJsonObject lookup gives for a key it lacks, so it stands for a missing field.
QString TypeName(const QJsonValue &Value)
{
    switch (Value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("үнэн/худал");
    case QJsonValue::Double: return QStringLiteral("тоо");
    case QJsonValue::String: return QStringLiteral("текст");
    case QJsonValue::Array: return QStringLiteral("жагсаалт");
    case QJsonValue::Object: return QStringLiteral("объект");
    case QJsonValue::Undefined: return QStringLiteral("байхгүй");
    }
    return QString();
}

// Refuses anything that is not a JSON number, then any non-finite value, then any value outside
// plus or minus Bound. Refuse always throws, so the return is reached only for an accepted value.
// For example, with a Bound of 1e9, 5e8 passes and 2e9 is refused.
double NumberOf(const QJsonValue &Value, const JsonPlace &Place, double Bound)
{
    if (!Value.isDouble())
        Place.Refuse(QStringLiteral("тоо байх ёстой (%1 ирсэн)").arg(TypeName(Value)));
    const double x = Value.toDouble();
    if (!std::isfinite(x) || x < -Bound || x > Bound)
        Place.Refuse(QStringLiteral("тоо хэт их байна"));
    return x;
}

// Checks wholeness and range on the double before casting, so the cast to qint64 never sees a
// fraction or an out-of-range value. For example, 3.5 is refused as not whole, and 3000000000 with
// int bounds is refused by range before Int narrows it.
qint64 WholeOf(const QJsonValue &Value, const JsonPlace &Place, qint64 Min, qint64 Max)
{
    const double x = NumberOf(Value, Place, AnyFinite);
    if (x != std::floor(x))
        Place.Refuse(QStringLiteral("бүхэл тоо байх ёстой"));
    if (x < double(Min) || x > double(Max))
        Place.Refuse(QStringLiteral("%1 ... %2 хооронд байх ёстой").arg(Min).arg(Max));
    return qint64(x);
}

// A MaxLength of zero or less falls back to the place's Limits.MaxTextLength, which is how
// FromJson<QString> and the Text calls without a length are bounded. Length is counted in QString
// UTF-16 units, so with a limit of 64 a 65-unit text is refused.
QString TextOf(const QJsonValue &Value, const JsonPlace &Place, int MaxLength)
{
    if (!Value.isString())
        Place.Refuse(QStringLiteral("текст байх ёстой (%1 ирсэн)").arg(TypeName(Value)));
    const QString text = Value.toString();
    const int limit = MaxLength > 0 ? MaxLength : Place.Limits.MaxTextLength;
    if (text.size() > limit)
        Place.Refuse(QStringLiteral("%1 тэмдэгтээс урт байж болохгүй").arg(limit));
    return text;
}

// An enum as one of its names.
template <typename E, std::size_t N>
E NamedOf(const QJsonValue &Value, const JsonPlace &Place, const std::pair<E, const char *> (&Names)[N])
{
    // Matching is exact and case-sensitive against each table entry, and the text is bounded at 64
    // before the scan. An unknown name such as "Save" is refused with the name quoted. Because
    // Refuse throws, control never falls off the end.
    const QString name = TextOf(Value, Place, 64);
    for (const auto &[value, text] : Names)
        if (name == QLatin1StringView(text))
            return value;
    Place.Refuse(QStringLiteral("«%1» гэсэн утга байхгүй").arg(name));
}

// This is the reverse lookup for writers. A value absent from the table comes out as an empty
// string, which NamedOf would then refuse on the reading side.
template <typename E, std::size_t N> QString NameOf(E Value, const std::pair<E, const char *> (&Names)[N])
{
    for (const auto &[value, text] : Names)
        if (value == Value)
            return QString::fromLatin1(text);
    return QString();
}

// These tables are the wire names for their enums in both directions. Renaming an entry changes
// what the service and the client exchange and breaks the other side unless both are rebuilt
// together.
const std::pair<SaveLines, const char *> SaveLinesNames[] = {{SaveLines::All, "all"}, {SaveLines::FirstOnly, "first"}};
const std::pair<AuditAction, const char *> AuditActionNames[] = {
    {AuditAction::Save, "save"}, {AuditAction::Import, "import"},  {AuditAction::Confirm, "confirm"},
    {AuditAction::Undo, "undo"}, {AuditAction::Form, "form"},      {AuditAction::User, "user"},
    {AuditAction::Send, "send"}, {AuditAction::Receive, "receive"}};
const std::pair<UserChange::Kind, const char *> UserChangeNames[] = {
    {UserChange::Kind::Add, "add"},
    {UserChange::Kind::AddFirstAdministrator, "add-first-administrator"},
    {UserChange::Kind::Edit, "edit"},
    {UserChange::Kind::Disable, "disable"},
    {UserChange::Kind::Enable, "enable"},
    {UserChange::Kind::ResetPassword, "reset-password"},
    {UserChange::Kind::HashPlainPasswords, "hash-plain-passwords"}};
const std::pair<RegionChange::Kind, const char *> RegionChangeNames[] = {{RegionChange::Kind::AddSoum, "add-soum"},
                                                                         {RegionChange::Kind::Rename, "rename"},
                                                                         {RegionChange::Kind::MoveSoum, "move-soum"},
                                                                         {RegionChange::Kind::AddArea, "add-area"},
                                                                         {RegionChange::Kind::EditArea, "edit-area"}};
const std::pair<SendState, const char *> SendStateNames[] = {
    {SendState::Sent, "sent"}, {SendState::Conflict, "conflict"}, {SendState::Refused, "refused"}};
const std::pair<ConflictChoice, const char *> ConflictChoiceNames[] = {
    {ConflictChoice::Open, "open"}, {ConflictChoice::Unit, "unit"}, {ConflictChoice::Server, "server"}};
const std::pair<FormulaOf, const char *> FormulaOfNames[] = {{FormulaOf::Column, "column"}, {FormulaOf::Row, "row"}};
const std::pair<EntryCheckFailure::Reason, const char *> FailureNames[] = {
    {EntryCheckFailure::Reason::RowReference, "row-reference"},
    {EntryCheckFailure::Reason::MissingColumn, "missing-column"},
    {EntryCheckFailure::Reason::Arithmetic, "arithmetic"}};

// Keeps an empty cell as JSON null rather than 0, so empty and zero cells stay distinct after a
// round trip through the readers below, which skip nulls.
QJsonValue Nullable(const std::optional<double> &Value)
{
    return Value ? QJsonValue(*Value) : QJsonValue(QJsonValue::Null);
}

// The public half of a copy's signing key: 32 bytes.
constexpr qsizetype PublicKeyBytes = 32;

} // namespace

// ----- Places, the body, the fields -----

JsonPlace JsonPlace::At(const QString &Field) const
{
    // Joins a field name onto the path with a dot, and leaves the root unprefixed. For example,
    // "info" followed by "key" gives "info.key". The Limits are carried unchanged into the child
    // place.
    return {Path.isEmpty() ? Field : Path + QLatin1Char('.') + Field, Limits};
}

JsonPlace JsonPlace::At(qsizetype Index) const
{
    // Appends an index in brackets. For example, "cells" then 3 then 4 gives "cells[3][4]", which
    // names the offending cell in a refusal.
    return {Path + QStringLiteral("[%1]").arg(Index), Limits};
}

void JsonPlace::Refuse(const QString &What) const
{
    // Always throws. At the root the message stands alone; elsewhere it is prefixed by the quoted
    // path, so the caller learns both where the refusal happened and why.
    throw JsonRefusal(Path.isEmpty() ? What : QStringLiteral("«%1»: %2").arg(Path, What));
}

QJsonObject ParseJsonObject(const QByteArray &Body)
{
    // An empty or whitespace-only body counts as an empty object, so a GET without a body parses.
    // Any reader that then takes a field refuses it as missing.
    if (Body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Body, &error);
    // The refusal reports the character offset and Qt's parse message, so a truncated body points
    // to where it stopped.
    if (error.error != QJsonParseError::NoError)
        throw JsonRefusal(QStringLiteral("Хүсэлтийн бие JSON биш байна (%1-р тэмдэгт: %2).")
                              .arg(error.offset)
                              .arg(error.errorString()));
    // Valid JSON whose top level is an array or a scalar is still refused, because every body here
    // is a single object.
    if (!document.isObject())
        throw JsonRefusal(QStringLiteral("Хүсэлтийн бие JSON объект байх ёстой."));
    return document.object();
}

QByteArray JsonBytes(const QJsonObject &Object)
{
    // Writes compact JSON with no indentation, which keeps request and reply bodies small.
    return QJsonDocument(Object).toJson(QJsonDocument::Compact);
}

// Refuses a non-object right away, so each FromJson specialisation fails at its own place before
// reading any field.
JsonFields::JsonFields(const QJsonValue &Value, const JsonPlace &Place) : m_place(Place)
{
    if (!Value.isObject())
        Place.Refuse(QStringLiteral("объект байх ёстой (%1 ирсэн)").arg(TypeName(Value)));
    m_object = Value.toObject();
}

// Records the name as read before looking it up, so Done never reports it twice. Only a missing
// key is refused here; an explicit null passes, and the typed readers that follow then refuse it.
QJsonValue JsonFields::Take(const QString &Name)
{
    m_read << Name;
    const QJsonValue value = m_object.value(Name);
    if (value.isUndefined())
        m_place.At(Name).Refuse(QStringLiteral("талбар байхгүй байна"));
    return value;
}

// The bounds are ints, so once WholeOf has accepted the value, narrowing it to int cannot
// overflow.
int JsonFields::Int(const QString &Name, int Min, int Max)
{
    return int(WholeOf(Take(Name), Place(Name), Min, Max));
}

qint64 JsonFields::Int64(const QString &Name, qint64 Min, qint64 Max)
{
    return WholeOf(Take(Name), Place(Name), Min, Max);
}

double JsonFields::Number(const QString &Name, double Bound)
{
    return NumberOf(Take(Name), Place(Name), Bound);
}

// Accepts only JSON true or false; 0, 1 and "true" are refused with the type that arrived.
bool JsonFields::Bool(const QString &Name)
{
    const QJsonValue value = Take(Name);
    if (!value.isBool())
        Place(Name).Refuse(QStringLiteral("true эсвэл false байх ёстой (%1 ирсэн)").arg(TypeName(value)));
    return value.toBool();
}

QString JsonFields::Text(const QString &Name, int MaxLength)
{
    return TextOf(Take(Name), Place(Name), MaxLength);
}

// Checks the list's type and item count through Array, then checks each item with its own indexed
// place. For example, a number at "copied[2]" is refused as not text.
QStringList JsonFields::Texts(const QString &Name, int MaxLength)
{
    const QJsonArray items = Array(Name);
    QStringList out;
    out.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        out << TextOf(items.at(i), Place(Name).At(i), MaxLength);
    return out;
}

// Reads through FromJson<QDateTime>, so a null time is allowed and yields an invalid QDateTime.
QDateTime JsonFields::Time(const QString &Name)
{
    return FromJson<QDateTime>(Take(Name), Place(Name));
}

// The item limit comes from this object's place. ConflictRecord relies on this when it raises the
// limit for its cells.
QJsonArray JsonFields::Array(const QString &Name)
{
    const QJsonValue value = Take(Name);
    if (!value.isArray())
        Place(Name).Refuse(QStringLiteral("жагсаалт байх ёстой (%1 ирсэн)").arg(TypeName(value)));
    const QJsonArray items = value.toArray();
    // Counting happens after the array has been parsed, so the limit bounds the work done on the
    // items rather than the size of the body.
    if (items.size() > m_place.Limits.MaxListItems)
        Place(Name).Refuse(QStringLiteral("%1-аас олон зүйлтэй байж болохгүй").arg(m_place.Limits.MaxListItems));
    return items;
}

// Marks the field as read without requiring it or checking its type. Callers use it where null
// means something or where a nested reader does its own checks; a missing key yields Undefined,
// which those nested readers refuse.
QJsonValue JsonFields::Value(const QString &Name)
{
    m_read << Name;
    return m_object.value(Name);
}

// Call this after every read of the object. Any key not taken or valued is refused as unknown, so
// a field added to a writer without a matching read in its reader makes every such body fail.
void JsonFields::Done() const
{
    for (auto i = m_object.begin(); i != m_object.end(); ++i)
        if (!m_read.contains(i.key()))
            m_place.At(i.key()).Refuse(QStringLiteral("ийм талбар байхгүй"));
}

// ----- Writers -----

QJsonValue ToJson(const QDateTime &Time)
{
    // An invalid time becomes null, and FromJson<QDateTime> turns null back into an invalid time.
    // The ISO form with milliseconds round-trips through that same reader.
    return Time.isValid() ? QJsonValue(Time.toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QJsonArray ToJson(const QStringList &Texts)
{
    return QJsonArray::fromStringList(Texts);
}

// The keys here must match FromJson<StoreSession> one for one, since the reader refuses both
// missing and extra fields.
QJsonObject ToJson(const StoreSession &Session)
{
    return {{S("loggedIn"), Session.LoggedIn},
            {S("userKey"), Session.UserKey},
            {S("name"), Session.Name},
            {S("fullName"), Session.FullName},
            {S("job"), Session.Job},
            {S("orgKey"), Session.OrgKey},
            {S("aimag"), Session.Aimag},
            {S("soum"), Session.Soum},
            {S("unitNumber"), Session.UnitNumber},
            {S("level"), Session.Level},
            {S("permission"), Session.Permission},
            {S("mustChangePassword"), Session.MustChangePassword}};
}

QJsonObject ToJson(const LoginOutcome &Outcome)
{
    return {{S("done"), Outcome.Done}, {S("wait"), Outcome.Wait}, {S("paused"), Outcome.Paused}};
}

// The keys are "rows" and "columns" while the getters are Row and Column. FromJson<ReportInfo>
// reads these keys and requires both to be at least 1.
QJsonObject ToJson(const ReportInfo &Info)
{
    return {{S("key"), Info.Key()}, {S("title"), Info.Title()}, {S("rows"), Info.Row()}, {S("columns"), Info.Column()}};
}

QJsonObject ToJson(const UnitForm &Form)
{
    return {{S("info"), ToJson(Form.Info)}, {S("valid"), Form.Valid}, {S("confirmed"), Form.Confirmed}};
}

QJsonObject ToJson(const CatalogueEntry &Entry)
{
    return {{S("key"), Entry.Key},   {S("year"), Entry.Year}, {S("group"), Entry.Group},
            {S("name"), Entry.Name}, {S("rows"), Entry.Rows}, {S("columns"), Entry.Columns}};
}

QJsonObject ToJson(const YearCopyResult &Result)
{
    return {{S("copied"), ToJson(Result.Copied)}, {S("present"), ToJson(Result.Present)}};
}

QJsonObject ToJson(const FormTitleRow &Title)
{
    return {{S("number"), Title.Number}, {S("text"), Title.Text}, {S("formula"), Title.Formula}};
}

// The title arrays are written from the vectors as they stand. The reader refuses them unless
// their lengths equal Columns and Rows, so a definition whose title count differs from its size
// does not survive a round trip.
QJsonObject ToJson(const FormDefinition &Form)
{
    const auto titles = [](const std::vector<FormTitle> &List) {
        QJsonArray out;
        for (const FormTitle &t : List)
            out.append(QJsonObject{{S("text"), t.Text}, {S("formula"), t.Formula}});
        return out;
    };
    return {{S("key"), Form.Key},
            {S("year"), Form.Year},
            {S("group"), Form.Group},
            {S("name"), Form.Name},
            {S("rows"), Form.Rows},
            {S("columns"), Form.Columns},
            {S("columnTitles"), titles(Form.ColumnTitles)},
            {S("rowTitles"), titles(Form.RowTitles)}};
}

QJsonObject ToJson(const FormulaTitle &Title)
{
    return {{S("number"), Title.Number}, {S("formula"), Title.Formula}};
}

// The grid's cells are addressed from 1 but written as nested arrays from 0, so cells[r-1][c-1]
// holds Cell(r, c). For example, a 2 x 3 grid becomes two arrays of three values, with null where
// a cell is empty.
QJsonObject ToJson(const EntryGrid &Grid)
{
    QJsonArray cells;
    for (int r = 1; r <= Grid.Rows(); ++r) {
        QJsonArray row;
        for (int c = 1; c <= Grid.Columns(); ++c)
            row.append(Nullable(Grid.Cell(r, c)));
        cells.append(row);
    }
    return {{S("rows"), Grid.Rows()}, {S("columns"), Grid.Columns()}, {S("cells"), cells}};
}

QJsonObject ToJson(const StoredReport &Report)
{
    return {{S("info"), ToJson(Report.Info)},
            {S("values"), ToJson(Report.Values)},
            {S("rowTitles"), ToJson(Report.RowTitles)},
            {S("columnTitles"), ToJson(Report.ColumnTitles)},
            {S("columnFormulas"), ToJsonArray(Report.ColumnFormulas)},
            {S("rowFormulas"), ToJsonArray(Report.RowFormulas)},
            {S("version"), Report.Version}};
}

QJsonObject ToJson(const ReportStore::SaveFormulas &Formulas)
{
    return {{S("columns"), ToJsonArray(Formulas.Columns)}, {S("rows"), ToJsonArray(Formulas.Rows)}};
}

// With no check failure, "checkFailure" is written as null, which FromJson<SaveOutcome> reads back
// as no failure. Each enum inside it goes through its name table.
QJsonObject ToJson(const SaveOutcome &Outcome)
{
    QJsonValue failure(QJsonValue::Null);
    if (const std::optional<EntryCheckFailure> &f = Outcome.CheckFailure)
        failure = QJsonObject{{S("why"), NameOf(f->Why, FailureNames)},
                              {S("kind"), NameOf(f->Kind, FormulaOfNames)},
                              {S("title"), f->Title},
                              {S("row"), f->Row},
                              {S("column"), f->Column},
                              {S("formula"), f->Formula},
                              {S("message"), f->Message}};
    return {{S("correct"), Outcome.Correct}, {S("lines"), ToJson(Outcome.Lines)}, {S("checkFailure"), failure}};
}

QJsonObject ToJson(const ReportLock &Lock)
{
    return {{S("locked"), Lock.Locked},
            {S("by"), Lock.By},
            {S("byName"), Lock.ByName},
            {S("when"), ToJson(Lock.When)},
            {S("statusStored"), Lock.StatusStored}};
}

QJsonObject ToJson(const ApprovalResult &Result)
{
    return {{S("done"), Result.Done}, {S("why"), Result.Why}};
}

QJsonObject ToJson(const ApprovalBatch &Batch)
{
    return {{S("done"), Batch.Done}, {S("refused"), ToJson(Batch.Refused)}};
}

QJsonObject ToJson(const ScopeUnit &Unit)
{
    return {{S("key"), Unit.Key},
            {S("name"), Unit.Name},
            {S("orgType"), Unit.OrgType},
            {S("valid"), Unit.Valid},
            {S("formChanged"), Unit.FormChanged}};
}

QJsonObject ToJson(const ReportScope &Scope)
{
    return {{S("formKey"), Scope.FormKey}, {S("listed"), Scope.Listed}, {S("units"), ToJsonArray(Scope.Units)}};
}

// The sums are written as plain numbers. The reader checks only that each one is finite, not the
// number of them.
QJsonObject ToJson(const SumRow &Row)
{
    QJsonArray values;
    for (const double v : Row.Values)
        values.append(v);
    return {{S("key"), Row.Key}, {S("values"), values}};
}

QJsonObject ToJson(const AreaRowSum &Sum)
{
    return {{S("area"), Sum.Area}, {S("row"), Sum.Row}, {S("value"), Sum.Value}};
}

QJsonObject ToJson(const RegionEntry &Region)
{
    return {{S("key"), Region.Key},
            {S("aimag"), Region.Aimag},
            {S("soum"), Region.Soum},
            {S("node"), Region.Node},
            {S("name"), Region.Name}};
}

QJsonObject ToJson(const AreaRecord &Area)
{
    return {{S("key"), Area.Key},
            {S("group"), Area.Group},
            {S("name"), Area.Name},
            {S("number"), Area.Number},
            {S("numbered"), Area.Numbered}};
}

QJsonObject ToJson(const SubmissionCounts &Counts)
{
    return {{S("units"), Counts.Units},
            {S("correct"), Counts.Correct},
            {S("wrong"), Counts.Wrong},
            {S("confirmed"), Counts.Confirmed}};
}

QJsonObject ToJson(const FormSubmission &Submission)
{
    return {{S("key"), Submission.Key}, {S("name"), Submission.Name}, {S("counts"), ToJson(Submission.Counts)}};
}

QJsonObject ToJson(const RegionSubmission &Submission)
{
    return {{S("aimag"), Submission.Aimag},
            {S("soum"), Submission.Soum},
            {S("name"), Submission.Name},
            {S("counts"), ToJson(Submission.Counts)}};
}

QJsonObject ToJson(const OpenUnit &Unit)
{
    return {{S("key"), Unit.Key},
            {S("name"), Unit.Name},
            {S("contact"), Unit.Contact},
            {S("region"), Unit.Region},
            {S("valid"), Unit.Valid}};
}

QJsonObject ToJson(const NewUser &User)
{
    return {{S("key"), User.Key},
            {S("name"), User.Name},
            {S("password"), User.Password},
            {S("fullName"), User.FullName},
            {S("unit"), User.Unit},
            {S("permission"), User.Permission},
            {S("orgKey"), User.OrgKey},
            {S("aimag"), User.Aimag},
            {S("soum"), User.Soum},
            {S("orgType"), User.OrgType},
            {S("unitNumber"), User.UnitNumber},
            {S("level"), User.Level},
            {S("owner"), User.Owner},
            {S("firstAdministrator"), User.FirstAdministrator}};
}

QJsonObject ToJson(const UserRecord &User)
{
    return {{S("key"), User.Key},
            {S("name"), User.Name},
            {S("fullName"), User.FullName},
            {S("unit"), User.Unit},
            {S("owner"), User.Owner},
            {S("permission"), User.Permission},
            {S("orgKey"), User.OrgKey},
            {S("aimag"), User.Aimag},
            {S("soum"), User.Soum},
            {S("orgType"), User.OrgType},
            {S("unitNumber"), User.UnitNumber},
            {S("level"), User.Level},
            {S("disabled"), User.Disabled},
            {S("mustChange"), User.MustChange}};
}

QJsonObject ToJson(const UserFilter &Filter)
{
    return {{S("aimag"), Filter.Aimag}, {S("orgType"), Filter.OrgType}, {S("text"), Filter.Text}};
}

QJsonObject ToJson(const AuditEntry &Entry)
{
    return {{S("when"), ToJson(Entry.When)}, {S("user"), Entry.User}, {S("action"), Entry.Action},
            {S("form"), Entry.Form},         {S("year"), Entry.Year}, {S("unit"), Entry.Unit},
            {S("detail"), Entry.Detail}};
}

QJsonObject ToJson(const AuditQuery &Query)
{
    return {{S("form"), Query.Form}, {S("unit"), Query.Unit}};
}

// Each hash becomes a JSON object keyed by its own keys. QJsonObject keeps keys sorted, so the
// hash's iteration order is not carried over.
QJsonObject ToJson(const AuditNames &Names)
{
    const auto map = [](const QHash<QString, QString> &Hash) {
        QJsonObject out;
        for (auto i = Hash.begin(); i != Hash.end(); ++i)
            out.insert(i.key(), i.value());
        return out;
    };
    return {{S("people"), map(Names.People)}, {S("units"), map(Names.Units)}};
}

// Each part is written whatever the kind of change, because FromJson<UserChange> requires "added",
// "edited", "name" and "password" in every body.
QJsonObject ToJson(const UserChange &Change)
{
    return {{S("what"), NameOf(Change.What, UserChangeNames)},
            {S("added"), ToJson(Change.Added)},
            {S("edited"), ToJson(Change.Edited)},
            {S("name"), Change.Name},
            {S("password"), Change.Password}};
}

QJsonObject ToJson(const RegionChange &Change)
{
    return {{S("what"), NameOf(Change.What, RegionChangeNames)},
            {S("aimag"), Change.Aimag},
            {S("soum"), Change.Soum},
            {S("toAimag"), Change.ToAimag},
            {S("toSoum"), Change.ToSoum},
            {S("name"), Change.Name},
            {S("area"), ToJson(Change.Area)}};
}

// Enums travel as their table names. For example, SaveLines::FirstOnly becomes "first".
QString ToJson(SaveLines Lines)
{
    return NameOf(Lines, SaveLinesNames);
}

QString ToJson(AuditAction Action)
{
    return NameOf(Action, AuditActionNames);
}

namespace {

// A missing grid becomes null, which GridOrNullOf reads back as none.
QJsonValue GridOrNull(const std::optional<EntryGrid> &Grid)
{
    return Grid ? QJsonValue(ToJson(*Grid)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject ToJson(const CopyReport &Report)
{
    return {{S("form"), ToJson(Report.Form)},
            {S("lock"), ToJson(Report.Lock)},
            {S("version"), Report.Version},
            {S("values"), GridOrNull(Report.Values)},
            {S("rowTitles"), ToJson(Report.RowTitles)},
            {S("lastYear"), GridOrNull(Report.LastYear)}};
}

QJsonObject ToJson(const UnitCopy &Copy)
{
    return {{S("year"), Copy.Year},
            {S("user"), ToJson(Copy.User)},
            {S("forms"), ToJsonArray(Copy.Forms)},
            {S("reports"), ToJsonArray(Copy.Reports)},
            {S("copyId"), Copy.CopyId},
            {S("taken"), ToJson(Copy.Taken)}};
}

QJsonObject ToJson(const CopyRegistration &Copy)
{
    // The key is written as standard base64 with padding, which is the only spelling
    // FromJson<CopyRegistration> accepts.
    return {{S("copyId"), Copy.CopyId}, {S("publicKey"), QString::fromLatin1(Copy.PublicKey.toBase64())}};
}

QJsonObject ToJson(const ReportSend &Send)
{
    return {{S("formKey"), Send.FormKey},
            {S("values"), ToJson(Send.Values)},
            {S("base"), Send.Base},
            {S("copyId"), Send.CopyId},
            {S("copyVersion"), Send.CopyVersion}};
}

QJsonObject ToJson(const SendResult &Result)
{
    return {{S("formKey"), Result.FormKey},
            {S("title"), Result.Title},
            {S("state"), ToJson(Result.State)},
            {S("version"), Result.Version},
            {S("alreadyStored"), Result.AlreadyStored},
            {S("check"), ToJson(Result.Check)},
            {S("why"), Result.Why},
            {S("conflictKey"), Result.ConflictKey},
            {S("server"), GridOrNull(Result.Server)}};
}

QJsonObject ToJson(const ConflictCell &Cell)
{
    return {{S("row"), Cell.Row},
            {S("column"), Cell.Column},
            {S("server"), Nullable(Cell.Server)},
            {S("unit"), Nullable(Cell.Unit)}};
}

QJsonObject ToJson(const ConflictRecord &Conflict)
{
    return {{S("key"), Conflict.Key},
            {S("unit"), Conflict.Unit},
            {S("unitName"), Conflict.UnitName},
            {S("formKey"), Conflict.FormKey},
            {S("year"), Conflict.Year},
            {S("formTitle"), Conflict.FormTitle},
            {S("base"), Conflict.Base},
            {S("serverVersion"), Conflict.ServerVersion},
            {S("when"), ToJson(Conflict.When)},
            {S("sentBy"), Conflict.SentBy},
            {S("origin"), Conflict.Origin},
            {S("cells"), ToJsonArray(Conflict.Cells)},
            {S("choice"), ToJson(Conflict.Choice)},
            {S("chosen"), ToJson(Conflict.Chosen)},
            {S("chosenBy"), Conflict.ChosenBy}};
}

QJsonObject ToJson(const ConflictQuery &Query)
{
    return {
        {S("form"), Query.Form}, {S("unit"), Query.Unit}, {S("openOnly"), Query.OpenOnly}, {S("cells"), Query.Cells}};
}

QString ToJson(SendState State)
{
    return NameOf(State, SendStateNames);
}

QString ToJson(ConflictChoice Choice)
{
    return NameOf(Choice, ConflictChoiceNames);
}

// Field 0 is the row's key as UTF-8 text or null. Fields 1 up to 3 + Columns are numbers or null,
// giving 4 + Columns entries in all. For example, Columns 5 gives 9 entries. FromJson<StreamedRow>
// accepts between 4 and 4 + MaxColumns of them.
QJsonArray StreamRowToJson(const StreamRow &Row, int Columns)
{
    QJsonArray out;
    const std::string_view key = Row.Bytes(0);
    out.append(Row.IsNull(0) ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    for (int f = 1; f < 4 + Columns; ++f)
        out.append(Row.IsNull(f) ? QJsonValue(QJsonValue::Null) : QJsonValue(Row.Number(f)));
    return out;
}

// ----- Readers -----

template <> QDateTime FromJson<QDateTime>(const QJsonValue &Value, const JsonPlace &Place)
{
    // Null gives an invalid time, mirroring the writer. Anything else must be text of at most 64
    // units that parses as ISO 8601 with milliseconds, or it is refused.
    if (Value.isNull())
        return {};
    const QString text = TextOf(Value, Place, 64);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        Place.Refuse(QStringLiteral("ISO 8601 цаг байх ёстой"));
    return time;
}

// No explicit length is given, so the text is bounded by the place's MaxTextLength.
template <> QString FromJson<QString>(const QJsonValue &Value, const JsonPlace &Place)
{
    return TextOf(Value, Place, 0);
}

// The order of the reads only decides which refusal is reported first when several fields are
// wrong. Every field is required, and Done then refuses extras.
template <> StoreSession FromJson<StoreSession>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    StoreSession s;
    s.LoggedIn = f.Bool(S("loggedIn"));
    s.UserKey = f.Text(S("userKey"), 64);
    s.Name = f.Text(S("name"), 256);
    s.FullName = f.Text(S("fullName"), 1000);
    s.Job = f.Text(S("job"), 1000);
    s.OrgKey = f.Int(S("orgKey"), IntMin, IntMax);
    s.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    s.Soum = f.Int(S("soum"), IntMin, IntMax);
    s.UnitNumber = f.Int(S("unitNumber"), IntMin, IntMax);
    s.Level = f.Int(S("level"), IntMin, IntMax);
    s.Permission = f.Int(S("permission"), IntMin, IntMax);
    s.MustChangePassword = f.Bool(S("mustChangePassword"));
    f.Done();
    return s;
}

template <> LoginOutcome FromJson<LoginOutcome>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    LoginOutcome o;
    o.Done = f.Bool(S("done"));
    o.Wait = f.Int(S("wait"), 0, IntMax);
    o.Paused = f.Bool(S("paused"));
    f.Done();
    return o;
}

// The key may be 0, but rows and columns must be at least 1, unlike FormDefinition, which allows
// 0. Limits that fail are refused before the setters are called, so an out-of-range value never
// reaches a ReportInfo.
template <> ReportInfo FromJson<ReportInfo>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ReportInfo info;
    info.SetKey(f.Int(S("key"), 0, FormDefinition::MaxKey));
    info.SetTitle(f.Text(S("title"), FormDefinition::MaxNameLength * 4));
    info.SetRow(f.Int(S("rows"), 1, ReportInfo::MaxRows));
    info.SetColumn(f.Int(S("columns"), 1, ReportInfo::MaxColumns));
    f.Done();
    return info;
}

template <> UnitForm FromJson<UnitForm>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    UnitForm u;
    // Uses Value rather than Take, so a missing "info" arrives as Undefined and is refused by the
    // nested JsonFields as not an object, under the path "info".
    u.Info = FromJson<ReportInfo>(f.Value(S("info")), f.Place(S("info")));
    u.Valid = f.Int(S("valid"), IntMin, IntMax);
    u.Confirmed = f.Bool(S("confirmed"));
    f.Done();
    return u;
}

template <> CatalogueEntry FromJson<CatalogueEntry>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    CatalogueEntry e;
    e.Key = f.Int(S("key"), IntMin, IntMax);
    e.Year = f.Int(S("year"), IntMin, IntMax);
    e.Group = f.Int(S("group"), IntMin, IntMax);
    e.Name = f.Text(S("name"));
    e.Rows = f.Int(S("rows"), IntMin, IntMax);
    e.Columns = f.Int(S("columns"), IntMin, IntMax);
    f.Done();
    return e;
}

template <> YearCopyResult FromJson<YearCopyResult>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    YearCopyResult r;
    r.Copied = f.Texts(S("copied"));
    r.Present = f.Texts(S("present"));
    f.Done();
    return r;
}

template <> FormTitleRow FromJson<FormTitleRow>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    FormTitleRow t;
    t.Number = f.Int(S("number"), IntMin, IntMax);
    t.Text = f.Text(S("text"));
    t.Formula = f.Text(S("formula"));
    f.Done();
    return t;
}

// Sizes may be 0, but each title list must have exactly as many entries as its size says. For
// example, columns 3 with two column titles is refused at "columnTitles". Each title object must
// hold exactly "text" and "formula".
template <> FormDefinition FromJson<FormDefinition>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    FormDefinition form;
    form.Key = f.Int(S("key"), 0, FormDefinition::MaxKey);
    form.Year = f.Int(S("year"), 0, 9999);
    form.Group = f.Int(S("group"), 0, FormDefinition::MaxGroup);
    form.Name = f.Text(S("name"), FormDefinition::MaxNameLength * 4);
    // The sizes of the form within what a report may have (a heading has none); the form's own rules are the
    // store's to apply.
    form.Rows = f.Int(S("rows"), 0, ReportInfo::MaxRows);
    form.Columns = f.Int(S("columns"), 0, ReportInfo::MaxColumns);
    // Shares the outer JsonFields, so the title arrays count as read for the final Done.
    const auto titles = [&](const QString &Name, int Count) {
        const QJsonArray items = f.Array(Name);
        if (items.size() != Count)
            f.Place(Name).Refuse(QStringLiteral("%1 гарчигтай байх ёстой").arg(Count));
        std::vector<FormTitle> out;
        for (qsizetype i = 0; i < items.size(); ++i) {
            JsonFields t(items.at(i), f.Place(Name).At(i));
            FormTitle title;
            title.Text = t.Text(S("text"), FormDefinition::MaxTitleLength * 4);
            title.Formula = t.Text(S("formula"), FormDefinition::MaxFormulaLength * 4);
            t.Done();
            out.push_back(title);
        }
        return out;
    };
    // Columns are read before the titles because the lambda checks against them. Moving these
    // lines above the size reads would compare against the default sizes instead.
    form.ColumnTitles = titles(S("columnTitles"), form.Columns);
    form.RowTitles = titles(S("rowTitles"), form.Rows);
    f.Done();
    return form;
}

template <> FormulaTitle FromJson<FormulaTitle>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    FormulaTitle t;
    t.Number = f.Int(S("number"), IntMin, IntMax);
    t.Formula = f.Text(S("formula"), FormDefinition::MaxFormulaLength * 4);
    f.Done();
    return t;
}

template <> EntryGrid FromJson<EntryGrid>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    // The declared sizes are checked before the cells array is touched. Their product is taken in
    // 64 bits against MaxGridCells before any allocation. For example, MaxRows x MaxColumns may
    // exceed the cell limit and is refused here.
    const int rows = f.Int(S("rows"), 1, ReportInfo::MaxRows);
    const int columns = f.Int(S("columns"), 1, ReportInfo::MaxColumns);
    if (qint64(rows) * columns > Place.Limits.MaxGridCells)
        Place.Refuse(QStringLiteral("%1-аас олон нүдтэй байж болохгүй").arg(Place.Limits.MaxGridCells));
    const JsonPlace cellsAt = f.Place(S("cells"));
    const QJsonArray cells = f.Array(S("cells"));
    if (cells.size() != rows)
        cellsAt.Refuse(QStringLiteral("%1 мөртэй байх ёстой").arg(rows));
    // At this point cells has exactly rows entries. Each entry must itself be an array of exactly
    // columns values, or that row's place is refused.
    EntryGrid grid(rows, columns);
    for (int r = 0; r < rows; ++r) {
        const QJsonValue rowValue = cells.at(r);
        if (!rowValue.isArray() || rowValue.toArray().size() != columns)
            cellsAt.At(r).Refuse(QStringLiteral("%1 нүдтэй жагсаалт байх ёстой").arg(columns));
        const QJsonArray row = rowValue.toArray();
        const double bound = Place.Limits.MaxCellMagnitude;
        for (int c = 0; c < columns; ++c) {
            const QJsonValue cell = row.at(c);
            if (cell.isNull())
                continue;
            // The cell's place is named only for a cell refused: made for every cell, it took most of the time of
            // reading the largest form.
            const double x = cell.toDouble();
            if (!cell.isDouble() || !std::isfinite(x) || x < -bound || x > bound)
                NumberOf(cell, cellsAt.At(r).At(c), bound);
            grid.SetValue(r + 1, c + 1, x);
        }
    }
    f.Done();
    return grid;
}

// Both nested objects are read through Value, so a missing one is refused by its own reader. The
// version must be 0 or more, and every listed field is required.
template <> StoredReport FromJson<StoredReport>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    StoredReport r;
    r.Info = FromJson<ReportInfo>(f.Value(S("info")), f.Place(S("info")));
    r.Values = FromJson<EntryGrid>(f.Value(S("values")), f.Place(S("values")));
    r.RowTitles = f.Texts(S("rowTitles"));
    r.ColumnTitles = f.Texts(S("columnTitles"));
    r.ColumnFormulas = ListFromJson<FormulaTitle>(f.Value(S("columnFormulas")), f.Place(S("columnFormulas")));
    r.RowFormulas = ListFromJson<FormulaTitle>(f.Value(S("rowFormulas")), f.Place(S("rowFormulas")));
    r.Version = f.Int(S("version"), 0, IntMax);
    f.Done();
    return r;
}

// Both formula lists are required, even when empty. ListFromJson reads each entry as a
// FormulaTitle, whose number and formula are both checked.
template <>
ReportStore::SaveFormulas FromJson<ReportStore::SaveFormulas>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ReportStore::SaveFormulas s;
    s.Columns = ListFromJson<FormulaTitle>(f.Value(S("columns")), f.Place(S("columns")));
    s.Rows = ListFromJson<FormulaTitle>(f.Value(S("rows")), f.Place(S("rows")));
    f.Done();
    return s;
}

// A present "checkFailure" must be either null or a complete object. A missing key gives
// Undefined, which isNull does not count as null, so it goes to the nested JsonFields and is
// refused as not an object.
template <> SaveOutcome FromJson<SaveOutcome>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    SaveOutcome o;
    o.Correct = f.Bool(S("correct"));
    o.Lines = f.Texts(S("lines"));
    const QJsonValue failure = f.Value(S("checkFailure"));
    if (!failure.isNull()) {
        JsonFields c(failure, f.Place(S("checkFailure")));
        EntryCheckFailure e;
        e.Why = NamedOf(c.Value(S("why")), c.Place(S("why")), FailureNames);
        e.Kind = NamedOf(c.Value(S("kind")), c.Place(S("kind")), FormulaOfNames);
        e.Title = c.Int(S("title"), IntMin, IntMax);
        e.Row = c.Int(S("row"), IntMin, IntMax);
        e.Column = c.Int(S("column"), IntMin, IntMax);
        e.Formula = c.Text(S("formula"));
        e.Message = c.Text(S("message"));
        c.Done();
        o.CheckFailure = e;
    }
    f.Done();
    return o;
}

// The time may be null for a report that has never been locked. The other fields must be present
// even then.
template <> ReportLock FromJson<ReportLock>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ReportLock l;
    l.Locked = f.Bool(S("locked"));
    l.By = f.Text(S("by"), 64);
    l.ByName = f.Text(S("byName"), 1000);
    l.When = f.Time(S("when"));
    l.StatusStored = f.Bool(S("statusStored"));
    f.Done();
    return l;
}

template <> ApprovalResult FromJson<ApprovalResult>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ApprovalResult r;
    r.Done = f.Bool(S("done"));
    r.Why = f.Text(S("why"));
    f.Done();
    return r;
}

template <> ApprovalBatch FromJson<ApprovalBatch>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ApprovalBatch b;
    // The count of approved reports cannot be negative. The refused units arrive as a list of
    // texts under the usual item limit.
    b.Done = f.Int(S("done"), 0, IntMax);
    b.Refused = f.Texts(S("refused"));
    f.Done();
    return b;
}

template <> ScopeUnit FromJson<ScopeUnit>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ScopeUnit u;
    u.Key = f.Text(S("key"), 64);
    u.Name = f.Text(S("name"));
    u.OrgType = f.Int(S("orgType"), IntMin, IntMax);
    u.Valid = f.Int(S("valid"), IntMin, IntMax);
    u.FormChanged = f.Bool(S("formChanged"));
    f.Done();
    return u;
}

// The units are read as a list of ScopeUnit, so each unit is refused under its own index, such as
// "units[4].key".
template <> ReportScope FromJson<ReportScope>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ReportScope s;
    s.FormKey = f.Int(S("formKey"), IntMin, IntMax);
    s.Listed = f.Bool(S("listed"));
    s.Units = ListFromJson<ScopeUnit>(f.Value(S("units")), f.Place(S("units")));
    f.Done();
    return s;
}

// The values are checked only for being finite, with each one placed by index. Their count is not
// compared with anything here.
template <> SumRow FromJson<SumRow>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    SumRow r;
    r.Key = f.Int(S("key"), IntMin, IntMax);
    const QJsonArray values = f.Array(S("values"));
    r.Values.reserve(std::size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        r.Values.push_back(NumberOf(values.at(i), f.Place(S("values")).At(i), AnyFinite));
    f.Done();
    return r;
}

template <> AreaRowSum FromJson<AreaRowSum>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    AreaRowSum s;
    s.Area = f.Int(S("area"), IntMin, IntMax);
    s.Row = f.Int(S("row"), IntMin, IntMax);
    // The sum is allowed any finite magnitude, unlike grid cells, which are bounded by
    // MaxCellMagnitude.
    s.Value = f.Number(S("value"), AnyFinite);
    f.Done();
    return s;
}

template <> RegionEntry FromJson<RegionEntry>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    RegionEntry r;
    r.Key = f.Int(S("key"), IntMin, IntMax);
    r.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    r.Soum = f.Int(S("soum"), IntMin, IntMax);
    r.Node = f.Int(S("node"), IntMin, IntMax);
    r.Name = f.Text(S("name"));
    f.Done();
    return r;
}

template <> AreaRecord FromJson<AreaRecord>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    AreaRecord a;
    a.Key = f.Int(S("key"), IntMin, IntMax);
    a.Group = f.Int(S("group"), IntMin, IntMax);
    a.Name = f.Text(S("name"));
    a.Number = f.Int(S("number"), IntMin, IntMax);
    a.Numbered = f.Bool(S("numbered"));
    f.Done();
    return a;
}

template <> SubmissionCounts FromJson<SubmissionCounts>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    SubmissionCounts c;
    c.Units = f.Int(S("units"), IntMin, IntMax);
    c.Correct = f.Int(S("correct"), IntMin, IntMax);
    c.Wrong = f.Int(S("wrong"), IntMin, IntMax);
    c.Confirmed = f.Int(S("confirmed"), IntMin, IntMax);
    f.Done();
    return c;
}

template <> FormSubmission FromJson<FormSubmission>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    FormSubmission s;
    s.Key = f.Int(S("key"), IntMin, IntMax);
    s.Name = f.Text(S("name"));
    s.Counts = FromJson<SubmissionCounts>(f.Value(S("counts")), f.Place(S("counts")));
    f.Done();
    return s;
}

template <> RegionSubmission FromJson<RegionSubmission>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    RegionSubmission s;
    s.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    s.Soum = f.Int(S("soum"), IntMin, IntMax);
    s.Name = f.Text(S("name"));
    s.Counts = FromJson<SubmissionCounts>(f.Value(S("counts")), f.Place(S("counts")));
    f.Done();
    return s;
}

template <> OpenUnit FromJson<OpenUnit>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    OpenUnit u;
    u.Key = f.Text(S("key"), 64);
    u.Name = f.Text(S("name"));
    u.Contact = f.Text(S("contact"));
    u.Region = f.Text(S("region"));
    u.Valid = f.Int(S("valid"), IntMin, IntMax);
    f.Done();
    return u;
}

// The password text is bounded at 1024, and the other texts at 64, 256 or 1000. All fields are
// required, including FirstAdministrator.
template <> NewUser FromJson<NewUser>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    NewUser u;
    u.Key = f.Text(S("key"), 64);
    u.Name = f.Text(S("name"), 256);
    u.Password = f.Text(S("password"), 1024);
    u.FullName = f.Text(S("fullName"), 1000);
    u.Unit = f.Text(S("unit"), 1000);
    u.Permission = f.Int(S("permission"), IntMin, IntMax);
    u.OrgKey = f.Int(S("orgKey"), IntMin, IntMax);
    u.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    u.Soum = f.Int(S("soum"), IntMin, IntMax);
    u.OrgType = f.Int(S("orgType"), IntMin, IntMax);
    u.UnitNumber = f.Int(S("unitNumber"), IntMin, IntMax);
    u.Level = f.Int(S("level"), IntMin, IntMax);
    u.Owner = f.Text(S("owner"), 64);
    u.FirstAdministrator = f.Bool(S("firstAdministrator"));
    f.Done();
    return u;
}

template <> UserRecord FromJson<UserRecord>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    UserRecord u;
    u.Key = f.Text(S("key"), 64);
    u.Name = f.Text(S("name"), 256);
    u.FullName = f.Text(S("fullName"), 1000);
    u.Unit = f.Text(S("unit"), 1000);
    u.Owner = f.Text(S("owner"), 64);
    u.Permission = f.Int(S("permission"), IntMin, IntMax);
    u.OrgKey = f.Int(S("orgKey"), IntMin, IntMax);
    u.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    u.Soum = f.Int(S("soum"), IntMin, IntMax);
    u.OrgType = f.Int(S("orgType"), IntMin, IntMax);
    u.UnitNumber = f.Int(S("unitNumber"), IntMin, IntMax);
    u.Level = f.Int(S("level"), IntMin, IntMax);
    u.Disabled = f.Bool(S("disabled"));
    u.MustChange = f.Bool(S("mustChange"));
    f.Done();
    return u;
}

// All three filter fields are required, so a client must send the defaults explicitly.
template <> UserFilter FromJson<UserFilter>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    UserFilter u;
    u.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    u.OrgType = f.Int(S("orgType"), IntMin, IntMax);
    u.Text = f.Text(S("text"), 1000);
    f.Done();
    return u;
}

template <> AuditEntry FromJson<AuditEntry>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    AuditEntry e;
    e.When = f.Time(S("when"));
    e.User = f.Text(S("user"), 64);
    e.Action = f.Text(S("action"), 64);
    e.Form = f.Int(S("form"), IntMin, IntMax);
    e.Year = f.Int(S("year"), IntMin, IntMax);
    e.Unit = f.Text(S("unit"), 64);
    e.Detail = f.Text(S("detail"));
    f.Done();
    return e;
}

template <> AuditQuery FromJson<AuditQuery>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    AuditQuery q;
    // Form 0 is the lowest value accepted. The unit is bounded at 64 units of text.
    q.Form = f.Int(S("form"), 0, IntMax);
    q.Unit = f.Text(S("unit"), 64);
    f.Done();
    return q;
}

// Each map is bounded by the same MaxListItems as lists. Each value is text of at most 1000 units,
// refused under a place such as "people.KEY", where KEY is the offending key.
template <> AuditNames FromJson<AuditNames>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    AuditNames n;
    const auto map = [&](const QString &Name, QHash<QString, QString> &Into) {
        const QJsonValue value = f.Value(Name);
        if (!value.isObject())
            f.Place(Name).Refuse(QStringLiteral("объект байх ёстой (%1 ирсэн)").arg(TypeName(value)));
        const QJsonObject object = value.toObject();
        if (object.size() > Place.Limits.MaxListItems)
            f.Place(Name).Refuse(QStringLiteral("%1-аас олон зүйлтэй байж болохгүй").arg(Place.Limits.MaxListItems));
        for (auto i = object.begin(); i != object.end(); ++i)
            Into.insert(i.key(), TextOf(i.value(), f.Place(Name).At(i.key()), 1000));
    };
    map(S("people"), n.People);
    map(S("units"), n.Units);
    f.Done();
    return n;
}

template <> UserChange FromJson<UserChange>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    UserChange c;
    // Every part is required whatever What names, matching the writer, which always sends them
    // all.
    c.What = NamedOf(f.Value(S("what")), f.Place(S("what")), UserChangeNames);
    c.Added = FromJson<NewUser>(f.Value(S("added")), f.Place(S("added")));
    c.Edited = FromJson<UserRecord>(f.Value(S("edited")), f.Place(S("edited")));
    c.Name = f.Text(S("name"), 256);
    c.Password = f.Text(S("password"), 1024);
    f.Done();
    return c;
}

template <> RegionChange FromJson<RegionChange>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    RegionChange c;
    c.What = NamedOf(f.Value(S("what")), f.Place(S("what")), RegionChangeNames);
    c.Aimag = f.Int(S("aimag"), IntMin, IntMax);
    c.Soum = f.Int(S("soum"), IntMin, IntMax);
    c.ToAimag = f.Int(S("toAimag"), IntMin, IntMax);
    c.ToSoum = f.Int(S("toSoum"), IntMin, IntMax);
    c.Name = f.Text(S("name"), 1000);
    c.Area = FromJson<AreaRecord>(f.Value(S("area")), f.Place(S("area")));
    f.Done();
    return c;
}

// A bare name such as "all" or "first", read through the shared table.
template <> SaveLines FromJson<SaveLines>(const QJsonValue &Value, const JsonPlace &Place)
{
    return NamedOf(Value, Place, SaveLinesNames);
}

template <> AuditAction FromJson<AuditAction>(const QJsonValue &Value, const JsonPlace &Place)
{
    return NamedOf(Value, Place, AuditActionNames);
}

// ----- The unit's copy -----

bool CopyIdValid(const QString &Id)
{
    // An id must be 16 to 64 characters, each an ASCII letter, a digit, an underscore or a hyphen.
    // For example, a 15-character id is refused, and so is a 20-character id containing a dot. The
    // comparisons are made on UTF-16 units, so any non-ASCII letter fails.
    if (Id.size() < 16 || Id.size() > 64)
        return false;
    for (const QChar c : Id)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
              c == u'-'))
            return false;
    return true;
}

namespace {

// The text is bounded at 64 first, so an overlong id is refused for its length before its
// characters are checked.
QString CopyIdOf(JsonFields &F, const QString &Name)
{
    const QString id = F.Text(Name, 64);
    if (!CopyIdValid(id))
        F.Place(Name).Refuse(QStringLiteral("16-64 тэмдэгтийн (A-Z a-z 0-9 _ -) хуулбарын дугаар байх ёстой"));
    return id;
}

// A grid, or null for none.
std::optional<EntryGrid> GridOrNullOf(JsonFields &F, const QString &Name)
{
    // Only an explicit null means no grid. A missing key yields Undefined, which
    // FromJson<EntryGrid> refuses as not an object.
    const QJsonValue value = F.Value(Name);
    if (value.isNull())
        return std::nullopt;
    return FromJson<EntryGrid>(value, F.Place(Name));
}

// A cell's value, or null for an empty one.
std::optional<double> CellOf(JsonFields &F, const QString &Name)
{
    // A present value is bounded like a grid cell, by MaxCellMagnitude from this object's own
    // place.
    const QJsonValue value = F.Value(Name);
    if (value.isNull())
        return std::nullopt;
    return NumberOf(value, F.Place(Name), F.Where().Limits.MaxCellMagnitude);
}

} // namespace

// Both grids are read first and then checked against the form's size. For example, a form of 10 x
// 4 with a values grid of 10 x 5 is refused at "values". A null grid is exempt.
template <> CopyReport FromJson<CopyReport>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    CopyReport r;
    r.Form = FromJson<UnitForm>(f.Value(S("form")), f.Place(S("form")));
    r.Lock = FromJson<ReportLock>(f.Value(S("lock")), f.Place(S("lock")));
    r.Version = f.Int(S("version"), 0, IntMax);
    r.Values = GridOrNullOf(f, S("values"));
    r.RowTitles = f.Texts(S("rowTitles"));
    r.LastYear = GridOrNullOf(f, S("lastYear"));
    // Both grids are the form's cells.
    const auto sized = [&](const std::optional<EntryGrid> &Grid, const QString &Name) {
        if (Grid && (Grid->Rows() != r.Form.Info.Row() || Grid->Columns() != r.Form.Info.Column()))
            f.Place(Name).Refuse(
                QStringLiteral("маягтын хэмжээ (%1 x %2) байх ёстой").arg(r.Form.Info.Row()).arg(r.Form.Info.Column()));
    };
    sized(r.Values, S("values"));
    sized(r.LastYear, S("lastYear"));
    f.Done();
    return r;
}

template <> UnitCopy FromJson<UnitCopy>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    UnitCopy c;
    c.Year = f.Int(S("year"), 0, 9999);
    c.User = FromJson<UserRecord>(f.Value(S("user")), f.Place(S("user")));
    c.Forms = ListFromJson<FormDefinition>(f.Value(S("forms")), f.Place(S("forms")));
    c.Reports = ListFromJson<CopyReport>(f.Value(S("reports")), f.Place(S("reports")));
    // One report per form, in the forms' order.
    if (c.Reports.size() != c.Forms.size())
        f.Place(S("reports")).Refuse(QStringLiteral("маягт бүрт нэг тайлан (%1) байх ёстой").arg(c.Forms.size()));
    // Reports pair with forms by position. For example, forms keyed 3 and 7 with reports for 7 and
    // 3 are refused at "reports[0]". The count check above runs first, so indexing Reports[i]
    // stays in range.
    for (std::size_t i = 0; i < c.Forms.size(); ++i)
        if (c.Reports[i].Form.Info.Key() != c.Forms[i].Key)
            f.Place(S("reports"))
                .At(qsizetype(i))
                .Refuse(QStringLiteral("%1 дугаартай маягтын тайлан байх ёстой").arg(c.Forms[i].Key));
    // The copy id and the time are read after the report checks, so a mismatch is reported before
    // any fault in these later fields.
    c.CopyId = CopyIdOf(f, S("copyId"));
    c.Taken = f.Time(S("taken"));
    f.Done();
    return c;
}

template <> CopyRegistration FromJson<CopyRegistration>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    CopyRegistration c;
    c.CopyId = CopyIdOf(f, S("copyId"));
    // The key text is bounded at 128 before decoding.
    const QString text = f.Text(S("publicKey"), 128);
    // Decoding aborts on any invalid character. The result must be exactly 32 bytes, and
    // re-encoding those bytes must reproduce the input. Unpadded, URL-safe or loose-bit spellings
    // are therefore refused; for example, a 43-character unpadded form is refused because the
    // padded one has 44. The final comparison refuses text that toLatin1 could not carry
    // unchanged.
    const QByteArray latin = text.toLatin1();
    const QByteArray::FromBase64Result key =
        QByteArray::fromBase64Encoding(latin, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Only the one spelling of the key's bytes: no other alphabet, no missing padding, no stray bits.
    if (!key || key.decoded.size() != PublicKeyBytes || key.decoded.toBase64() != latin ||
        QString::fromLatin1(latin) != text)
        f.Place(S("publicKey")).Refuse(QStringLiteral("%1 байтын түлхүүрийн base64 байх ёстой").arg(PublicKeyBytes));
    c.PublicKey = key.decoded;
    f.Done();
    return c;
}

template <> ReportSend FromJson<ReportSend>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ReportSend s;
    // The form key must be at least 1 here, while FromJson<ReportInfo> allows 0. Base and
    // CopyVersion cannot be negative.
    s.FormKey = f.Int(S("formKey"), 1, FormDefinition::MaxKey);
    s.Values = FromJson<EntryGrid>(f.Value(S("values")), f.Place(S("values")));
    s.Base = f.Int(S("base"), 0, IntMax);
    s.CopyId = CopyIdOf(f, S("copyId"));
    s.CopyVersion = f.Int(S("copyVersion"), 0, IntMax);
    f.Done();
    return s;
}

// The form key is bounded by IntMax rather than MaxKey. State and conflictKey must agree: a
// conflict must carry a positive key, and every other state must carry 0. For example, "sent" with
// key 5 is refused, and so is "conflict" with key 0.
template <> SendResult FromJson<SendResult>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    SendResult r;
    // A pack may name any form; the result of one that is not the unit's says so under that number.
    r.FormKey = f.Int(S("formKey"), 1, IntMax);
    r.Title = f.Text(S("title"), FormDefinition::MaxNameLength * 4);
    r.State = FromJson<SendState>(f.Value(S("state")), f.Place(S("state")));
    r.Version = f.Int(S("version"), 0, IntMax);
    r.AlreadyStored = f.Bool(S("alreadyStored"));
    r.Check = FromJson<SaveOutcome>(f.Value(S("check")), f.Place(S("check")));
    r.Why = f.Text(S("why"));
    r.ConflictKey = f.Int(S("conflictKey"), 0, IntMax);
    r.Server = GridOrNullOf(f, S("server"));
    // A conflict names the one recorded; nothing else does.
    if ((r.State == SendState::Conflict) != (r.ConflictKey > 0))
        f.Place(S("conflictKey")).Refuse(QStringLiteral("зөвхөн зөрчилд 1-ээс их байна"));
    f.Done();
    return r;
}

template <> ConflictCell FromJson<ConflictCell>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ConflictCell c;
    c.Row = f.Int(S("row"), 1, ReportInfo::MaxRows);
    c.Column = f.Int(S("column"), 1, ReportInfo::MaxColumns);
    c.Server = CellOf(f, S("server"));
    c.Unit = CellOf(f, S("unit"));
    f.Done();
    return c;
}

template <> ConflictRecord FromJson<ConflictRecord>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ConflictRecord c;
    c.Key = f.Int(S("key"), 1, IntMax);
    c.Unit = f.Text(S("unit"), 64);
    c.UnitName = f.Text(S("unitName"), 1000);
    c.FormKey = f.Int(S("formKey"), 1, FormDefinition::MaxKey);
    c.Year = f.Int(S("year"), 0, 9999);
    c.FormTitle = f.Text(S("formTitle"), FormDefinition::MaxNameLength * 4);
    c.Base = f.Int(S("base"), 0, IntMax);
    c.ServerVersion = f.Int(S("serverVersion"), 0, IntMax);
    c.When = f.Time(S("when"));
    c.SentBy = f.Text(S("sentBy"), 256);
    // The origin must be exactly "push" or "pack". The 10-unit bound is checked first.
    c.Origin = f.Text(S("origin"), 10);
    if (c.Origin != QLatin1String("push") && c.Origin != QLatin1String("pack"))
        f.Place(S("origin")).Refuse(QStringLiteral("push эсвэл pack байх ёстой"));
    // A conflict's cells are a grid's at most, which may be more than a list's items.
    const QJsonValue cells = f.Value(S("cells"));
    // This place is a copy of the field's place. Raising its MaxListItems to MaxGridCells affects
    // only the cells and the places derived from them, so a conflict may list as many cells as a
    // grid holds even when that exceeds the usual list limit.
    JsonPlace cellsAt = f.Place(S("cells"));
    if (!cells.isArray())
        cellsAt.Refuse(QStringLiteral("жагсаалт байх ёстой (%1 ирсэн)").arg(TypeName(cells)));
    // The count is checked here against MaxGridCells, before ListFromJson reads the items, so an
    // oversized list is refused without parsing each cell.
    if (cells.toArray().size() > Place.Limits.MaxGridCells)
        cellsAt.Refuse(QStringLiteral("%1-аас олон нүдтэй байж болохгүй").arg(Place.Limits.MaxGridCells));
    cellsAt.Limits.MaxListItems = Place.Limits.MaxGridCells;
    c.Cells = ListFromJson<ConflictCell>(cells, cellsAt);
    // The choice goes through the shared enum table. The chosen time may be null while the
    // conflict is still open.
    c.Choice = FromJson<ConflictChoice>(f.Value(S("choice")), f.Place(S("choice")));
    c.Chosen = f.Time(S("chosen"));
    c.ChosenBy = f.Text(S("chosenBy"), 256);
    f.Done();
    return c;
}

template <> ConflictQuery FromJson<ConflictQuery>(const QJsonValue &Value, const JsonPlace &Place)
{
    JsonFields f(Value, Place);
    ConflictQuery q;
    // Form 0 is accepted here, alongside the keys up to MaxKey. All four query fields are
    // required.
    q.Form = f.Int(S("form"), 0, FormDefinition::MaxKey);
    q.Unit = f.Text(S("unit"), 64);
    q.OpenOnly = f.Bool(S("openOnly"));
    q.Cells = f.Bool(S("cells"));
    f.Done();
    return q;
}

template <> SendState FromJson<SendState>(const QJsonValue &Value, const JsonPlace &Place)
{
    return NamedOf(Value, Place, SendStateNames);
}

template <> ConflictChoice FromJson<ConflictChoice>(const QJsonValue &Value, const JsonPlace &Place)
{
    return NamedOf(Value, Place, ConflictChoiceNames);
}

// This reverses StreamRowToJson. Each field records a null flag, a number and its text, so a row
// can be asked for either form.
template <> StreamedRow FromJson<StreamedRow>(const QJsonValue &Value, const JsonPlace &Place)
{
    if (!Value.isArray())
        Place.Refuse(QStringLiteral("жагсаалт байх ёстой (%1 ирсэн)").arg(TypeName(Value)));
    const QJsonArray fields = Value.toArray();
    // The row must hold from 4 to 4 + MaxColumns fields. For example, 3 fields are refused.
    if (fields.size() < 4 || fields.size() > 4 + ReportInfo::MaxColumns)
        Place.Refuse(QStringLiteral("4 ... %1 талбартай байх ёстой").arg(4 + ReportInfo::MaxColumns));
    StreamedRow row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QJsonValue field = fields.at(i);
        row.Null.push_back(field.isNull());
        // A null field stores 0 and empty bytes, so the three vectors stay the same length and
        // stay indexed alike.
        if (field.isNull()) {
            row.Numbers.push_back(0);
            row.Texts.emplace_back();
        } else if (i == 0) {
            const QString key = TextOf(field, Place.At(i), 64);
            row.Numbers.push_back(key.toDouble());
            row.Texts.push_back(key.toUtf8());
        } else {
            // The other fields are finite numbers. Their text is the shortest 'g' form, so for
            // example 12.5 becomes "12.5" and 3 becomes "3".
            const double x = NumberOf(field, Place.At(i), AnyFinite);
            row.Numbers.push_back(x);
            row.Texts.push_back(QByteArray::number(x, 'g', QLocale::FloatingPointShortest));
        }
    }
    return row;
}

} // namespace lumir
