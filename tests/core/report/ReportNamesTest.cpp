/*
 * Checks the text builders for report field names, column sums, formula splitting and untitled row
 * names against exact expected strings.
 */
#include "report/ReportNames.h"

#include "foundation/NolCore.h"

#include <gtest/gtest.h>

using namespace lumir;

TEST(ReportNames, ColumnFieldsAndSums)
{
    // Field names pad to four digits, and 12345 keeps only 2345.
    EXPECT_EQ(ColumnFieldName(7), QStringLiteral("Column0007"));
    EXPECT_EQ(ColumnFieldName(12345), QStringLiteral("Column2345"));
    EXPECT_EQ(ColumnSumField(2), QStringLiteral("Sum(Column0002) as Column0002"));
    EXPECT_EQ(ColumnSumList(3), QStringLiteral("Sum(Column0001) as Column0001,Sum(Column0002) as Column0002,"
                                               "Sum(Column0003) as Column0003"));
    EXPECT_EQ(ColumnSumList(1), QStringLiteral("Sum(Column0001) as Column0001"));
    // A count of 0 still yields one entry, for Column0000, rather than an empty list.
    EXPECT_EQ(ColumnSumList(0), QStringLiteral("Sum(Column0000) as Column0000"));
    // Spaces inside the text are dropped, a number over the limit is clamped to it, 1a reads as 1,
    // and a limit of 0 fails an assertion.
    EXPECT_EQ(ColumnFieldFromText(QStringLiteral(" 1 2 "), 20), QStringLiteral("Column0012"));
    EXPECT_EQ(ColumnFieldFromText(QStringLiteral("99"), 20), QStringLiteral("Column0020"));
    EXPECT_EQ(ColumnFieldFromText(QStringLiteral("1a"), 20), QStringLiteral("Column0001"));
    EXPECT_THROW(ColumnFieldFromText(QStringLiteral("1"), 0), AssertionFailure);
}

TEST(ReportNames, SplitFormulaText)
{
    struct Case {
        QString text, head, rest;
    };
    const Case cases[] = {
        {QStringLiteral("a;b;c"), QStringLiteral("a"), QStringLiteral("b;c")},
        {QStringLiteral("abc"), QStringLiteral("abc"), QString()},
        {QStringLiteral(";rest"), QString(), QStringLiteral("rest")},
        {QStringLiteral("abc;"), QStringLiteral("abc"), QString()},
        {QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        QString t = c.text, head;
        // The text before the first ';' moves into head and the remainder, without that ';', stays
        // in t; a text with no ';' goes wholly to head.
        SplitFormulaText(t, head);
        EXPECT_EQ(head, c.head) << c.text.toStdString();
        EXPECT_EQ(t, c.rest) << c.text.toStdString();
    }
}

TEST(ReportNames, UntitledRowsKeepTheirWholeNumber)
{
    // Row numbers pad to three digits but are never cut, so 1000 and 12345 appear whole.
    const std::pair<int, const char16_t *> cases[] = {
        {1, u"Мөр - 001"}, {42, u"Мөр - 042"}, {999, u"Мөр - 999"}, {1000, u"Мөр - 1000"}, {12345, u"Мөр - 12345"}};
    for (const auto &[row, title] : cases)
        EXPECT_EQ(UntitledRowName(row), QString::fromUtf16(title)) << row;
}
