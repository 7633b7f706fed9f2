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

void ExcelImport::ClearPreview()
{
    m_rowNumbers = 0;
    m_columnNumbers = 0;
    m_rows = 3;
    m_columns = VolMAXColumn + 5;
    m_numbers.assign(Index(0, m_rows), 0);
    m_filled.assign(m_numbers.size(), 0);
    m_texts.clear();
}

void ExcelImport::ShowSheet(const std::vector<SheetCell> &Cells)
{
    m_columns = VolMAXColumn + 5;
    m_rows = VoldMAXRow + 10;
    m_numbers.assign(Index(0, m_rows), 0);
    m_filled.assign(m_numbers.size(), 0);
    m_texts.clear();
    for (const SheetCell &cell : Cells) {
        if (cell.Column < 0 || cell.Row < 0 || cell.Column >= m_columns - 1 || cell.Row >= m_rows - 1)
            continue;
        const std::size_t at = Index(cell.Column + 1, cell.Row + 1);
        if (cell.Kind == CellKind::Number) {
            m_numbers[at] = cell.Number;
            m_filled[at] = 1;
        } else {
            m_numbers[at] = 0;
            m_filled[at] = 0;
            if (!cell.Text.isEmpty())
                m_texts[at] = cell.Text;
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

namespace {
// The number a cell holds when it can be one of 1 … Last (a row or column number), else 0.
int NumberingValue(const std::optional<double> &Value, int Last)
{
    if (!Value || *Value < 1 || *Value > Last || *Value != std::floor(*Value))
        return 0;
    return int(*Value);
}

// A numbering is found where the numbers 1, 2, 3 … stand in one line, each as far from the line's start as
// its number says, so that every number agrees on where number 0 would stand: that place is the offset of
// the form's rows (or columns) in the sheet. Stray numbers elsewhere in the line do not move it, and a line
// whose numbers do not agree is no numbering at all. Three quarters of the numbers must agree, and two of
// them where the form has two or more: a lone 1 is no numbering.
// Lines 1 … Lines - 1 of Places places each are looked at in order; At(line, place) is the cell there.
struct Numbering {
    int Line = 0; // 0: none found
    int Offset = 0;
};
template <class CellAt> Numbering FindNumbering(int Lines, int Places, int Last, CellAt At)
{
    const int needed = std::max(std::min(Last, 2), ExcelImport::Threshold(Last));
    std::vector<int> votes(std::size_t(std::max(Places, 1)), 0);
    for (int line = 1; line < Lines; ++line) {
        std::fill(votes.begin(), votes.end(), 0);
        for (int place = 1; place < Places; ++place)
            if (const int v = NumberingValue(At(line, place), Last); v > 0 && place - v >= 0)
                ++votes[std::size_t(place - v)];
        const auto best = std::max_element(votes.begin(), votes.end());
        if (*best >= needed)
            return {line, int(best - votes.begin())};
    }
    return {};
}
} // namespace

void ExcelImport::FindDataColumn()
{
    const Numbering n =
        FindNumbering(m_columns, m_rows, VoldMAXRow, [this](int Column, int Row) { return Number(Column, Row); });
    m_rowNumbers = n.Line;
    VolRow = n.Offset;
}

void ExcelImport::FindDataRow()
{
    const Numbering n =
        FindNumbering(m_rows, m_columns, VolMAXColumn, [this](int Row, int Column) { return Number(Column, Row); });
    m_columnNumbers = n.Line;
    VolColumn = n.Offset;
}

QString ExcelImport::MissingText() const
{
    QStringList missing;
    if (m_rowNumbers == 0)
        missing << QStringLiteral("мөрийн дугаар (1, 2, 3 …) доош бичсэн багана");
    if (m_columnNumbers == 0)
        missing << QStringLiteral("баганын дугаар (1, 2, 3 …) хөндлөн бичсэн мөр");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("Хуудаснаас %1 олдсонгүй.").arg(missing.join(QStringLiteral(", ")));
}

int ExcelImport::BlockCells() const
{
    if (!Found())
        return 0;
    int filled = 0;
    for (int r = 1; r <= VoldMAXRow; ++r)
        for (int c = 1; c <= VolMAXColumn; ++c)
            filled += Number(VolColumn + c, VolRow + r).has_value();
    return filled;
}

std::optional<double> ExcelImport::Number(int Column, int Row) const
{
    if (Column < 0 || Row < 0 || Column >= m_columns || Row >= m_rows || !m_filled[Index(Column, Row)])
        return std::nullopt;
    return m_numbers[Index(Column, Row)];
}

QString ExcelImport::Text(int Column, int Row) const
{
    if (const std::optional<double> n = Number(Column, Row))
        return NumberToText(*n);
    if (Column < 0 || Row < 0 || Column >= m_columns || Row >= m_rows)
        return {};
    const auto text = m_texts.find(Index(Column, Row));
    return text == m_texts.end() ? QString() : text->second;
}

double ExcelImport::EventGetCellValue(int C, int R) const
{
    return Number(VolColumn + C, VolRow + R).value_or(0);
}

QString ExcelImport::BoundError() const
{
    for (int r = 1; r <= VoldMAXRow; ++r)
        for (int c = 1; c <= VolMAXColumn; ++c)
            if (const std::optional<double> n = Number(VolColumn + c, VolRow + r); n && !WithinValueBound(*n))
                return QStringLiteral("%1-р мөр, %2-р баганын тоо хэт их (утгын хэмжээ 1E16-аас хэтрэхгүй). "
                                      "Юу ч импортлосонгүй.")
                    .arg(r)
                    .arg(c);
    return {};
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

std::optional<int> FindImportSheet(const QStringList &Names, const QString &Wanted, QString &Error,
                                   const std::vector<bool> &Charts)
{
    const auto isChart = [&](qsizetype At) {
        return At >= 0 && std::size_t(At) < Charts.size() && Charts[std::size_t(At)];
    };
    if (Names.isEmpty()) {
        Error = QStringLiteral("Ажлын номд хуудас алга.");
        return std::nullopt;
    }
    std::optional<int> found;
    if (Wanted.isEmpty()) {
        for (int i = 0; i < Names.size() && !found; ++i)
            if (!isChart(i))
                found = i;
        if (!found) {
            Error = QStringLiteral("Ажлын номд зөвхөн диаграмын хуудас байна, нүдтэй хуудас алга.");
            return std::nullopt;
        }
        return found;
    }
    bool ok = false;
    const int number = Wanted.toInt(&ok);
    if (const int at = Names.indexOf(Wanted); at >= 0)
        found = at;
    else if (ok && number >= 1 && number <= Names.size())
        found = number - 1;
    if (!found) {
        Error = QStringLiteral("Ажлын номд «%1» хуудас алга. Хуудаснууд: %2.")
                    .arg(ShortForMessage(Wanted), SheetNamesForMessage(Names));
        return std::nullopt;
    }
    if (isChart(*found)) {
        Error = QStringLiteral("%1; өөр хуудас сонгоно уу.").arg(ChartSheetReason(Names.at(*found)));
        return std::nullopt;
    }
    return found;
}

std::optional<int> FindImportSheet(const WorkbookReader &Book, const QString &Wanted, QString &Error)
{
    const QStringList names = Book.SheetNames();
    std::vector<bool> charts(static_cast<std::size_t>(names.size()));
    for (int i = 0; i < names.size(); ++i)
        charts[std::size_t(i)] = Book.IsChartSheet(i);
    return FindImportSheet(names, Wanted, Error, charts);
}

bool ImportWorkbook(const QString &Path, const QString &Wanted, EntryGrid &Values, ImportResult &Result, QString &Error)
{
    const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Path, Error);
    if (!book)
        return false;
    const QStringList names = book->SheetNames();
    const std::optional<int> sheet = FindImportSheet(*book, Wanted, Error);
    if (!sheet)
        return false;
    ExcelImport import;
    import.Prepare(Values.Columns(), Values.Rows());
    std::vector<SheetCell> cells;
    if (!book->ReadSheet(*sheet, import.SheetRows(), import.SheetColumns(), cells, Error))
        return false;
    import.ShowSheet(cells);
    Result.SheetName = names.at(*sheet);
    Result.Column = import.RowNumberColumn();
    Result.Row = import.ColumnNumberRow();
    // Nothing is assumed: without both numberings, or with no number where the form's cells are, the
    // values stay as they were.
    if (!import.Found()) {
        Error = QStringLiteral("«%1» хуудсыг импортлохгүй: %2").arg(Result.SheetName, import.MissingText());
        return false;
    }
    if (import.BlockCells() == 0) {
        Error = QStringLiteral("«%1» хуудсыг импортлохгүй: маягтын нүднүүдэд тоо алга.").arg(Result.SheetName);
        return false;
    }
    if (const QString beyond = import.BoundError(); !beyond.isEmpty()) {
        Error = QStringLiteral("«%1» хуудас: ").arg(Result.SheetName) + beyond;
        return false;
    }
    Result.Filled = import.FillGrid(Values);
    return true;
}

} // namespace lumir
