/*
 * Tests the entry grid and the check that compares each entered cell with what its column or row
 * formulas compute. A formula title pairs a number with text of ';'-separated pieces, whose whole
 * numbers refer to other columns of the same row, or to other rows of the same column. The check
 * writes the referenced values into the piece, evaluates it, and gives one line per disagreeing
 * value. It stops with a failure when a formula cannot be applied. The cases fix the order of
 * lines, how out-of-range references and empty cells are taken, the 15-digit comparison and the
 * first-error-only mode.
 */
#include "report/EntryCheck.h"

#include "GridFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace lumir;

// Lets googletest print QString values as quoted text in failure messages; placing it in Qt's
// namespace lets argument-dependent lookup find it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {
using test::Cells;
using test::Empty;
using test::MakeGrid;

// Builds a QString from a UTF-16 literal, so expected texts in Cyrillic can be written inline.
QString U(const char16_t *s) { return QString::fromUtf16(s); }

// One table row: the grid given by rows, the column and row formula titles, and the expected line
// texts in order; no lines means the values are correct.
struct CheckCase {
    const char *Name;
    std::vector<Cells> Grid;
    std::vector<FormulaTitle> Columns;
    std::vector<FormulaTitle> Rows;
    std::vector<const char16_t *> Lines;
};
} // namespace

TEST(EntryGrid, CellsStartEmptyAndStayInsideTheForm)
{
    EntryGrid grid(2, 3);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Columns(), 3);
    // Indices start at 1; an untouched cell reads as Empty through Cell but as 0 through Value.
    EXPECT_EQ(grid.Cell(2, 3), Empty);
    EXPECT_EQ(grid.Value(2, 3), 0.0);
    grid.SetValue(2, 3, -1.5);
    EXPECT_EQ(grid.Cell(2, 3), -1.5);
    EXPECT_FALSE(grid.IsEmpty(2, 3));
    grid.SetValue(1, 1, 0.0);
    EXPECT_EQ(grid.Cell(1, 1), 0.0); // a typed 0 is not an empty cell
    grid.SetEmpty(2, 3);
    EXPECT_TRUE(grid.IsEmpty(2, 3));
    // Row 3 of a 2-row grid and column 0 both lie outside, and reading or writing them throws
    // instead of clamping.
    EXPECT_THROW(grid.SetValue(3, 1, 1), std::out_of_range);
    EXPECT_THROW(grid.Cell(1, 0), std::out_of_range);
    // A size below 1 still yields one row.
    EXPECT_EQ(EntryGrid(0, -4).Rows(), 1);
}

