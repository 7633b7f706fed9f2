/*
 * Receives reports edited in a unit's offline copy and stores them under a version check,
 * recording a conflict instead when the server's report has moved on to other values. StoreSend
 * reads the report's lock and status row inside one unit of work, then uses confirmation, copy
 * identity and version numbers to choose between refusing, saving, acknowledging a repeat, or
 * writing a LUMIRCONFLICT row with its differing cells. RegisterCopy binds a copy id to a unit and
 * a 32-byte public key, which ReadCopyKey reads back. ReadConflicts lists conflicts filtered by
 * the caller's role, and TakeServerValues closes the caller's open ones as decided for the server.
 */
#include "OfflineSend.h"

#include "Audit.h"
#include "ReportApproval.h"
#include "ReportScope.h"
#include "StoredReport.h"
#include "foundation/NolCore.h"
#include "sql/BulkStatements.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace lumir {

namespace {

// Wraps a text as an SQL literal after SqlEscape; unit keys, copy ids and user names go into the
// statements below this way rather than by binding.
QString Quoted(const QString &Text)
{
    return QLatin1Char('\'') + SqlEscape(Text) + QLatin1Char('\'');
}

// Condition for one report of the database's year. UnitField names the unit column, which is
// USERKEY in the status table and UNITKEY in the conflict table; unit A1 and form 7 give "USERKEY
// = 'A1' and REPORTKEY = 7 and REPORTYEAR = " followed by the year.
QString ReportWhere(TAppDB &Db, const QString &Unit, int FormKey, const char *UnitField = "USERKEY")
{
    return QString::fromLatin1(UnitField) + QStringLiteral(" = ") + Quoted(Unit) + QStringLiteral(" and REPORTKEY = ") +
           QString::number(FormKey) + QStringLiteral(" and REPORTYEAR = ") + QString::number(Db.Year());
}

// Refusals are Usage errors carrying the Mongolian text meant for the user.
[[noreturn]] void Refuse(const QString &Why)
{
    throw DataError(DataError::Kind::Usage, Why);
}

void RequireCopyId(const QString &Id)
{
    // Only 16 to 64 Latin letters, digits, underscores or hyphens pass, so a copy id never holds a
    // quote or a space.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    if (!pattern.match(Id).hasMatch())
        Refuse(QStringLiteral("Хуулбарын дугаар буруу байна: 16-64 латин үсэг, тоо, «_», «-» байх ёстой."));
}

// The status row's versions, read under the row's lock (taken by the lock's read just before).
struct StatusVersions {
    bool Found = false;
    int Version = 0;
    // Empty when the column is null, so a report never sent from a copy never matches a sent copy
    // id.
    QString CopyId;
    int CopyVersion = 0;
    // Read as REPORTVALID; StoreSend treats 1 as a correct check.
    int Valid = 0;
};

StatusVersions ReadStatusVersions(TAppDB &Db, int FormKey, const QString &Unit)
{
    StatusVersions v;
    QString read =
        QuerySelect(QStringLiteral("LUMIRSTATUS"), QStringLiteral("VERSION, COPYID, COPYVERSION, REPORTVALID"),
                    ReportWhere(Db, Unit, FormKey), QString());
    // Only remote servers get "for update", which holds the status row until the unit of work
    // ends, so two sends cannot both act on the same version.
    if (Db.RemoteDatabase())
        read += QStringLiteral(" for update");
    // A failed read and a missing row both leave Found false, which StoreSend refuses.
    if (!Db.EventSqlRun(read, true) || Db.QueryView().IsEmpty())
        return v;
    Dataset &d = Db.QueryView();
    d.First();
    v.Found = true;
    v.Version = d.AsInteger(QStringLiteral("VERSION"));
    v.CopyId = d.Value(QStringLiteral("COPYID")).isNull() ? QString() : d.AsString(QStringLiteral("COPYID"));
    v.CopyVersion = d.AsInteger(QStringLiteral("COPYVERSION"));
    v.Valid = d.AsInteger(QStringLiteral("REPORTVALID"));
    return v;
}

// Walks the unit's grid, treating cells outside the server's grid as empty. For example, server 5
// at (2,3) with that unit cell empty yields one cell {2, 3, 5, empty}.
std::vector<ConflictCell> DifferingCells(const EntryGrid &Server, const EntryGrid &Unit)
{
    std::vector<ConflictCell> cells;
    for (int r = 1; r <= Unit.Rows(); ++r)
        for (int c = 1; c <= Unit.Columns(); ++c) {
            const auto s = r <= Server.Rows() && c <= Server.Columns() ? Server.Cell(r, c) : std::nullopt;
            const auto u = Unit.Cell(r, c);
            // Two empty cells are equal, an empty cell and a value differ, and values compare as
            // exact doubles.
            if (s != u)
                cells.push_back({r, c, s, u});
        }
    return cells;
}

QVariant Nullable(const std::optional<double> &Value)
{
    // Empty cells are stored as SQL nulls in the cell table.
    return Value ? QVariant(*Value) : QVariant();
}

// Records the conflict, replacing the open one of the same report (at most one is open per unit, form and
// year); returns its key.
int RecordConflict(TAppDB &Db, const QString &Unit, int FormKey, int Base, int ServerVersion,
                   const std::vector<ConflictCell> &Cells, const SendOrigin &By)
{
    // The send's audit user when given, otherwise the logged-in unit.
    const QString sentBy = By.AuditUser.isEmpty() ? Db.Core().AppUser().UserKey() : By.AuditUser;
    int key = 0;
    // An open conflict (CHOICE 0) of this report is reused: its versions, time and sender are
    // overwritten, and its old cells are deleted before the new ones go in, so its key stays the
    // same.
    if (Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRCONFLICT"), QStringLiteral("CONFLICTKEY"),
                                   ReportWhere(Db, Unit, FormKey, "UNITKEY") + QStringLiteral(" and CHOICE = 0"),
                                   QStringLiteral("CONFLICTKEY")),
                       true) &&
        !Db.QueryView().IsEmpty()) {
        Db.QueryView().First();
        key = Db.QueryView().AsInteger(QStringLiteral("CONFLICTKEY"));
        Db.EventSqlChange(QueryUpdate(QStringLiteral("LUMIRCONFLICT"),
                                      QStringLiteral("BASEVERSION = %1, SERVERVERSION = %2, CREATED = SYSDATETIME(), "
                                                     "SENTBY = %3, ORIGIN = %4")
                                          .arg(Base)
                                          .arg(ServerVersion)
                                          .arg(Quoted(sentBy), Quoted(By.Origin)),
                                      QStringLiteral("CONFLICTKEY = ") + QString::number(key)));
        Db.EventSqlChange(QStringLiteral("delete from LUMIRCONFLICTCELL where CONFLICTKEY = ") + QString::number(key));
    } else {
        // A key another send takes at the same moment meets the primary key; the unit of work then runs again.
        key = Db.EventNextKey(QStringLiteral("LUMIRCONFLICT"), QStringLiteral("CONFLICTKEY"));
        Db.EventSqlChange(QStringLiteral("insert into LUMIRCONFLICT (CONFLICTKEY, UNITKEY, REPORTKEY, REPORTYEAR, "
                                         "BASEVERSION, SERVERVERSION, CREATED, SENTBY, ORIGIN, CHOICE) values (%1, %2, "
                                         "%3, %4, %5, %6, SYSDATETIME(), %7, %8, 0)")
                              .arg(key)
                              .arg(Quoted(Unit))
                              .arg(FormKey)
                              .arg(Db.Year())
                              .arg(Base)
                              .arg(ServerVersion)
                              .arg(Quoted(sentBy), Quoted(By.Origin)));
    }
    // Cells go in as multi-row inserts, one for each group that SplitRows forms.
    QList<QVariantList> rows;
    rows.reserve(qsizetype(Cells.size()));
    for (const ConflictCell &c : Cells)
        rows.push_back({key, c.Row, c.Column, Nullable(c.Server), Nullable(c.Unit)});
    const QStringList fields{QStringLiteral("CONFLICTKEY"), QStringLiteral("ROWNUM"), QStringLiteral("COLNUM"),
                             QStringLiteral("SERVERVALUE"), QStringLiteral("UNITVALUE")};
    for (const auto &group : SplitRows(rows))
        Db.EventSqlChange(MultiRowInsert(Db.Engine(), QStringLiteral("LUMIRCONFLICTCELL"), fields, group));
    return key;
}

