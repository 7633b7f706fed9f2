/*
 * Finds a field by name without regard to case, and reads a cell by row and field.
 */
#include "GridTable.h"

#include "foundation/NolCore.h"

namespace lumir {

int GridTable::FieldIndex(const QString &Name) const
{
    const QString wanted = TextUpper(Name);
    for (int f = 0; f < Fields.size(); ++f)
        if (TextUpper(Fields[f]) == wanted)
            return f;
    return -1;
}

QVariant GridTable::Value(int Row, const QString &Field) const
{
    return Value(Row, FieldIndex(Field));
}

QVariant GridTable::Value(int Row, int Field) const
{
    if (Row < 0 || Row >= Rows.size() || Field < 0)
        return {};
    // An index past the end of a short row gives an invalid value, as QList::value does.
    return Rows[Row].value(Field);
}

} // namespace lumir
