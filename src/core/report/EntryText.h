#pragma once
// Values of the entry grid as text: what a user types or pastes into a cell, and what the grid copies out.
// Typed and pasted numbers may use "." or the machine's decimal separator and spaces as digit grouping (as
// spreadsheets copy them); anything else that is not a number is refused as a whole, so a paste either
// fills its block or changes nothing.

#include "EntryCheck.h"

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

namespace lumir {

// A cell's text read as a number. Empty (also all blanks) reads as an empty cell; Ok is false for text that
// is no number or one beyond MaxValueMagnitude.
struct EntryValue {
    bool Ok = false;
    std::optional<double> Value;
};
EntryValue ReadEntryValue(const QString &Text, QChar DecimalPoint);

// How a cell shows its value: at most 15 significant digits, "." as separator, whole numbers without a
// point; an empty cell shows nothing.
QString EntryValueText(const std::optional<double> &Value);

// A block of cells copied from a spreadsheet: tab-separated cells, one line per row.
struct PasteBlock {
    std::vector<std::vector<std::optional<double>>> Rows;
    // When Ok is false: the first refused cell (1-based within the block) and its text.
    bool Ok = true;
    int BadRow = 0;
    int BadColumn = 0;
    QString BadText;
};
PasteBlock ReadPasteBlock(const QString &Text, QChar DecimalPoint);

// The refusal of a paste or a typed value, as a Mongolian sentence (a number too large is told as such).
QString RefusedValueText(const QString &Text);

// A check line as the windows' error lists show it: the line's text (which ends with the computed value)
// followed by the value the cell holds, so the user sees both without looking for the cell.
QString ErrorListText(const EntryCheckLine &Line);

// Puts Block into Grid with its first cell at (Row, Column); cells beyond the grid's last row or column
// are left out. Returns the cells changed, as (row, column) pairs.
std::vector<std::pair<int, int>> PasteInto(EntryGrid &Grid, int Row, int Column, const PasteBlock &Block);

// The cells Top..Bottom x Left..Right of Grid as tab-separated lines, each ended by a line break.
QString CopyBlockText(const EntryGrid &Grid, int Top, int Left, int Bottom, int Right);

} // namespace lumir
