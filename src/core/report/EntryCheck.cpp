#include "EntryCheck.h"

#include "NumberText.h"
#include "report/ReportNames.h"
#include "foundation/NolCore.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace lumir {

EntryGrid::EntryGrid(int Rows, int Columns)
    : VolRows(std::max(Rows, 1)), VolColumns(std::max(Columns, 1)),
      VolValues(std::size_t(VolRows) * std::size_t(VolColumns), 0.0),
      VolFilled(std::size_t(VolRows) * std::size_t(VolColumns), 0)
{
}

std::size_t EntryGrid::Index(int Row, int Column) const
{
    if (Row < 1 || Row > VolRows || Column < 1 || Column > VolColumns)
        throw std::out_of_range("EntryGrid: the cell lies outside the form");
    return std::size_t(Row - 1) * std::size_t(VolColumns) + std::size_t(Column - 1);
}

std::optional<double> EntryGrid::Cell(int Row, int Column) const
{
    const std::size_t i = Index(Row, Column);
    return VolFilled[i] ? std::optional<double>(VolValues[i]) : std::nullopt;
}

void EntryGrid::SetValue(int Row, int Column, double Value)
{
    const std::size_t i = Index(Row, Column);
    VolValues[i] = Value;
    VolFilled[i] = 1;
}

void EntryGrid::SetEmpty(int Row, int Column)
{
    const std::size_t i = Index(Row, Column);
    VolValues[i] = 0;
    VolFilled[i] = 0;
}

EntryCheckError::EntryCheckError(Reason Why, FormulaOf Kind, int Title, int Row, int Column, QString Formula,
                                 QString Message)
    : std::runtime_error(Message.toStdString()), VolWhy(Why), VolKind(Kind), VolTitle(Title), VolRow(Row),
      VolColumn(Column), VolFormula(std::move(Formula)), VolMessage(std::move(Message))
{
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
    long long value = 0;
    for (char16_t c : Run) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min<long long>(value * 10 + (c - u'0'), INT_MAX);
    }
    return Run.empty() ? std::nullopt : std::optional<int>(int(value));
}
} // namespace

bool EntryCheck::CheckEntryValues(const EntryGrid &Grid, const std::vector<FormulaTitle> &ColumnTitles,
                                  const std::vector<FormulaTitle> &RowTitles)
{
    lstError.clear();
    VolGrid = &Grid;
    const std::size_t cells = std::size_t(Grid.Rows()) * std::size_t(Grid.Columns());
    if (VolCellCapacity < cells) {
        VolCellTexts = std::make_unique_for_overwrite<CellText[]>(cells);
        VolCellCapacity = cells;
    }
    VolCellSizes.assign(cells, 0);
    CheckTitles(FormulaOf::Column, ColumnTitles);
    CheckTitles(FormulaOf::Row, RowTitles);
    return lstError.empty();
}

QStringList EntryCheck::ErrorTexts() const
{
    QStringList texts;
    texts.reserve(qsizetype(lstError.size()));
    for (const EntryCheckLine &line : lstError)
        texts.append(line.Text);
    return texts;
}

