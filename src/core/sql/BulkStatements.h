#pragma once
// Many rows in one statement. Reporting units sit behind slow links, so the data module writes a whole
// sheet with one statement instead of one per row. The values are written into the text as literals:
// numbers in their shortest exact form (a double comes back bit for bit), texts between single quotes with
// every quote doubled, and every table and field name must be an identifier. Each engine gets its own
// spelling; the SQL Server spelling is the canonical one.

#include "SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumir {

// One value as a literal of the engine: NULL, a number, or a quoted text (N'...' on SQL Server, which
// would otherwise squeeze Mongolian letters through a code page). Throws DataError for a number that is
// not finite or a value of a kind the tables do not hold.
QString SqlLiteral(const QVariant &Value, SqlEngine Engine);

// Throws the DataError that SqlLiteral throws for a number that is not finite (an infinity or NaN); any other
// value passes. Every path that writes values (statement text, bound values, bulk execution) asks it first,
// so no such number reaches a table and every path refuses it with the same sentence.
void RequireFinite(const QVariant &Value);

// "insert into T (F1, F2) values (..), (..)".
QString MultiRowInsert(SqlEngine Engine, const QString &Table, const QStringList &Fields,
                       const QList<QVariantList> &Rows);

// Stores whole rows by their key: a row whose key the table has gets its UpdateFields replaced, a row it
// lacks is inserted with all Fields. Each row holds the values of Fields in order; KeyField is one of them.
// (SQL Server: MERGE; SQLite: INSERT ... ON CONFLICT; MariaDB: INSERT ... ON DUPLICATE KEY UPDATE, all of
// which find each row through the key's index.)
QString MultiRowUpsert(SqlEngine Engine, const QString &Table, const QString &KeyField, const QStringList &Fields,
                       const QStringList &UpdateFields, const QList<QVariantList> &Rows);

// Splits rows into groups that each make a statement of a sensible size: at most 1000 rows (SQL Server's
// limit for a list of values) and at most about MaxBytes of text. The default stays well below MariaDB's
// usual packet limit of 16 MiB, and keeps a whole sheet of the largest form in one statement.
QList<QList<QVariantList>> SplitRows(const QList<QVariantList> &Rows, qsizetype MaxBytes = 12 * 1024 * 1024);

} // namespace lumir
