#pragma once
// A scope counted by the status of its reports, and the texts the consolidation's dialog and lumir-cli show
// for it. Pure counting over what ReportStore::ReadScope returned; nothing here reads the database.

#include "store/StoreTypes.h"

#include <QString>
#include <QStringList>

namespace lumir {

// The units of a scope counted by status: 1 correct, 2 wrong, anything else not entered; one line
// "USERKEY -> USERORG" per wrong report, in list order.
struct ScopeCounts {
    int Total = 0;
    int Entry = 0;
    int Wrong = 0;
    QStringList ErrorLines; // under the heading LeftOutHeading()
    int NoEntry() const { return Total - Entry - Wrong; }
};
ScopeCounts CountScope(const ReportScope &Scope);

// The four counter texts of the options dialog.
QStringList ScopeCountTexts(const ScopeCounts &Counts);

// The heading over the list of reports a consolidation left out, as the program and lumir-cli print it.
QString LeftOutHeading();

} // namespace lumir
