// The data module's reads for consolidation: the scope list of reporting units with the validity of their
// reports, the rows and sums of a form's value table, and value fields added between the rows of datasets.

#include "AppDATA.h"
#include "report/ReportNames.h"

#include "schema/Schema.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <algorithm>
#include <limits>

namespace lumir {

namespace {

QString Num(int Value)
{
    return QString::number(Value);
}

} // namespace

QString TAppDB::RegionFilter(const QString &Extra) const
{
    return QueryRegionFilter(m_core.LoginLevel, m_core.LoginAimag, m_core.LoginSoum, Extra);
}

// ---------------------------------------------------------------------------------------------------------
// Value fields between rows

namespace {
// A NULL cell reads as 0, so copying or adding an empty cell writes 0 instead of leaving NULL in
// Target.
double FieldValue(const Dataset &D, const QString &Field)
{
    return D.IsNull(Field) ? 0.0 : D.AsFloat(Field);
}

// Puts Target's row into edit mode, runs Change for every value field (unless the row numbers differ when
// Matching is asked for) and posts the row in either case.
template <typename Fn> bool ChangeColumns(Dataset &Source, Dataset &Target, int ColumnSize, bool Matching, Fn Change)
{
    // The row is always posted, even when the row numbers differ and nothing was changed, so no
    // caller leaves Target in edit mode. The result is false only when Matching is asked for and
    // the TITLENUM values differ.
    Target.Edit();
    bool same = true;
    if (Matching)
        same = Target.AsInteger(QStringLiteral("TITLENUM")) == Source.AsInteger(QStringLiteral("TITLENUM"));
    if (same)
        for (int c = 1; c <= ColumnSize; ++c) {
            // Value fields are numbered from 1, so ColumnSize 3 visits the first three column
            // fields ColumnFieldName returns.
            const QString f = ColumnFieldName(c);
            Change(f, FieldValue(Source, f), FieldValue(Target, f));
        }
    Target.Post();
    return same;
}
} // namespace

// Overwrites each of Target's value fields with Source's value, but only when both rows carry the
// same TITLENUM. The result is false otherwise.
bool TAppDB::BaseColumCopy(Dataset &Source, Dataset &Target, int ColumnSize)
{
    return ChangeColumns(Source, Target, ColumnSize, true,
                         [&](const QString &f, double s, double) { Target.SetValue(f, s); });
}

// Adds Source into Target field by field on rows with the same TITLENUM. For example, Target 3
// plus Source 4 stores 7, and a NULL on either side counts as 0.
bool TAppDB::BaseColumAdd(Dataset &Source, Dataset &Target, int ColumnSize)
{
    return ChangeColumns(Source, Target, ColumnSize, true,
                         [&](const QString &f, double s, double t) { Target.SetValue(f, t + s); });
}

bool TAppDB::BaseColumAddTo(Dataset &Source, Dataset &Target, int ColumnSize)
{
    // Row numbers are not compared here, so Source's values go into whatever row Target is on. The
    // result is always true.
    ChangeColumns(Source, Target, ColumnSize, false, [&](const QString &f, double s, double t) {
        // Only positive source values are added. Source -2 on Target 5 leaves 5, so negative or
        // zero cells never lower a consolidated total.
        if (s > 0)
            Target.SetValue(f, t + s);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Scope list

bool TAppDB::EventClientClear()
{
    // Loading an empty row list empties the scope list. The index is cleared with it, so no stale
    // record number can point into the new rows.
    m_client.Open();
    m_client.Load(m_client.Fields(), {});
    m_clientIndex.clear();
    return m_client.Active();
}

bool TAppDB::MemReadClients(const QString &Statement, int ValueID, bool First)
{
    // The server is read only when the in-memory list could be opened. When either step fails, the
    // list stays empty and the result reports whether it is active.
    if (EventClientClear() && ServerActive()) {
        if (EventSqlRun(Statement, true)) {
            QList<QVariantList> rows;
            // The query rows are copied out first because EventClientStatus runs its own query
            // into the same m_queryView.
            rows.reserve(m_queryView.RecordCount());
            const int key = m_queryView.FieldIndex(QStringLiteral("USERKEY"));
            const int addr = m_queryView.FieldIndex(QStringLiteral("USERADDR"));
            const int type = m_queryView.FieldIndex(QStringLiteral("REGIONSH"));
            // Each unit gets its key, address and region type, and a last value that starts at 0
            // until a status row raises it.
            for (int r = 0; r < m_queryView.RecordCount(); ++r)
                rows.push_back({m_queryView.ValueAt(r, key).toString(), m_queryView.ValueAt(r, addr).toString(),
                                QVariant::fromValue<short>(short(m_queryView.ValueAt(r, type).toInt())),
                                QVariant::fromValue<short>(0)});
            m_client.AppendStored(rows);
            // The index is built after all rows are appended, because it stores row positions.
            IndexClients();
        }
        EventClientStatus(ValueID);
    }
    if (First)
        m_client.First();
    return m_client.Active();
}

void TAppDB::IndexClients()
{
    m_clientIndex.clear();
    const int key = m_client.FieldIndex(QStringLiteral("USERKEY"));
    // r + 1 is stored because record numbers start at 1 and 0 means "not found". With key A at
    // rows 2 and 5, the backward walk ends by storing 3.
    for (int r = m_client.RecordCount() - 1; r >= 0; --r) // the first row of a key wins
        m_clientIndex.insert(m_client.ValueAt(r, key).toString(), r + 1);
}

bool TAppDB::MemReadClientNames(int ValueID)
{
    const OperationScope operation(m_session, "MemReadClientNames");
    // The condition is on the user table, which spells its region columns REGIONSA and REGIONSS.
    QString where = RegionFilter(QStringLiteral("ORGKEY>0"));
    where.replace(QStringLiteral("REAGIONSA="), QStringLiteral("REGIONSA="));
    where.replace(QStringLiteral("REAGIONSS="), QStringLiteral("REGIONSS="));
    // Units are ordered by region columns and then by name in the canonical collation. The cursor
    // is not moved to the first row here.
    return MemReadClients(
        QuerySelect(QStringLiteral("LUMIRUSER"), QString(), where,
                    QStringLiteral("REGIONSA, REGIONSS, REGIONSH, USERNAME collate ") + CanonicalNameCollation()),
        ValueID, false);
}

bool TAppDB::MemReadClientOwner(int ValueID)
{
    const OperationScope operation(m_session, "MemReadClientOwner");
    // Selects the units whose USEROWNER matches the logged-in user's key, and puts the cursor on
    // the first of them.
    return MemReadClients(
        QuerySelect(QStringLiteral("LUMIRUSER"), QString(),
                    QStringLiteral("USEROWNER like '") + SqlEscape(m_core.AppUser().UserKey()) + QStringLiteral("'"),
                    QStringLiteral("REGIONSA, REGIONSS, REGIONSH, REGIONSD, USERNAME collate ") +
                        CanonicalNameCollation()),
        ValueID, true);
}

bool TAppDB::EventClientStatus(int ValueID)
{
    // Every outcome returns true, so a failed status read just leaves every unit's validity at 0.
    // An empty client query means there is nothing to mark.
    if (!ServerActive() || m_queryView.IsEmpty())
        return true;
    if (!EventSqlRun(
            QuerySelect(QStringLiteral("LUMIRSTATUS"), QString(),
                        QStringLiteral("REPORTKEY=") + Num(ValueID) + QStringLiteral(" and REPORTYEAR=") + Num(VolYear),
                        QString()),
            true))
        return true;
    const int key = m_queryView.FieldIndex(QStringLiteral("USERKEY"));
    const int valid = m_queryView.FieldIndex(QStringLiteral("REPORTVALID"));
    for (int r = 0; r < m_queryView.RecordCount(); ++r) {
        const int v = m_queryView.ValueAt(r, valid).toInt();
        // Only positive validity is applied, and units without a status row keep 0.
        if (v > 0)
            EventClientValid(m_queryView.ValueAt(r, key).toString(), v);
    }
    return true;
}

bool TAppDB::EventClientValid(const QString &Key, int Valid)
{
    // A key missing from the index gives 0 and returns false without touching the list. Otherwise
    // the cursor is left on that unit's row.
    const int recNo = m_clientIndex.value(Key, 0);
    if (recNo == 0)
        return false;
    m_client.SetRecNo(recNo);
    m_client.Edit();
    m_client.SetValue(QStringLiteral("VALID"), Valid);
    m_client.Post();
    return true;
}

bool TAppDB::ActionReadUser(const QString &ValueKey)
{
    const int recNo = m_clientIndex.value(ValueKey, 0);
    if (recNo == 0) {
        m_client.Last();
        m_client.Next(); // at the end, as a walk that found nothing leaves it
        return false;
    }
    m_client.SetRecNo(recNo);
    // Only VALID equal to 1 counts as a valid report. Other positive values leave the unit found
    // but not valid.
    return m_client.AsInteger(QStringLiteral("VALID")) == 1;
}

// ---------------------------------------------------------------------------------------------------------
// Consolidation reads. Only the working year's rows are read, so a second year's data is never added into
// the first.

bool TAppDB::ActionReadReport(int ValueReport)
{
    if (!ServerActive())
        return false;
    // Ordering by USERKEY and TITLENUM keeps each unit's rows together and in row order.
    return EventSqlRun(QuerySelect(ValueTableName(ValueReport), QString(),
                                   RegionFilter(QStringLiteral("ORGKEY>0 and REPORTYEAR=") + Num(VolYear)),
                                   QStringLiteral("USERKEY, TITLENUM")),
                       true);
}

bool TAppDB::ActionReadReportRows(int ValueReport, int ValueColumn, const StreamVisit &Visit, qint64 *RowCount,
                                  bool ByUnit)
{
    const OperationScope operation(m_session, "ActionReadReportRows");
    const QString table = ValueTableName(ValueReport);
    if (!ServerActive() || !TableFind(table))
        return false;
    const QString where = RegionFilter(QStringLiteral("ORGKEY>0 and REPORTYEAR=") + Num(VolYear));
    // The count uses the same condition as the stream, so it can size progress for the rows that
    // follow. It stays 0 if the count query fails.
    if (RowCount) {
        *RowCount = 0;
        if (EventSqlRun(QuerySelect(table, QStringLiteral("count(*) as ROWSIZE"), where, QString()), true) &&
            !m_queryView.IsEmpty())
            *RowCount = m_queryView.AsInteger(QStringLiteral("ROWSIZE"));
    }
    // Besides the identifying fields, only value columns 1 through ValueColumn are read.
    QString fields = QStringLiteral("USERKEY, TITLENUM, REAGIONSA, REAGIONSS");
    for (int c = 1; c <= ValueColumn; ++c)
        fields += QStringLiteral(", ") + ColumnFieldName(c);
    // Rows come in unit order only when ByUnit is set. The result is true once the stream is
    // started, whatever it returns.
    m_session.Stream(QuerySelect(table, fields, where, ByUnit ? QStringLiteral("USERKEY, TITLENUM") : QString()),
                     Visit);
    return true;
}

bool TAppDB::ActionReadSum(int ValueRep, int ValueCol)
{
    if (!ServerActive())
        return false;
    // Sums over all units of the working year, one row per TITLENUM. Unlike ActionReadSumOf, there
    // is no region filter and no ORGKEY condition.
    return EventSqlRun(QStringLiteral("select TITLENUM,") + ColumnSumList(ValueCol) + QStringLiteral(" from ") +
                           ValueTableName(ValueRep) + QStringLiteral(" where REPORTYEAR=") + Num(VolYear) +
                           QStringLiteral(" group by TITLENUM order by TITLENUM"),
                       true);
}

bool TAppDB::ActionReadSumOf(int ValueRep, int ValueCol, const QStringList &Users)
{
    const OperationScope operation(m_session, "ActionReadSumOf");
    const QString table = ValueTableName(ValueRep);
    // An empty Users list returns false before any query, so the statement never gets an empty "in
    // ()".
    if (Users.isEmpty() || !ServerActive() || !TableFind(table))
        return false;
    QString keys;
    keys.reserve(Users.size() * 16);
    // Builds a quoted, comma-separated key list: {"A","B"} becomes 'A','B'.
    for (const QString &u : Users)
        keys += (keys.isEmpty() ? QStringLiteral("'") : QStringLiteral(",'")) + SqlEscape(u) + QLatin1Char('\'');
    return EventSqlRun(QStringLiteral("select TITLENUM,") + ColumnSumList(ValueCol) + QStringLiteral(" from ") + table +
                           QStringLiteral(" where ") +
                           RegionFilter(QStringLiteral("ORGKEY>0 and REPORTYEAR=") + Num(VolYear) +
                                        QStringLiteral(" and USERKEY in (") + keys + QLatin1Char(')')) +
                           QStringLiteral(" group by TITLENUM order by TITLENUM"),
                       true);
}

bool TAppDB::ActionSumsMayOverflow(int ValueRep, int ValueCol)
{
    const QString table = ValueTableName(ValueRep);
    if (!ServerActive() || !TableFind(table) || ValueCol < 1)
        return false;
    QString fields = QStringLiteral("count(*) as ROWSIZE");
    for (int c = 1; c <= ValueCol; ++c)
        fields += QStringLiteral(", max(abs(") + ColumnFieldName(c) + QStringLiteral(")) as ") + ColumnFieldName(c);
    // A failed or empty probe returns false, which means "not known to overflow", not "checked".
    if (!EventSqlRun(QuerySelect(table, fields, QStringLiteral("REPORTYEAR=") + Num(VolYear), QString()), true) ||
        m_queryView.IsEmpty())
        return false;
    m_queryView.First();
    // The sum of a column can be at most the row count times its largest absolute value. The count
    // is raised to at least 1 so the division below stays defined on an empty table.
    const double rows = std::max(1.0, m_queryView.AsFloat(QStringLiteral("ROWSIZE")));
    // With 10 rows, a column whose largest absolute value exceeds a tenth of the largest double
    // could overflow its sum, so true is returned.
    for (int c = 1; c <= ValueCol; ++c)
        if (m_queryView.AsFloat(ColumnFieldName(c)) > std::numeric_limits<double>::max() / rows)
            return true;
    return false;
}

bool TAppDB::ActionReadColumn(int ValueRep, int ValueCol)
{
    if (!ServerActive())
        return false;
    // Sums the single ColumnSumField for ValueCol per REAGIONSA and TITLENUM, over the working
    // year without the login region filter.
    return EventSqlRun(QStringLiteral("select REAGIONSA, TITLENUM,") + ColumnSumField(ValueCol) +
                           QStringLiteral(" from ") + ValueTableName(ValueRep) + QStringLiteral(" where REPORTYEAR=") +
                           Num(VolYear) + QStringLiteral(" group by REAGIONSA, TITLENUM order by REAGIONSA, TITLENUM"),
                       true);
}

bool TAppDB::ActionReadArea(int ValueRep, int ValueCol, int ValueRow)
{
    if (!ServerActive())
        return false;
    // For the one row ValueRow, gives each REAGIONSA its column sums, ordered by REAGIONSA.
    return EventSqlRun(QStringLiteral("select REAGIONSA,") + ColumnSumList(ValueCol) + QStringLiteral(" from ") +
                           ValueTableName(ValueRep) + QStringLiteral(" where TITLENUM = ") + Num(ValueRow) +
                           QStringLiteral(" and REPORTYEAR=") + Num(VolYear) +
                           QStringLiteral(" group by REAGIONSA order by REAGIONSA "),
                       true);
}

} // namespace lumir
