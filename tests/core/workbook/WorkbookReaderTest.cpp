// The workbook readers on files written by other programs (LibreOffice, openpyxl, xlwt; see
// tests/data/workbooks/make-workbooks.sh) and on damaged and hostile files.
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

using namespace lumir;

namespace {

QString U(const char16_t *s) { return QString::fromUtf16(s); }
QString Fixture(const char *Name) { return QStringLiteral(LUMIR_TEST_DATA "/workbooks/") + QString::fromUtf8(Name); }

// "B7" -> the cell the reader gave for it.
std::map<std::string, SheetCell> ReadCells(WorkbookReader &Book, int Sheet, int Rows = 100, int Columns = 30)
{
    std::vector<SheetCell> cells;
    QString error;
    EXPECT_TRUE(Book.ReadSheet(Sheet, Rows, Columns, cells, error)) << error.toStdString();
    std::map<std::string, SheetCell> byRef;
    for (const SheetCell &c : cells) {
        const std::string ref = std::string(1, static_cast<char>('A' + c.Column)) + std::to_string(c.Row + 1);
        EXPECT_EQ(byRef.count(ref), 0U) << "cell given twice: " << ref;
        byRef[ref] = c;
    }
    return byRef;
}

struct Expected {
    const char *Ref;
    CellKind Kind;
    double Number; // for Number cells
};

void ExpectCells(const std::map<std::string, SheetCell> &Cells, std::initializer_list<Expected> Table)
{
    for (const Expected &e : Table) {
        SCOPED_TRACE(e.Ref);
        const auto it = Cells.find(e.Ref);
        if (e.Kind == CellKind::Blank) {
            EXPECT_TRUE(it == Cells.end() || it->second.Kind == CellKind::Blank);
            continue;
        }
        ASSERT_NE(it, Cells.end());
        EXPECT_EQ(static_cast<int>(it->second.Kind), static_cast<int>(e.Kind));
        if (e.Kind == CellKind::Number)
            EXPECT_NEAR(it->second.Number, e.Number, std::abs(e.Number) * 1e-14);
        else
            EXPECT_EQ(it->second.Number, 0);
    }
}

} // namespace

TEST(WorkbookReader, LibreOfficeWorkbooksGiveNumbersCachedFormulaValuesAndKinds)
{
    for (const char *name : {"kinds-lo.xls", "kinds-lo.xlsx"}) {
        SCOPED_TRACE(name);
        QString error;
        const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture(name), error);
        ASSERT_TRUE(book) << error.toStdString();
        EXPECT_EQ(book->SheetNames(), (QStringList{U(u"Маягт"), U(u"Шилжсэн"), U(u"Тайлбар")}));
        const auto cells = ReadCells(*book, 0);
        ExpectCells(cells, {
                               {"A1", CellKind::Text, 0},
                               {"C4", CellKind::Number, 1},
                               {"B5", CellKind::Number, 1},
                               {"C5", CellKind::Number, 125},
                               {"D5", CellKind::Number, -7},
                               {"E5", CellKind::Number, 118}, // =C5+D5
                               {"C6", CellKind::Number, 12.5},
                               {"D6", CellKind::Number, 3000000000.0},
                               {"E6", CellKind::Number, 3000000012.5},
                               {"D7", CellKind::Number, 0.25},
                               {"C8", CellKind::Text, 0},
                               {"E8", CellKind::Date, 0},
                               {"D9", CellKind::Blank, 0},
                               {"E9", CellKind::Number, 25}, // =C6*2
                               {"D10", CellKind::Number, 2999999993.25},
                           });
        // LibreOffice keeps 15 significant digits of a large number in .xlsx; .xls stores the double.
        ASSERT_TRUE(cells.count("C7"));
        EXPECT_NEAR(cells.at("C7").Number, 1234567890123456.0, 5);
        // The Boolean is a formula (TRUE()), the error a formula dividing by zero.
        ASSERT_TRUE(cells.count("D8") && cells.count("C9"));
        EXPECT_EQ(cells.at("D8").Kind, CellKind::Boolean);
        EXPECT_EQ(cells.at("C9").Kind, CellKind::Error);
    }
}

