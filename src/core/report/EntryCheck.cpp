/*
 * Holds a form's entered values and tests them against the formulas of its titles.
 * CheckEntryValues resets the per-check state and runs CheckTitles for columns, then rows.
 * SplitReferences cuts each formula piece into literal parts and cell references, BuildExpression
 * puts in the referenced texts for one governed cell, Evaluate hands that text to NuFormulaCalc,
 * and Differs and AddLine turn a mismatch into a line. The cached cell texts, the parts, the
 * expression buffer and m_result are shared along this path, so SplitReferences must run before
 * BuildExpression for each formula. Fail records the one failure, after which Done() stops every
 * loop.
 */
#include "EntryCheck.h"

#include "NumberText.h"
#include "report/ReportNames.h"
#include "foundation/ExtendedPrecision.h"
#include "foundation/NolCore.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

namespace lumir {

// Sizes below 1 become 1, so every grid has at least one cell; all cells start empty with value 0.
EntryGrid::EntryGrid(int Rows, int Columns)
    : m_rows(std::max(Rows, 1)), m_columns(std::max(Columns, 1)),
      m_values(std::size_t(m_rows) * std::size_t(m_columns), 0.0),
      m_filled(std::size_t(m_rows) * std::size_t(m_columns), 0)
{
}

std::size_t EntryGrid::Index(int Row, int Column) const
{
    // Rows and columns count from 1; cell (r, c) sits at (r-1)*columns + (c-1), so in a 3-column
    // grid cell (2, 1) is index 3.
    if (Row < 1 || Row > m_rows || Column < 1 || Column > m_columns)
        throw std::out_of_range("EntryGrid: the cell lies outside the form");
    return std::size_t(Row - 1) * std::size_t(m_columns) + std::size_t(Column - 1);
}

std::optional<double> EntryGrid::Cell(int Row, int Column) const
{
    const std::size_t i = Index(Row, Column);
    return m_filled[i] ? std::optional<double>(m_values[i]) : std::nullopt;
}

void EntryGrid::SetValue(int Row, int Column, double Value)
{
    const std::size_t i = Index(Row, Column);
    m_values[i] = Value;
    m_filled[i] = 1;
}

void EntryGrid::SetEmpty(int Row, int Column)
{
    const std::size_t i = Index(Row, Column);
    // The value is reset as well as the flag, so Value() reads 0 for an empty cell, as the check
    // expects.
    m_values[i] = 0;
    m_filled[i] = 0;
}

namespace {
// "5-р баганын томъёо (1+2)": which formula a message is about.
QString FormulaName(FormulaOf Kind, int Title, const QString &Formula)
{
    return QString::number(Title) +
           (Kind == FormulaOf::Column ? QStringLiteral("-р баганын томъёо (") : QStringLiteral("-р мөрийн томъёо (")) +
           Formula + QStringLiteral(")");
}

// A row reference must be a whole number; one beyond the int range is still a row past the last one.
std::optional<int> WholeNumber(std::u16string_view Run)
{
    // The running value is capped at INT_MAX after every digit, so a long run such as
    // "99999999999" cannot overflow and later limits to the last row; any character outside 0-9
    // rejects the run.
    long long value = 0;
    for (char16_t c : Run) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min<long long>(value * 10 + (c - u'0'), INT_MAX);
    }
    return Run.empty() ? std::nullopt : std::optional<int>(int(value));
}
} // namespace

EntryCheckResult EntryCheck::CheckEntryValues(const EntryGrid &Grid, const std::vector<FormulaTitle> &ColumnTitles,
                                              const std::vector<FormulaTitle> &RowTitles)
{
    // Kept for the whole check, so every evaluation and comparison below runs inside it; the grid
    // pointer is used only until this call returns.
    const ExtendedPrecisionScope precision;
    m_result = {};
    m_grid = &Grid;
    const std::size_t cells = std::size_t(Grid.Rows()) * std::size_t(Grid.Columns());
    // The text buffer only grows and is left unwritten; zeroing m_cellSizes marks every text as
    // not yet written, so texts left from an earlier grid are never read.
    if (m_cellCapacity < cells) {
        m_cellTexts = std::make_unique_for_overwrite<CellText[]>(cells);
        m_cellCapacity = cells;
    }
    m_cellSizes.assign(cells, 0);
    CheckTitles(FormulaOf::Column, ColumnTitles);
    CheckTitles(FormulaOf::Row, RowTitles);
    // Hands the result out and leaves m_result empty for the next check.
    return std::exchange(m_result, {});
}

