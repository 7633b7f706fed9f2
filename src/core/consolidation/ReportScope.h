#pragma once
// The scope of a statistics user for one form: the reporting units whose reports the user looks at, each
// with the status of its report in the working year. A user of an aimag sees the units registered under
// the user as owner, every other user the units of the user's region. The windows and commands that list,
// count or add up those units read the scope once and pass it on; the consolidation adds up exactly the
// units it is given.

#include "store/StoreTypes.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace lumir {

class TAppDB;

// Reads the scope of the logged-in user for a form. The data module's client list (TViewClient) is left
// holding the same units, on its first row, for the grids that show it.
ReportScope ReadReportScope(TAppDB &Db, int FormKey);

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
