#pragma once
// Reading a unit's own workbook for the import. The import needs little of a workbook: its sheet names, and
// for one sheet the cells inside a window of the first rows and columns, each with its kind and its number.
// Both formats (.xls through FreeXL, .xlsx through our own zip walk and QXmlStreamReader) answer through
// this one interface, so the import core, the window, the command line and the fuzzers see no difference.
//
// A workbook comes from outside and may be damaged or hostile. Every failure is a Mongolian sentence that
// names the file and the reason; nothing is thrown and nothing is half-read.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumir {

// What a cell holds. A formula cell has the kind of the value the file stored with it (Blank when it
// stored none).
enum class CellKind : std::uint8_t { Blank, Number, Date, Text, Boolean, Error };

struct SheetCell {
    int Row = 0;    // from 0
    int Column = 0; // from 0 (column A)
    CellKind Kind = CellKind::Blank;
    double Number = 0; // the number of a Number cell, else 0
};

// The limits every workbook read keeps, whatever the format.
struct WorkbookLimits {
    static constexpr qint64 MaxFileBytes = 50LL * 1024 * 1024;
    static constexpr int MaxZipEntries = 10000;
    static constexpr qint64 MaxEntryBytes = 200LL * 1024 * 1024;
    static constexpr int MaxRatio = 200;
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // The sheet names in workbook order.
    virtual QStringList SheetNames() const = 0;
    // The cells of sheet Index (from 0) whose row is below MaxRows and column below MaxColumns, row by row
    // and left to right. False, with Error set, when the sheet cannot be read; Cells is then empty.
    virtual bool ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells,
                           QString &Error) = 0;
};

enum class WorkbookFormat : std::uint8_t { Other, Xls, Xlsx };

// The format a file name's extension stands for (case does not matter).
WorkbookFormat WorkbookFormatOf(const QString &Path);

// Opens Path as the format its extension names. Nothing, with Error set, when the extension is neither
// .xls nor .xlsx or the file cannot be read.
std::unique_ptr<WorkbookReader> OpenWorkbook(const QString &Path, QString &Error);

// The readers themselves, for callers that know the format (the fuzzers).
std::unique_ptr<WorkbookReader> OpenXlsWorkbook(const QString &Path, QString &Error);
std::unique_ptr<WorkbookReader> OpenXlsxWorkbook(const QString &Path, QString &Error);

// The checks every reader makes before it reads: the file exists, can be opened and is not larger than
// the limit. False with Error set otherwise.
bool CheckWorkbookFile(const QString &Path, QString &Error);

// Puts Cells in row and column order; of several cells at one place the last stays; blank cells go.
void OrderSheetCells(std::vector<SheetCell> &Cells);

// "«file» файлыг уншиж чадсангүй: reason." — the one sentence every read failure is told with.
QString WorkbookReadFailure(const QString &Path, const QString &Reason);

// "A", "B", … "Z", "AA": the spreadsheet name of column Number (from 1), as the preview and lumir-cli show it.
QString ColumnLetters(int Number);

} // namespace lumir