QStringList EntryCheckResult::Texts() const
{
    QStringList texts;
    texts.reserve(qsizetype(Lines.size()));
    for (const EntryCheckLine &line : Lines)
        texts.append(line.Text);
    return texts;
}

void EntryCheck::Fail(EntryCheckFailure::Reason Why, FormulaOf Kind, int Title, int Row, int Column,
                      const QString &Formula, QString Message)
{
    // Only records the failure; Done() turns true at once, and every loop tests it before going
    // on.
    m_result.Failure = EntryCheckFailure{Why, Kind, Title, Row, Column, Formula, std::move(Message)};
}

void EntryCheck::CheckTitles(FormulaOf Kind, const std::vector<FormulaTitle> &Titles)
{
    // Sorting pointers leaves the titles uncopied; the stable sort keeps titles with the same
    // number in the order given.
    std::vector<const FormulaTitle *> ordered;
    ordered.reserve(Titles.size());
    for (const FormulaTitle &title : Titles)
        ordered.push_back(&title);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const FormulaTitle *a, const FormulaTitle *b) { return a->Number < b->Number; });
    for (const FormulaTitle *title : ordered) {
        if (Done())
            return;
        // Duplicate lines are merged only within one title, so the set starts empty for each.
        m_titleLines.clear();
        QString text = TextTrim(title->Formula);
        QString piece;
        // The loop relies on SplitFormulaText shortening text on every call; pieces are checked
        // one by one until the text is used up or the check is done.
        while (!text.isEmpty() && !Done()) {
            SplitFormulaText(text, piece);
            if (piece.isEmpty())
                continue;
            if (Kind == FormulaOf::Row)
                CheckRowFormula(title->Number, piece);
            else
                CheckColumnFormula(title->Number, piece);
        }
    }
}

void EntryCheck::CheckColumnFormula(int Column, const QString &Formula)
{
    // A reference that cannot be read ends the check here, with the failure already noted.
    if (!SplitReferences(Formula, FormulaOf::Column, Column))
        return;
    for (int row = 1; row <= m_grid->Rows() && !Done(); ++row) {
        // The column argument is unused for column formulas: each reference names a column of this
        // row.
        BuildExpression(row, 0, FormulaOf::Column);
        const std::optional<long double> computed = Evaluate(FormulaOf::Column, Column, row, Column, Formula);
        if (!computed)
            return;
        // Tested only after the first evaluation, so an arithmetic failure on row 1 is reported
        // instead; otherwise this failure always names row 1.
        if (Column < 1 || Column > m_grid->Columns())
            return Fail(EntryCheckFailure::Reason::MissingColumn, FormulaOf::Column, Column, row, 0, Formula,
                        FormulaName(FormulaOf::Column, Column, Formula) + QStringLiteral(": маягтад ") +
                            QString::number(Column) + QStringLiteral("-р багана байхгүй, маягт ") +
                            QString::number(m_grid->Columns()) + QStringLiteral(" баганатай."));
        if (Differs(*computed, row, Column))
            AddLine(FormulaOf::Column, Column, row, Column, *computed, Formula);
    }
}

void EntryCheck::CheckRowFormula(int Row, const QString &Formula)
{
    if (!SplitReferences(Formula, FormulaOf::Row, Row))
        return;
    // A row title past the last row governs the last row, so title 1200 on a 1000-row form checks
    // row 1000 while its lines still name title 1200.
    const int governed = RangeLimit(Row, 1, m_grid->Rows());
    for (int column = 1; column <= m_grid->Columns() && !Done(); ++column) {
        // The row argument is unused for row formulas: each reference names a row of this column.
        BuildExpression(0, column, FormulaOf::Row);
        const std::optional<long double> computed = Evaluate(FormulaOf::Row, Row, governed, column, Formula);
        if (!computed)
            return;
        if (Differs(*computed, governed, column))
            AddLine(FormulaOf::Row, Row, governed, column, *computed, Formula);
    }
}

