/*
 * Builds the shared value-column field names and the summing SQL fragments from them, turns a
 * formula's column reference into a field, cuts formula texts at ";", and names rows that have no
 * title.
 */
#include "ReportNames.h"

#include "foundation/NolCore.h"

namespace lumir {

QString ColumnFieldName(int n) { return QStringLiteral("Column") + ZeroFill(n, 4); }

QString ColumnSumField(int n)
{
    const QString z = ZeroFill(n, 4);
    return QStringLiteral("Sum(Column") + z + QStringLiteral(") as Column") + z;
}

QString ColumnSumList(int n)
{
    QString s;
    // Each of columns 1 … n-1 is followed by a comma and the last is not, so n = 3 gives three
    // fields joined by two commas.
    for (int c = 1; c <= n - 1; ++c)
        s += ColumnSumField(c) + QLatin1Char(',');
    return s + ColumnSumField(n);
}

QString ColumnFieldFromText(const QString &T, int Max) { return ColumnFieldName(RangeLimit(TextToInt(T), 1, Max)); }

void SplitFormulaText(QString &T, QString &Head)
{
    // With no ";", indexOf gives -1 and p becomes 0, then size + 1: Head takes the whole text and
    // T is emptied. "2+3;4" gives Head "2+3" and T "4"; for "2+3;", p equals the size and T
    // becomes empty.
    qsizetype p = T.indexOf(QLatin1Char(';')) + 1;
    if (p == 0)
        p = T.size() + 1;
    Head = T.left(p - 1);
    T = p >= T.size() ? QString() : T.mid(p);
}

QString UntitledRowName(int n)
{
    // Three digits keep short forms' titles aligned; a larger number is never cut (row 1000 is not "000").
    return QStringLiteral("Мөр - ") + QString::number(n).rightJustified(3, QLatin1Char('0'));
}

QString GeneratedRowTitle(int Row)
{
    return QString::number(Row) + QStringLiteral("-р мөр");
}

} // namespace lumir
