#pragma once
// The statements that write one posted row of a dataset back to its table, with bound values.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumir {

// A statement with positional parameters ("?") and their values in order.
struct BoundStatement {
    QString Text;
    QVariantList Values;
};

// "insert into T (A, B) values (?, ?)" and "update T set A = ?, B = ? where K = ?" with their values.
// Table and field names must be identifiers (DataError otherwise).
BoundStatement RowInsertStatement(const QString &Table, const QStringList &Fields, const QVariantList &Values);
BoundStatement RowUpdateStatement(const QString &Table, const QStringList &Fields, const QVariantList &Values,
                                  const QStringList &KeyFields, const QVariantList &KeyValues);

} // namespace lumir
