#pragma once
// A demonstration data set, in Mongolian: the 21 aimags and the capital with their codes and a few soums
// and districts, the five zones of the area table, three forms (a small one with row and column formulas,
// a medium one, a generated 1000 x 200 one), users of every role, and stored reports of which some check
// correct and some have errors.

#include "AppDATA.h"
#include "store/DemoSet.h"

#include <QList>
#include <QString>

namespace lumir {

// Whether the user table has rows already (the demo is loaded into empty databases only).
bool DatabaseHasUsers(TAppDB &Db);

// Fills an empty database (the fixed tables are created when missing). Throws DataError when the user table
// already has rows, or when the server refuses a statement; nothing is left half written then, except value
// tables created before the failure.
DemoSummary LoadDemoData(TAppDB &Db);

} // namespace lumir