TEST(WorkbookReader, CellsComeRowByRowInsideTheWindow)
{
    QString error;
    const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture("kinds-lo.xlsx"), error);
    ASSERT_TRUE(book) << error.toStdString();
    std::vector<SheetCell> cells;
    ASSERT_TRUE(book->ReadSheet(1, 14, 8, cells, error)) << error.toStdString();
    ASSERT_FALSE(cells.empty());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_LT(cells[i].Row, 14);
        EXPECT_LT(cells[i].Column, 8);
        if (i > 0) {
            EXPECT_TRUE(cells[i - 1].Row < cells[i].Row ||
                        (cells[i - 1].Row == cells[i].Row && cells[i - 1].Column < cells[i].Column));
        }
    }
    // The block's second row (sheet row 14) is the window's last; its third value column (I) lies outside.
    EXPECT_EQ(cells.back().Row, 13);
    EXPECT_EQ(cells.back().Column, 7);
    EXPECT_EQ(cells.back().Number, 202);
    EXPECT_FALSE(book->ReadSheet(3, 10, 10, cells, error));
    EXPECT_TRUE(cells.empty());
}

TEST(WorkbookReader, OpenpyxlAndXlwtWorkbooks)
{
    QString error;
    // openpyxl stores no value with a formula: such a cell is blank until a spreadsheet program saves it.
    std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture("kinds-openpyxl.xlsx"), error);
    ASSERT_TRUE(book) << error.toStdString();
    ExpectCells(ReadCells(*book, 0), {{"C5", CellKind::Number, 125},
                                      {"D5", CellKind::Number, -7},
                                      {"E5", CellKind::Blank, 0},
                                      {"C6", CellKind::Number, 12.5},
                                      {"C7", CellKind::Number, 1234567890123456.0},
                                      {"D8", CellKind::Boolean, 0},
                                      {"E8", CellKind::Date, 0},
                                      {"C9", CellKind::Blank, 0}});

    book = OpenWorkbook(Fixture("kinds-xlwt.xls"), error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->SheetNames(), (QStringList{U(u"Хуудас 1"), U(u"Хуудас 2")}));
    const auto cells = ReadCells(*book, 0);
    ExpectCells(cells, {{"B2", CellKind::Number, 125},
                        {"C2", CellKind::Number, -7},
                        {"D2", CellKind::Number, 12.5},
                        {"B3", CellKind::Number, 3000000000.0},
                        {"C3", CellKind::Number, 1234567890123456.0},
                        {"D3", CellKind::Number, -0.5},
                        {"B4", CellKind::Text, 0},
                        {"C4", CellKind::Boolean, 0},
                        {"D4", CellKind::Date, 0}});
    ExpectCells(ReadCells(*book, 1), {{"A1", CellKind::Number, 42}});
}

TEST(WorkbookReader, EmptyWorkbooksHaveOneEmptySheet)
{
    for (const char *name : {"empty-lo.xls", "empty-lo.xlsx", "empty-openpyxl.xlsx"}) {
        SCOPED_TRACE(name);
        QString error;
        const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture(name), error);
        ASSERT_TRUE(book) << error.toStdString();
        ASSERT_EQ(book->SheetNames().size(), 1);
        EXPECT_TRUE(ReadCells(*book, 0).empty());
    }
}

