// The import core on workbooks written by LibreOffice, openpyxl and xlwt (tests/data/workbooks).
#include "report/ExcelImport.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The block lies right of column D and below row 9: the form's last columns and rows fall outside the
// preview and import as 0; a sheet without numbers finds no block and imports 0.
TEST(ExcelImport, ShiftedBlockAndSheetsWithoutABlock)
{
    const struct {
        const char *File;
        QString Sheet;
        int Column, Row;
        Rows Values;
    } cases[] = {
        {"kinds-lo.xlsx", U(u"Шилжсэн"), 6, 12, {{101, 0, 0}, {201, 0, 0}, {301, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"kinds-lo.xls", QStringLiteral("2"), 6, 12, {{101, 0, 0}, {201, 0, 0}, {301, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"kinds-lo.xlsx", U(u"Тайлбар"), 0, 0, Rows(6, std::vector<double>(3, 0))},
        {"empty-lo.xls", QString(), 0, 0, Rows(6, std::vector<double>(3, 0))},
        {"empty-openpyxl.xlsx", QString(), 0, 0, Rows(6, std::vector<double>(3, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.File << " " << c.Sheet.toStdString());
        EntryGrid values(6, 3);
        ImportResult result;
        QString error;
        ASSERT_TRUE(ImportWorkbook(Fixture(c.File), c.Sheet, values, result, error)) << error.toStdString();
        EXPECT_EQ(result.Column, c.Column);
        EXPECT_EQ(result.Row, c.Row);
        ExpectGrid(values, c.Values);
    }
}

TEST(ExcelImport, NoSheetShownImportsZerosAndKeepsTheLastBlock)
{
    ExcelImport import;
    import.Prepare(2, 2);
    import.ShowSheet({{0, 0, CellKind::Number, 1}, {1, 0, CellKind::Number, 1}, {1, 1, CellKind::Number, 7}});
    EXPECT_EQ(import.VolColumn, 1);
    EXPECT_EQ(import.VolRow, 1);
    EXPECT_EQ(import.EventGetCellValue(1, 1), 7);
    EXPECT_EQ(import.Text(2, 2), QStringLiteral("7"));
    // A second use: the preview is emptied, the block's place stays, every value is 0.
    import.Prepare(2, 2);
    EXPECT_EQ(import.PreviewRows(), 3);
    EXPECT_EQ(import.VolColumn, 1);
    EntryGrid values(2, 2);
    values.SetValue(1, 1, 5);
    EXPECT_EQ(import.FillGrid(values), 0);
    ExpectGrid(values, {{0, 0}, {0, 0}});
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
