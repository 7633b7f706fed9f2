/*
 * Builds SQL statements that carry many rows at once, with every value written into the text as a
 * literal. AppendLiteral turns one QVariant into the engine's literal. AppendValuesList and
 * AppendRows join those literals into "(..), (..)" lists. MultiRowInsert and MultiRowUpsert wrap
 * the lists in an INSERT, a MERGE or an INSERT with a conflict clause, after checking every table
 * and field name with RequireSqlIdentifier. SplitRows is independent of the text builders: it only
 * estimates each row's size, so that callers can cut a sheet into groups before building one
 * statement per group.
 */
#include "BulkStatements.h"

#include "DataError.h"
#include "SqlText.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace lumir {

namespace {

// Appends V in scientific notation, which keeps every engine reading the literal as a double, never as an
// exact decimal; the shortest such text reads back as the same double.
DataError NotFinite()
{
    return DataError(DataError::Kind::Conversion, QStringLiteral("Тоон утга хязгаараас хэтэрсэн байна."));
}

void AppendNumber(QString &Out, double V)
{
    // NaN and both infinities are refused with the same DataError that RequireFinite throws.
    if (!std::isfinite(V))
        throw NotFinite();
    char buffer[64];
    // With scientific format and no precision, to_chars writes the fewest digits that read back as
    // the same double; 0.1 becomes "1e-01".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, V, std::chars_format::scientific);
    if (ec != std::errc())
        throw DataError(DataError::Kind::Conversion, QStringLiteral("Тоон утгыг бичиж чадсангүй."));
    // to_chars writes only ASCII, so a Latin-1 view of the buffer is exact.
    Out += QLatin1StringView(buffer, end - buffer);
}

void AppendLiteral(QString &Out, const QVariant &Value, SqlEngine Engine)
{
    // Null is checked before the type, so a null of any type, even one the switch would refuse,
    // becomes NULL.
    if (Value.isNull()) {
        Out += QLatin1StringView("NULL");
        return;
    }
    switch (Value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: AppendNumber(Out, Value.toDouble()); return;
    // Booleans are written as the integers 1 and 0.
    case QMetaType::Bool: Out += Value.toBool() ? QLatin1Char('1') : QLatin1Char('0'); return;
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
    // Every integer kind, including the char kinds, is printed as a decimal number through
    // toLongLong.
    case QMetaType::UChar: Out += QString::number(Value.toLongLong()); return;
    case QMetaType::QDateTime:
        // Date-times become quoted text down to milliseconds, with no time zone part.
        Out += QLatin1Char('\'') + Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
               QLatin1Char('\'');
        return;
    case QMetaType::QString:
        if (Engine == SqlEngine::SqlServer)
            Out += QLatin1Char('N');
        // SqlEscape prepares the text for the quotes, and the header says every quote inside is
        // doubled.
        Out += QLatin1Char('\'') + SqlEscape(Value.toString()) + QLatin1Char('\'');
        return;
    default:
        // Any other type, such as QDate or QByteArray, is refused, and the message names the type.
        throw DataError(DataError::Kind::Conversion,
                        QStringLiteral("Энэ төрлийн утгыг хадгалах боломжгүй: ") +
                            QString::fromLatin1(Value.metaType().name()));
    }
}

QString RequireName(const QString &Name)
{
    // The name is checked by RequireSqlIdentifier before it is pasted into the statement text, and
    // then returned unchanged for chaining.
    RequireSqlIdentifier(Name);
    return Name;
}

void AppendValuesList(QString &Out, const QVariantList &Row, SqlEngine Engine)
{
    Out += QLatin1Char('(');
    // The values are written in row order, separated by commas; an empty row gives "()".
    for (int i = 0; i < Row.size(); ++i) {
        if (i)
            Out += QLatin1StringView(", ");
        AppendLiteral(Out, Row[i], Engine);
    }
    Out += QLatin1Char(')');
}

// The lists of values of all rows, joined by commas.
void AppendRows(QString &Out, const QList<QVariantList> &Rows, SqlEngine Engine)
{
    // The reserve assumes about 16 characters per value, so that long sheets do not regrow the
    // string many times.
    qsizetype values = 0;
    for (const QVariantList &r : Rows)
        values += r.size();
    Out.reserve(Out.size() + values * 16);
    for (int r = 0; r < Rows.size(); ++r) {
        if (r)
            Out += QLatin1StringView(", ");
        AppendValuesList(Out, Rows[r], Engine);
    }
}

} // namespace

void RequireFinite(const QVariant &Value)
{
    const int type = Value.metaType().id();
    // Only Double and Float values are inspected, and a null of those types passes.
    if ((type == QMetaType::Double || type == QMetaType::Float) && !Value.isNull() && !std::isfinite(Value.toDouble()))
        throw NotFinite();
}

