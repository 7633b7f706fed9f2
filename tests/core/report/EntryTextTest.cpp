/*
 * Tests reading typed and pasted cell text into values, showing values as text, and pasting a
 * tab-separated block into an entry grid. Reading accepts the given decimal separator or a point
 * and drops grouping spaces; any value beyond 1E16 in size is refused. Pasting reads the whole
 * block first and changes nothing if any piece is refused.
 */
#include "report/EntryText.h"

#include <gtest/gtest.h>

using namespace lumir;

namespace {
QString U(const char16_t *s) { return QString::fromUtf16(s); }
// Stands for an empty cell, which is distinct from a typed 0.
constexpr std::nullopt_t Empty = std::nullopt;
} // namespace

TEST(EntryText, TypedNumbersWithEitherSeparatorAndGrouping)
{
    // A point is taken whatever the separator, a comma only when it is the separator; blank text
    // is accepted but gives no value.
    const struct {
        const char16_t *Text;
        char16_t Decimal;
        bool Ok;
        std::optional<double> Value;
    } cases[] = {
        {u"12", u',', true, 12},          {u"12.5", u',', true, 12.5},       {u"12,5", u',', true, 12.5},
        {u"1 234 567,25", u',', true, 1234567.25},
        {u"1\u00a0234", u'.', true, 1234}, {u"1\u202f234.5", u'.', true, 1234.5},
        {u"  -7 ", u'.', true, -7},       {u"1e3", u'.', true, 1000},        {u"", u'.', true, Empty},
        {u"   ", u',', true, Empty},      {u"12,5", u'.', false, Empty},     {u"abc", u'.', false, Empty},
        {u"1.2.3", u'.', false, Empty},   {u"5%", u'.', false, Empty},       {u"1E999", u'.', false, Empty},
        {u"١٢", u'.', false, Empty},      {u"--1", u'.', false, Empty},
        // The value bound: 1E16 either way is still taken, anything beyond is refused.
        {u"1E16", u'.', true, 1e16},      {u"-10 000 000 000 000 000", u',', true, -1e16},
        {u"1.0000000000001E16", u'.', false, Empty}, {u"-1.7E308", u'.', false, Empty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(U(c.Text).toStdString());
        const EntryValue v = ReadEntryValue(U(c.Text), QChar(c.Decimal));
        EXPECT_EQ(v.Ok, c.Ok);
        EXPECT_EQ(v.Value, c.Value);
    }
}

TEST(EntryText, ValuesShowWithFifteenDigitsAndWholeNumbersBare)
{
    EXPECT_EQ(EntryValueText(Empty), QString());
    EXPECT_EQ(EntryValueText(0.0), QStringLiteral("0"));
    EXPECT_EQ(EntryValueText(42.0), QStringLiteral("42"));
    EXPECT_EQ(EntryValueText(-0.5), QStringLiteral("-0.5"));
    // 0.1 + 0.2 is 0.30000000000000004 as a double; shown with 15 significant digits it reads 0.3.
    EXPECT_EQ(EntryValueText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(EntryValueText(123456789012345.0), QStringLiteral("123456789012345"));
}

TEST(EntryText, PasteFillsFromTheCellClippedAtTheEdges)
{
    EntryGrid grid(3, 3);
    grid.SetValue(3, 3, 9);
    // Copied from a spreadsheet: CR LF lines, a trailing line break, an empty cell, grouping and a comma.
    const PasteBlock block = ReadPasteBlock(U(u"1\t2\t3\r\n4\t\t1 000,5\r\n7\t8\t9\r\n"), QLatin1Char(','));
    ASSERT_TRUE(block.Ok);
    ASSERT_EQ(block.Rows.size(), 3u);
    // Pasted at row 2, column 2, only the block's first two rows and columns fit, so the grouped 1
    // 000,5 falls outside. The block's empty cell lands on (3,3) and clears the 9 there, so (3,3)
    // counts as changed.
    const auto changed = PasteInto(grid, 2, 2, block);
    // Only the 2 x 2 part that falls inside the form arrives.
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{2, 2}, {2, 3}, {3, 2}, {3, 3}}));
    // Copied text gives one newline-ended line per row, with cells separated by tabs and empty
    // cells as nothing.
    EXPECT_EQ(CopyBlockText(grid, 1, 1, 3, 3), QStringLiteral("\t\t\n\t1\t2\n\t4\t\n"));
}

TEST(EntryText, PasteWithTextIsRefusedWhole)
{
    const PasteBlock block = ReadPasteBlock(U(u"1\t2\n3\tнийт\n"), QLatin1Char('.'));
    EXPECT_FALSE(block.Ok);
    // BadRow and BadColumn count from 1 within the block.
    EXPECT_EQ(block.BadRow, 2);
    EXPECT_EQ(block.BadColumn, 2);
    EXPECT_EQ(block.BadText, U(u"нийт"));
    EntryGrid grid(2, 2);
    grid.SetValue(1, 1, 5);
    // A refused block changes no cell, so the 5 stays.
    EXPECT_TRUE(PasteInto(grid, 1, 1, block).empty());
    EXPECT_EQ(grid.Cell(1, 1), 5.0);
    EXPECT_TRUE(RefusedValueText(block.BadText).contains(U(u"нийт")));
}

TEST(EntryText, APasteWithANumberBeyondTheBoundIsRefusedAndSaysSo)
{
    const PasteBlock block = ReadPasteBlock(U(u"1\t2\n3\t1,7e308\n"), QLatin1Char(','));
    EXPECT_FALSE(block.Ok);
    EXPECT_EQ(block.BadText, U(u"1,7e308"));
    EXPECT_TRUE(RefusedValueText(block.BadText).startsWith(U(u"Хэт их тоо")));
    EXPECT_TRUE(RefusedValueText(U(u"abc")).startsWith(U(u"Тоо биш")));
}
