#pragma once
// Conflicts of a unit's copy made by hand, for the windows that show them.

#include "offline/OfflineCopy.h"

#include <vector>

namespace lumir::test {

// Two reports in conflict: form 3 differs in two cells (one empty on the server), form 8 in one.
inline std::vector<CopyConflict> TwoConflicts()
{
    CopyConflict a;
    a.FormKey = 3;
    a.Title = QStringLiteral("Эмнэлгийн ор");
    a.ServerVersion = 4;
    a.Mine = EntryGrid(3, 2);
    a.Mine.SetValue(1, 1, 1);
    a.Mine.SetValue(1, 2, 7);
    a.Mine.SetValue(3, 1, 3);
    a.Server = a.Mine;
    a.Server->SetValue(1, 2, 5);
    a.Server->SetEmpty(3, 1);
    a.Cells = {{1, 2, 5.0, 7.0}, {3, 1, std::nullopt, 3.0}};
    CopyConflict b;
    b.FormKey = 8;
    b.Title = QStringLiteral("Өвчлөл");
    b.ServerVersion = 2;
    b.Mine = EntryGrid(2, 2);
    b.Mine.SetValue(2, 2, 12.5);
    b.Server = EntryGrid(2, 2);
    b.Server->SetValue(2, 2, 10);
    b.Cells = {{2, 2, 10.0, 12.5}};
    return {a, b};
}

} // namespace lumir::test
