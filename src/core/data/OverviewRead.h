#pragma once
// The reads of the submission overview: per form, per region and per unit, the counts of the user's scope that
// the server makes (TAppDB's Overview statements), turned into the store's values with the regions' names.
// SqlReportStore offers them as its overview operations; the counting of what they return, the texts and the
// CSV are the consolidation's (consolidation/SubmissionOverview.h).

#include "store/StoreTypes.h"

#include <vector>

namespace lumir {

class TAppDB;

// The fillable forms of the working year's catalogue, by key, each with the scope's counts.
std::vector<FormSubmission> ReadFormSubmissions(TAppDB &Db);
// The scope's counts for one form by aimag, or by aimag and soum (BySoum), in code order.
std::vector<RegionSubmission> ReadRegionSubmissions(TAppDB &Db, int Form, bool BySoum);
// The scope's units whose report of the form is not correct, by region and key.
std::vector<OpenUnit> ReadOpenUnits(TAppDB &Db, int Form);

} // namespace lumir
