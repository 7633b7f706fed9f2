#pragma once
// Numbers in dataset values, read the same way by the dataset's lookups and conversions and by its filter.

#include <QVariant>

namespace lumir {

// Whether the value is held as a number (booleans and characters count).
bool IsNumeric(const QVariant &V);
// A number read from a value: numbers as they are, texts when they hold a number written with ".".
bool ToNumber(const QVariant &V, double &Out);

} // namespace lumir