// Every maximal run of NumberChars is a reference; everything else is copied as it stands. A column
// reference that is not a whole number means column 1, as 0 does; references past the end mean the last
// column or row.
bool EntryCheck::SplitReferences(const QString &Formula, FormulaOf Kind, int Title)
{
    const std::u16string_view text(QStringView(Formula).utf16(), std::size_t(Formula.size()));
    m_parts.clear();
    m_literals.clear();
    // Each part records where its literal starts in m_literals, its length, and the reference that
    // follows it.
    auto addPart = [this, text](std::size_t From, std::size_t To, int Reference) {
        m_parts.push_back({m_literals.size(), To - From, Reference});
        m_literals.append(text.substr(From, To - From));
    };
    std::size_t literal = 0;
    bool readable = true;
    // The walk cannot be stopped midway, so after a failure the readable flag passes over the
    // remaining runs.
    ScanFormulaReferences(text, [&](std::size_t run, std::size_t size) {
        if (!readable)
            return;
        const std::size_t i = run + size;
        const std::u16string_view reference = text.substr(run, size);
        int target = 0;
        if (Kind == FormulaOf::Column) {
            target = RangeLimit(TextToInt(Formula.mid(qsizetype(run), qsizetype(size))), 1, m_grid->Columns());
        } else {
            const std::optional<int> number = WholeNumber(reference);
            if (!number) {
                readable = false;
                return Fail(EntryCheckFailure::Reason::RowReference, FormulaOf::Row, Title, 0, 0, Formula,
                            FormulaName(FormulaOf::Row, Title, Formula) + QStringLiteral(": «") +
                                Formula.mid(qsizetype(run), qsizetype(size)) +
                                QStringLiteral("» гэсэн мөрийн дугаар бүхэл тоо биш байна."));
            }
            target = RangeLimit(*number, 1, m_grid->Rows());
        }
        // The literal is the text between the previous reference and this one, and the next starts
        // right after this run; "1+2" gives ("", 1), ("+", 2) and the tail ("", none).
        addPart(literal, run, target);
        literal = i;
    });
    if (!readable)
        return false;
    addPart(literal, text.size(), 0);
    // The trailing blanks let BuildExpression copy the last literal in whole 8-character blocks
    // without reading past the string.
    m_literals.append(LiteralBlock, u' ');
    // Each part may write up to LiteralBlock - 1 characters past its literal plus a full
    // 24-character slot for its cell, so both are reserved per part on top of the formula's
    // length: "1+2" gets 3 + 3 × 32 = 99 characters.
    m_expression.resize(text.size() + m_parts.size() * (LiteralBlock + std::size(CellText{}.Text)));
    return true;
}

// Written straight into a buffer that SplitReferences made large enough. The pieces are a few characters long:
// copying them in whole blocks beats a library call per piece.
void EntryCheck::BuildExpression(int Row, int Column, FormulaOf Kind)
{
    // Overruns from block copies and cell slots are overwritten by what follows, because out
    // advances only by the characters that count; a column formula "1+2" at row 3, with 5 and 0.5
    // in columns 1 and 2, becomes "5+0.5".
    char16_t *out = m_expression.data();
    const char16_t *literals = m_literals.data();
    for (const Part &part : m_parts) {
        for (std::size_t i = 0; i < part.Size; i += LiteralBlock)
            std::memcpy(out + i, literals + part.Offset + i, LiteralBlock * sizeof(char16_t));
        out += part.Size;
        if (part.Reference == 0)
            continue;
        const std::u16string_view value = Kind == FormulaOf::Column ? TextOf(Row, part.Reference)
                                                                    : TextOf(part.Reference, Column);
        // Copies the whole 24-character slot whatever the text's length; only value.size()
        // characters of it are kept.
        std::memcpy(out, value.data(), sizeof(CellText));
        out += value.size();
    }
    m_expressionSize = std::size_t(out - m_expression.data());
}

