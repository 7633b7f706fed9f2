/*
 * Counts a scope's units by status and gives the dialog's counter texts and heading, reading only
 * the scope it is given.
 */
#include "ScopeCounts.h"

namespace lumir {

ScopeCounts CountScope(const ReportScope &Scope)
{
    ScopeCounts c;
    c.Total = int(Scope.Units.size());
    for (const ScopeUnit &u : Scope.Units) {
        // Statuses other than 1 and 2 count only in Total, so NoEntry covers them along with units
        // never entered.
        if (u.Valid == 1) {
            ++c.Entry;
        } else if (u.Valid == 2) {
            ++c.Wrong;
            c.ErrorLines << u.Key + QStringLiteral(" -> ") + u.Name;
        }
    }
    return c;
}

QStringList ScopeCountTexts(const ScopeCounts &Counts)
{
    return {QStringLiteral("Нийт: ") + QString::number(Counts.Total),
            QStringLiteral("Зөв: ") + QString::number(Counts.Entry),
            QStringLiteral("Буруу: ") + QString::number(Counts.Wrong),
            QStringLiteral("Оруулаагүй: ") + QString::number(Counts.NoEntry())};
}

QString LeftOutHeading()
{
    return QStringLiteral("Алдаатай тул нэмээгүй тайлан:");
}

} // namespace lumir
