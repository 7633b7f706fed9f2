#pragma once
// The entry check: the values of one report form tested against the formulas of its columns and rows.
//
// A form's column and row titles may carry formulas (several, separated by ";"). Every number in a formula
// refers to another column of the same row (column formulas) or another row of the same column (row
// formulas). For each cell a formula governs, the references are replaced by the referenced cells' values,
// the expression is evaluated by NuFormulaCalc and the result is compared with the governed cell; every
// mismatch becomes one line of the error list. The entry window shows the lines; saving stores whether
// there were any.

#include "ClassReport.h"
#include "NumberText.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace lumir {

// The values of one report form, Rows x Columns (at least 1 x 1), numbered from 1. A cell never given a
// value is empty; the check takes an empty cell as 0.
class EntryGrid {
public:
    EntryGrid(int Rows, int Columns);

    int Rows() const { return VolRows; }
    int Columns() const { return VolColumns; }
    std::optional<double> Cell(int Row, int Column) const;
    // The cell's value, 0 when empty.
    double Value(int Row, int Column) const { return VolValues[Index(Row, Column)]; }
    bool IsEmpty(int Row, int Column) const { return !VolFilled[Index(Row, Column)]; }
    void SetValue(int Row, int Column, double Value);
    void SetEmpty(int Row, int Column);

private:
    std::size_t Index(int Row, int Column) const; // throws std::out_of_range outside the grid

    int VolRows;
    int VolColumns;
    std::vector<double> VolValues;
    std::vector<std::uint8_t> VolFilled;
};

// A column or row title as the form defines it: its number (TITLENUM) and formula text (TITLEFRML).
struct FormulaTitle {
    int Number = 0;
    QString Formula;
};

enum class FormulaOf : std::uint8_t { Column, Row };

// One cell that disagrees with one of its formulas.
struct EntryCheckLine {
    FormulaOf Kind = FormulaOf::Column;
    int Title = 0;  // the number of the title that carries the formula
    int Row = 0;    // the governed cell
    int Column = 0;
    std::optional<double> Entered; // empty when the cell is
    long double Computed = 0;
    QString Formula;    // the formula as the title gives it
    QString Expression; // the formula with the cell values put in, as evaluated
    QString Text;       // the line as the error list shows it
};

// A formula the check cannot apply. The check ends at that point; the lines found before stay.
class EntryCheckError : public std::runtime_error {
public:
    enum class Reason : std::uint8_t {
        RowReference,  // a reference in a row formula that is not a whole number
        MissingColumn, // a column formula on a column the form does not have
        Arithmetic,    // division by zero or overflow while evaluating
    };
    EntryCheckError(Reason Why, FormulaOf Kind, int Title, int Row, int Column, QString Formula, QString Message);

    Reason Why() const { return VolWhy; }
    FormulaOf Kind() const { return VolKind; }
    int Title() const { return VolTitle; }
    // The cell being checked when it happened (0 when no cell was reached).
    int Row() const { return VolRow; }
    int Column() const { return VolColumn; }
    QString Formula() const { return VolFormula; }
    // What went wrong, as a Mongolian sentence.
    QString Message() const { return VolMessage; }

private:
    Reason VolWhy;
    FormulaOf VolKind;
    int VolTitle;
    int VolRow;
    int VolColumn;
    QString VolFormula;
    QString VolMessage;
};

// Walks a formula's references: every maximal run of NumberChars is one, and Visit(Offset, Size) is called
// for each, left to right. The check puts cell values in their place; the form editor validates them with
// the same walk, so what the editor accepts is exactly what the check will read.
template <typename Visit> void ScanFormulaReferences(std::u16string_view Formula, Visit &&Fn)
{
    std::size_t i = 0;
    while (i < Formula.size()) {
        if (!IsNumberChar(Formula[i])) {
            ++i;
            continue;
        }
        const std::size_t run = i;
        while (i < Formula.size() && IsNumberChar(Formula[i]))
            ++i;
        Fn(run, i - run);
    }
}

class EntryCheck {
public:
    // Checks every column formula, then every row formula, each list in title number order; true when no
    // cell disagrees. Raises EntryCheckError when a formula cannot be applied.
    bool CheckEntryValues(const EntryGrid &Grid, const std::vector<FormulaTitle> &ColumnTitles,
                          const std::vector<FormulaTitle> &RowTitles);

    // The lines of the last check, in order; kept until the next check, also when it ended with an error.
    const std::vector<EntryCheckLine> &Errors() const { return lstError; }
    QStringList ErrorTexts() const;

    // With true the check ends at the first cell that disagrees, with that one line: enough for a caller that
    // only asks whether the values are correct (a save stores just that), and far quicker on a report
    // with many errors.
    void SetFirstErrorOnly(bool Value) { VolFirstErrorOnly = Value; }

    // Called with every expression the check evaluates, before it is evaluated.
    void SetExpressionHook(std::function<void(std::u16string_view)> Hook) { VolHook = std::move(Hook); }

private:
    // A formula cut at its references: Size characters of VolLiterals from Offset are copied as they stand,
    // then the text of the cell that Reference stands for (none after the last literal).
    struct Part {
        std::size_t Offset = 0;
        std::size_t Size = 0;
        int Reference = 0;
    };
    // Building an expression copies whole blocks of these and then counts only the characters used, so the
    // literals keep a block of slack behind them and every cell text has a slot of fixed size.
    static constexpr std::size_t LiteralBlock = 8;
    struct CellText {
        char16_t Text[24]; // a double takes at most 22 characters
    };

    bool Done() const { return VolFirstErrorOnly && !lstError.empty(); }
    void CheckTitles(FormulaOf Kind, const std::vector<FormulaTitle> &Titles);
    int CheckColumnFormula(int Column, const QString &Formula);
    int CheckRowFormula(int Row, const QString &Formula);
    void SplitReferences(const QString &Formula, FormulaOf Kind, int Title);
    void BuildExpression(int Row, int Column, FormulaOf Kind);
    long double Evaluate(FormulaOf Kind, int Title, int Row, int Column, const QString &Formula);
    bool Differs(long double Computed, int Row, int Column);
    std::u16string_view TextOf(int Row, int Column);
    void AddLine(FormulaOf Kind, int Title, int Row, int Column, long double Computed, const QString &Formula);

    NuFormulaCalc VolFormula;
    std::vector<EntryCheckLine> lstError;
    std::function<void(std::u16string_view)> VolHook;
    bool VolFirstErrorOnly = false;
    const EntryGrid *VolGrid = nullptr;
    std::unique_ptr<CellText[]> VolCellTexts; // the texts of the cells, written when first needed
    std::size_t VolCellCapacity = 0;
    std::vector<std::uint8_t> VolCellSizes; // 0: not written yet
    std::vector<Part> VolParts;
    std::u16string VolLiterals;
    std::u16string VolExpression; // room for the longest expression of the formula being checked
    std::size_t VolExpressionSize = 0;
};

} // namespace lumir
