// See ExcelImport.h.
#include "ExcelImport.h"

#include "foundation/NolCore.h"

#include <algorithm>
#include <cmath>

namespace lumir {

void ExcelImport::Prepare(int Columns, int Rows)
{
    VolMAXColumn = Columns;
    VoldMAXRow = Rows;
    ClearPreview();
}

namespace {

// The block is found by the numbers as they are shown (15 significant digits), as a user reads them: a cell
// counts when its shown digits form one positive whole number (so -7 counts as 7; 12.5, 1E15 and numbers
// beyond the 32-bit range do not). Most cells are told apart without writing their text.
bool ShownAsPositiveWhole(double X)
{
    const double a = std::fabs(X);
    if (a >= 1 && a <= 2147483647.0 && a == std::floor(a))
        return true;
    if (a > 2147483648.0 || std::fabs(a - std::nearbyint(a)) > 1e-12 * std::max(a, 1.0))
        return false; // too large, or too far from a whole number for 15 digits to round it to one
    return DigitsToInt(NumberToText(X)) > 0;
}

} // namespace

void ExcelImport::ClearPreview()
{
    m_rows = 3;
    m_columns = VolMAXColumn + 5;
    m_numbers.assign(Index(0, m_rows), 0);
    m_filled.assign(m_numbers.size(), 0);
    m_counts.assign(m_numbers.size(), 0);
}

void ExcelImport::ShowSheet(const std::vector<SheetCell> &Cells)
{
    m_columns = VolMAXColumn + 5;
    m_rows = VoldMAXRow + 10;
    m_numbers.assign(Index(0, m_rows), 0);
    m_filled.assign(m_numbers.size(), 0);
    m_counts.assign(m_numbers.size(), 0);
    for (const SheetCell &cell : Cells) {
        if (cell.Column < 0 || cell.Row < 0 || cell.Column >= m_columns - 1 || cell.Row >= m_rows - 1)
            continue;
        const std::size_t at = Index(cell.Column + 1, cell.Row + 1);
        if (cell.Kind == CellKind::Number) {
            m_numbers[at] = cell.Number;
            m_filled[at] = 1;
            m_counts[at] = ShownAsPositiveWhole(cell.Number);
        } else {
            m_numbers[at] = 0;
            m_filled[at] = 0;
            m_counts[at] = 0;
        }
    }
    FindDataColumn();
    FindDataRow();
}

int ExcelImport::Threshold(int Count)
{
    // Count / 4 * 3 rounded to the nearest whole number, halves to the even neighbour.
    const int whole = 3 * Count / 4, rest = 3 * Count % 4;
    const int rounded = (rest > 2 || (rest == 2 && whole % 2 != 0)) ? whole + 1 : whole;
    return rounded - 1;
}

void ExcelImport::FindDataColumn()
{
    VolColumn = 0;
    const int t = Threshold(VoldMAXRow);
    for (int j = 1; j < m_columns; ++j) {
        int count = 0;
        for (int i = 1; i < m_rows; ++i)
            count += Counts(j, i);
        if (count >= t) {
            VolColumn = j;
            return;
        }
    }
}

void ExcelImport::FindDataRow()
{
    VolRow = 0;
    const int t = Threshold(VolMAXColumn);
    for (int i = 1; i < m_rows; ++i) {
        int count = 0;
        for (int j = 1; j < m_columns; ++j)
            count += Counts(j, i);
        if (count >= t) {
            VolRow = i;
            return;
        }
    }
}

std::optional<double> ExcelImport::Number(int Column, int Row) const
{
    if (Column < 0 || Row < 0 || Column >= m_columns || Row >= m_rows || !m_filled[Index(Column, Row)])
        return std::nullopt;
    return m_numbers[Index(Column, Row)];
}

QString ExcelImport::Text(int Column, int Row) const
{
    const std::optional<double> n = Number(Column, Row);
    return n ? NumberToText(*n) : QString();
}

double ExcelImport::EventGetCellValue(int C, int R) const
{
    return Number(VolColumn + C, VolRow + R).value_or(0);
}

int ExcelImport::FillGrid(EntryGrid &Values) const
{
    int filled = 0;
    for (int r = 1; r <= Values.Rows(); ++r) {
        for (int c = 1; c <= Values.Columns(); ++c) {
            const std::optional<double> n = Number(VolColumn + c, VolRow + r);
            Values.SetValue(r, c, n.value_or(0));
            filled += n.has_value();
        }
    }
    return filled;
}

std::optional<int> FindImportSheet(const QStringList &Names, const QString &Wanted, QString &Error)
{
    if (Names.isEmpty()) {
        Error = QStringLiteral("Ажлын номд хуудас алга.");
        return std::nullopt;
    }
    if (Wanted.isEmpty())
        return 0;
    if (const int at = Names.indexOf(Wanted); at >= 0)
        return at;
    bool ok = false;
    const int number = Wanted.toInt(&ok);
    if (ok && number >= 1 && number <= Names.size())
        return number - 1;
    Error = QStringLiteral("Ажлын номд «%1» хуудас алга. Хуудаснууд: %2.")
                .arg(ShortForMessage(Wanted), SheetNamesForMessage(Names));
    return std::nullopt;
}

bool ImportWorkbook(const QString &Path, const QString &Wanted, EntryGrid &Values, ImportResult &Result,
                    QString &Error)
{
    const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Path, Error);
    if (!book)
        return false;
    const QStringList names = book->SheetNames();
    const std::optional<int> sheet = FindImportSheet(names, Wanted, Error);
    if (!sheet)
        return false;
    ExcelImport import;
    import.Prepare(Values.Columns(), Values.Rows());
    std::vector<SheetCell> cells;
    if (!book->ReadSheet(*sheet, import.SheetRows(), import.SheetColumns(), cells, Error))
        return false;
    import.ShowSheet(cells);
    Result.SheetName = names.at(*sheet);
    Result.Column = import.VolColumn;
    Result.Row = import.VolRow;
    Result.Filled = import.FillGrid(Values);
    return true;
}

} // namespace lumir