void CloseConflicts(TAppDB &Db, const QString &Unit, int FormKey, ConflictChoice Choice, const QString &By)
{
    // Every open conflict of the report is closed with the given choice; when none is open,
    // nothing changes.
    Db.EventSqlChange(QueryUpdate(
        QStringLiteral("LUMIRCONFLICT"),
        QStringLiteral("CHOICE = %1, CHOSEN = SYSDATETIME(), CHOSENBY = %2").arg(int(Choice)).arg(Quoted(By)),
        ReportWhere(Db, Unit, FormKey, "UNITKEY") + QStringLiteral(" and CHOICE = 0")));
}

QString DifferText(std::size_t Cells)
{
    // Carries only the number of differing cells; the cells themselves are in the conflict record.
    return QStringLiteral("Серверийн тайлан хуулбарыг авснаас хойш өөрчлөгдсөн: %1 нүд ялгаатай. Юу ч "
                          "хадгалагдаагүй; аль утгыг үлдээхээ сонгоно уу.")
        .arg(Cells);
}

} // namespace

SendResult StoreSend(TAppDB &Db, const ReportInfo &Form, const ReportSend &Send, const SendOrigin &By)
{
    // The checks before the unit of work refuse without reading the report: audit and version
    // tables present, a grid of exactly the form's size, non-negative versions and a well formed
    // copy id. The formulas are read and the value table ensured outside the unit of work as well.
    RequireAudit(Db);
    if (!VersionsReady(Db))
        Refuse(VersionsMissingText());
    if (Send.Values.Rows() != Form.Row() || Send.Values.Columns() != Form.Column())
        Refuse(QStringLiteral("«%1» маягтын утга %2 мөр, %3 баганатай байх ёстой (%4 × %5 ирсэн).")
                   .arg(Form.Title())
                   .arg(Form.Row())
                   .arg(Form.Column())
                   .arg(Send.Values.Rows())
                   .arg(Send.Values.Columns()));
    if (Send.Base < 0 || Send.CopyVersion < 0)
        Refuse(QStringLiteral("Хувилбарын дугаар сөрөг байж болохгүй."));
    RequireCopyId(Send.CopyId);
    const QString unit = Db.Core().AppUser().UserKey();
    const std::vector<FormulaTitle> columnFormulas = ReadFormulaTitles(Db, Form.Key(), 1);
    const std::vector<FormulaTitle> rowFormulas = ReadFormulaTitles(Db, Form.Key(), 2);
    Db.EnsureValueTable(Form);

    SendResult result;
    Db.RunUnit([&] {
        // The body can run more than once, so each run starts from an empty result.
        result = SendResult{};
        result.FormKey = Form.Key();
        result.Title = Form.Title();
        // 1. Confirmed: refused with who confirmed it and when.
        const ReportLock lock = ReadReportLock(Db, Form.Key(), unit, true);
        // The status row must exist. Without it the send is refused before the lock's state is
        // looked at.
        const StatusVersions status = ReadStatusVersions(Db, Form.Key(), unit);
        // The answer carries the version read now; only a save raises it.
        result.Version = status.Version;
        if (!status.Found) {
            result.State = SendState::Refused;
            result.Why = QStringLiteral("«%1» маягтын тайлангийн төлөвийн мөр олдсонгүй.").arg(Form.Title());
            return;
        }
        if (lock.Locked) {
            result.State = SendState::Refused;
            result.Why = lock.Text();
            return;
        }
        // 2. This very send is what the server holds already (its answer was lost on the way back).
        const bool sameCopy = !status.CopyId.isEmpty() && status.CopyId == Send.CopyId;
        // Example: the server holds copy X at copy version 4. A send of X at 4 is answered Sent
        // with the stored validity and nothing is written; X at 5 goes on to the save below.
        if (sameCopy && status.CopyVersion == Send.CopyVersion) {
            result.State = SendState::Sent;
            result.AlreadyStored = true;
            result.Check.Correct = status.Valid == 1;
            return;
        }
        // 3. The server's report is the one the copy edited from, or an earlier state of this same copy.
        if (status.Version == Send.Base || (sameCopy && status.CopyVersion < Send.CopyVersion)) {
            // Example: server version 3 and Base 3 saves. Base 2 also saves when the same copy
            // sends copy version 6 over a stored 5, since that copy only moved forward. Saving
            // closes any open conflict as decided for the unit, and the answer gives the read
            // version plus one.
            result.Check = SaveSentReport(Db, Form, Send.Values, columnFormulas, rowFormulas,
                                          SendMark{Send.CopyId, Send.CopyVersion, By.AuditUser}, By.Action);
            CloseConflicts(Db, unit, Form.Key(), ConflictChoice::Unit, By.AuditUser.isEmpty() ? unit : By.AuditUser);
            result.State = SendState::Sent;
            result.Version = status.Version + 1;
            return;
        }
        // 4. Changed meanwhile, but to the very values sent: nothing to choose between.
        const std::optional<StoredReport> stored = ReadStoredReport(Db, Form, unit);
        // Without a stored report, the server side is an empty grid of the form's size, so every
        // filled cell sent differs.
        const EntryGrid server = stored ? stored->Values : EntryGrid(Form.Row(), Form.Column());
        const std::vector<ConflictCell> cells = DifferingCells(server, Send.Values);
        if (cells.empty()) {
            result.State = SendState::Sent;
            result.AlreadyStored = true;
            result.Check.Correct = status.Valid == 1;
            return;
        }
        // 5. A conflict: nothing stored, both versions kept.
        result.State = SendState::Conflict;
        // Base is the version the copy edited from; ServerVersion is the one found now.
        result.ConflictKey = RecordConflict(Db, unit, Form.Key(), Send.Base, status.Version, cells, By);
        // The server grid is returned only when the version is above zero or REPORTVALID is 1 or
        // 2; otherwise the answer has no server values.
        if (status.Version > 0 || status.Valid == 1 || status.Valid == 2)
            result.Server = server;
        result.Why = DifferText(cells.size());
    });
    return result;
}

