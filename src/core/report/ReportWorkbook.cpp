/*
 * Writes a report grid to an xlsx workbook through XlsxWriter. The generic writer reads rows
 * through the WorkbookRows interface; EntryRows adapts an EntryGrid and its row titles to it. A
 * cleaned sheet name, the label and number columns, then one column per caption come first,
 * followed by one workbook row per grid row.
 */
#include "ReportWorkbook.h"

#include "workbook/XlsxWriter.h"

namespace lumir {

namespace {
// Widths in characters of the grids' label, number and value columns.
constexpr double LabelWidth = 40, NumberWidth = 6, ValueWidth = 14;

// Adapts an EntryGrid to WorkbookRows. The writer counts rows from 0, while the grid's Cell counts
// rows from 1, so each row index is shifted by one.
class EntryRows : public WorkbookRows {
public:
    // Holds references only, so the titles and grid must outlive this object; in
    // WriteReportWorkbook it is a temporary that lives until the write returns.
    EntryRows(const QStringList &Titles, const EntryGrid &Values) : m_titles(Titles), m_values(Values) {}
    int Count() const override { return m_values.Rows(); }
    // QStringList::value gives an empty string past the end, so a grid with more rows than titles
    // gets blank labels instead of failing.
    QString Label(int Row) const override { return m_titles.value(Row); }
    // Every entry row is numbered: row 0 shows 1, row 4 shows 5.
    std::optional<int> Number(int Row) const override { return Row + 1; }
    std::optional<double> Value(int Row, int Column) const override { return m_values.Cell(Row + 1, Column); }

private:
    const QStringList &m_titles;
    const EntryGrid &m_values;
};
} // namespace

// Example: "'Sales: A'" loses the colon to a space, then the leading and trailing apostrophes, and
// becomes "Sales  A".
QString WorkbookSheetName(const QString &Title)
{
    QString name = Title;
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char(' ');
    name = name.trimmed();
    // A spreadsheet refuses a sheet name that starts or ends with an apostrophe.
    while (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) {
        name = name.startsWith(QLatin1Char('\'')) ? name.mid(1) : name.chopped(1);
        name = name.trimmed();
    }
    // Cutting to 31 characters can expose a space or an apostrophe at the new end, so both are
    // stripped again afterwards.
    name = name.left(31).trimmed();
    while (name.endsWith(QLatin1Char('\'')))
        name = name.chopped(1).trimmed();
    // A title made only of forbidden characters or apostrophes ends up empty and falls back to the
    // fixed name.
    return name.isEmpty() ? QStringLiteral("Тайлан") : name;
}

bool WriteGridWorkbook(const QString &Path, const QString &SheetName, const std::vector<GridCaption> &Captions,
                       const WorkbookRows &Rows, QString &Error)
{
    XlsxWriter book(Path, WorkbookSheetName(SheetName));
    // Two fixed columns (label, number) come before the captions, so caption i lands in workbook
    // column i + 2.
    std::vector<XlsxWriter::Column> columns;
    columns.reserve(Captions.size() + 2);
    columns.push_back({QString(), QStringLiteral("Тайлан"), 0, LabelWidth});
    columns.push_back({QString(), QStringLiteral("№"), 0, NumberWidth});
    for (const GridCaption &caption : Captions)
        columns.push_back({caption.Band, caption.Titled ? caption.Lines.join(QLatin1Char('\n')) : caption.Lower(),
                           caption.Number, ValueWidth});
    book.WriteCaptions(columns, 2);
    const int n = int(Captions.size());
    // Stops at the first failed write; Close then reports the error.
    for (int r = 0; r < Rows.Count() && book.Ok(); ++r) {
        book.NextRow();
        book.Text(Rows.Label(r));
        // An absent number or value is written as an empty cell, so later cells keep their
        // columns.
        if (const std::optional<int> number = Rows.Number(r))
            book.Number(*number);
        else
            book.Empty();
        // Value columns are asked for from 1 to the caption count, matching caption c - 1.
        for (int c = 1; c <= n; ++c) {
            if (const std::optional<double> v = Rows.Value(r, c))
                book.Number(*v);
            else
                book.Empty();
        }
    }
    if (!book.Close()) {
        Error = book.Error();
        return false;
    }
    return true;
}

bool WriteReportWorkbook(const QString &Path, const QString &FormTitle, const QStringList &RowTitles,
                         const QStringList &ColumnTitles, const EntryGrid &Values, QString &Error)
{
    // Fits the titles to the grid's width: 3 titles for 5 columns gain two empty ones, and 7
    // titles for 5 columns keep the first 5.
    QStringList titles = ColumnTitles.mid(0, Values.Columns());
    while (titles.size() < Values.Columns())
        titles << QString();
    return WriteGridWorkbook(Path, FormTitle, GridCaptionsOf(titles), EntryRows(RowTitles, Values), Error);
}

} // namespace lumir