QString SqlLiteral(const QVariant &Value, SqlEngine Engine)
{
    QString s;
    AppendLiteral(s, Value, Engine);
    return s;
}

QString MultiRowInsert(SqlEngine Engine, const QString &Table, const QStringList &Fields,
                       const QList<QVariantList> &Rows)
{
    QStringList names;
    for (const QString &f : Fields)
        names << RequireName(f);
    // The table and all field names are checked before any value is written.
    QString s = QStringLiteral("insert into ") + RequireName(Table) + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") values ");
    AppendRows(s, Rows, Engine);
    return s;
}

QString MultiRowUpsert(SqlEngine Engine, const QString &Table, const QString &KeyField, const QStringList &Fields,
                       const QStringList &UpdateFields, const QList<QVariantList> &Rows)
{
    // The key and update names are checked here for every engine; Table and Fields are checked
    // later inside each branch.
    const QString key = RequireName(KeyField);
    for (const QString &f : UpdateFields)
        RequireName(f);
    // The match is exact and case-sensitive, so a key of "id" is refused when Fields holds "ID".
    if (!Fields.contains(key))
        throw DataError(DataError::Kind::Usage, QStringLiteral("Түлхүүр талбар мөрд алга: ") + key);
    QString s;
    if (Engine == SqlEngine::SqlServer) {
        const QString table = RequireName(Table);
        QStringList names;
        for (const QString &f : Fields)
            names << RequireName(f);
        // On SQL Server the rows become a derived table v whose columns are named after Fields,
        // and the MERGE matches it to t on the key.
        s = QStringLiteral("merge into ") + table + QStringLiteral(" as t using (values ");
        AppendRows(s, Rows, Engine);
        s += QStringLiteral(") as v(") + names.join(QStringLiteral(", ")) + QStringLiteral(") on t.") + key +
             QStringLiteral(" = v.") + key + QStringLiteral(" when matched then update set ");
        for (int i = 0; i < UpdateFields.size(); ++i)
            s += (i ? QStringLiteral(", t.") : QStringLiteral("t.")) + UpdateFields[i] + QStringLiteral(" = v.") +
                 UpdateFields[i];
        s += QStringLiteral(" when not matched then insert (") + names.join(QStringLiteral(", ")) +
             QStringLiteral(") values (v.") + names.join(QStringLiteral(", v.")) + QStringLiteral(");");
        return s;
    }
    // The other engines reuse the plain insert text and append a conflict clause to it.
    s = MultiRowInsert(Engine, Table, Fields, Rows);
    if (Engine == SqlEngine::SQLite) {
        // In SQLite, excluded.F refers to the value the refused row would have inserted.
        s += QStringLiteral(" on conflict(") + key + QStringLiteral(") do update set ");
        for (int i = 0; i < UpdateFields.size(); ++i)
            s += (i ? QStringLiteral(", ") : QString()) + UpdateFields[i] + QStringLiteral(" = excluded.") +
                 UpdateFields[i];
    } else {
        // Any engine other than SQL Server and SQLite gets the MariaDB form, where values(F)
        // refers to the row's own value.
        s += QStringLiteral(" on duplicate key update ");
        for (int i = 0; i < UpdateFields.size(); ++i)
            s += (i ? QStringLiteral(", ") : QString()) + UpdateFields[i] + QStringLiteral(" = values(") +
                 UpdateFields[i] + QLatin1Char(')');
    }
    return s;
}

QList<QList<QVariantList>> SplitRows(const QList<QVariantList> &Rows, qsizetype MaxBytes)
{
    QList<QList<QVariantList>> groups;
    QList<QVariantList> current;
    qsizetype bytes = 0;
    for (const QVariantList &row : Rows) {
        // A double in scientific notation and its comma take at most about 26 characters; a text takes up to
        // three bytes a character on the wire, plus its quotes.
        qsizetype rowBytes = 8;
        // For example, a row with two doubles and a 10-character text is estimated at 8 + 26 + 26
        // + (30 + 6) = 96 bytes.
        for (const QVariant &v : row)
            rowBytes += v.metaType().id() == QMetaType::QString ? 3 * v.toString().size() + 6 : 26;
        // A group is closed only when it already holds a row, so a single row larger than MaxBytes
        // still gets a group of its own. No group is ever empty, and the rows keep their order.
        if (!current.isEmpty() && (current.size() >= 1000 || bytes + rowBytes > MaxBytes)) {
            groups.push_back(std::move(current));
            current.clear();
            bytes = 0;
        }
        current.push_back(row);
        bytes += rowBytes;
    }
    // The last open group is added here; an empty input gives an empty list.
    if (!current.isEmpty())
        groups.push_back(std::move(current));
    return groups;
}

} // namespace lumir
