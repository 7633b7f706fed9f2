// The format switch and the failure sentence shared by both workbook readers.
#include "WorkbookReader.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumir {

// The format is chosen by suffix alone, ignoring case; the file's contents are not looked at.
// "Book.XLS" is Xls, while "book.xls.bak" is Other.
WorkbookFormat WorkbookFormatOf(const QString &Path)
{
    const QString suffix = QFileInfo(Path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return WorkbookFormat::Xls;
    if (suffix == QLatin1String("xlsx"))
        return WorkbookFormat::Xlsx;
    return WorkbookFormat::Other;
}

// The full stop is added here after Reason, which is why reasons are written without one.
QString WorkbookReadFailure(const QString &Path, const QString &Reason)
{
    return QStringLiteral("«%1» файлыг уншиж чадсангүй: %2.").arg(QFileInfo(Path).fileName(), Reason);
}

// The checks run in order: missing or not a regular file, unreadable, then larger than
// WorkbookLimits::MaxFileBytes. The first failure sets Error. The size sentence states the limit
// as fixed text.
bool CheckWorkbookFile(const QString &Path, QString &Error)
{
    const QFileInfo info(Path);
    if (!info.exists() || !info.isFile()) {
        Error = WorkbookReadFailure(Path, QStringLiteral("файл олдсонгүй"));
        return false;
    }
    if (!info.isReadable()) {
        Error = WorkbookReadFailure(Path, QStringLiteral("файлыг нээх эрх алга"));
        return false;
    }
    if (info.size() > WorkbookLimits::MaxFileBytes) {
        Error = WorkbookReadFailure(Path, QStringLiteral("файл 50 MiB-аас том байна"));
        return false;
    }
    return true;
}

// Switches to out-of-order adding. The cells collected so far are indexed by place, and where a
// place repeats the first index is kept. Clearing m_ordered makes Finish sort.
void SheetCellCollector::IndexPlaces()
{
    m_ordered = false;
    m_places.reserve(m_cells.size() * 2);
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        m_places.emplace(Place(m_cells[i]), i);
}

void SheetCellCollector::AddOutOfOrder(const SheetCell &Cell)
{
    // A new place is appended. A repeated place overwrites the earlier cell in its slot, so the
    // later cell wins.
    const auto [at, added] = m_places.try_emplace(Place(Cell), m_cells.size());
    if (added)
        m_cells.push_back(Cell);
    else
        m_cells[at->second] = Cell;
}

// Sorts by row, then column, only when cells were added out of order. The place index is then
// freed.
void SheetCellCollector::Finish()
{
    if (m_ordered)
        return;
    std::sort(m_cells.begin(), m_cells.end(), [](const SheetCell &x, const SheetCell &y) {
        return x.Row != y.Row ? x.Row < y.Row : x.Column < y.Column;
    });
    m_places = {};
}

// The first sheet that is not a chart sheet, or -1 when there are no sheets or all of them are
// chart sheets.
int WorkbookReader::FirstWorksheet() const
{
    const qsizetype count = SheetNames().size();
    for (int i = 0; i < count; ++i)
        if (!IsChartSheet(i))
            return i;
    return -1;
}

QString ChartSheetReason(const QString &Name)
{
    return QStringLiteral("«%1» бол диаграмын хуудас, түүнд нүд алга").arg(ShortForMessage(Name));
}

// Longer text keeps Max characters plus an ellipsis, so the result has Max + 1 characters.
QString ShortForMessage(const QString &Text, qsizetype Max)
{
    return Text.size() <= Max ? Text : Text.left(Max) + QChar(u'…');
}

// At most ten names are shown. When there are more, the total sheet count is appended.
QString SheetNamesForMessage(const QStringList &Names)
{
    constexpr qsizetype Shown = 10;
    QStringList shown;
    for (qsizetype i = 0; i < Names.size() && i < Shown; ++i)
        shown << ShortForMessage(Names.at(i));
    QString list = shown.join(QStringLiteral(", "));
    if (Names.size() > Shown)
        list += QStringLiteral(", … (нийт %1 хуудас)").arg(Names.size());
    return list;
}

// Gives the A1 address, a tab, then the kind, for example "A1\tdate\t". Only numbers also carry
// their value.
QString SheetCellLine(const SheetCell &Cell)
{
    const QString place = ColumnLetters(Cell.Column + 1) + QString::number(Cell.Row + 1) + u'\t';
    switch (Cell.Kind) {
    case CellKind::Number: {
        // Plain digits where they stay short (3000000000 rather than 3e+09), else the exponent form; both in
        // the fewest digits that read back as the stored double.
        char digits[64];
        const double a = std::fabs(Cell.Number);
        // Fixed notation is used for 0 and for 1e-4 ≤ |x| < 1e17, general notation otherwise. So
        // 3e9 prints as "3000000000" and 1e20 as "1e+20".
        const auto format = a == 0 || (a >= 1e-4 && a < 1e17) ? std::chars_format::fixed : std::chars_format::general;
        const auto written = std::to_chars(digits, digits + sizeof digits, Cell.Number, format);
        return place + QStringLiteral("number\t") +
               QString::fromLatin1(digits, static_cast<qsizetype>(written.ptr - digits));
    }
    case CellKind::Date: return place + QStringLiteral("date\t");
    case CellKind::Text: return place + QStringLiteral("text\t");
    case CellKind::Boolean: return place + QStringLiteral("boolean\t");
    case CellKind::Error: return place + QStringLiteral("error\t");
    case CellKind::Blank: break;
    }
    return place + QStringLiteral("blank\t");
}

std::unique_ptr<WorkbookReader> OpenWorkbook(const QString &Path, QString &Error)
{
    // OpenWorkbook picks the reader by suffix. Any other suffix gives a null reader and an error.
    switch (WorkbookFormatOf(Path)) {
    case WorkbookFormat::Xls:
        return OpenXlsWorkbook(Path, Error);
    case WorkbookFormat::Xlsx:
        return OpenXlsxWorkbook(Path, Error);
    case WorkbookFormat::Other:
        break;
    }
    Error = WorkbookReadFailure(Path, QStringLiteral("Excel файл (.xls, .xlsx) биш байна"));
    return nullptr;
}

// Bijective base 26 with Number counted from 1: 1 gives "A", 26 gives "Z", 27 gives "AA". For 55:
// 54 % 26 = 2 gives 'C', then Number is 2 and 1 % 26 gives 'B', so "BC". Zero or a negative number
// gives "".
QString ColumnLetters(int Number)
{
    QString letters;
    for (; Number > 0; Number = (Number - 1) / 26)
        letters.prepend(QChar(u'A' + (Number - 1) % 26));
    return letters;
}

QString BooleanCellText(bool Value) { return Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

// Maps a stored error code to the text the cell shows. Any unlisted code shows as "#ERROR!".
QString ErrorCellText(int Code)
{
    switch (Code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERROR!");
    }
}

} // namespace lumir