void RegisterCopy(TAppDB &Db, const QString &CopyId, const QByteArray &PublicKey)
{
    // Binds a copy id to the logged-in unit and a 32-byte public key kept as Base64. Registering
    // again with the same unit and key only stamps PULLED; another unit or another key is refused,
    // so a copy id stays with its first unit and key.
    RequireCopyId(CopyId);
    if (PublicKey.size() != 32)
        Refuse(QStringLiteral("Хуулбарын нийтийн түлхүүр 32 байт байх ёстой."));
    if (!VersionsReady(Db))
        Refuse(VersionsMissingText());
    const QString unit = Db.Core().AppUser().UserKey();
    const QString key = QString::fromLatin1(PublicKey.toBase64());
    Db.RunUnit([&] {
        QString read = QuerySelect(QStringLiteral("LUMIRCOPYKEY"), QStringLiteral("USERKEY, PUBKEY"),
                                   QStringLiteral("COPYID = ") + Quoted(CopyId), QString());
        if (Db.RemoteDatabase())
            read += QStringLiteral(" for update");
        if (Db.EventSqlRun(read, true) && !Db.QueryView().IsEmpty()) {
            Dataset &d = Db.QueryView();
            d.First();
            // Both unit keys pass through PackUpper before they are compared.
            if (PackUpper(d.AsString(QStringLiteral("USERKEY"))) != PackUpper(unit))
                Refuse(QStringLiteral("Энэ хуулбар өөр нэгжид бүртгэгдсэн байна."));
            if (d.AsString(QStringLiteral("PUBKEY")) != key)
                Refuse(QStringLiteral("Энэ хуулбар өөр түлхүүрээр бүртгэгдсэн байна."));
            Db.EventSqlChange(QueryUpdate(QStringLiteral("LUMIRCOPYKEY"), QStringLiteral("PULLED = SYSDATETIME()"),
                                          QStringLiteral("COPYID = ") + Quoted(CopyId)));
            return;
        }
        Db.EventSqlChange(QStringLiteral("insert into LUMIRCOPYKEY (COPYID, USERKEY, PUBKEY, CREATED, PULLED) values "
                                         "(%1, %2, %3, SYSDATETIME(), SYSDATETIME())")
                              .arg(Quoted(CopyId), Quoted(unit), Quoted(key)));
    });
}