// Every refusal names the file and says why; a bomb is refused before or while it inflates, whatever its
// headers claim, and an entity declaration before anything is expanded.
TEST(WorkbookReader, DamagedAndHostileFilesAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.xlsx")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(WorkbookLimits::MaxFileBytes + 1));
    big.close();
    const QString missing = dir.filePath(QStringLiteral("missing.xls"));
    const struct {
        QString Path;
        bool OpenFails; // else the first sheet's read fails
        QString Reason;
    } cases[] = {
        {Fixture("truncated.xls"), true, U(u"гэмтсэн")},
        {Fixture("password.xls"), true, U(u"нууц үгээр хамгаалагдсан")},
        // A file our fuzzer made, on which an earlier .xls library wrote outside a buffer.
        {Fixture("fuzz-freexl-crash.xls"), true, U(u"гэмтсэн")},
        {Fixture("truncated.xlsx"), true, U(u"дутуу")},
        {Fixture("not-a-workbook.xlsx"), true, U(u"zip архив биш")},
        {Fixture("kinds-lo.xls").replace(QLatin1String(".xls"), QLatin1String(".csv")), true, U(u"Excel файл")},
        {missing, true, U(u"олдсонгүй")},
        {big.fileName(), true, U(u"50 MiB")},
        {Fixture("many-entries.xlsx"), true, U(u"10000")},
        {Fixture("bomb-ratio.xlsx"), false, U(u"200:1")},
        {Fixture("bomb-lying.xlsx"), false, U(u"200:1")},
        {Fixture("bomb-claimed.xlsx"), false, U(u"200 MiB")},
        {Fixture("entities.xlsx"), false, U(u"DTD")},
        // A stream chain that comes back to a sector, sheet offsets that point at the globals' BOF and at a
        // chart's BOF: each read an empty sheet once.
        {Fixture("loop-chain.xls"), true, U(u"гэмтсэн")},
        {Fixture("bad-offset-globals.xls"), false, U(u"гэмтсэн")},
        {Fixture("bad-offset-chart.xls"), false, U(u"гэмтсэн")},
        // Millions of sheets or relationships in a small file once filled gigabytes.
        {Fixture("many-sheets.xlsx"), true, U(u"10000-аас олон хуудас")},
        {Fixture("many-relationships.xlsx"), true, U(u"10000-аас олон холбоос")},
        // Two entries of one name: readers differ on which copy counts, so neither is read.
        {Fixture("duplicate-entry.xlsx"), true, U(u"«xl/worksheets/sheet1.xml» хэсэг давхар")},
        {Fixture("fuzz-bad-cell-ref.xlsx"), true, U(u"«xl/worksheets/sheet1.xml» хэсэг давхар")},
        // A document type in the shared texts is refused on opening, though the import never reads the texts.
        {Fixture("dtd-shared.xlsx"), true, U(u"«xl/sharedStrings.xml» XML хэсэгт DTD")},
        // A damaged part is named with its line.
        {Fixture("damaged-rels.xlsx"), true, U(u"«_rels/.rels» XML хэсэг гэмтсэн байна (2-р мөр)")},
        // Excel 3.0 and 4.0 files (LibreOffice reads them): too old, not damaged.
        {Fixture("biff3.xls"), true, U(u"хэт хуучин хэлбэртэй (BIFF2-BIFF4)")},
        {Fixture("biff4.xls"), true, U(u"хэт хуучин хэлбэртэй (BIFF2-BIFF4)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QString error;
        std::unique_ptr<WorkbookReader> book = OpenWorkbook(c.Path, error);
        std::vector<SheetCell> cells;
        if (!c.OpenFails) {
            ASSERT_TRUE(book) << error.toStdString();
            EXPECT_FALSE(book->ReadSheet(0, 100, 100, cells, error));
        } else {
            EXPECT_FALSE(book);
        }
        EXPECT_TRUE(cells.empty());
        EXPECT_TRUE(error.startsWith(QStringLiteral("«%1»").arg(QFileInfo(c.Path).fileName()))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.Reason)) << error.toStdString();
    }
}

// A chart sheet (a tab holding only a chart) is listed with the other tabs, in their order, so that a sheet's
// number is the tab's; it is never read as cells, and the first worksheet is the one an import opens on.
// openpyxl wrote chart-first-openpyxl.xlsx with the chart tab first; chart-tab.xls lists its first sheet as
// a chart sheet.
TEST(WorkbookReader, ChartSheetsAreListedButNeverReadAsCells)
{
    const struct {
        const char *Name;
        QStringList Sheets;
        const char *Ref; // a cell of the worksheet after the chart tab
        double Number;
    } cases[] = {
        {"chart-first-openpyxl.xlsx", {U(u"Диаграм"), U(u"Маягт")}, "C3", 125},
        {"chart-tab.xls", {U(u"Хуудас 1"), U(u"Хуудас 2")}, "A1", 42},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        for (bool texts : {false, true}) {
            const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture(c.Name), error);
            ASSERT_TRUE(book) << error.toStdString();
            book->SetReadTexts(texts);
            EXPECT_EQ(book->SheetNames(), c.Sheets);
            EXPECT_TRUE(book->IsChartSheet(0));
            EXPECT_FALSE(book->IsChartSheet(1));
            EXPECT_FALSE(book->IsChartSheet(2));
            EXPECT_EQ(book->FirstWorksheet(), 1);
            std::vector<SheetCell> cells{SheetCell{}};
            EXPECT_FALSE(book->ReadSheet(0, 100, 30, cells, error));
            EXPECT_TRUE(cells.empty());
            EXPECT_TRUE(error.contains(QStringLiteral("«%1» бол диаграмын хуудас").arg(c.Sheets.at(0))))
                << error.toStdString();
            ExpectCells(ReadCells(*book, 1), {{c.Ref, CellKind::Number, c.Number}});
        }
    }
}