std::optional<long double> EntryCheck::Evaluate(FormulaOf Kind, int Title, int Row, int Column, const QString &Formula)
{
    const std::u16string_view expression(m_expression.data(), m_expressionSize);
    // The hook sees exactly the text about to be evaluated.
    if (m_hook)
        m_hook(expression);
    try {
        return VolFormula.Calculate(expression);
    } catch (const FormulaArithmeticError &e) {
        // The message names the coordinate that varies: the row for a column formula, the column
        // for a row formula.
        const QString cell = Kind == FormulaOf::Column ? QString::number(Row) + QStringLiteral("-р мөр")
                                                       : QString::number(Column) + QStringLiteral("-р багана");
        Fail(EntryCheckFailure::Reason::Arithmetic, Kind, Title, Row, Column, Formula,
             FormulaName(Kind, Title, Formula) + QStringLiteral(", ") + cell + QStringLiteral(": ") + e.Message());
        return std::nullopt;
    }
}

// Exact equality, except that values which read the same with 15 significant digits agree: a cell value
// goes into a formula as its 15-digit text, so 0.1 copied into another column must not be reported.
bool EntryCheck::Differs(long double Computed, int Row, int Column)
{
    const long double entered = m_grid->Value(Row, Column);
    // True exactly when the two values are equal.
    if (!(Computed < entered) && !(Computed > entered))
        return false;
    // With 0.333333333333333 entered and a formula "1/3", the quotient read back from 15 digits
    // still differs from the double in extended precision, yet both write "0.333333333333333", so
    // no line is made.
    char buf[NumberTextCapacity];
    const char *end = WriteNumberText(Computed, buf);
    const std::u16string_view text = TextOf(Row, Column);
    return !std::equal(static_cast<const char *>(buf), end, text.begin(), text.end());
}

// The 15-digit text of a cell, written once per check however many formulas refer to it.
std::u16string_view EntryCheck::TextOf(int Row, int Column)
{
    // No range test here: callers pass only clamped references or governed cells already known to
    // lie inside the grid.
    const std::size_t i = std::size_t(Row - 1) * std::size_t(m_grid->Columns()) + std::size_t(Column - 1);
    CellText &cell = m_cellTexts[i];
    // The text is written once per check and reused by every formula that refers to the cell.
    if (m_cellSizes[i] == 0) {
        char buf[NumberTextCapacity];
        const char *end = WriteNumberText(m_grid->Value(Row, Column), buf);
        std::copy(static_cast<const char *>(buf), end, cell.Text);
        m_cellSizes[i] = std::uint8_t(end - buf);
    }
    return {cell.Text, m_cellSizes[i]};
}

void EntryCheck::AddLine(FormulaOf Kind, int Title, int Row, int Column, long double Computed, const QString &Formula)
{
    EntryCheckLine line;
    line.Kind = Kind;
    line.Title = Title;
    line.Row = Row;
    line.Column = Column;
    // Entered stays empty for an empty cell, although the comparison took it as 0.
    line.Entered = m_grid->Cell(Row, Column);
    line.Computed = Computed;
    line.Formula = Formula;
    line.Expression = QString::fromUtf16(m_expression.data(), qsizetype(m_expressionSize));
    if (Kind == FormulaOf::Column)
        line.Text = QString::number(Title) + QStringLiteral("-р багана, ") + QString::number(Row) +
                    QStringLiteral("-р мөр = ") + NumberToText(Computed);
    else
        line.Text = QString::number(Title) + QStringLiteral("-р мөр, ") + QString::number(Column) +
                    QStringLiteral("-р багана = ") + NumberToText(Computed);
    // The text ends with the computed value's 15-digit text, so formulas of the title whose values
    // print alike make one line, and differing values make separate lines.
    if (m_titleLines.contains(line.Text))
        return; // another formula of the title said the same of this cell
    m_titleLines.insert(line.Text);
    // With SetFirstErrorOnly, this first line makes Done() true and ends the check.
    m_result.Lines.push_back(std::move(line));
}

} // namespace lumir
