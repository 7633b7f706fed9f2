// The import core on workbooks written by LibreOffice, openpyxl and xlwt (tests/data/workbooks).
#include "report/ExcelImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumir;

namespace {

QString U(const char16_t *s) { return QString::fromUtf16(s); }
QString Fixture(const char *Name) { return QStringLiteral(LUMIR_TEST_DATA "/workbooks/") + QString::fromUtf8(Name); }

// Row by row, as the form's rows.
using Rows = std::vector<std::vector<double>>;

void ExpectGrid(const EntryGrid &Grid, const Rows &Expected)
{
    ASSERT_EQ(Grid.Rows(), static_cast<int>(Expected.size()));
    for (int r = 1; r <= Grid.Rows(); ++r) {
        ASSERT_EQ(Grid.Columns(), static_cast<int>(Expected[r - 1].size()));
        for (int c = 1; c <= Grid.Columns(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            const double want = Expected[r - 1][c - 1];
            ASSERT_FALSE(Grid.IsEmpty(r, c));
            EXPECT_NEAR(Grid.Value(r, c), want, std::abs(want) * 1e-14);
        }
    }
}

} // namespace

TEST(ExcelImport, ThresholdIsThreeQuartersRoundedHalfToEvenLessOne)
{
    const struct {
        int Count, Threshold;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {6, 3}, {10, 7}, {14, 9}, {1000, 749}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Count);
        EXPECT_EQ(ExcelImport::Threshold(c.Count), c.Threshold);
    }
}

// The cell kinds of a unit's workbook as the import takes them: the number itself, cached formula values,
// 0 for text, Boolean, error and date cells.
TEST(ExcelImport, LibreOfficeWorkbooksArriveWhole)
{
    for (const char *name : {"kinds-lo.xls", "kinds-lo.xlsx"}) {
        SCOPED_TRACE(name);
        EntryGrid values(6, 3);
        values.SetValue(4, 2, 99); // overwritten by the Boolean's 0
        ImportResult result;
        QString error;
        ASSERT_TRUE(ImportWorkbook(Fixture(name), QString(), values, result, error)) << error.toStdString();
        EXPECT_EQ(result.SheetName, U(u"Маягт"));
        EXPECT_EQ(result.Column, 2); // B holds the row numbers
        EXPECT_EQ(result.Row, 4);    // row 4 the column numbers
        EXPECT_EQ(result.Filled, 13);
        ExpectGrid(values, {{125, -7, 118},
                            {12.5, 3000000000.0, 3000000012.5},
                            {values.Value(3, 1), 0.25, values.Value(3, 3)},
                            {0, 0, 0},
                            {0, 0, 25},
                            {values.Value(6, 1), 2999999993.25, values.Value(6, 3)}});
        EXPECT_NEAR(values.Value(3, 1), 1234567890123456.0, 5);
        EXPECT_NEAR(values.Value(6, 1), 1234567890123590.0, 10);
    }
}

TEST(ExcelImport, CsvConvertedByLibreOfficeKeepsItsFormulaTotals)
{
    for (const char *name : {"form-csv.xls", "form-csv.xlsx"}) {
        SCOPED_TRACE(name);
        EntryGrid values(4, 3);
        ImportResult result;
        QString error;
        ASSERT_TRUE(ImportWorkbook(Fixture(name), QStringLiteral("1"), values, result, error)) << error.toStdString();
        ExpectGrid(values, {{10, -7, 3},
                            {12.5, 3000000000.0, 3000000012.5},
                            {values.Value(3, 1), 0.25, values.Value(3, 3)},
                            {values.Value(4, 1), 2999999993.25, values.Value(4, 3)}});
        EXPECT_NEAR(values.Value(4, 1), 1234567890123478.5, 10);
    }
}

// The block lies right of column D and below row 9, so that the preview (the form's size and a few more rows
// and columns) holds only one of its column numbers: that is too little to be sure of a numbering, and the
// sheet is refused rather than read with its last columns as 0.
TEST(ExcelImport, ABlockMostlyBeyondThePreviewIsNotTaken)
{
    const struct {
        const char *File;
        QString Sheet;
    } cases[] = {{"kinds-lo.xlsx", U(u"Шилжсэн")}, {"kinds-lo.xls", QStringLiteral("2")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.File << " " << c.Sheet.toStdString());
        EntryGrid values(6, 3);
        ImportResult result;
        QString error;
        EXPECT_FALSE(ImportWorkbook(Fixture(c.File), c.Sheet, values, result, error));
        EXPECT_EQ(result.Column, 6); // F: the row numbers are in view
        EXPECT_EQ(result.Row, 0);
        EXPECT_TRUE(error.contains(U(u"баганын дугаар"))) << error.toStdString();
        EXPECT_TRUE(values.IsEmpty(1, 1));
    }
}

