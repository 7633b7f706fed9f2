/*
 * Reads and changes the confirmation of units' reports in LUMIRSTATUS. ReadReportLock tells
 * whether a report is confirmed and by whom. ConfirmReport confirms or releases one unit's report
 * of the working year inside a unit of work, reading its status row under a lock on a remote
 * database and writing an audit row; ConfirmReports runs it for many units.
 * RecheckConfirmedReports recomputes, for each confirmed or marked report of a form, whether its
 * stored values still pass the form's formulas, and keeps FORMCHANGED in step.
 */
#include "ReportApproval.h"

#include "Audit.h"
#include "ReportScope.h"
#include "StoredReport.h"
#include "report/EntryCheck.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <map>

namespace lumir {

namespace {

// Every status lookup here is for the working year, Db.Year(), and the unit key is escaped into
// the quoted text.
QString StatusWhere(TAppDB &Db, int FormKey, const QString &Unit)
{
    return QStringLiteral("USERKEY = '") + SqlEscape(Unit) + QStringLiteral("' and REPORTKEY = ") +
           QString::number(FormKey) + QStringLiteral(" and REPORTYEAR = ") + QString::number(Db.Year());
}

// Falls back from the full name to the login name to the key itself, and also returns the key when
// the user row is missing.
QString UserDisplayName(TAppDB &Db, const QString &Key)
{
    if (!Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME, USERFULL"),
                                    QStringLiteral("USERKEY = '") + SqlEscape(Key) + QLatin1Char('\''), QString()),
                        true) ||
        Db.QueryView().IsEmpty())
        return Key;
    Dataset &d = Db.QueryView();
    d.First();
    const QString full = d.AsString(QStringLiteral("USERFULL")).trimmed();
    const QString login = d.AsString(QStringLiteral("USERNAME")).trimmed();
    return !full.isEmpty() ? full : !login.isEmpty() ? login : Key;
}

} // namespace

ReportLock ReadReportLock(TAppDB &Db, int FormKey, const QString &Unit, bool ForUpdate)
{
    ReportLock lock;
    // Without a status table the default lock is returned: not locked and no status stored.
    if (!Db.TableFind(QStringLiteral("LUMIRSTATUS")))
        return lock;
    // A database not yet upgraded has no CONFIRMBY/CONFIRMED; its CONFIRM still locks.
    const bool upgraded = AuditReady(Db);
    QString read = QuerySelect(QStringLiteral("LUMIRSTATUS"),
                               upgraded ? QStringLiteral("CONFIRM, CONFIRMBY, CONFIRMED") : QStringLiteral("CONFIRM"),
                               StatusWhere(Db, FormKey, Unit), QString());
    // "for update" is added only on a remote database and only when the caller asks for it. It
    // holds the row until the caller's unit of work ends.
    if (ForUpdate && Db.RemoteDatabase())
        read += QStringLiteral(" for update");
    if (!Db.EventSqlRun(read, true))
        return lock;
    Dataset &d = Db.QueryView();
    // StatusStored is true when any row exists, confirmed or not; Locked comes from the first row
    // with CONFIRM = 1.
    lock.StatusStored = !d.IsEmpty();
    for (d.First(); !d.Eof(); d.Next()) {
        if (d.AsInteger(QStringLiteral("CONFIRM")) != 1)
            continue;
        lock.Locked = true;
        if (upgraded) {
            lock.By = d.AsString(QStringLiteral("CONFIRMBY"));
            lock.When = DatabaseDateTime(d.Value(QStringLiteral("CONFIRMED")));
        }
        break;
    }
    // A confirmation without CONFIRMBY, as on a database not yet upgraded, is shown under a fixed
    // generic name.
    if (lock.Locked)
        lock.ByName = lock.By.isEmpty() ? QStringLiteral("статистикч") : UserDisplayName(Db, lock.By);
    return lock;
}