// A sheet with a cell reference that is none, found by our fuzzer after cells before it were read: the
// sheet is refused whole, not handed on in part. (The fuzzer's file also doubled an entry's name, which is
// refused on its own; the copy read here has the name mended.)
TEST(WorkbookReader, ASheetIsReadWholeOrNotAtAll)
{
    QString error;
    const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture("fuzz-bad-cell-ref-unique.xlsx"), error);
    ASSERT_TRUE(book) << error.toStdString();
    QStringList reasons;
    for (int sheet = 0; sheet < book->SheetNames().size(); ++sheet) {
        std::vector<SheetCell> cells;
        error.clear();
        if (!book->ReadSheet(sheet, 60, 30, cells, error)) {
            EXPECT_TRUE(cells.empty()) << error.toStdString();
            reasons << error;
        }
    }
    EXPECT_TRUE(reasons.join(u'\n').contains(U(u"нүдний хаяг буруу"))) << reasons.join(u'\n').toStdString();
}

// LibreOffice keeps a chart inside the worksheet's records as a BOF ... EOF of its own; other programs put the
// chart's cached series values there as NUMBER records (row = point, column = series). chart-cache.xls is
// chart-lo.xls with such a cache and with the sheet's last row moved after the chart. Neither chart gives a
// cell, and the sheet's cells after the chart are read.
TEST(WorkbookReader, AChartInsideASheetGivesNoCells)
{
    const std::map<std::string, std::pair<CellKind, double>> expected = [] {
        std::map<std::string, std::pair<CellKind, double>> cells{{"A1", {CellKind::Text, 0}}};
        for (const char *ref : {"A3", "B3", "C3", "D3", "E3", "A4", "B4"})
            cells[ref] = {CellKind::Text, 0};
        const double values[4][4] = {{1, 125, 40, 165}, {2, 12.5, 300, 312.5}, {3, 7, 0.25, 7.25}, {4, 88, 9, 97}};
        cells["C4"] = {CellKind::Number, 1};
        cells["D4"] = {CellKind::Number, 2};
        cells["E4"] = {CellKind::Number, 3};
        for (int r = 0; r < 4; ++r) {
            const std::string row = std::to_string(r + 5);
            cells["A" + row] = {CellKind::Text, 0};
            for (int c = 0; c < 4; ++c)
                cells[std::string(1, static_cast<char>('B' + c)) + row] = {CellKind::Number, values[r][c]};
        }
        return cells;
    }();
    for (const char *name : {"chart-lo.xls", "chart-cache.xls"}) {
        SCOPED_TRACE(name);
        QString error;
        const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture(name), error);
        ASSERT_TRUE(book) << error.toStdString();
        std::map<std::string, std::pair<CellKind, double>> read;
        for (const auto &[ref, cell] : ReadCells(*book, 0))
            read[ref] = {cell.Kind, cell.Number};
        EXPECT_EQ(read, expected);
    }
}

// Files that spreadsheet programs read as their source: the workbook stream of kinds-lo.xls in a file whose
// last sector is short, and with two formulas in the FORMULA records of older versions.
TEST(WorkbookReader, VariantsOfAnXlsFileReadAsTheFileItself)
{
    QString error;
    const std::unique_ptr<WorkbookReader> source = OpenWorkbook(Fixture("kinds-lo.xls"), error);
    ASSERT_TRUE(source) << error.toStdString();
    for (const char *name : {"short-sector.xls", "old-formula.xls"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture(name), error);
        ASSERT_TRUE(book) << error.toStdString();
        ASSERT_EQ(book->SheetNames(), source->SheetNames());
        for (int sheet = 0; sheet < source->SheetNames().size(); ++sheet) {
            SCOPED_TRACE(sheet);
            const auto expected = ReadCells(*source, sheet);
            const auto read = ReadCells(*book, sheet);
            ASSERT_EQ(read.size(), expected.size());
            for (const auto &[ref, cell] : expected) {
                SCOPED_TRACE(ref);
                ASSERT_TRUE(read.count(ref));
                EXPECT_EQ(read.at(ref).Kind, cell.Kind);
                EXPECT_EQ(read.at(ref).Number, cell.Number);
            }
        }
    }
}

