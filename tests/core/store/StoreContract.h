#pragma once
// The contract every ReportStore keeps, as one suite that any store runs: a store is added by one line in
// ContractStores() (StoreMakers.cpp) with a maker that gives it on a fresh copy of the demo data set. The
// tests speak to the store through its operations only, so what they check is what a window or a command
// may rely on, whatever lies behind the store.

#include "store/ReportStore.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace lumir::test {

struct StoreMaker {
    const char *Name;
    // A store on a database of its own holding the demo data set (working year 2021), nobody logged in; null
    // when it cannot be made here (no server). The pointer owns whatever the store stands on.
    std::function<std::shared_ptr<ReportStore>()> Make;
    // Made null, a store that needs a server fails its tests when the server is required (CI=true), else
    // they skip.
    bool NeedsServer = false;
    // The same kind of store pointed at data it cannot reach (a server nobody answers on, a file that cannot be).
    std::function<std::shared_ptr<ReportStore>()> MakeUnreachable;
    // False for a store that keeps only the login, the forms and the reports (a test double): the tests of
    // users, regions, the confirmation, the scope's counts, the consolidation's reads and the audit skip it.
    bool KeepsAdministration = true;
};

// Every store the suite runs on.
std::vector<StoreMaker> ContractStores();

inline void PrintTo(const StoreMaker &Maker, std::ostream *Os)
{
    *Os << Maker.Name;
}

} // namespace lumir::test
