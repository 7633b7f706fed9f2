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
// The condition that keeps the value rows of a user's region by the user's level (0 or less: the whole
// country, 1: the aimag, 2 and more: the soum), joined with Extra.
QString QueryRegionFilter(int Level, int Aimag, int Soum, const QString &Extra);

} // namespace lumir
