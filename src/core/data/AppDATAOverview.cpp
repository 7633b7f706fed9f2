// The data module's reads for the submission overview: the units of the user's scope counted by the status
// of their reports, for every form at once or by region for one form, and the units still to be chased.
// Counting happens on the server, one grouped statement per read, so that thousands of units cost what a
// handful do.

#include "AppDATA.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lumir {

namespace {

// The condition on the user table (alias u) that picks the scope's units, with its values. The same rule
// MemReadClientOwner and MemReadClientNames apply: an aimag's user sees the units it owns, every other
// statistics user the reporting units (ORGKEY > 0) of its region.
QString ScopeCondition(const TAppCore &Core, const QString &UserKey, QVariantList &Binds)
{
    if (Core.LoginAimag != 0) {
        Binds << UserKey;
        return QStringLiteral("u.USEROWNER like ?");
    }
    QString s = QStringLiteral("u.ORGKEY>0");
    if (Core.LoginLevel > 0) {
        s += QStringLiteral(" and u.REGIONSA=?");
        Binds << Core.LoginAimag;
    }
    if (Core.LoginLevel > 1) {
        s += QStringLiteral(" and u.REGIONSS=?");
        Binds << Core.LoginSoum;
    }
    return s;
}

// The three counts of status rows s, as the overview's columns name them.
const QString StatusSums = QStringLiteral("sum(case when s.REPORTVALID=1 then 1 else 0 end) as CORRECT, "
                                          "sum(case when s.REPORTVALID=2 then 1 else 0 end) as WRONG, "
                                          "sum(case when s.CONFIRM=1 then 1 else 0 end) as CONFIRMED");

} // namespace

QList<QVariantList> TAppDB::ReadRows(const QString &Text, const QVariantList &Binds)
{
    QList<QVariantList> rows;
    if (!ServerActive())
        return rows;
    auto q = m_session.Send(Text, Binds, true);
    const int fields = q->record().count();
    while (q->next()) {
        QVariantList row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f)
            row << q->value(f);
        rows << row;
    }
    return rows;
}

int TAppDB::OverviewUnitCount()
{
    const OperationScope operation(m_session, "OverviewUnitCount");
    QVariantList binds;
    const QString scope = ScopeCondition(m_core, m_core.AppUser().UserKey(), binds);
    const QList<QVariantList> rows =
        ReadRows(QStringLiteral("select count(*) as N from LUMIRUSER u where ") + scope, binds);
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

QList<QVariantList> TAppDB::OverviewForms()
{
    const OperationScope operation(m_session, "OverviewForms");
    if (!ServerActive())
        return {};
    QVariantList binds{VolYear};
    const QString scope = ScopeCondition(m_core, m_core.AppUser().UserKey(), binds);
    // A region's scope holds most status rows: started from the users, the engines fetch each one's rows by
    // the key index, a few times slower than one pass over the status rows that looks every user up. Each
    // engine has its own words for that order. An aimag's few owned units are better found from the users.
    QString join = QStringLiteral("join");
    if (m_core.LoginAimag == 0 && m_session.Engine() == SqlEngine::MariaDB)
        join = QStringLiteral("straight_join");
    else if (m_core.LoginAimag == 0 && m_session.Engine() == SqlEngine::SQLite)
        join = QStringLiteral("cross join");
    QHash<int, QVariantList> counts;
    for (const QVariantList &r :
         ReadRows(QStringLiteral("select s.REPORTKEY, ") + StatusSums + QStringLiteral(" from LUMIRSTATUS s ") + join +
                      QStringLiteral(" LUMIRUSER u on u.USERKEY=s.USERKEY where s.REPORTYEAR=? and ") + scope +
                      QStringLiteral(" group by s.REPORTKEY"),
                  binds))
        counts.insert(r.value(0).toInt(), r.mid(1));
    // The catalogue apart: joined to the counts in one statement, MariaDB counts form by form.
    QList<QVariantList> forms =
        ReadRows(QStringLiteral("select REPORTKEY, REPORTNAME from LUMIRREPORT where "
                                "REPORTYEAR=? and REPORTROW>0 and REPORTCOL>0 order by REPORTKEY"),
                 {VolYear});
    for (QVariantList &f : forms) {
        const QVariantList c = counts.value(f.value(0).toInt(), {0, 0, 0});
        for (const QVariant &v : c)
            f << v.toInt();
    }
    return forms;
}

QList<QVariantList> TAppDB::OverviewRegions(int Form, bool BySoum)
{
    const OperationScope operation(m_session, "OverviewRegions");
    QVariantList binds{Form, VolYear};
    const QString scope = ScopeCondition(m_core, m_core.AppUser().UserKey(), binds);
    const QString soum = BySoum ? QStringLiteral("u.REGIONSS") : QStringLiteral("0");
    const QString group = BySoum ? QStringLiteral("u.REGIONSA, u.REGIONSS") : QStringLiteral("u.REGIONSA");
    return ReadRows(QStringLiteral("select u.REGIONSA as REGIONSA, ") + soum +
                        QStringLiteral(" as REGIONSS, count(*) as UNITS, ") + StatusSums +
                        QStringLiteral(" from LUMIRUSER u left join LUMIRSTATUS s on s.USERKEY=u.USERKEY and "
                                       "s.REPORTKEY=? and s.REPORTYEAR=? where ") +
                        scope + QStringLiteral(" group by ") + group + QStringLiteral(" order by ") + group,
                    binds);
}

QList<QVariantList> TAppDB::OverviewOpenUnits(int Form)
{
    const OperationScope operation(m_session, "OverviewOpenUnits");
    QVariantList binds{Form, VolYear};
    const QString scope = ScopeCondition(m_core, m_core.AppUser().UserKey(), binds);
    return ReadRows(QStringLiteral("select u.USERKEY, u.USERADDR, u.USERFULL, u.REGIONSA, u.REGIONSS, s.REPORTVALID "
                                   "from LUMIRUSER u left join LUMIRSTATUS s on s.USERKEY=u.USERKEY and "
                                   "s.REPORTKEY=? and s.REPORTYEAR=? where ") +
                        scope +
                        QStringLiteral(" and (s.REPORTVALID is null or s.REPORTVALID<>1) "
                                       "order by u.REGIONSA, u.REGIONSS, u.USERKEY"),
                    binds);
}

QList<QVariantList> TAppDB::OverviewRegionNames()
{
    const OperationScope operation(m_session, "OverviewRegionNames");
    if (!ServerActive() || !TableFind(QStringLiteral("LUMIRREGION")))
        return {};
    return ReadRows(QStringLiteral("select REGIONSA, REGIONSS, REGIONNAME from LUMIRREGION order by REGKEY"), {});
}

} // namespace lumir
