#include "EntryTableModel.h"

#include <QLocale>

namespace lumir {

QChar EntryDecimalPoint()
{
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QLatin1Char('.') : p.front();
}

} // namespace lumir
