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

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace lumir {

// The largest magnitude a value may have when typed, pasted or imported. The forms' counts and amounts stay
// well below it (the largest in units' workbooks have 16 digits), and sums over every unit and cell of the
// largest form stay finite with room to spare, so a consolidation cannot overflow on entered values.
inline constexpr double MaxValueMagnitude = 1e16;
inline bool WithinValueBound(double Value) { return Value >= -MaxValueMagnitude && Value <= MaxValueMagnitude; }

// The values of one report form, Rows x Columns (at least 1 x 1), numbered from 1. A cell never given a
// value is empty; the check takes an empty cell as 0.
class EntryGrid {
public:
    EntryGrid(int Rows, int Columns);

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    std::optional<double> Cell(int Row, int Column) const;
    // The cell's value, 0 when empty.
    double Value(int Row, int Column) const { return m_values[Index(Row, Column)]; }
    bool IsEmpty(int Row, int Column) const { return !m_filled[Index(Row, Column)]; }
    void SetValue(int Row, int Column, double Value);
    void SetEmpty(int Row, int Column);

private:
    std::size_t Index(int Row, int Column) const; // throws std::out_of_range outside the grid

    int m_rows;
    int m_columns;
    std::vector<double> m_values;
    std::vector<std::uint8_t> m_filled;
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
struct EntryCheckFailure {
    enum class Reason : std::uint8_t {
        RowReference,  // a reference in a row formula that is not a whole number
        MissingColumn, // a column formula on a column the form does not have
        Arithmetic,    // division by zero or overflow while evaluating
    };
    Reason Why = Reason::RowReference;
    FormulaOf Kind = FormulaOf::Column;
    int Title = 0;
    // The cell being checked when it happened (0 when no cell was reached).
    int Row = 0;
    int Column = 0;
    QString Formula;
    // What went wrong, as a Mongolian sentence.
    QString Message;
};

// What one check found.
//
// The core hands back what its caller must act on as a value, not as an exception the caller catches at
// once: what the operation found, and, when it could not be carried through, a failure whose Message is a
// Mongolian sentence (none when it went through). SaveOutcome reports a save the same way. Exceptions stay
// for errors of the database (DataError), which end the command that met them, and for faults of the
// program itself.
struct EntryCheckResult {
    std::vector<EntryCheckLine> Lines;
    std::optional<EntryCheckFailure> Failure;

    // No cell disagrees and every formula could be applied.
    bool Correct() const { return Lines.empty() && !Failure; }
    // The lines as the error list shows them.
    QStringList Texts() const;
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
    // Checks every column formula, then every row formula, each list in title number order. A formula that
    // cannot be applied ends the check with the lines found so far and the failure.
    [[nodiscard]] EntryCheckResult CheckEntryValues(const EntryGrid &Grid,
                                                    const std::vector<FormulaTitle> &ColumnTitles,
                                                    const std::vector<FormulaTitle> &RowTitles);

    // With true the check ends at the first cell that disagrees, with that one line: enough for a caller that
    // only asks whether the values are correct (a save stores just that), and far quicker on a report
    // with many errors.
    void SetFirstErrorOnly(bool Value) { m_firstErrorOnly = Value; }

    // Called with every expression the check evaluates, before it is evaluated.
    void SetExpressionHook(std::function<void(std::u16string_view)> Hook) { m_hook = std::move(Hook); }

private:
    // A formula cut at its references: Size characters of m_literals from Offset are copied as they stand,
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

    bool Done() const { return m_result.Failure || (m_firstErrorOnly && !m_result.Lines.empty()); }
    void CheckTitles(FormulaOf Kind, const std::vector<FormulaTitle> &Titles);
    void CheckColumnFormula(int Column, const QString &Formula);
    void CheckRowFormula(int Row, const QString &Formula);
    // False, with the failure noted, when a reference cannot be read.
    bool SplitReferences(const QString &Formula, FormulaOf Kind, int Title);
    void BuildExpression(int Row, int Column, FormulaOf Kind);
    // Nothing, with the failure noted, when the arithmetic fails.
    std::optional<long double> Evaluate(FormulaOf Kind, int Title, int Row, int Column, const QString &Formula);
    void Fail(EntryCheckFailure::Reason Why, FormulaOf Kind, int Title, int Row, int Column, const QString &Formula,
              QString Message);
    bool Differs(long double Computed, int Row, int Column);
    std::u16string_view TextOf(int Row, int Column);
    void AddLine(FormulaOf Kind, int Title, int Row, int Column, long double Computed, const QString &Formula);

    NuFormulaCalc VolFormula;
    EntryCheckResult m_result; // of the check running
    std::function<void(std::u16string_view)> m_hook;
    bool m_firstErrorOnly = false;
    const EntryGrid *m_grid = nullptr;
    std::unique_ptr<CellText[]> m_cellTexts; // the texts of the cells, written when first needed
    std::size_t m_cellCapacity = 0;
    std::vector<std::uint8_t> m_cellSizes; // 0: not written yet
    std::vector<Part> m_parts;
    std::u16string m_literals;
    std::u16string m_expression; // room for the longest expression of the formula being checked
    std::size_t m_expressionSize = 0;
    // The lines of the title being checked: two of its formulas that give a cell the same wrong value make
    // one line, not two that read alike.
    QSet<QString> m_titleLines;
};

} // namespace lumir
