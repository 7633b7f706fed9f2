#pragma once
// Names shared by the value tables, the in-memory grids and the formulas: value column n is the field
// "Column" + n in four digits everywhere, and a title's formula text holds several formulas split by ";".
// They belong to the report model, so the check and the consolidation use them without the application
// state.

#include <QString>

namespace lumir {

QString ColumnFieldName(int n);
// "Sum(Column000n) as Column000n", and the list of them for columns 1 … n.
QString ColumnSumField(int n);
QString ColumnSumList(int n);
// The field a formula's column reference names: the number limited to 1 … Max (not a whole number: 1).
QString ColumnFieldFromText(const QString &T, int Max);
// Cuts the first formula (up to the first ";", which is dropped) off T into Head.
void SplitFormulaText(QString &T, QString &Head);
// The title of row n when the form gives it none: "Мөр - " and the number with at least three digits.
QString UntitledRowName(int n);
// The title a stored sheet and the consolidation give a row the form has no title (or the sheet no record) for:
// the number and "-р мөр".
QString GeneratedRowTitle(int Row);

} // namespace lumir
