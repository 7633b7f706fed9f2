// One caption rule for every grid and workbook, and the grid writer read back by our own import: whatever a
// grid holds, the workbook it writes fills the same form with the same values.
#include "report/ExcelImport.h"
#include "report/GridCaption.h"
#include "report/ReportWorkbook.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

using namespace lumir;

namespace {
QString U(const char16_t *s) { return QString::fromUtf16(s); }
} // namespace

TEST(GridCaption, TheTitleLevelsMakeBandLinesAndNumber)
{
    const struct {
        const char16_t *Title;
        int Number;
        const char16_t *Band, *Lower, *OneLine;
    } cases[] = {
        {u"Орны тоо", 1, u"Орны тоо", u"1", u"Орны тоо 1"},
        {u"Хэвтэн эмчлүүлэгч|Эрэгтэй", 2, u"Хэвтэн эмчлүүлэгч", u"Эрэгтэй\n2", u"Хэвтэн эмчлүүлэгч Эрэгтэй 2"},
        {u"Нас|0-4|Эрэгтэй", 12, u"Нас", u"0-4\nЭрэгтэй\n12", u"Нас 0-4 Эрэгтэй 12"},
        {u"|Эмэгтэй", 3, u"", u"Эмэгтэй\n3", u"Эмэгтэй 3"},
        {u"", 7, u"", u"Column0007", u"Column0007"}, // no title: the field name, no number
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Title).toStdString());
        const GridCaption caption = GridCaptionOf(c.Number, QString::fromUtf16(c.Title));
        EXPECT_EQ(caption.Band, QString::fromUtf16(c.Band));
        EXPECT_EQ(caption.Lower(), QString::fromUtf16(c.Lower));
        EXPECT_EQ(caption.OneLine(), QString::fromUtf16(c.OneLine));
        EXPECT_EQ(caption.Number, c.Number);
    }
}

TEST(ReportWorkbook, SheetNamesASpreadsheetAccepts)
{
    const struct {
        const char16_t *Title, *Sheet;
    } cases[] = {
        {u"Өвчлөл (ӨҮ-2)", u"Өвчлөл (ӨҮ-2)"},
        {u"a/b:c[d]*?\\", u"a b c d"},
        {u"'Тайлан'", u"Тайлан"},
        {u"  ''  ", u"Тайлан"},
        {u"мөр\u0001\u200Bнэр", u"мөр  нэр"},
        {u"Нэгдсэн бүртгэл (туршилтын том маягт)", u"Нэгдсэн бүртгэл (туршилтын том"},
        {u"123456789012345678901234567890'x", u"123456789012345678901234567890"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Title).toStdString());
        EXPECT_EQ(WorkbookSheetName(QString::fromUtf16(c.Title)), QString::fromUtf16(c.Sheet));
    }
}

// Grids of several shapes (one cell, titled and untitled columns, bands, empty cells, fractions, negative and
// large numbers) written by the grid writer and imported into a form of the same size.
TEST(ReportWorkbook, AGridWrittenReadsBackIntoTheSameForm)
{
    struct Shape {
        const char *What;
        int Rows, Columns;
        QStringList ColumnTitles;
    };
    const Shape shapes[] = {
        {"one cell", 1, 1, {U(u"Бүгд")}},
        {"bands and untitled columns", 6, 5,
         {U(u"Орны тоо"), U(u"Хэвтэн|Эрэгтэй"), U(u"Хэвтэн|Эмэгтэй"), QString(), U(u"Ор хоног")}},
        {"two rows, no titles at all", 2, 3, {}},
        {"a tall form", 120, 4, {U(u"A"), U(u"B"), U(u"C"), U(u"D")}},
    };
    QTemporaryDir dir;
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.What);
        EntryGrid grid(shape.Rows, shape.Columns);
        QStringList rowTitles;
        for (int r = 1; r <= shape.Rows; ++r) {
            rowTitles << (r % 3 == 0 ? QString() : QStringLiteral("Мөр %1").arg(r));
            for (int c = 1; c <= shape.Columns; ++c) {
                const int k = r * 31 + c * 7;
                if (k % 5 == 0 && shape.Rows * shape.Columns > 1)
                    continue; // an empty cell
                grid.SetValue(r, c, k % 4 == 0 ? -k / 8.0 : k % 3 == 0 ? 123456789012.25 + k : double(k));
            }
        }
        const QString path = dir.filePath(QStringLiteral("%1.xlsx").arg(QString::fromUtf8(shape.What)));
        QString error;
        ASSERT_TRUE(WriteReportWorkbook(path, QStringLiteral("Маягт"), rowTitles, shape.ColumnTitles, grid, error))
            << error.toStdString();

        // The titles are inline texts of the sheet, as a preview shows them.
        std::unique_ptr<WorkbookReader> book = OpenWorkbook(path, error);
        ASSERT_TRUE(book) << error.toStdString();
        book->SetReadTexts(true);
        std::vector<SheetCell> cells;
        ASSERT_TRUE(book->ReadSheet(0, 5, 3, cells, error)) << error.toStdString();
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front().Text, QStringLiteral("Тайлан")); // A1
        const auto a4 = std::find_if(cells.begin(), cells.end(), [](const SheetCell &c) { return c.Row == 3 && c.Column == 0; });
        ASSERT_NE(a4, cells.end());
        EXPECT_EQ(a4->Text, QStringLiteral("Мөр 1"));

        EntryGrid back(shape.Rows, shape.Columns);
        ImportResult found;
        ASSERT_TRUE(ImportWorkbook(path, QString(), back, found, error)) << error.toStdString();
        EXPECT_EQ(found.Column, 2); // B
        EXPECT_EQ(found.Row, 3);
        for (int r = 1; r <= shape.Rows; ++r)
            for (int c = 1; c <= shape.Columns; ++c) {
                SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
                // An empty cell imports as 0.
                EXPECT_EQ(back.Value(r, c), grid.IsEmpty(r, c) ? 0.0 : grid.Value(r, c));
            }
    }
}