TEST(EntryCheck, ReportsEveryMismatchInOrder)
{
    // In the second case, column 4 must equal column 1 + column 2, and also column 3. Row 2 agrees
    // with the sum but not with column 3's 5. Row 3 gives 1+1=2 and 5, both against 3. Lines go
    // piece by piece, then row by row, so row 3's 2 comes before row 2's 5.
    const CheckCase cases[] = {
        {"a form without formulas", {{1, 2}, {3, 4}}, {}, {}, {}},
        {"two formulas on one column",
         {{1, 2, 3, 3}, {1, 2, 5, 3}, {1, 1, 5, 3}},
         {{4, U(u"1+2;3")}},
         {},
         {u"4-р багана, 3-р мөр = 2", u"4-р багана, 2-р мөр = 5", u"4-р багана, 3-р мөр = 5"}},
        {"empty cells count as 0 on both sides",
         {{Empty, Empty, Empty}, {Empty, 2, 2}, {1, Empty, Empty}},
         {{3, U(u"1+2")}},
         {},
         {u"3-р багана, 3-р мөр = 1"}},
        {"a negative reference brings its sign along",
         {{10, -5, 15}, {10, -5, 5}},
         {{3, U(u"1-2")}},
         {},
         {u"3-р багана, 2-р мөр = 15"}},
        {"a copied 0.1 agrees, 0.1 against 0.2 does not",
         {{0.1, 0.1}, {0.1, 0.2}},
         {{2, U(u"1")}},
         {},
         {u"2-р багана, 2-р мөр = 0.1"}},
        {"values that read the same with 15 digits agree",
         {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.30000000000000004}, {0.1, 0.2, 0.3000001}, {1.0 / 3, 0, 0.333333333333333}},
         {{3, U(u"1+2")}},
         {},
         {u"3-р багана, 3-р мөр = 0.3"}},
        {"column references 0 and past the last column",
         {{1, 4, 3}, {1, 5, 3}},
         {{2, U(u"0+9")}},
         {},
         {u"2-р багана, 2-р мөр = 4"}},
        {"a column reference that is not a whole number means column 1",
         {{1, 0, 2}, {2, 0, 5}},
         {{3, U(u"1.5+2E3")}},
         {},
         {u"3-р багана, 2-р мөр = 4"}},
        {"row references past the last row",
         {{5, 1}, {2, 1}, {3, 1}},
         {},
         {{1, U(u"2+99")}},
         {u"1-р мөр, 2-р багана = 2"}},
        {"row titles outside the rows govern the first and the last row",
         {{1, 2}, {1, 2}, {1, 3}},
         {},
         {{0, U(u"2*2")}, {7, U(u"1")}},
         {u"0-р мөр, 2-р багана = 4", u"7-р мөр, 2-р багана = 2"}},
        {"unequal brackets report every governed cell that is not 0",
         {{1, 0}, {1, Empty}, {1, 3}},
         {{2, U(u"(1+1")}},
         {},
         {u"2-р багана, 3-р мөр = 0"}},
        {"column lines first, titles in number order",
         {{1, 1, 1}, {1, 1, 1}},
         {{3, U(u"1+1")}, {2, U(u"1+3")}},
         {{2, U(u"1-1")}, {1, U(u"2+2")}},
         {u"2-р багана, 1-р мөр = 2", u"2-р багана, 2-р мөр = 2", u"3-р багана, 1-р мөр = 2",
          u"3-р багана, 2-р мөр = 2", u"1-р мөр, 1-р багана = 2", u"1-р мөр, 2-р багана = 2",
          u"1-р мөр, 3-р багана = 2", u"2-р мөр, 1-р багана = 0", u"2-р мөр, 2-р багана = 0",
          u"2-р мөр, 3-р багана = 0"}},
        {"blanks around the text go, empty pieces are skipped",
         {{1, 2}},
         {{2, U(u" \t1;;1 ;\n")}},
         {},
         {u"2-р багана, 1-р мөр = 1"}},
        {"two formulas giving a cell the same value make one line, other values and rows their own",
         {{1, 2, 3, 9}, {1, 2, 4, 9}},
         {{4, U(u"1+2;3;3*1")}},
         {{2, U(u"1+1;1+1")}},
         {u"4-р багана, 1-р мөр = 3", u"4-р багана, 2-р мөр = 3", u"4-р багана, 2-р мөр = 4",
          u"2-р мөр, 1-р багана = 2", u"2-р мөр, 2-р багана = 4", u"2-р мөр, 3-р багана = 6",
          u"2-р мөр, 4-р багана = 18"}},
        {"spaces and products inside a formula",
         {{2, 3, 6, 7}, {2, 3, 7, 6.666666666666667}},
         {{4, U(u"1 * 2 + 1 / 2")}},
         {},
         {u"4-р багана, 1-р мөр = 6.66666666666667"}},
        {"fractions and large values keep 15 digits in the line",
         {{1e20, 2.5e-7, 0}},
         {{3, U(u"1+2")}},
         {},
         {u"3-р багана, 1-р мөр = 1E20"}},
    };
    EntryCheck check;
    // Column references are clamped: with "0+9" on three columns, 0 reads column 1 and 9 reads
    // column 3, so row 2 computes 1+3=4 against 5. A reference written with a point or exponent
    // reads as column 1, so "1.5+2E3" gives 2+2=4 in row 2. Row titles 0 and 7 govern rows 1 and
    // 3, yet their lines keep the title's own number.
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const EntryGrid grid = MakeGrid(c.Grid);
        // Pieces that compute the same value for one cell give one line: with "1+2;3;3*1" on
        // column 4, row 2 computes 3, 4 and 4 against 9, so it gets two lines.
        const EntryCheckResult result = check.CheckEntryValues(grid, c.Columns, c.Rows);
        QStringList expected;
        for (const char16_t *line : c.Lines)
            expected.append(U(line));
        EXPECT_EQ(result.Texts(), expected);
        EXPECT_EQ(result.Correct(), c.Lines.empty());
        // Every formula here can be applied, even the unclosed bracket, which computes 0 for each
        // cell it governs, so only cells holding something other than 0 get a line.
        EXPECT_FALSE(result.Failure);
        // Asked only whether the values are correct, the check ends at the first of those lines.
        EntryCheck first;
        first.SetFirstErrorOnly(true);
        const EntryCheckResult firstOnly = first.CheckEntryValues(grid, c.Columns, c.Rows);
        EXPECT_EQ(firstOnly.Correct(), result.Correct());
        // The verdict matches the full run, while the lines are cut to at most the first; mid(0,
        // 1) of an empty list stays empty.
        EXPECT_EQ(firstOnly.Texts(), expected.mid(0, 1));
    }
}