void EntryCheck::CheckTitles(FormulaOf Kind, const std::vector<FormulaTitle> &Titles)
{
    std::vector<const FormulaTitle *> ordered;
    ordered.reserve(Titles.size());
    for (const FormulaTitle &title : Titles)
        ordered.push_back(&title);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const FormulaTitle *a, const FormulaTitle *b) { return a->Number < b->Number; });
    for (const FormulaTitle *title : ordered) {
        QString text = TextTrim(title->Formula);
        QString piece;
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

int EntryCheck::CheckColumnFormula(int Column, const QString &Formula)
{
    SplitReferences(Formula, FormulaOf::Column, Column);
    int added = 0;
    for (int row = 1; row <= VolGrid->Rows() && !Done(); ++row) {
        BuildExpression(row, 0, FormulaOf::Column);
        const long double computed = Evaluate(FormulaOf::Column, Column, row, Column, Formula);
        if (Column < 1 || Column > VolGrid->Columns())
            throw EntryCheckError(EntryCheckError::Reason::MissingColumn, FormulaOf::Column, Column, row, 0, Formula,
                                  FormulaName(FormulaOf::Column, Column, Formula) + QStringLiteral(": маягтад ") +
                                      QString::number(Column) + QStringLiteral("-р багана байхгүй, маягт ") +
                                      QString::number(VolGrid->Columns()) + QStringLiteral(" баганатай."));
        if (Differs(computed, row, Column)) {
            AddLine(FormulaOf::Column, Column, row, Column, computed, Formula);
            ++added;
        }
    }
    return added;
}

int EntryCheck::CheckRowFormula(int Row, const QString &Formula)
{
    SplitReferences(Formula, FormulaOf::Row, Row);
    const int governed = RangeLimit(Row, 1, VolGrid->Rows());
    int added = 0;
    for (int column = 1; column <= VolGrid->Columns() && !Done(); ++column) {
        BuildExpression(0, column, FormulaOf::Row);
        const long double computed = Evaluate(FormulaOf::Row, Row, governed, column, Formula);
        if (Differs(computed, governed, column)) {
            AddLine(FormulaOf::Row, Row, governed, column, computed, Formula);
            ++added;
        }
    }
    return added;
}

// Every maximal run of NumberChars is a reference; everything else is copied as it stands. A column
// reference that is not a whole number means column 1, as 0 does; references past the end mean the last
// column or row.
void EntryCheck::SplitReferences(const QString &Formula, FormulaOf Kind, int Title)
{
    const std::u16string_view text(QStringView(Formula).utf16(), std::size_t(Formula.size()));
    VolParts.clear();
    VolLiterals.clear();
    auto addPart = [this, text](std::size_t From, std::size_t To, int Reference) {
        VolParts.push_back({VolLiterals.size(), To - From, Reference});
        VolLiterals.append(text.substr(From, To - From));
    };
    std::size_t literal = 0;
    ScanFormulaReferences(text, [&](std::size_t run, std::size_t size) {
        const std::size_t i = run + size;
        const std::u16string_view reference = text.substr(run, size);
        int target = 0;
        if (Kind == FormulaOf::Column) {
            target = RangeLimit(TextToInt(Formula.mid(qsizetype(run), qsizetype(size))), 1, VolGrid->Columns());
        } else {
            const std::optional<int> number = WholeNumber(reference);
            if (!number)
                throw EntryCheckError(EntryCheckError::Reason::RowReference, FormulaOf::Row, Title, 0, 0, Formula,
                                      FormulaName(FormulaOf::Row, Title, Formula) + QStringLiteral(": «") +
                                          Formula.mid(qsizetype(run), qsizetype(size)) +
                                          QStringLiteral("» гэсэн мөрийн дугаар бүхэл тоо биш байна."));
            target = RangeLimit(*number, 1, VolGrid->Rows());
        }
        addPart(literal, run, target);
        literal = i;
    });
    addPart(literal, text.size(), 0);
    VolLiterals.append(LiteralBlock, u' ');
    VolExpression.resize(text.size() + VolParts.size() * (LiteralBlock + std::size(CellText{}.Text)));
}

// Written straight into a buffer that SplitReferences made large enough. The pieces are a few characters long:
// copying them in whole blocks beats a library call per piece.
void EntryCheck::BuildExpression(int Row, int Column, FormulaOf Kind)
{
    char16_t *out = VolExpression.data();
    const char16_t *literals = VolLiterals.data();
    for (const Part &part : VolParts) {
        for (std::size_t i = 0; i < part.Size; i += LiteralBlock)
            std::memcpy(out + i, literals + part.Offset + i, LiteralBlock * sizeof(char16_t));
        out += part.Size;
        if (part.Reference == 0)
            continue;
        const std::u16string_view value = Kind == FormulaOf::Column ? TextOf(Row, part.Reference)
                                                                    : TextOf(part.Reference, Column);
        std::memcpy(out, value.data(), sizeof(CellText));
        out += value.size();
    }
    VolExpressionSize = std::size_t(out - VolExpression.data());
}

long double EntryCheck::Evaluate(FormulaOf Kind, int Title, int Row, int Column, const QString &Formula)
{
    const std::u16string_view expression(VolExpression.data(), VolExpressionSize);
    if (VolHook)
        VolHook(expression);
    try {
        return VolFormula.Calculate(expression);
    } catch (const FormulaArithmeticError &e) {
        const QString cell = Kind == FormulaOf::Column ? QString::number(Row) + QStringLiteral("-р мөр")
                                                       : QString::number(Column) + QStringLiteral("-р багана");
        throw EntryCheckError(EntryCheckError::Reason::Arithmetic, Kind, Title, Row, Column, Formula,
                              FormulaName(Kind, Title, Formula) + QStringLiteral(", ") + cell + QStringLiteral(": ") +
                                  e.Message());
    }
}

// Exact equality, except that values which read the same with 15 significant digits agree: a cell value
// goes into a formula as its 15-digit text, so 0.1 copied into another column must not be reported.
bool EntryCheck::Differs(long double Computed, int Row, int Column)
{
    const long double entered = VolGrid->Value(Row, Column);
    if (!(Computed < entered) && !(Computed > entered))
        return false;
    char buf[NumberTextCapacity];
    const char *end = WriteNumberText(Computed, buf);
    const std::u16string_view text = TextOf(Row, Column);
    return !std::equal(static_cast<const char *>(buf), end, text.begin(), text.end());
}

// The 15-digit text of a cell, written once per check however many formulas refer to it.
std::u16string_view EntryCheck::TextOf(int Row, int Column)
{
    const std::size_t i = std::size_t(Row - 1) * std::size_t(VolGrid->Columns()) + std::size_t(Column - 1);
    CellText &cell = VolCellTexts[i];
    if (VolCellSizes[i] == 0) {
        char buf[NumberTextCapacity];
        const char *end = WriteNumberText(VolGrid->Value(Row, Column), buf);
        std::copy(static_cast<const char *>(buf), end, cell.Text);
        VolCellSizes[i] = std::uint8_t(end - buf);
    }
    return {cell.Text, VolCellSizes[i]};
}

void EntryCheck::AddLine(FormulaOf Kind, int Title, int Row, int Column, long double Computed, const QString &Formula)
{
    EntryCheckLine line;
    line.Kind = Kind;
    line.Title = Title;
    line.Row = Row;
    line.Column = Column;
    line.Entered = VolGrid->Cell(Row, Column);
    line.Computed = Computed;
    line.Formula = Formula;
    line.Expression = QString::fromUtf16(VolExpression.data(), qsizetype(VolExpressionSize));
    if (Kind == FormulaOf::Column)
        line.Text = QString::number(Title) + QStringLiteral("-р багана, ") + QString::number(Row) +
                    QStringLiteral("-р мөр = ") + NumberToText(Computed);
    else
        line.Text = QString::number(Title) + QStringLiteral("-р мөр, ") + QString::number(Column) +
                    QStringLiteral("-р багана = ") + NumberToText(Computed);
    lstError.push_back(std::move(line));
}

} // namespace lumir
