// The format switch and the failure sentence shared by both workbook readers.
#include "WorkbookReader.h"

#include <QFileInfo>

#include <algorithm>

namespace lumir {

WorkbookFormat WorkbookFormatOf(const QString &Path)
{
    const QString suffix = QFileInfo(Path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return WorkbookFormat::Xls;
    if (suffix == QLatin1String("xlsx"))
        return WorkbookFormat::Xlsx;
    return WorkbookFormat::Other;
}

QString WorkbookReadFailure(const QString &Path, const QString &Reason)
{
    return QStringLiteral("«%1» файлыг уншиж чадсангүй: %2.").arg(QFileInfo(Path).fileName(), Reason);
}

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

void OrderSheetCells(std::vector<SheetCell> &Cells)
{
    const auto outOfOrder = [](const SheetCell &x, const SheetCell &y) {
        return y.Row < x.Row || (y.Row == x.Row && y.Column <= x.Column);
    };
    if (std::adjacent_find(Cells.begin(), Cells.end(), outOfOrder) == Cells.end() &&
        std::none_of(Cells.begin(), Cells.end(), [](const SheetCell &c) { return c.Kind == CellKind::Blank; }))
        return; // the usual case: a program wrote its cells in order, once each
    std::stable_sort(Cells.begin(), Cells.end(), [](const SheetCell &x, const SheetCell &y) {
        return x.Row != y.Row ? x.Row < y.Row : x.Column < y.Column;
    });
    const auto last = std::unique(Cells.rbegin(), Cells.rend(), [](const SheetCell &x, const SheetCell &y) {
        return x.Row == y.Row && x.Column == y.Column;
    });
    Cells.erase(Cells.begin(), last.base());
    std::erase_if(Cells, [](const SheetCell &c) { return c.Kind == CellKind::Blank; });
}

std::unique_ptr<WorkbookReader> OpenWorkbook(const QString &Path, QString &Error)
{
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

QString ColumnLetters(int Number)
{
    QString letters;
    for (; Number > 0; Number = (Number - 1) / 26)
        letters.prepend(QChar(u'A' + (Number - 1) % 26));
    return letters;
}

} // namespace lumir
