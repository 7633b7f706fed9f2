#include "ReportApproval.h"

#include "Audit.h"
#include "SqlText.h"
#include "consolidation/ReportScope.h"
#include "foundation/NolBaseQuery.h"

namespace lumir {

namespace {

QString StatusWhere(TAppDB &Db, int FormKey, const QString &Unit)
{
    return QStringLiteral("USERKEY = '") + SqlEscape(Unit) + QStringLiteral("' and REPORTKEY = ") +
           QString::number(FormKey) + QStringLiteral(" and REPORTYEAR = ") + QString::number(Db.Year());
}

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

QString ReportLock::Text() const
{
    const QString when = When.isValid() ? When.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("—");
    return QStringLiteral("Тайланг %1 %2-нд баталгаажуулсан тул өөрчлөх боломжгүй.").arg(ByName, when);
}

ReportLock ReadReportLock(TAppDB &Db, int FormKey, const QString &Unit, bool ForUpdate)
{
    ReportLock lock;
    if (!Db.TableFind(QStringLiteral("LUMIRSTATUS")))
        return lock;
    // A database not yet upgraded has no CONFIRMBY/CONFIRMED; its CONFIRM still locks.
    const bool upgraded = AuditReady(Db);
    QString read = QuerySelect(QStringLiteral("LUMIRSTATUS"),
                               upgraded ? QStringLiteral("CONFIRM, CONFIRMBY, CONFIRMED") : QStringLiteral("CONFIRM"),
                               StatusWhere(Db, FormKey, Unit), QString());
    if (ForUpdate && Db.RemoteDatabase())
        read += QStringLiteral(" for update");
    if (!Db.EventSqlRun(read, true))
        return lock;
    Dataset &d = Db.QueryView();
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
    if (lock.Locked)
        lock.ByName = lock.By.isEmpty() ? QStringLiteral("статистикч") : UserDisplayName(Db, lock.By);
    return lock;
}

ApprovalResult ConfirmReport(TAppDB &Db, int FormKey, const QString &Unit, bool Undo)
{
    const auto refused = [](const QString &Why) { return ApprovalResult{false, Why}; };
    TAppCore &core = Db.Core();
    if (!core.AppUser().UserLog() || core.LoginOrgKey != 0)
        return refused(QStringLiteral("Тайланг зөвхөн статистикч баталгаажуулна."));
    if (!AuditReady(Db))
        return refused(AuditMissingText());
    const ReportScope scope = ReadReportScope(Db, FormKey);
    const auto unit =
        std::find_if(scope.Units.begin(), scope.Units.end(), [&](const ScopeUnit &u) { return u.Key == Unit; });
    if (unit == scope.Units.end())
        return refused(QStringLiteral("%1 нэгж таны хариуцах нэгжүүдэд байхгүй.").arg(Unit));
    const QString unitName = unit->Name;
    // A refusal names the unit as the lists show it; its key only when it has no name.
    const QString named = unitName.trimmed().isEmpty() ? Unit : unitName.trimmed();

    TAppDB::Transaction transaction(Db);
    QString read = QuerySelect(QStringLiteral("LUMIRSTATUS"), QStringLiteral("REPORTVALID, CONFIRM"),
                               StatusWhere(Db, FormKey, Unit), QString());
    if (Db.RemoteDatabase())
        read += QStringLiteral(" for update");
    if (!Db.EventSqlRun(read, true) || Db.QueryView().IsEmpty())
        return refused(QStringLiteral("%1 нэгж %2 онд тайлангаа оруулаагүй байна.").arg(named).arg(Db.Year()));
    Dataset &d = Db.QueryView();
    d.First();
    const int valid = d.AsInteger(QStringLiteral("REPORTVALID"));
    const bool confirmed = d.AsInteger(QStringLiteral("CONFIRM")) == 1;
    if (!Undo) {
        if (valid == 2)
            return refused(QStringLiteral("%1 нэгжийн тайлан алдаатай тул баталгаажуулах боломжгүй.").arg(named));
        if (valid != 1)
            return refused(QStringLiteral("%1 нэгж %2 онд тайлангаа оруулаагүй байна.").arg(Unit).arg(Db.Year()));
        if (confirmed)
            return refused(QStringLiteral("%1 нэгжийн тайлан аль хэдийн баталгаажсан байна.").arg(named));
    } else if (!confirmed) {
        return refused(QStringLiteral("%1 нэгжийн тайлан баталгаажаагүй байна.").arg(named));
    }
    const QString set = Undo ? QStringLiteral("CONFIRM = 0, CONFIRMBY = NULL, CONFIRMED = NULL")
                             : QStringLiteral("CONFIRM = 1, CONFIRMBY = '") + SqlEscape(core.AppUser().UserKey()) +
                                   QStringLiteral("', CONFIRMED = SYSDATETIME()");
    Db.EventSqlChange(QueryUpdate(QStringLiteral("LUMIRSTATUS"), set, StatusWhere(Db, FormKey, Unit)));
    WriteAudit(Db, Undo ? AuditAction::Undo : AuditAction::Confirm, FormKey, Db.Year(), Unit, unitName);
    transaction.Commit();
    return {true, {}};
}

ApprovalBatch ConfirmReports(TAppDB &Db, int FormKey, const QStringList &Units, bool Undo)
{
    ApprovalBatch batch;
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

QString ApprovalBatchText(const ApprovalBatch &Batch, bool Undo)
{
    return (Undo ? QStringLiteral("Цуцлав: ") : QStringLiteral("Баталгаажуулав: ")) + QString::number(Batch.Done) +
           (Batch.Refused.isEmpty() ? QString() : QStringLiteral(", татгалзав: ") + QString::number(Batch.Refused.size()));
}

} // namespace lumir
