#pragma once
// A table as a list window shows it: field names and rows of values, nothing bound to a connection. Windows
// fill one from the store's typed lists and hand it to a ListGrid or a GridTableModel; the table belongs to
// the window and lives as long as the grid that shows it.

#include <QList>
#include <QStringList>
#include <QVariant>

namespace lumir {

struct GridTable {
    QStringList Fields;
    QList<QVariantList> Rows;

    // The field's position, the name compared without regard to case; -1 when there is none.
    int FieldIndex(const QString &Name) const;
    // The value of Field in Row; an invalid QVariant when the row or the field does not exist.
    QVariant Value(int Row, const QString &Field) const;
    QVariant Value(int Row, int Field) const;
};

} // namespace lumir
