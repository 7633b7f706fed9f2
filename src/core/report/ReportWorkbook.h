#pragma once
// A report grid written as a workbook, the same way for every grid the program shows: the label column, the
// number column, then the value columns under their captions (see GridCaption) with each column's number in
// a row of its own, and one row per grid row. Rows keep their numbers in the number column, so the import
// finds the numbered block of a workbook we wrote and reads it back into the form it came from.

#include "GridCaption.h"
#include "report/EntryCheck.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace lumir {

// The rows of a grid as the writer reads them; rows counted from 0, value columns from 1.
class WorkbookRows {
public:
    virtual ~WorkbookRows() = default;
    virtual int Count() const = 0;
    virtual QString Label(int Row) const = 0;
    virtual std::optional<int> Number(int Row) const = 0;
    virtual std::optional<double> Value(int Row, int Column) const = 0;
};

// Writes Rows under Captions (value column c at c - 1) to Path, on a sheet named after SheetName. False, with
// Error set to a Mongolian sentence, when the file cannot be written.
bool WriteGridWorkbook(const QString &Path, const QString &SheetName, const std::vector<GridCaption> &Captions,
                       const WorkbookRows &Rows, QString &Error);

// The workbook of an entry grid: Values with their row titles (slot r - 1 for row r) and the form's column
// titles (slot c - 1 for column c). Written by the window's export and lumir-cli export.
bool WriteReportWorkbook(const QString &Path, const QString &FormTitle, const QStringList &RowTitles,
                         const QStringList &ColumnTitles, const EntryGrid &Values, QString &Error);

// A sheet name a spreadsheet accepts, made from Title: no []:*?/\ or control characters, no apostrophe at
// either end, at most 31 characters; "Тайлан" when nothing is left.
QString WorkbookSheetName(const QString &Title);

} // namespace lumir
