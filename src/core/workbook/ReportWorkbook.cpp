#include "ReportWorkbook.h"

#include "XlsxWriter.h"
#include "report/ReportNames.h"

namespace lumir {

namespace {
// Widths in characters of the grid's 280, 25 and 100 pixel columns.
constexpr double TitleWidth = 40, NumberWidth = 5, ValueWidth = 14;

// A sheet name may not hold []:*?/\ and has at most 31 characters.
QString SheetName(const QString &Title)
{
    QString name = Title;
    for (QChar &c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char(' ');
    name = name.trimmed().left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Тайлан") : name;
}
} // namespace

ValueColumnCaption ValueColumnCaptionOf(int Column, const QString &Title)
{
    if (Title.isEmpty())
        return {QString(), ColumnFieldName(Column)};
    // A title may itself hold levels ("Хэвтэн эмчлүүлэгч|Эрэгтэй"): the first is the band, the others go
    // above the number, one a line.
    QStringList levels = Title.split(QLatin1Char('|'));
    const QString band = levels.takeFirst();
    levels << QString::number(Column);
    return {band, levels.join(QLatin1Char('\n'))};
}

bool WriteReportWorkbook(const QString &Path, const QString &FormTitle, const QStringList &RowTitles,
                         const QStringList &ColumnTitles, const EntryGrid &Values, QString &Error)
{
    XlsxWriter book(Path, SheetName(FormTitle));
    std::vector<XlsxWriter::Column> columns;
    columns.reserve(Values.Columns() + 2);
    columns.push_back({QString(), QStringLiteral("Тайлан"), TitleWidth});
    columns.push_back({QString(), QStringLiteral("№"), NumberWidth});
    for (int c = 1; c <= Values.Columns(); ++c) {
        const ValueColumnCaption caption = ValueColumnCaptionOf(c, ColumnTitles.value(c - 1));
        columns.push_back({caption.Band, caption.Caption, caption.Band.isEmpty() ? 0 : ValueWidth});
    }
    book.WriteCaptions(columns, 2);
    for (int r = 1; r <= Values.Rows() && book.Ok(); ++r) {
        book.NextRow();
        book.Text(RowTitles.value(r - 1));
        book.Number(r);
        for (int c = 1; c <= Values.Columns(); ++c) {
            if (Values.IsEmpty(r, c))
                book.Empty();
            else
                book.Number(Values.Value(r, c));
        }
    }
    if (!book.Close()) {
        Error = book.Error();
        return false;
    }
    return true;
}

} // namespace lumir