ApprovalResult ConfirmReport(TAppDB &Db, int FormKey, const QString &Unit, bool Undo)
{
    const auto refused = [](const QString &Why) { return ApprovalResult{false, Why}; };
    TAppCore &core = Db.Core();
    // Only a logged-in user with LoginOrgKey 0 may confirm. Refusals are returned, not thrown, so
    // a batch can go on with the next unit.
    if (!core.AppUser().UserLog() || core.LoginOrgKey != 0)
        return refused(QStringLiteral("Тайланг зөвхөн статистикч баталгаажуулна."));
    if (!AuditReady(Db))
        return refused(AuditMissingText());
    // The unit must belong to the caller's scope for this form; its scope name is kept for the
    // audit row.
    const ReportScope scope = ReadReportScope(Db, FormKey);
    const auto unit =
        std::find_if(scope.Units.begin(), scope.Units.end(), [&](const ScopeUnit &u) { return u.Key == Unit; });
    if (unit == scope.Units.end())
        return refused(QStringLiteral("%1 нэгж таны хариуцах нэгжүүдэд байхгүй.").arg(Unit));
    const QString unitName = unit->Name;
    // A refusal names the unit as the lists show it; its key only when it has no name.
    const QString named = unitName.trimmed().isEmpty() ? Unit : unitName.trimmed();

    // Every refusal below returns before Commit, so the unit of work is left uncommitted and
    // nothing is written.
    TAppDB::Transaction transaction(Db);
    const bool marks = FormChangeMarksReady(Db);
    QString read = QuerySelect(QStringLiteral("LUMIRSTATUS"),
                               marks ? QStringLiteral("REPORTVALID, CONFIRM, FORMCHANGED")
                                     : QStringLiteral("REPORTVALID, CONFIRM"),
                               StatusWhere(Db, FormKey, Unit), QString());
    // The status row is locked so that a save or send of the same report cannot change it between
    // this read and the update.
    if (Db.RemoteDatabase())
        read += QStringLiteral(" for update");
    if (!Db.EventSqlRun(read, true) || Db.QueryView().IsEmpty())
        return refused(QStringLiteral("%1 нэгж %2 онд тайлангаа оруулаагүй байна.").arg(named).arg(Db.Year()));
    Dataset &d = Db.QueryView();
    d.First();
    const int valid = d.AsInteger(QStringLiteral("REPORTVALID"));
    const bool confirmed = d.AsInteger(QStringLiteral("CONFIRM")) == 1;
    const bool formChanged = marks && d.AsInteger(QStringLiteral("FORMCHANGED")) == 1;
    // REPORTVALID 1 is the only state that may be confirmed. Value 2 gets its own refusal, and any
    // other value is treated as not entered. A release needs only CONFIRM = 1, whatever
    // REPORTVALID holds.
    if (!Undo) {
        if (valid == 2)
            return refused(QStringLiteral("%1 нэгжийн тайлан алдаатай тул баталгаажуулах боломжгүй.").arg(named));
        if (valid != 1)
            return refused(QStringLiteral("%1 нэгж %2 онд тайлангаа оруулаагүй байна.").arg(named).arg(Db.Year()));
        if (confirmed)
            return refused(QStringLiteral("%1 нэгжийн тайлан аль хэдийн баталгаажсан байна.").arg(named));
    } else if (!confirmed) {
        return refused(QStringLiteral("%1 нэгжийн тайлан баталгаажаагүй байна.").arg(named));
    }
    // SYSDATETIME() stamps the confirmation with the database server's clock.
    QString set = Undo ? QStringLiteral("CONFIRM = 0, CONFIRMBY = NULL, CONFIRMED = NULL")
                       : QStringLiteral("CONFIRM = 1, CONFIRMBY = '") + SqlEscape(core.AppUser().UserKey()) +
                             QStringLiteral("', CONFIRMED = SYSDATETIME()");
    // Released after its form changed under it, the report is one that fails the form's formulas.
    if (Undo && formChanged)
        set += QStringLiteral(", REPORTVALID = 2, FORMCHANGED = 0");
    Db.EventSqlChange(QueryUpdate(QStringLiteral("LUMIRSTATUS"), set, StatusWhere(Db, FormKey, Unit)));
    // The audit note is the unit's name, with the form-changed text appended when a release clears
    // the mark.
    WriteAudit(Db, Undo ? AuditAction::Undo : AuditAction::Confirm, FormKey, Db.Year(), Unit,
               formChanged && Undo ? unitName + QStringLiteral(" (") + FormChangedText() + QLatin1Char(')') : unitName);
    transaction.Commit();
    return {true, {}};
}

bool FormChangeMarksReady(TAppDB &Db)
{
    return Db.TableFind(QStringLiteral("LUMIRSTATUS")) &&
           Db.EventColumnFind(QStringLiteral("LUMIRSTATUS"), QStringLiteral("FORMCHANGED"));
}

