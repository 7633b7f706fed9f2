#pragma once
// The scope of a statistics user for one form: the reporting units whose reports the user looks at, each
// with the status of its report in the working year. A user of an aimag sees the units registered under
// the user as owner, every other user the units of the user's region. The windows and commands that list,
// count or add up those units read the scope once and pass it on; the consolidation adds up exactly the
// units it is given. It is read here, in the data module, because the audit trail and the approval check
// ask it too; counting it is the consolidation's (consolidation/ScopeCounts.h).

#include "store/StoreTypes.h"
#include <QString>
#include <vector>

namespace lumir {

class TAppDB;

// Reads the scope of the logged-in user for a form. The data module's client list (TViewClient) is left
// holding the same units, on its first row, for the grids that show it.
ReportScope ReadReportScope(TAppDB &Db, int FormKey);

} // namespace lumir
