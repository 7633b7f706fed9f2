// lumir-cli workbook show: the cells the import reads from a unit's workbook, one a line, so that an
// administrator can see why a file imports as it does. It reads the file only: no database, no login.
#include "CliDatabase.h"
#include "report/ClassReport.h"
#include "workbook/WorkbookReader.h"

namespace lumir::cli {

namespace {

constexpr int UsageStatus = 2;

// Option Name as a whole number from 1 to Max, Default when it is not given; nothing, with a message on
// Err, when it is given but is not such a number.
std::optional<int> WindowSize(const Arguments &Args, const QString &Name, int Default, int Max, QTextStream &Err)
{
    const std::optional<QString> text = Args.Option(Name);
    if (!text)
        return Default;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (ok && value >= 1 && value <= Max)
        return value;
    Err << QStringLiteral("%1: 1-ээс %2 хүртэлх бүхэл тоо өгнө үү («%3»).\n")
               .arg(Name)
               .arg(Max)
               .arg(ShortForMessage(*text));
    return std::nullopt;
}

} // namespace

ExcelImport WorkbookShowWindow()
{
    ExcelImport window;
    window.Prepare(ReportInfo::MaxColumns, ReportInfo::MaxRows);
    return window;
}

int CmdWorkbook(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3 || Args.Words.at(1) != QLatin1String("show")) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli workbook show ФАЙЛ.xls|ФАЙЛ.xlsx [--sheet ДУГААР|НЭР] "
                              "[--rows МӨР] [--columns БАГАНА]\n");
        return UsageStatus;
    }
    const ExcelImport window = WorkbookShowWindow();
    // The largest sheet spreadsheet programs make.
    const std::optional<int> rows = WindowSize(Args, QStringLiteral("--rows"), window.SheetRows(), 1048576, Err);
    const std::optional<int> columns = WindowSize(Args, QStringLiteral("--columns"), window.SheetColumns(), 16384, Err);
    if (!rows || !columns)
        return UsageStatus;

    QString error;
    const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Args.Words.at(2), error);
    if (!book) {
        Err << error << "\n";
        return UsageStatus;
    }
    const std::optional<int> sheet =
        FindImportSheet(*book, Args.Option(QStringLiteral("--sheet")).value_or(QString()), error);
    if (!sheet) {
        Err << error << "\n";
        return UsageStatus;
    }
    std::vector<SheetCell> cells;
    if (!book->ReadSheet(*sheet, *rows, *columns, cells, error)) {
        Err << error << "\n";
        return UsageStatus;
    }
    for (const SheetCell &cell : cells)
        Out << SheetCellLine(cell) << '\n';
    return 0;
}

} // namespace lumir::cli