// Returns how many reports carry the mark afterwards, including those left as they were.
int RecheckConfirmedReports(TAppDB &Db, int FormKey)
{
    if (!FormChangeMarksReady(Db))
        return 0;
    struct Report {
        QString Unit;
        int Year = 0;
        bool Marked = false;
    };
    std::vector<Report> reports;
    // All status rows are copied into reports first, because the later catalogue and value queries
    // refill the shared QueryView.
    Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRSTATUS"), QStringLiteral("USERKEY, REPORTYEAR, FORMCHANGED"),
                               QStringLiteral("REPORTKEY = ") + QString::number(FormKey) +
                                   QStringLiteral(" and (CONFIRM = 1 or FORMCHANGED = 1)"),
                               QStringLiteral("REPORTYEAR, USERKEY")),
                   true);
    Dataset &status = Db.QueryView();
    for (status.First(); !status.Eof(); status.Next())
        reports.push_back({status.AsString(QStringLiteral("USERKEY")), status.AsInteger(QStringLiteral("REPORTYEAR")),
                           status.AsInteger(QStringLiteral("FORMCHANGED")) == 1});
    if (reports.empty())
        return 0;
    const std::vector<FormulaTitle> columnFormulas = ReadFormulaTitles(Db, FormKey, 1);
    const std::vector<FormulaTitle> rowFormulas = ReadFormulaTitles(Db, FormKey, 2);
    // Each year's size of the form; a year whose catalogue lost the form keeps its marks as they are.
    std::map<int, std::pair<int, int>> sizes;
    Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRREPORT"), QStringLiteral("REPORTYEAR, REPORTROW, REPORTCOL"),
                               QStringLiteral("REPORTKEY = ") + QString::number(FormKey), QString()),
                   true);
    Dataset &catalogue = Db.QueryView();
    // If the catalogue holds several rows for one year, the last one read wins.
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next())
        sizes[catalogue.AsInteger(QStringLiteral("REPORTYEAR"))] = {catalogue.AsInteger(QStringLiteral("REPORTROW")),
                                                                    catalogue.AsInteger(QStringLiteral("REPORTCOL"))};
    const QString table = ValueTableName(FormKey);
    const bool stored = Db.TableFind(table);
    int marked = 0;
    for (const Report &r : reports) {
        const auto size = sizes.find(r.Year);
        if (size == sizes.end()) {
            marked += r.Marked;
            continue;
        }
        const int rows = size->second.first, columns = size->second.second;
        // The grid takes its size from that year's catalogue. Cells with no stored value are never
        // set; with no value table, no cell is.
        EntryGrid values(rows, columns);
        if (stored) {
            // Each row is the first record stored for its number, as the unit's window shows it.
            Db.EventSqlRun(QuerySelect(table, QString(),
                                       QStringLiteral("USERKEY = '") + SqlEscape(r.Unit) +
                                           QStringLiteral("' and REPORTYEAR = ") + QString::number(r.Year),
                                       QString()),
                           true);
            Dataset &d = Db.QueryView();
            const int num = d.FieldIndex(QStringLiteral("TITLENUM"));
            // Field positions are looked up once per report; a column missing from the table stays
            // -1 and is skipped.
            std::vector<int> field(std::size_t(columns) + 1, -1);
            for (int c = 1; c <= columns; ++c)
                field[std::size_t(c)] = d.FieldIndex(ColumnFieldName(c));
            std::vector<bool> seen(std::size_t(rows) + 1, false);
            for (int i = 0; i < d.RecordCount(); ++i) {
                const int row = d.ValueAt(i, num).toInt();
                // Row numbers outside 1 to rows, and repeated numbers, are skipped, so a later
                // duplicate record never overrides the first.
                if (row < 1 || row > rows || seen[std::size_t(row)])
                    continue;
                seen[std::size_t(row)] = true;
                for (int c = 1; c <= columns; ++c)
                    if (field[std::size_t(c)] >= 0)
                        if (const QVariant v = d.ValueAt(i, field[std::size_t(c)]); !v.isNull())
                            values.SetValue(row, c, v.toDouble());
            }
        }
        EntryCheck check;
        const bool fails = !check.CheckEntryValues(values, columnFormulas, rowFormulas).Correct();
        marked += fails;
        // The status row is written only when the result differs from its stored mark, so an
        // unchanged report costs no update.
        if (fails != r.Marked)
            Db.EventSqlChange(QueryUpdate(
                QStringLiteral("LUMIRSTATUS"), QStringLiteral("FORMCHANGED = ") + QString::number(fails ? 1 : 0),
                QStringLiteral("USERKEY = '") + SqlEscape(r.Unit) + QStringLiteral("' and REPORTKEY = ") +
                    QString::number(FormKey) + QStringLiteral(" and REPORTYEAR = ") + QString::number(r.Year)));
    }
    return marked;
}

ApprovalBatch ConfirmReports(TAppDB &Db, int FormKey, const QStringList &Units, bool Undo)
{
    ApprovalBatch batch;
    // A refusal is collected and the loop goes on. A DataError ends the batch, leaving the
    // remaining units untried, and its message becomes the last refusal listed.
    for (const QString &unit : Units) {
        try {
            const ApprovalResult r = ConfirmReport(Db, FormKey, unit, Undo);
            if (r.Done)
                ++batch.Done;
            else
                batch.Refused << r.Why;
        } catch (const DataError &e) {
            batch.Refused << e.Message();
            break;
        }
    }
    return batch;
}

} // namespace lumir
