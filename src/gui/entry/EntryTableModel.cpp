#include "EntryTableModel.h"

#include <QLocale>

namespace lumir {

QChar EntryDecimalPoint()
{
    const QLocale locale;
    // Mongolian settings write decimals with a comma, whatever locale data Qt carries for them.
    if (locale.language() == QLocale::Mongolian)
        return QLatin1Char(',');
    const QString p = locale.decimalPoint();
    return p.isEmpty() ? QLatin1Char('.') : p.front();
}

} // namespace lumir
