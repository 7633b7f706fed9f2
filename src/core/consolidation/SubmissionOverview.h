#pragma once
// The submission overview: for the working year, how many units of the user's scope (see ReportScope) have
// entered each form correctly, wrongly or not at all, and how many reports are confirmed; for one form the
// same counts by region and the units still to be chased, with the contact texts of the user table. The
// window and lumir-cli status --summary show what this reads; the counting itself is the server's.

#include "store/StoreTypes.h"
#include <QString>
#include <vector>

namespace lumir {

class TAppDB;

// Whether the logged-in user sees regions by soum: an aimag's user, whose scope lies inside one aimag.
bool OverviewBySoum(TAppDB &Db);

// The fillable forms of the working year's catalogue, by key, each with the scope's counts.
std::vector<FormSubmission> ReadFormSubmissions(TAppDB &Db);
// The scope's counts for one form by aimag, or by aimag and soum (BySoum), in code order.
std::vector<RegionSubmission> ReadRegionSubmissions(TAppDB &Db, int Form, bool BySoum);
// The scope's units whose report of the form is not correct, by region and key.
std::vector<OpenUnit> ReadOpenUnits(TAppDB &Db, int Form);

// The sums of the rows' counts.
SubmissionCounts TotalOf(const std::vector<RegionSubmission> &Rows);

// The status words the overview and lumir-cli status use.
QString SubmissionStatusText(int Valid);

// aimag,name,total,correct,wrong,missing: one line per row, then the total under aimag 0. Names are written as
// text a spreadsheet will not run.
QString RegionSubmissionCsv(const std::vector<RegionSubmission> &Rows);
// The same rows as a table for a reader, columns aligned, with the column headings in Mongolian.
QString RegionSubmissionTable(const std::vector<RegionSubmission> &Rows);

} // namespace lumir
