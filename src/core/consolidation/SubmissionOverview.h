#pragma once
// The submission overview: for the working year, how many units of the user's scope (see ReportScope) have
// entered each form correctly, wrongly or not at all, and how many reports are confirmed; for one form the
// same counts by region and the units still to be chased, with the contact texts of the user table. The store
// reads them (ReportStore::FormSubmissions, RegionSubmissions, OpenUnits; the counting itself is the
// server's); the window and lumir-cli status --summary show them with what is made here.

#include "store/StoreTypes.h"
#include <QString>
#include <vector>

namespace lumir {

// Whether the logged-in user sees regions by soum: an aimag's user, whose scope lies inside one aimag.
bool OverviewBySoum(const StoreSession &Session);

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
