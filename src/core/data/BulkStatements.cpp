/*
 * Builds SQL text that carries many rows in one statement, with every value written in as a
 * literal. SqlLiteral turns one value into the engine's literal and throws DataError for values it
 * cannot write. MultiRowInsert and MultiRowUpsert check each table and field name as an
 * identifier, then join one parenthesised literal list per row. SplitRows estimates each row's
 * size so that a caller can cut a large sheet into statements that stay within a row and byte
 * limit.
 */
#include "BulkStatements.h"

#include "DataError.h"
#include "SqlText.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace lumir {

namespace {

QString NumberLiteral(double V)
{
    // Infinity and NaN have no SQL literal, so they are refused here rather than sent as text the
    // server would reject.
    if (!std::isfinite(V))
        throw DataError(DataError::Kind::Conversion, QStringLiteral("Тоон утга хязгаараас хэтэрсэн байна."));
    // Scientific notation keeps every engine reading the literal as a double, never as an exact decimal.
    char buffer[64];
    // to_chars with a format but no precision gives the shortest text that reads back to the same
    // double: 0.1 becomes "1e-01" and 1234.5 becomes "1.2345e+03".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, V, std::chars_format::scientific);
    if (ec != std::errc())
        throw DataError(DataError::Kind::Conversion, QStringLiteral("Тоон утгыг бичиж чадсангүй."));
    return QString::fromLatin1(buffer, end - buffer);
}

QString RequireName(const QString &Name)
{
    // Returns the name so that callers can check and use it in a single expression.
    RequireSqlIdentifier(Name);
    return Name;
}

// Example: a row of 1, "x" and a null gives "(1, 'x', NULL)" on SQLite, and "(1, N'x', NULL)" on
// SQL Server.
QString ValuesList(const QVariantList &Row, SqlEngine Engine)
{
    QString s = QStringLiteral("(");
    for (int i = 0; i < Row.size(); ++i) {
        if (i)
            s += QStringLiteral(", ");
        s += SqlLiteral(Row[i], Engine);
    }
    return s + QLatin1Char(')');
}

} // namespace

QString SqlLiteral(const QVariant &Value, SqlEngine Engine)
{
    // Checked before the type, so a null of any type becomes NULL.
    if (Value.isNull())
        return QStringLiteral("NULL");
    switch (Value.metaType().id()) {
    case QMetaType::Bool: return Value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    // All integer kinds go through toLongLong, and a bool is written as 1 or 0, so none of them
    // depends on the engine.
    case QMetaType::UChar: return QString::number(Value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return NumberLiteral(Value.toDouble());
    case QMetaType::QDateTime:
        // Written with milliseconds and without a time zone, in the form "2021-03-05
        // 14:07:09.120".
        return QLatin1Char('\'') + Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
               QLatin1Char('\'');
    case QMetaType::QString: {
        const QString quoted = QLatin1Char('\'') + SqlEscape(Value.toString()) + QLatin1Char('\'');
        return Engine == SqlEngine::SqlServer ? QLatin1Char('N') + quoted : quoted;
    }
    default:
        throw DataError(DataError::Kind::Conversion,
                        QStringLiteral("Энэ төрлийн утгыг хадгалах боломжгүй: ") +
                            QString::fromLatin1(Value.metaType().name()));
    }
}

QString MultiRowInsert(SqlEngine Engine, const QString &Table, const QStringList &Fields,
                       const QList<QVariantList> &Rows)
{
    QStringList names;
    for (const QString &f : Fields)
        names << RequireName(f);
    QString s = QStringLiteral("insert into ") + RequireName(Table) + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") values ");
    for (int r = 0; r < Rows.size(); ++r) {
        if (r)
            s += QStringLiteral(", ");
        s += ValuesList(Rows[r], Engine);
    }
    return s;
}

