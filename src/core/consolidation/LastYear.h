#pragma once
// Last year's totals beside this year's in the consolidated report, for statistics users who judge a year
// by the one before. Last year's table is made by the same consolidation, over the year before the working
// one: that year's scope of the logged-in user, only the reports correct in that year.

#include "Consolidation.h"

namespace lumir {

// The consolidated report of the year before the store's working year with the same form and choice. This
// year's scope is read again afterwards, so that what the store lists holds this year's statuses.
Consolidation::Outcome ConsolidateLastYear(ReportStore &Store, const ReportInfo &Form, const CalcChoice &Choice,
                                           ResultTable &Result, QString &Error);

// This year's table with last year's values beside: value field 2c - 1 holds this year's field c, field 2c
// last year's. Rows are matched by the unit (organisation rows), else by key, number and label, the n-th
// of equal rows with the n-th; a row last year lacks stays empty there.
ResultTable BesideLastYear(const ResultTable &This, const ResultTable &Last);

// The captions of such a table: each value column's caption, then the same caption for last year's
// column with the year under it.
std::vector<GridCaption> CaptionsBesideLastYear(const std::vector<GridCaption> &Captions, int LastYear);

} // namespace lumir
