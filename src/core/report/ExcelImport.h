#pragma once
// The import of a unit's own workbook into an entry grid, shared by the import dialog, lumir-cli import and
// the tests. A workbook laid out like the paper form has row titles down the left, a column of row numbers,
// a row of column numbers under the column titles, and the values below and right of those numbers. The
// import shows the first rows and columns of one sheet in a preview (a few more than the form has), finds
// the row-number column and the column-number row in it, and answers the value of any cell of the form
// from the preview cell that lies that many columns right and rows below.
//
// A value is the sheet cell's number, as the spreadsheet program shows it: signs, fractions and large
// numbers are kept, and a formula cell gives the value the file stored with it. Text, Boolean, error and
// date cells, and cells outside the preview, give 0.

#include "EntryCheck.h"
#include "workbook/WorkbookReader.h"

#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lumir {

class ExcelImport {
public:
    // Starts a use for a form of Columns x Rows: remembers the size and empties the preview. The place of
    // the numbered block found on the last sheet shown stays.
    void Prepare(int Columns, int Rows);
    // Three empty rows, as before any sheet is shown.
    void ClearPreview();
    // Sizes the preview for the form (columns + 5, rows + 10, the fixed first row and column included),
    // fills it from Cells (any cell outside it is left out) and finds the numbered block.
    void ShowSheet(const std::vector<SheetCell> &Cells);
    // The sheet window ShowSheet shows: read this many rows and columns of the sheet.
    int SheetRows() const { return VoldMAXRow + 9; }
    int SheetColumns() const { return VolMAXColumn + 4; }

    // The row-number column: the first preview column in which enough of the numbers 1 … rows stand where
    // they agree on one place for the form's rows; VolRow becomes that place. The column-number row likewise
    // across, giving VolColumn. Both are reset first; a numbering not found leaves 0.
    void FindDataColumn();
    void FindDataRow();
    // Where the numberings were found (preview column and row), 0 when not.
    int RowNumberColumn() const { return m_rowNumbers; }
    int ColumnNumberRow() const { return m_columnNumbers; }
    bool Found() const { return m_rowNumbers > 0 && m_columnNumbers > 0; }
    // What was not found, as a sentence for the user; empty when both were.
    QString MissingText() const;
    // The form's cells that find a number in the sheet (0 when no block was found).
    int BlockCells() const;
    // Three quarters of the form's rows (columns), rounded half to even, less one: a numbering needs that
    // many of its numbers, and at least two where the form has two or more.
    static int Threshold(int Count);

    // A sentence naming the first form cell whose number lies beyond MaxValueMagnitude; empty when there is
    // none. Such a sheet is not imported at all.
    QString BoundError() const;
    // The value for column C and row R of the form (both from 1).
    double EventGetCellValue(int C, int R) const;
    // Overwrites every cell of Values (the form's grid) with EventGetCellValue. The number of cells filled
    // from a number in the sheet is returned.
    int FillGrid(EntryGrid &Values) const;

    int VolMAXColumn = 0;
    int VoldMAXRow = 0;
    int VolColumn = 0;
    int VolRow = 0;

    // The preview: Column and Row from 0, row 0 and column 0 being the fixed header row and column.
    int PreviewRows() const { return m_rows; }
    int PreviewColumns() const { return m_columns; }
    // What a preview cell shows: a number in the general 15-digit format, or the text of a text, Boolean or
    // error cell (for a person to recognise the sheet; it is never a value).
    QString Text(int Column, int Row) const;
    std::optional<double> Number(int Column, int Row) const;

private:
    std::size_t Index(int Column, int Row) const
    {
        return static_cast<std::size_t>(Row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(Column);
    }

    int m_rows = 3;
    int m_columns = 0;
    int m_rowNumbers = 0;
    int m_columnNumbers = 0;
    std::vector<double> m_numbers;
    std::vector<std::uint8_t> m_filled;
    std::unordered_map<std::size_t, QString> m_texts; // the preview cells that show a text
};

// Which sheet an import reads: a number from 1 or a name (numbered as the workbook's tabs, chart sheets
// too). When empty, the first sheet that is not a chart sheet (Charts: by sheet, a chart sheet; missing
// flags mean none). Nothing, with a Mongolian message, when the workbook has no such sheet or Wanted names
// a chart sheet.
std::optional<int> FindImportSheet(const QStringList &Names, const QString &Wanted, QString &Error,
                                   const std::vector<bool> &Charts = {});
// The same for an open workbook.
std::optional<int> FindImportSheet(const WorkbookReader &Book, const QString &Wanted, QString &Error);

struct ImportResult {
    QString SheetName;
    int Column = 0; // the row-number column and the column-number row (from 1; 0 when not found)
    int Row = 0;
    int Filled = 0; // cells filled from a number
};

// Reads sheet Wanted of the workbook at Path into Values (the form's grid), as the import dialog does
// when the user opens the file, picks the sheet and imports. False, with Error set and Values unchanged,
// when the file or sheet cannot be read, when the sheet has no row-number column or column-number row, or
// when none of the form's cells finds a number.
bool ImportWorkbook(const QString &Path, const QString &Wanted, EntryGrid &Values, ImportResult &Result,
                    QString &Error);

} // namespace lumir