// Cells as a file gives them, out of order and repeated: in order once each, the last of a place winning; a
// blank does not hide a cell; a place repeated a million times is kept once.
TEST(WorkbookReader, CollectedCellsComeInOrderOncePerPlace)
{
    using Cells = std::vector<SheetCell>;
    const auto number = [](int Row, int Column, double Value) {
        return SheetCell{Row, Column, CellKind::Number, Value};
    };
    const SheetCell blank{0, 0, CellKind::Blank, 0};
    const struct {
        const char *Name;
        Cells Given, Expected;
    } cases[] = {
        {"in order",
         {number(0, 0, 1), number(0, 2, 2), number(3, 1, 3)},
         {number(0, 0, 1), number(0, 2, 2), number(3, 1, 3)}},
        {"rows backwards",
         {number(2, 0, 1), number(1, 5, 2), number(0, 3, 3)},
         {number(0, 3, 3), number(1, 5, 2), number(2, 0, 1)}},
        {"repeated place",
         {number(0, 0, 1), number(0, 1, 2), number(0, 0, 3), number(0, 1, 4)},
         {number(0, 0, 3), number(0, 1, 4)}},
        {"repeated at once", {number(0, 0, 1), number(0, 0, 2)}, {number(0, 0, 2)}},
        {"blank after a value", {number(0, 0, 1), blank, number(0, 1, 2)}, {number(0, 0, 1), number(0, 1, 2)}},
        {"nothing", {}, {}},
    };
    const auto same = [](const Cells &x, const Cells &y) {
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](const SheetCell &a, const SheetCell &b) {
                   return a.Row == b.Row && a.Column == b.Column && a.Kind == b.Kind && a.Number == b.Number;
               });
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Cells cells{number(9, 9, 9)}; // what a reader's caller may have left in it
        SheetCellCollector collected(cells);
        for (const SheetCell &cell : c.Given)
            collected.Add(cell);
        collected.Finish();
        EXPECT_TRUE(same(cells, c.Expected));
    }
    Cells cells;
    SheetCellCollector collected(cells);
    for (int i = 0; i < 1'000'000; ++i)
        collected.Add(number(i % 2, 0, i));
    collected.Finish();
    EXPECT_TRUE(same(cells, {number(0, 0, 999998), number(1, 0, 999999)}));
}

