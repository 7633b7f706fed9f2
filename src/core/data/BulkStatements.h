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

// "insert into T (F1, F2) values (..), (..)".
QString MultiRowInsert(SqlEngine Engine, const QString &Table, const QStringList &Fields,
                       const QList<QVariantList> &Rows);

// Updates the Fields of existing rows found by KeyField. Each row holds the key first, then the values
// of Fields in order. Rows whose key the table does not have are left alone (nothing is inserted).
QString MultiRowUpdate(SqlEngine Engine, const QString &Table, const QString &KeyField, const QStringList &Fields,
                       const QList<QVariantList> &Rows);

// Splits rows into groups that each make a statement of a sensible size: at most 1000 rows (SQL Server's
// limit for a list of values) and about MaxBytes of text.
QList<QList<QVariantList>> SplitRows(const QList<QVariantList> &Rows, qsizetype MaxBytes = 4 * 1024 * 1024);

} // namespace lumir