bool ReadCopyKey(TAppDB &Db, const QString &CopyId, QString &Unit, QByteArray &PublicKey)
{
    // Returns false when the version tables are missing, the read fails or no copy has that id;
    // Unit and PublicKey are set only when it returns true.
    if (!VersionsReady(Db))
        return false;
    if (!Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRCOPYKEY"), QStringLiteral("USERKEY, PUBKEY"),
                                    QStringLiteral("COPYID = ") + Quoted(CopyId), QString()),
                        true) ||
        Db.QueryView().IsEmpty())
        return false;
    Dataset &d = Db.QueryView();
    d.First();
    Unit = d.AsString(QStringLiteral("USERKEY"));
    PublicKey = QByteArray::fromBase64(d.AsString(QStringLiteral("PUBKEY")).toLatin1());
    return true;
}

std::vector<ConflictRecord> ReadConflicts(TAppDB &Db, const ConflictQuery &Query)
{
    std::vector<ConflictRecord> out;
    TAppCore &core = Db.Core();
    // Returns nothing unless the user's UserLog is set and the version tables exist.
    if (!core.AppUser().UserLog() || !VersionsReady(Db))
        return out;
    // Catalogue editors see every unit. A user with a LoginOrgKey sees only its own unit. Anyone
    // else is filtered after the read by each form's scope.
    const bool administrator = Db.CatalogueEditor();
    const bool unitUser = !administrator && core.LoginOrgKey != 0;
    // Conditions are joined with "and". A unit user who names another Query.Unit thus gets two
    // different UNITKEY equalities and no rows.
    QStringList where{QStringLiteral("c.REPORTYEAR = ") + QString::number(Db.Year())};
    if (Query.Form != 0)
        where << QStringLiteral("c.REPORTKEY = ") + QString::number(Query.Form);
    if (unitUser)
        where << QStringLiteral("c.UNITKEY = ") + Quoted(core.AppUser().UserKey());
    if (!Query.Unit.isEmpty())
        where << QStringLiteral("c.UNITKEY = ") + Quoted(Query.Unit);
    if (Query.OpenOnly)
        where << QStringLiteral("c.CHOICE = 0");
    // Left joins keep conflicts whose user or form row is missing, with those names read from null
    // columns. Rows come newest first, with ties ordered by key.
    const QString read =
        QStringLiteral("select c.CONFLICTKEY, c.UNITKEY, c.REPORTKEY, c.REPORTYEAR, c.BASEVERSION, c.SERVERVERSION, "
                       "c.CREATED, c.SENTBY, c.ORIGIN, c.CHOICE, c.CHOSEN, c.CHOSENBY, u.USERADDR, r.REPORTNAME "
                       "from LUMIRCONFLICT c left join LUMIRUSER u on u.USERKEY = c.UNITKEY left join LUMIRREPORT r "
                       "on r.REPORTKEY = c.REPORTKEY and r.REPORTYEAR = c.REPORTYEAR where ") +
        where.join(QStringLiteral(" and ")) + QStringLiteral(" order by c.CREATED desc, c.CONFLICTKEY desc");
    if (!Db.EventSqlRun(read, true))
        return out;
    Dataset &d = Db.QueryView();
    for (d.First(); !d.Eof(); d.Next()) {
        ConflictRecord c;
        c.Key = d.AsInteger(QStringLiteral("CONFLICTKEY"));
        c.Unit = d.AsString(QStringLiteral("UNITKEY"));
        c.UnitName = d.AsString(QStringLiteral("USERADDR"));
        c.FormKey = d.AsInteger(QStringLiteral("REPORTKEY"));
        c.Year = d.AsInteger(QStringLiteral("REPORTYEAR"));
        c.FormTitle = d.AsString(QStringLiteral("REPORTNAME"));
        c.Base = d.AsInteger(QStringLiteral("BASEVERSION"));
        c.ServerVersion = d.AsInteger(QStringLiteral("SERVERVERSION"));
        c.When = DatabaseDateTime(d.Value(QStringLiteral("CREATED")));
        c.SentBy = d.AsString(QStringLiteral("SENTBY"));
        c.Origin = d.AsString(QStringLiteral("ORIGIN"));
        const int choice = d.AsInteger(QStringLiteral("CHOICE"));
        // 1 means the unit's values were kept, 2 the server's, and any other value counts as open.
        c.Choice = choice == 1 ? ConflictChoice::Unit : choice == 2 ? ConflictChoice::Server : ConflictChoice::Open;
        c.Chosen = DatabaseDateTime(d.Value(QStringLiteral("CHOSEN")));
        c.ChosenBy = d.AsString(QStringLiteral("CHOSENBY"));
        out.push_back(c);
    }
    // A statistics user sees the units of the scope of each conflict's form.
    if (!administrator && !unitUser) {
        QHash<int, QSet<QString>> scopes;
        std::vector<ConflictRecord> kept;
        for (ConflictRecord &c : out) {
            // Each form's scope is read once and cached, with unit keys through PackUpper.
            if (!scopes.contains(c.FormKey)) {
                QSet<QString> keys;
                for (const ScopeUnit &u : ReadReportScope(Db, c.FormKey).Units)
                    keys.insert(PackUpper(u.Key));
                scopes.insert(c.FormKey, keys);
            }
            if (scopes.value(c.FormKey).contains(PackUpper(c.Unit)))
                kept.push_back(std::move(c));
        }
        out = std::move(kept);
    }
    if (Query.Cells)
        for (ConflictRecord &c : out) {
            // Cells are read per conflict, ordered by row then column. A failed read leaves that
            // conflict without cells instead of failing the whole list.
            if (!Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRCONFLICTCELL"), QString(),
                                            QStringLiteral("CONFLICTKEY = ") + QString::number(c.Key),
                                            QStringLiteral("ROWNUM, COLNUM")),
                                true))
                continue;
            Dataset &cells = Db.QueryView();
            for (cells.First(); !cells.Eof(); cells.Next()) {
                ConflictCell cell;
                cell.Row = cells.AsInteger(QStringLiteral("ROWNUM"));
                cell.Column = cells.AsInteger(QStringLiteral("COLNUM"));
                const QVariant s = cells.Value(QStringLiteral("SERVERVALUE"));
                const QVariant u = cells.Value(QStringLiteral("UNITVALUE"));
                // Null columns stay empty optionals, matching the empty cells they were recorded
                // from.
                if (!s.isNull())
                    cell.Server = s.toDouble();
                if (!u.isNull())
                    cell.Unit = u.toDouble();
                c.Cells.push_back(cell);
            }
        }
    return out;
}

int TakeServerValues(TAppDB &Db, int FormKey)
{
    if (!VersionsReady(Db))
        Refuse(VersionsMissingText());
    // Closes the logged-in unit's open conflicts of FormKey with choice 2, the server's values. It
    // returns how many rows changed, zero when none was open, and writes no report values itself.
    const QString unit = Db.Core().AppUser().UserKey();
    qint64 closed = 0;
    Db.RunUnit([&] {
        closed = Db.EventSqlChange(
            QueryUpdate(QStringLiteral("LUMIRCONFLICT"),
                        QStringLiteral("CHOICE = 2, CHOSEN = SYSDATETIME(), CHOSENBY = ") + Quoted(unit),
                        ReportWhere(Db, unit, FormKey, "UNITKEY") + QStringLiteral(" and CHOICE = 0")));
    });
    return int(closed);
}

} // namespace lumir