// A sheet without the form's numbering is not read at all: nothing is assumed, the values stay, and the
// reason says what is missing.
TEST(ExcelImport, SheetsWithoutABlockAreRefusedAndChangeNothing)
{
    const struct {
        const char *File;
        QString Sheet;
    } cases[] = {{"kinds-lo.xlsx", U(u"Тайлбар")}, {"empty-lo.xls", QString()}, {"empty-openpyxl.xlsx", QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.File << " " << c.Sheet.toStdString());
        EntryGrid values(6, 3);
        values.SetValue(2, 2, 42);
        ImportResult result;
        QString error;
        EXPECT_FALSE(ImportWorkbook(Fixture(c.File), c.Sheet, values, result, error));
        EXPECT_TRUE(error.contains(U(u"мөрийн дугаар"))) << error.toStdString();
        EXPECT_TRUE(error.contains(U(u"баганын дугаар"))) << error.toStdString();
        EXPECT_EQ(values.Value(2, 2), 42);
        EXPECT_TRUE(values.IsEmpty(1, 1));
    }
}

namespace {
// A sheet from a picture: rows from sheet row 1, columns from A; NaN is a blank cell, a value a number.
std::vector<SheetCell> Sheet(const std::vector<std::vector<double>> &Picture)
{
    std::vector<SheetCell> cells;
    for (int r = 0; r < int(Picture.size()); ++r)
        for (int c = 0; c < int(Picture[std::size_t(r)].size()); ++c)
            if (const double v = Picture[std::size_t(r)][std::size_t(c)]; !std::isnan(v))
                cells.push_back({r, c, CellKind::Number, v});
    return cells;
}
constexpr double _ = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Where the numbering stands decides where each value is read, for a form of 3 rows and 3 columns.
TEST(ExcelImport, TheNumberingsPlaceTheBlock)
{
    const struct {
        const char *What;
        std::vector<std::vector<double>> Picture;
        int NumberColumn, NumberRow; // where the numberings were found, 0: not
        Rows Values;                 // empty: refused
    } cases[] = {
        {"the paper form's layout",
         {{_, _, _, _, _}, {_, _, 1, 2, 3}, {_, 1, 11, 12, 13}, {_, 2, 21, 22, 23}, {_, 3, 31, 32, 33}},
         2, 2, {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}}},
        {"a blank row between the column numbers and the values",
         {{_, _, 1, 2, 3}, {_, _, _, _, _}, {_, 1, 11, 12, 13}, {_, 2, 21, 22, 23}, {_, 3, 31, 32, 33}},
         2, 1, {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}}},
        {"row numbers left of a title column",
         {{_, _, _, 1, 2, 3}, {1, _, _, 11, 12, 13}, {2, _, _, 21, 22, 23}, {3, _, _, 31, 32, 33}},
         1, 1, {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}}},
        {"a first row of values is no column numbering",
         {{_, _, 3, 7, 1}, {_, 1, 3, 7, 1}, {_, 2, 5, 5, 5}, {_, 3, 9, 9, 9}}, 2, 0, {}},
        {"plain values without any numbering", {{4, 8, 15}, {16, 23, 42}, {7, 7, 7}}, 0, 0, {}},
        {"row numbers counting the other way", {{_, 1, 2, 3}, {3, 5, 5, 5}, {2, 5, 5, 5}, {1, 5, 5, 5}}, 0, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ExcelImport import;
        import.Prepare(3, 3);
        import.ShowSheet(Sheet(c.Picture));
        EXPECT_EQ(import.RowNumberColumn(), c.NumberColumn);
        EXPECT_EQ(import.ColumnNumberRow(), c.NumberRow);
        EXPECT_EQ(import.Found(), !c.Values.empty());
        EXPECT_EQ(import.MissingText().isEmpty(), import.Found());
        if (c.Values.empty())
            continue;
        EntryGrid values(3, 3);
        EXPECT_EQ(import.FillGrid(values), 9);
        ExpectGrid(values, c.Values);
    }
}

