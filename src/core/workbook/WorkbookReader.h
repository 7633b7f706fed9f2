#pragma once
// Reading a unit's own workbook for the import. The import needs little of a workbook: its sheet names, and
// for one sheet the cells inside a window of the first rows and columns, each with its kind and its number.
// Both formats are read by our own code (.xls: BiffRecords; .xlsx: ZipArchive, QXmlStreamReader for the
// small parts and SheetXml for the sheet) and answer through this one interface, so the import core, the
// window, the command line and the fuzzers see no difference.
//
// A workbook comes from outside and may be damaged or hostile. Every failure is a Mongolian sentence that
// names the file and the reason; nothing is thrown and nothing is half-read.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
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
    QString Text{};    // what a Text, Boolean or Error cell shows, when the reader was asked for texts
};

// The limits every workbook read keeps, whatever the format.
struct WorkbookLimits {
    static constexpr qint64 MaxFileBytes = 50LL * 1024 * 1024;
    static constexpr int MaxZipEntries = 10000;
    // Sheets and relationships name parts of the archive, so a real workbook never has more of them than
    // entries; the caps keep a file of a few MiB from filling memory with millions of names.
    static constexpr int MaxSheets = 10000;
    static constexpr int MaxRelationships = 10000;
    static constexpr qint64 MaxEntryBytes = 200LL * 1024 * 1024;
    // Texts are read only to show a sheet to a person: the workbook's shared texts beyond this many, and
    // each text beyond MaxTextChars characters, are not kept.
    static constexpr int MaxSharedTexts = 500000;
    static constexpr int MaxTextChars = 255;
    static constexpr int MaxRatio = 200;
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // The sheet names in workbook order, as the workbook's tabs show them: chart sheets too.
    virtual QStringList SheetNames() const = 0;
    // Whether sheet Index (from 0) is a chart sheet: a tab that holds one chart and no cells. It is listed so
    // that the list matches the tabs a person sees, but it has nothing to import: ReadSheet refuses it.
    virtual bool IsChartSheet(int Index) const
    {
        (void)Index;
        return false;
    }
    // The first sheet that holds cells (not a chart sheet), or -1 when there is none.
    int FirstWorksheet() const;
    // Whether ReadSheet also gives the texts of text, Boolean and error cells (a preview shows them; the
    // import itself needs only numbers, so by default they are not read).
    void SetReadTexts(bool Value) { m_readTexts = Value; }
    bool ReadTexts() const { return m_readTexts; }
    // The cells of sheet Index (from 0) whose row is below MaxRows and column below MaxColumns, row by row
    // and left to right. False, with Error set, when the sheet cannot be read; Cells is then empty.
    virtual bool ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells,
                           QString &Error) = 0;

private:
    bool m_readTexts = false;
};

// The text Boolean and error cells show: "TRUE", "FALSE", "#DIV/0!" and the like (an .xls file stores the
// error's code).
QString BooleanCellText(bool Value);
QString ErrorCellText(int Code);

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

// Gathers a sheet's cells as a reader meets them. Programs write cells in order and once each, which costs
// one comparison a cell; a file that does not is handled as a spreadsheet program shows it, the last cell
// given at a place winning, and a place given again overwrites its cell instead of adding one, so a sheet
// never holds more cells than its window has places, however often a file repeats them.
class SheetCellCollector {
public:
    // Empties Cells, which then receives the cells.
    explicit SheetCellCollector(std::vector<SheetCell> &Cells) : m_cells(Cells) { m_cells.clear(); }

    // A blank cell is left out (it does not hide a cell given earlier at its place).
    void Add(const SheetCell &Cell)
    {
        if (Cell.Kind == CellKind::Blank)
            return;
        if (m_ordered) {
            if (m_cells.empty() || m_cells.back().Row < Cell.Row ||
                (m_cells.back().Row == Cell.Row && m_cells.back().Column < Cell.Column)) {
                m_cells.push_back(Cell);
                return;
            }
            IndexPlaces();
        }
        AddOutOfOrder(Cell);
    }
    // Puts the cells in row and column order; call once, after the last Add.
    void Finish();

private:
    static std::uint64_t Place(const SheetCell &Cell)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Cell.Row)) << 32) |
               static_cast<std::uint32_t>(Cell.Column);
    }
    void IndexPlaces();
    void AddOutOfOrder(const SheetCell &Cell);

    std::vector<SheetCell> &m_cells;
    bool m_ordered = true;
    std::unordered_map<std::uint64_t, std::size_t> m_places; // once out of order: place -> index in m_cells
};

// The sheet names for a message that lists them: all of a few, else the first few and their count, so a
// message stays short however many sheets a file claims.
QString SheetNamesForMessage(const QStringList &Names);

// The reason ReadSheet gives for a chart sheet.
QString ChartSheetReason(const QString &Name);

// Text from a file, cut to Max characters for a message (a name in a hostile file may be megabytes long).
QString ShortForMessage(const QString &Text, qsizetype Max = 40);

// The line lumir-cli workbook show prints for Cell: "A1<TAB>kind<TAB>value", kind one of number, date, text,
// boolean, error; the value only for a number, in the fewest digits that read back as exactly that number.
QString SheetCellLine(const SheetCell &Cell);

// "«file» файлыг уншиж чадсангүй: reason." — the one sentence every read failure is told with.
QString WorkbookReadFailure(const QString &Path, const QString &Reason);

// "A", "B", … "Z", "AA": the spreadsheet name of column Number (from 1), as the preview and lumir-cli show it.
QString ColumnLetters(int Number);

} // namespace lumir
