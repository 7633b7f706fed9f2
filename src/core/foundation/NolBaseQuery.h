#pragma once
// Statement builders: they glue caller-written fragments together with keywords and spaces only.
// They never quote or escape; callers pass fragments already made safe.

#include <QString>

namespace lumir {

QString QueryCreateTable(const QString &Table, const QString &Columns);
QString QueryUpdate(const QString &Table, const QString &SetClause, const QString &WhereClause);
QString QuerySelectAll(const QString &Table, const QString &OrderBy);
QString QuerySelect(const QString &Table, const QString &Fields, const QString &WhereClause, const QString &OrderBy);
QString QuerySelectMax(const QString &Table, const QString &Field);

} // namespace lumir