// The key must be one of Fields, otherwise the Usage error is thrown before any text is built.
// Only UpdateFields change on an existing row; a new row is inserted with all Fields. The SQL
// Server branch builds a MERGE over a derived table named v. SQLite appends "on conflict(K) do
// update set F = excluded.F". Any other engine appends "on duplicate key update F = values(F)".
QString MultiRowUpsert(SqlEngine Engine, const QString &Table, const QString &KeyField, const QStringList &Fields,
                       const QStringList &UpdateFields, const QList<QVariantList> &Rows)
{
    const QString key = RequireName(KeyField);
    for (const QString &f : UpdateFields)
        RequireName(f);
    if (!Fields.contains(key))
        throw DataError(DataError::Kind::Usage, QStringLiteral("Түлхүүр талбар мөрд алга: ") + key);
    QString s;
    if (Engine == SqlEngine::SqlServer) {
        const QString table = RequireName(Table);
        QStringList names;
        for (const QString &f : Fields)
            names << RequireName(f);
        s = QStringLiteral("merge into ") + table + QStringLiteral(" as t using (values ");
        for (int r = 0; r < Rows.size(); ++r)
            s += (r ? QStringLiteral(", ") : QString()) + ValuesList(Rows[r], Engine);
        s += QStringLiteral(") as v(") + names.join(QStringLiteral(", ")) + QStringLiteral(") on t.") + key +
             QStringLiteral(" = v.") + key + QStringLiteral(" when matched then update set ");
        for (int i = 0; i < UpdateFields.size(); ++i)
            s += (i ? QStringLiteral(", t.") : QStringLiteral("t.")) + UpdateFields[i] + QStringLiteral(" = v.") +
                 UpdateFields[i];
        // The trailing semicolon ends the MERGE; SQL Server requires MERGE to be terminated that
        // way.
        s += QStringLiteral(" when not matched then insert (") + names.join(QStringLiteral(", ")) +
             QStringLiteral(") values (v.") + names.join(QStringLiteral(", v.")) + QStringLiteral(");");
        return s;
    }
    s = MultiRowInsert(Engine, Table, Fields, Rows);
    if (Engine == SqlEngine::SQLite) {
        s += QStringLiteral(" on conflict(") + key + QStringLiteral(") do update set ");
        for (int i = 0; i < UpdateFields.size(); ++i)
            s += (i ? QStringLiteral(", ") : QString()) + UpdateFields[i] + QStringLiteral(" = excluded.") +
                 UpdateFields[i];
    } else {
        s += QStringLiteral(" on duplicate key update ");
        for (int i = 0; i < UpdateFields.size(); ++i)
            s += (i ? QStringLiteral(", ") : QString()) + UpdateFields[i] + QStringLiteral(" = values(") +
                 UpdateFields[i] + QLatin1Char(')');
    }
    return s;
}

// Example with MaxBytes 100: a row of two 10-character texts is estimated at 8 + 2·36 = 80 bytes.
// The second such row would bring the group to 160, so each row gets a group of its own.
QList<QList<QVariantList>> SplitRows(const QList<QVariantList> &Rows, qsizetype MaxBytes)
{
    QList<QList<QVariantList>> groups;
    QList<QVariantList> current;
    qsizetype bytes = 0;
    for (const QVariantList &row : Rows) {
        // A double in scientific notation and its comma take at most about 26 characters; a text takes up to
        // three bytes a character on the wire, plus its quotes.
        qsizetype rowBytes = 8;
        for (const QVariant &v : row)
            rowBytes += v.metaType().id() == QMetaType::QString ? 3 * v.toString().size() + 6 : 26;
        // The group is closed only when it already holds a row, so a single row above MaxBytes
        // still forms a group of its own. Empty input gives no groups.
        if (!current.isEmpty() && (current.size() >= 1000 || bytes + rowBytes > MaxBytes)) {
            groups.push_back(std::move(current));
            current.clear();
            bytes = 0;
        }
        current.push_back(row);
        bytes += rowBytes;
    }
    if (!current.isEmpty())
        groups.push_back(std::move(current));
    return groups;
}

} // namespace lumir
