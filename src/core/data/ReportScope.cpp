/*
 * Reads a statistics user's scope for one form. It has the data module fill its client list: the
 * units owned by an aimag login, or the region's units otherwise. Each row is copied into a
 * ScopeUnit, and where the database keeps form-change marks, the units marked for this form and
 * working year are flagged. If the list cannot be read or is inactive, the scope comes back with
 * no units.
 */
#include "ReportScope.h"

#include "AppDATA.h"
#include "ReportApproval.h"
#include "sql/NolBaseQuery.h"

#include <QSet>

namespace lumir {

ReportScope ReadReportScope(TAppDB &Db, int FormKey)
{
    ReportScope scope;
    scope.FormKey = FormKey;
    scope.Listed = Db.Core().LoginAimag != 0 ? Db.MemReadClientOwner(FormKey) : Db.MemReadClientNames(FormKey);
    Dataset &clients = Db.TViewClient();
    if (!scope.Listed || !clients.Active())
        return scope;
    // Column positions are looked up once by name, so the loop reads each row by index.
    const int key = clients.FieldIndex(QStringLiteral("USERKEY"));
    const int name = clients.FieldIndex(QStringLiteral("USERORG"));
    const int type = clients.FieldIndex(QStringLiteral("REGIONSH"));
    const int valid = clients.FieldIndex(QStringLiteral("VALID"));
    scope.Units.reserve(std::size_t(clients.RecordCount()));
    for (int r = 0; r < clients.RecordCount(); ++r)
        scope.Units.push_back({clients.ValueAt(r, key).toString(), clients.ValueAt(r, name).toString(),
                               clients.ValueAt(r, type).toInt(), clients.ValueAt(r, valid).toInt()});
    // Rewinding leaves the client list on its first row for the grids that show it.
    clients.First();
    // The reports a change of their form has marked, for the statistics user to see and release.
    if (FormChangeMarksReady(Db) &&
        Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRSTATUS"), QStringLiteral("USERKEY"),
                                   QStringLiteral("FORMCHANGED = 1 and REPORTKEY = ") + QString::number(FormKey) +
                                       QStringLiteral(" and REPORTYEAR = ") + QString::number(Db.Year()),
                                   QString()),
                       true)) {
        // Keys of the marked status rows; units not in this set keep FormChanged unset.
        QSet<QString> marked;
        Dataset &d = Db.QueryView();
        for (d.First(); !d.Eof(); d.Next())
            marked.insert(d.AsString(QStringLiteral("USERKEY")));
        for (ScopeUnit &u : scope.Units)
            u.FormChanged = marked.contains(u.Key);
    }
    return scope;
}

} // namespace lumir
