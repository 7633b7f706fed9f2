/*
 * Builds the insert and update statements for one row, with a '?' for each value. The table and
 * every field name are first checked with RequireSqlIdentifier, so that only values travel as
 * bound parameters.
 */
#include "RowStatements.h"

#include "DataError.h"
#include "SqlText.h"

namespace lumir {

BoundStatement RowInsertStatement(const QString &Table, const QStringList &Fields, const QVariantList &Values)
{
    RequireSqlIdentifier(Table);
    if (Fields.isEmpty())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Хадгалах мөрөнд утга алга байна."));
    QStringList marks;
    for (const QString &f : Fields) {
        RequireSqlIdentifier(f);
        marks << QStringLiteral("?");
    }
    // Values are passed on as given, and their order must follow Fields.
    return {QStringLiteral("insert into ") + Table + QStringLiteral(" (") + Fields.join(QStringLiteral(", ")) +
                QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
            Values};
}

BoundStatement RowUpdateStatement(const QString &Table, const QStringList &Fields, const QVariantList &Values,
                                  const QStringList &KeyFields, const QVariantList &KeyValues)
{
    RequireSqlIdentifier(Table);
    if (Fields.isEmpty() || KeyFields.isEmpty())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Мөрийг хадгалах түлхүүр талбар алга байна."));
    QStringList sets;
    for (const QString &f : Fields) {
        RequireSqlIdentifier(f);
        sets << f + QStringLiteral(" = ?");
    }
    QStringList keys;
    for (const QString &k : KeyFields) {
        RequireSqlIdentifier(k);
        keys << k + QStringLiteral(" = ?");
    }
    // The parameters are the set values followed by the key values, in the order of the marks.
    // Fields A, B with key K give "update T set A = ?, B = ? where K = ?" and the values a, b, k.
    return {QStringLiteral("update ") + Table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" where ") + keys.join(QStringLiteral(" and ")),
            Values + KeyValues};
}

} // namespace lumir
