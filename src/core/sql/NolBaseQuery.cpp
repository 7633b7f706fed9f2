/*
 * Builds statement text by joining the caller's fragments with keywords and single spaces. The
 * select builders add a where or order-by clause only when that fragment is not empty, and
 * QueryRegionFilter picks its condition by level.
 */
#include "NolBaseQuery.h"

namespace lumir {

QString QueryCreateTable(const QString &Table, const QString &Columns)
{
    return QStringLiteral("create table ") + Table + QStringLiteral(" (") + Columns + QStringLiteral(")");
}

QString QueryUpdate(const QString &Table, const QString &SetClause, const QString &WhereClause)
{
    return QStringLiteral("update ") + Table + QStringLiteral(" set ") + SetClause + QStringLiteral(" where ") +
           WhereClause;
}

QString QuerySelectAll(const QString &Table, const QString &OrderBy)
{
    QString s = QStringLiteral("select * from ") + Table;
    if (!OrderBy.isEmpty())
        s += QStringLiteral(" order by ") + OrderBy;
    return s;
}

QString QuerySelect(const QString &Table, const QString &Fields, const QString &WhereClause, const QString &OrderBy)
{
    QString s = QStringLiteral("select");
    // An empty Fields gives "select * from T"; Fields "A, B" gives "select A, B from T".
    s += Fields.isEmpty() ? QStringLiteral(" * ") : QStringLiteral(" ") + Fields;
    s += QStringLiteral(" from ") + Table;
    if (!WhereClause.isEmpty())
        s += QStringLiteral(" where ") + WhereClause;
    if (!OrderBy.isEmpty())
        s += QStringLiteral(" order by ") + OrderBy;
    return s;
}

QString QuerySelectMax(const QString &Table, const QString &Field)
{
    return QStringLiteral("select max( ") + Field + QStringLiteral(") as ") + QStringLiteral("FIELDMAX") +
           QStringLiteral(" from ") + Table;
}

QString QueryRegionFilter(int Level, int Aimag, int Soum, const QString &Extra)
{
    QString s;
    // Level 0 or less gives Extra alone, even an empty one. Example: Level 2, Aimag 12, Soum 3 and
    // Extra "X>0" give "REAGIONSA=12 and REAGIONSS=3 and X>0"; Level 1 leaves out the REAGIONSS
    // part.
    if (Level > 0)
        s = QStringLiteral("REAGIONSA=") + QString::number(Aimag);
    if (Level > 1)
        s += QStringLiteral(" and REAGIONSS=") + QString::number(Soum);
    if (Level > 0) {
        if (!Extra.isEmpty())
            s += QStringLiteral(" and ") + Extra;
    } else {
        s = Extra;
    }
    return s;
}

} // namespace lumir
