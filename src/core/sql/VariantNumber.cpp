/*
 * Reads dataset values as doubles. IsNumeric lists the types taken as numbers, and ToNumber
 * converts those directly, parses text values and fails on anything else, dates for example.
 */
#include "VariantNumber.h"

namespace lumir {

bool IsNumeric(const QVariant &V)
{
    switch (V.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

bool ToNumber(const QVariant &V, double &Out)
{
    if (V.isNull())
        return false;
    if (IsNumeric(V)) {
        Out = V.toDouble();
        return true;
    }
    if (V.metaType().id() == QMetaType::QString || V.metaType().id() == QMetaType::QByteArray) {
        bool ok = false;
        // Blanks around the text are trimmed, and what is left must read as a whole number: " 12.5
        // " gives 12.5, while "12,5" fails.
        Out = V.toString().trimmed().toDouble(&ok);
        return ok;
    }
    return false;
}

} // namespace lumir