// A number beyond the value bound anywhere in the form's cells stops the import; one outside the form does not.
TEST(ExcelImport, ANumberBeyondTheBoundIsNamedAndImportsNothing)
{
    const double huge = 1.7e308;
    const struct {
        const char *What;
        std::vector<std::vector<double>> Picture;
        QString Error;
    } cases[] = {
        {"in the form's last cell", {{_, _, 1, 2}, {_, 1, 11, 12}, {_, 2, 21, -huge}}, U(u"2-р мөр, 2-р баганын")},
        {"right of the form", {{_, _, 1, 2, _}, {_, 1, 11, 12, huge}, {_, 2, 21, 22, _}}, QString()},
        {"just within", {{_, _, 1, 2}, {_, 1, 1e16, 12}, {_, 2, 21, -1e16}}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ExcelImport import;
        import.Prepare(2, 2);
        import.ShowSheet(Sheet(c.Picture));
        ASSERT_TRUE(import.Found());
        EXPECT_EQ(import.BoundError().isEmpty(), c.Error.isEmpty()) << import.BoundError().toStdString();
        EXPECT_TRUE(import.BoundError().contains(c.Error));
    }
}

TEST(ExcelImport, ASecondUseShowsNothingUntilASheetIsShown)
{
    ExcelImport import;
    import.Prepare(2, 2);
    import.ShowSheet(Sheet({{_, 1, 2}, {1, 7, 8}, {2, 9, 10}}));
    ASSERT_TRUE(import.Found());
    EXPECT_EQ(import.EventGetCellValue(1, 1), 7);
    EXPECT_EQ(import.BlockCells(), 4);
    EXPECT_EQ(import.Text(2, 2), QStringLiteral("7"));
    // The preview is emptied: no block is shown, so nothing can be imported from it.
    import.Prepare(2, 2);
    EXPECT_EQ(import.PreviewRows(), 3);
    EXPECT_FALSE(import.Found());
    EXPECT_EQ(import.BlockCells(), 0);
}

TEST(ExcelImport, SheetByNumberOrName)
{
    const QStringList names{U(u"Маягт"), QStringLiteral("3"), U(u"Тайлбар")};
    const struct {
        QString Wanted;
        int Sheet; // -1: refused
    } cases[] = {{QString(), 0}, {QStringLiteral("2"), 1}, {QStringLiteral("3"), 1}, {U(u"Тайлбар"), 2},
                 {QStringLiteral("0"), -1}, {QStringLiteral("4"), -1}, {U(u"маягт"), -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Wanted.toStdString());
        QString error;
        const std::optional<int> sheet = FindImportSheet(names, c.Wanted, error);
        EXPECT_EQ(sheet.value_or(-1), c.Sheet);
        EXPECT_EQ(error.isEmpty(), c.Sheet >= 0);
    }
    QString error;
    EXPECT_FALSE(FindImportSheet({}, QString(), error));
    // A workbook with very many sheets: the message names a few and the count.
    QStringList many;
    for (int i = 1; i <= 100000; ++i)
        many << QStringLiteral("S%1").arg(i);
    EXPECT_FALSE(FindImportSheet(many, QStringLiteral("x"), error));
    EXPECT_LT(error.size(), 300);
    EXPECT_TRUE(error.contains(QStringLiteral("100000"))) << error.toStdString();
}

// Chart sheets keep their tab's number but are never chosen: by default the first worksheet is, and naming a
// chart sheet is refused with the reason.
TEST(ExcelImport, AChartSheetIsNeverTheImportedSheet)
{
    const QStringList names{U(u"Диаграм"), U(u"Маягт"), U(u"График"), U(u"Тайлбар")};
    const std::vector<bool> charts{true, false, true, false};
    const struct {
        QString Wanted;
        int Sheet; // -1: refused
        const char16_t *Reason;
    } cases[] = {{QString(), 1, u""},
                 {QStringLiteral("2"), 1, u""},
                 {QStringLiteral("4"), 3, u""},
                 {QStringLiteral("1"), -1, u"«Диаграм» бол диаграмын хуудас"},
                 {U(u"График"), -1, u"«График» бол диаграмын хуудас"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Wanted.toStdString());
        QString error;
        EXPECT_EQ(FindImportSheet(names, c.Wanted, error, charts).value_or(-1), c.Sheet);
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.Reason))) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.Sheet >= 0);
    }
    QString error;
    EXPECT_FALSE(FindImportSheet(QStringList{U(u"Диаграм")}, QString(), error, std::vector<bool>{true}));
    EXPECT_TRUE(error.contains(U(u"зөвхөн диаграмын хуудас"))) << error.toStdString();
}

TEST(ExcelImport, AFileThatCannotBeReadChangesNothing)
{
    for (const char *name : {"bomb-lying.xlsx", "entities.xlsx", "truncated.xls", "kinds-lo.ods"}) {
        SCOPED_TRACE(name);
        EntryGrid values(2, 2);
        values.SetValue(1, 1, 5);
        ImportResult result;
        QString error;
        EXPECT_FALSE(ImportWorkbook(Fixture(name), QString(), values, result, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(name))) << error.toStdString();
        EXPECT_EQ(values.Value(1, 1), 5);
        EXPECT_TRUE(values.IsEmpty(2, 2));
    }
}