TEST(EntryCheck, LinesCarryTheCellBothValuesAndTheFormula)
{
    const EntryGrid grid = MakeGrid({{10, -5, Empty}, {2, 2, 0}, {1, 1, 0}});
    std::vector<QString> evaluated;
    EntryCheck check;
    // The hook gets each expression after the referenced values are written in, in evaluation
    // order: column formulas row by row, then row formulas column by column.
    check.SetExpressionHook([&evaluated](std::u16string_view e) {
        evaluated.push_back(QString::fromUtf16(e.data(), qsizetype(e.size())));
    });
    const EntryCheckResult result = check.CheckEntryValues(grid, {{3, U(u"1 - 2")}}, {{9, U(u"1+2")}});
    EXPECT_FALSE(result.Correct());
    // Empty cells enter the expression as 0 ("0+0"), and a negative value keeps its sign after the
    // operator ("10 - -5").
    EXPECT_EQ(evaluated, (std::vector<QString>{U(u"10 - -5"), U(u"2 - 2"), U(u"1 - 1"), U(u"10+2"), U(u"-5+2"),
                                               U(u"0+0")}));
    ASSERT_EQ(result.Lines.size(), 3u);

    const EntryCheckLine &column = result.Lines[0];
    EXPECT_EQ(column.Kind, FormulaOf::Column);
    EXPECT_EQ(column.Title, 3);
    EXPECT_EQ(column.Row, 1);
    EXPECT_EQ(column.Column, 3);
    // Entered keeps the cell's emptiness, even though the comparison took it as 0 against 15.
    EXPECT_EQ(column.Entered, Empty);
    EXPECT_EQ(column.Computed, 15);
    EXPECT_EQ(column.Formula, U(u"1 - 2"));
    EXPECT_EQ(column.Expression, U(u"10 - -5"));
    EXPECT_EQ(column.Text, U(u"3-р багана, 1-р мөр = 15"));

    // Row 9 of a three-row form governs the last row; the line names the title's own number.
    const EntryCheckLine &row = result.Lines[1];
    EXPECT_EQ(row.Kind, FormulaOf::Row);
    EXPECT_EQ(row.Title, 9);
    EXPECT_EQ(row.Row, 3);
    EXPECT_EQ(row.Column, 1);
    EXPECT_EQ(row.Entered, 1.0);
    // Row 3, column 1 must equal row 1 + row 2: 10+2=12 against the entered 1.
    EXPECT_EQ(row.Computed, 12);
    EXPECT_EQ(row.Expression, U(u"10+2"));
    EXPECT_EQ(row.Text, U(u"9-р мөр, 1-р багана = 12"));
    // In column 3, row 3 computes 0+0=0 against its 0, so only three lines arise.
    EXPECT_EQ(result.Lines[2].Text, U(u"9-р мөр, 2-р багана = -3"));
}

