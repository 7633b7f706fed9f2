#pragma once
// A user's stored report of one form, as every part of the program sees it: the entry window, the command
// line's check and export, the tour, the import and the consolidation viewer all read it through
// ReadStoredReport, .

#include "AppDATA.h"
#include "report/EntryCheck.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace lumir {

struct StoredReport {
    ReportInfo Info;
    EntryGrid Values{1, 1};
    // Slot r - 1 for row r: the title stored with the row's values, else "r-р мөр".
    QStringList RowTitles;
    // Slot c - 1 for column c: the form's column title, empty when the form has none for the column.
    QStringList ColumnTitles;
    std::vector<FormulaTitle> ColumnFormulas;
    std::vector<FormulaTitle> RowFormulas;
};

// The form's column (Type 1) or row (Type 2) titles with their formulas, in title number order.
std::vector<FormulaTitle> ReadFormulaTitles(TAppDB &Db, int FormKey, int Type);

// The generated title of a row the sheet has no record for.
QString GeneratedRowTitle(int Row);

// Reads User's sheet of Form in the working year (an empty User: the logged-in user, whose sheet is
// completed with a record for every row first) with the form's titles and formulas. Nothing when the
// sheet cannot be opened (nobody logged in). Errors of the database are thrown as DataError.
std::optional<StoredReport> ReadStoredReport(TAppDB &Db, const ReportInfo &Form, const QString &User = QString());

} // namespace lumir