TEST(WorkbookReader, SheetListsInMessagesStayShort)
{
    EXPECT_EQ(SheetNamesForMessage({U(u"Маягт"), QStringLiteral("3")}), U(u"Маягт, 3"));
    QStringList many;
    for (int i = 0; i < 100'000; ++i)
        many << QStringLiteral("Sheet%1").arg(i);
    many[1] = QString(100000, u'x');
    const QString message = SheetNamesForMessage(many);
    EXPECT_LT(message.size(), 300) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sheet0, xxx"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Sheet9"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Sheet10"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("100000"))) << message.toStdString();
}

// The lines lumir-cli workbook show prints: a number in the fewest digits that read back as the very same
// double, plain where that stays short.
TEST(WorkbookReader, CellLinesGiveNumbersThatReadBackExactly)
{
    const struct {
        SheetCell Cell;
        const char *Line;
    } cases[] = {
        {{0, 0, CellKind::Number, 125}, "A1\tnumber\t125"},
        {{4, 27, CellKind::Number, -12.5}, "AB5\tnumber\t-12.5"},
        {{0, 0, CellKind::Number, 0.1}, "A1\tnumber\t0.1"},
        {{0, 0, CellKind::Number, 0.1 + 0.2}, "A1\tnumber\t0.30000000000000004"},
        {{0, 0, CellKind::Number, 3000000000.0}, "A1\tnumber\t3000000000"},
        {{0, 0, CellKind::Number, 1234567890123456.0}, "A1\tnumber\t1234567890123456"},
        {{0, 0, CellKind::Number, 2999999993.25}, "A1\tnumber\t2999999993.25"},
        {{0, 0, CellKind::Number, 1e20}, "A1\tnumber\t1e+20"},
        {{0, 0, CellKind::Number, 1.7976931348623157e308}, "A1\tnumber\t1.7976931348623157e+308"},
        {{0, 0, CellKind::Number, 5e-324}, "A1\tnumber\t5e-324"},
        {{0, 0, CellKind::Number, 0.0001}, "A1\tnumber\t0.0001"},
        {{0, 0, CellKind::Number, 0}, "A1\tnumber\t0"},
        {{1, 1, CellKind::Date, 0}, "B2\tdate\t"},
        {{1, 1, CellKind::Text, 0}, "B2\ttext\t"},
        {{1, 1, CellKind::Boolean, 0}, "B2\tboolean\t"},
        {{1, 1, CellKind::Error, 0}, "B2\terror\t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        const QString line = SheetCellLine(c.Cell);
        EXPECT_EQ(line, QString::fromLatin1(c.Line));
        if (c.Cell.Kind == CellKind::Number) {
            const QByteArray digits = line.section(u'\t', 2).toLatin1();
            double back = 0;
            const auto [end, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), back);
            EXPECT_TRUE(ec == std::errc() && end == digits.constData() + digits.size());
            EXPECT_EQ(back, c.Cell.Number);
        }
    }
}

TEST(WorkbookReader, FormatFollowsTheExtension)
{
    EXPECT_EQ(WorkbookFormatOf(QStringLiteral("/a/b.XLS")), WorkbookFormat::Xls);
    EXPECT_EQ(WorkbookFormatOf(QStringLiteral("b.xlsx")), WorkbookFormat::Xlsx);
    EXPECT_EQ(WorkbookFormatOf(QStringLiteral("b.xlsm")), WorkbookFormat::Other);
    EXPECT_EQ(WorkbookFormatOf(QStringLiteral("xls")), WorkbookFormat::Other);
}

TEST(WorkbookReader, ColumnLettersAsSpreadsheetsName)
{
    const struct {
        int Number;
        const char *Letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(ColumnLetters(c.Number), QString::fromLatin1(c.Letters));
    }
}

// Texts are read only when asked for (the preview shows them; the import needs numbers only), from shared
// texts (LibreOffice, openpyxl, xlwt), inline texts (our own export) and Boolean and error values.
TEST(WorkbookReader, TextsWhenAskedFor)
{
    const struct {
        const char *File;
        std::vector<std::pair<const char *, const char16_t *>> Texts;
    } cases[] = {
        {"kinds-lo.xls", {{"A1", u"Маягт 1"}, {"A3", u"Үзүүлэлт"}, {"C8", u"текст"}, {"D8", u"TRUE"}, {"C9", u"#DIV/0!"}}},
        {"kinds-lo.xlsx", {{"A1", u"Маягт 1"}, {"A3", u"Үзүүлэлт"}, {"C8", u"текст"}, {"D8", u"TRUE"}, {"C9", u"#DIV/0!"}}},
        {"kinds-openpyxl.xlsx", {{"A1", u"Маягт 1"}, {"C8", u"текст"}, {"D8", u"TRUE"}}},
        {"kinds-xlwt.xls", {{"A1", u"Мөр"}, {"B4", u"текст"}, {"C4", u"TRUE"}}},
        {"beds.xls", {{"A1", u"Эмнэлгийн ор"}, {"D2", u"Эрэгтэй"}}},
        {"beds.xlsx", {{"A1", u"Эмнэлгийн ор"}, {"D2", u"Эрэгтэй"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        QString error;
        std::unique_ptr<WorkbookReader> book = OpenWorkbook(Fixture(c.File), error);
        ASSERT_TRUE(book) << error.toStdString();
        for (const auto &[ref, text] : c.Texts)
            EXPECT_TRUE(ReadCells(*book, 0)[ref].Text.isEmpty()) << ref;
        book->SetReadTexts(true);
        const auto cells = ReadCells(*book, 0);
        for (const auto &[ref, text] : c.Texts) {
            SCOPED_TRACE(ref);
            ASSERT_TRUE(cells.count(ref));
            EXPECT_TRUE(cells.at(ref).Text.startsWith(QString::fromUtf16(text))) << cells.at(ref).Text.toStdString();
        }
    }
}