TEST(EntryCheck, FormulasThatCannotBeAppliedEndTheCheck)
{
    struct Case {
        const char *Name;
        std::vector<FormulaTitle> Columns;
        std::vector<FormulaTitle> Rows;
        EntryCheckFailure::Reason Why;
        FormulaOf Kind;
        int Title, Row, Column;
        const char16_t *Message;
        int LinesBefore;
    };
    // Column 2 disagrees with its formula in row 1 only; that line is found before every error below.
    const std::vector<FormulaTitle> first = {{2, U(u"1")}};
    // Adds column 2's title to the case's titles; titles are checked in number order, so title 0
    // still fails before column 2's line is found.
    auto with = [&first](std::vector<FormulaTitle> more) {
        more.insert(more.begin(), first.begin(), first.end());
        return more;
    };
    // Column 3 as "1/3" means column 1 / column 3: row 1 computes 1/2=0.5 against 2, a second
    // line, and row 2 divides by its 0, so the failure names row 2, column 3. Row references with
    // a point or exponent fail, while column references fall back to column 1.
    const Case cases[] = {
        {"row reference with a point", first, {{1, U(u"2+1.5")}}, EntryCheckFailure::Reason::RowReference,
         FormulaOf::Row, 1, 0, 0, u"1-р мөрийн томъёо (2+1.5): «1.5» гэсэн мөрийн дугаар бүхэл тоо биш байна.", 1},
        {"row reference with an exponent", first, {{2, U(u"2E3")}}, EntryCheckFailure::Reason::RowReference,
         FormulaOf::Row, 2, 0, 0, u"2-р мөрийн томъёо (2E3): «2E3» гэсэн мөрийн дугаар бүхэл тоо биш байна.", 1},
        {"a lone point", first, {{2, U(u"1+.")}}, EntryCheckFailure::Reason::RowReference, FormulaOf::Row, 2, 0, 0,
         u"2-р мөрийн томъёо (1+.): «.» гэсэн мөрийн дугаар бүхэл тоо биш байна.", 1},
        {"column title past the columns", with({{4, U(u"1")}}), {}, EntryCheckFailure::Reason::MissingColumn,
         FormulaOf::Column, 4, 1, 0, u"4-р баганын томъёо (1): маягтад 4-р багана байхгүй, маягт 3 баганатай.", 1},
        {"column title 0", with({{0, U(u"1;2")}}), {}, EntryCheckFailure::Reason::MissingColumn, FormulaOf::Column, 0,
         1, 0, u"0-р баганын томъёо (1): маягтад 0-р багана байхгүй, маягт 3 баганатай.", 0},
        {"division by zero in a column formula", with({{3, U(u"1/3")}}), {}, EntryCheckFailure::Reason::Arithmetic,
         FormulaOf::Column, 3, 2, 3, u"3-р баганын томъёо (1/3), 2-р мөр: Томъёонд тэгт хуваах үйлдэл гарлаа.", 2},
        {"division by zero in a row formula", first, {{1, U(u"1/2")}}, EntryCheckFailure::Reason::Arithmetic,
         FormulaOf::Row, 1, 1, 3, u"1-р мөрийн томъёо (1/2), 3-р багана: Томъёонд тэгт хуваах үйлдэл гарлаа.", 1},
    };
    // Column 1: 1, 1; column 2: 5, 1; column 3: 2, 0.
    const EntryGrid grid = MakeGrid({{1, 5, 2}, {1, 1, 0}});
    EntryCheck check;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const EntryCheckResult result = check.CheckEntryValues(grid, c.Columns, c.Rows);
        ASSERT_TRUE(result.Failure);
        const EntryCheckFailure &f = *result.Failure;
        EXPECT_EQ(f.Why, c.Why);
        EXPECT_EQ(f.Kind, c.Kind);
        EXPECT_EQ(f.Title, c.Title);
        EXPECT_EQ(f.Row, c.Row);
        EXPECT_EQ(f.Column, c.Column);
        EXPECT_TRUE(f.Message.contains(QLatin1Char('(') + f.Formula + QLatin1Char(')'))) << f.Formula.toStdString();
        EXPECT_EQ(f.Message, U(c.Message));
        // Lines found before the failure stay in the result, and Correct is false either way.
        EXPECT_EQ(int(result.Lines.size()), c.LinesBefore);
        EXPECT_FALSE(result.Correct());
        // Asked only whether the values are correct, the check still reports the formula it could not apply
        // when no line came before it.
        EntryCheck first;
        first.SetFirstErrorOnly(true);
        // First-error-only stops at column 2's line whenever it comes first, so the failing
        // formula is reached only in the title-0 case.
        EXPECT_EQ(first.CheckEntryValues(grid, c.Columns, c.Rows).Failure.has_value(), c.LinesBefore == 0);
    }
    // A title without a formula is never checked, whatever its number; the next check starts afresh.
    const EntryCheckResult clean = check.CheckEntryValues(grid, {{9, U(u" ; ")}, {0, QString()}}, {{1, QString()}});
    EXPECT_TRUE(clean.Correct());
    EXPECT_TRUE(clean.Lines.empty());
    EXPECT_FALSE(clean.Failure);
}
