// Last year beside this year: which cells the comparison warns about, how the warnings and tooltips read,
// and which ratios a run may set.
#include "report/PreviousYear.h"

#include "GridFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace lumir;

// gtest looks for PrintTo beside the type, so it is declared in Qt's namespace; failed comparisons
// then show QString values as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {
using test::Cells;
using test::Empty;
using test::MakeGrid;

// Builds a QString from a UTF-16 literal, so the Cyrillic messages need no source-encoding
// conversion.
QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// This and Last are the two years' values of one cell; Expected is empty when no warning may come,
// and Name becomes the test's name, so it must stay a valid identifier.
struct CellCase {
    const char *Name;
    std::optional<double> This;
    std::optional<double> Last;
    double Ratio;
    std::optional<ChangeKind> Expected;
};

class OneCell : public testing::TestWithParam<CellCase> {};
} // namespace

TEST_P(OneCell, WarnsByTheRule)
{
    const CellCase &c = GetParam();
    // Each case compares two one-cell grids, so at most one warning can come back, and it must
    // carry both values unchanged.
    const std::vector<PreviousYearWarning> warnings =
        ComparePreviousYear(MakeGrid({{c.This}}), MakeGrid({{c.Last}}), c.Ratio);
    if (!c.Expected) {
        EXPECT_TRUE(warnings.empty());
        return;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Kind, *c.Expected);
    EXPECT_EQ(warnings[0].This, c.This);
    EXPECT_EQ(warnings[0].Last, c.Last);
}

// The change is measured against the size of last year's value and warns only when strictly over
// the ratio: 150 after 100 is exactly 0.5 and passes, 150.5 gives 0.505 and jumps. -160 after -100
// is 0.6, and a flip from -100 to 100 is 2. Zero and empty count alike, so -5 after 0 is Appeared.
INSTANTIATE_TEST_SUITE_P(
    PreviousYear, OneCell,
    testing::Values(CellCase{"BothEmpty", Empty, Empty, 0.5, std::nullopt},
                    CellCase{"ZeroAndEmptyAreAlike", 0.0, Empty, 0.5, std::nullopt},
                    CellCase{"Unchanged", 100.0, 100.0, 0.5, std::nullopt},
                    CellCase{"ExactlyTheRatioUp", 150.0, 100.0, 0.5, std::nullopt},
                    CellCase{"ExactlyTheRatioDown", 50.0, 100.0, 0.5, std::nullopt},
                    CellCase{"JustOverTheRatio", 150.5, 100.0, 0.5, ChangeKind::Jump},
                    CellCase{"HalvedAndMore", 49.0, 100.0, 0.5, ChangeKind::Jump},
                    CellCase{"SmallerRatio", 111.0, 100.0, 0.1, ChangeKind::Jump},
                    CellCase{"LargerRatio", 290.0, 100.0, 2.0, std::nullopt},
                    CellCase{"NegativeUsesMagnitude", -160.0, -100.0, 0.5, ChangeKind::Jump},
                    CellCase{"NegativeWithin", -140.0, -100.0, 0.5, std::nullopt},
                    CellCase{"SignFlip", 100.0, -100.0, 0.5, ChangeKind::Jump},
                    CellCase{"AppearedFromEmpty", 5.0, Empty, 0.5, ChangeKind::Appeared},
                    CellCase{"AppearedFromZero", -5.0, 0.0, 0.5, ChangeKind::Appeared},
                    CellCase{"DisappearedToEmpty", Empty, 100.0, 0.5, ChangeKind::Disappeared},
                    // A drop to 0 is no more than a ratio of 1 allows, yet a value gone is always named.
                    CellCase{"DisappearedWhateverTheRatio", 0.0, 100.0, 5.0, ChangeKind::Disappeared}),
    [](const testing::TestParamInfo<CellCase> &Info) { return Info.param.Name; });

TEST(PreviousYear, ComparesOnlyCellsBothFormsHaveInRowOrder)
{
    // This year's form has a third row and a third column that last year's lacked: no warning for them.
    const EntryGrid now = MakeGrid({{1, 10, 7}, {Empty, 300, 7}, {9, 9, 9}});
    const EntryGrid last = MakeGrid({{1, 1}, {4, 100}});
    // Only the overlap is compared: (1,2) goes from 1 to 10, (2,1) loses its 4 and (2,2) triples,
    // while (1,1) is unchanged; warnings come row by row, then column by column.
    const std::vector<PreviousYearWarning> w = ComparePreviousYear(now, last, 0.5);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(std::pair(w[0].Row, w[0].Column), std::pair(1, 2));
    EXPECT_EQ(std::pair(w[1].Row, w[1].Column), std::pair(2, 1));
    EXPECT_EQ(w[1].Kind, ChangeKind::Disappeared);
    EXPECT_EQ(std::pair(w[2].Row, w[2].Column), std::pair(2, 2));
    // Last year's larger form: its extra cells are not this year's.
    EXPECT_TRUE(ComparePreviousYear(MakeGrid({{1}}), MakeGrid({{1, 5}, {6, 7}}), 0.5).empty());
}

TEST(PreviousYear, LinesAndTipsNameBothValues)
{
    const EntryGrid now = MakeGrid({{150.5, 2, Empty}});
    const EntryGrid last = MakeGrid({{100, Empty, -4}});
    // Each line gives the position, both values with an empty cell written as empty, and the
    // change, here (150.5 - 100) / 100 = +50.5%.
    EXPECT_EQ(PreviousYearWarningTexts(ComparePreviousYear(now, last, 0.5)),
              (QStringList{U(u"Анхааруулга: 1-р мөр, 1-р багана: энэ онд 150.5, өмнөх онд 100 (+50.5%)"),
                           U(u"Анхааруулга: 1-р мөр, 2-р багана: энэ онд 2, өмнөх онд хоосон (шинээр гарсан)"),
                           U(u"Анхааруулга: 1-р мөр, 3-р багана: энэ онд хоосон, өмнөх онд -4 (алга болсон)")}));
    // The tip measures against last year's magnitude, (-6 - -4) / 4 = -50.0%, and shows a dash
    // when last year is empty.
    EXPECT_EQ(PreviousYearTip(-6.0, -4.0), U(u"Энэ он: -6\nӨмнөх он: -4\nӨөрчлөлт: -50.0%"));
    EXPECT_EQ(PreviousYearTip(3.0, Empty), U(u"Энэ он: 3\nӨмнөх он: хоосон\nӨөрчлөлт: —"));
    // An empty value counts as 0, so going from 8 to empty is (0 - 8) / 8 = -100%.
    EXPECT_EQ(ChangePercent(Empty, 8.0), -100.0);
}

// A last-year value near zero (one typed as 1e-320 is stored as it is) gave "+inf%": a change too large to
// write is written as "more than a million per cent", either way.
TEST(PreviousYear, AChangeTooLargeToWriteSaysMoreThanAMillionPerCent)
{
    // 10001 after 1 is exactly +1000000% and still written, while 10002 gives 1000100% and becomes
    // the bound. The sign of the change, not of last year's value, picks > or <, as 1e16 after
    // -1e-300 shows.
    const struct {
        double This, Last;
        const char16_t *Change;
    } cases[] = {
        {1e16, 1e-320, u">+1000000%"}, {-1e16, 1e-320, u"<-1000000%"}, {1e16, -1e-300, u">+1000000%"},
        {10001, 1, u"+1000000.0%"},    {10002, 1, u">+1000000%"},      {9999.5, 1, u"+999850.0%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Change).toStdString());
        const QStringList lines =
            PreviousYearWarningTexts(ComparePreviousYear(MakeGrid({{c.This}}), MakeGrid({{c.Last}}), 0.5));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QLatin1Char('(') + QString::fromUtf16(c.Change) + QLatin1Char(')')))
            << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("inf")));
        // The tip ends with the same change text as the warning line.
        EXPECT_TRUE(PreviousYearTip(c.This, c.Last).endsWith(QString::fromUtf16(c.Change)));
    }
}

TEST(PreviousYear, RatioIsAPositiveShareOrPercentage)
{
    // A ratio must be positive and finite; surrounding spaces are allowed and a trailing percent
    // sign divides by 100, so 25% is 0.25, while zero, negatives, inf, nan and a lone % are
    // refused.
    const struct {
        const char *Text;
        std::optional<double> Ratio;
    } cases[] = {{"0.5", 0.5},          {" 25% ", 0.25},        {"2", 2.0},
                 {"0", std::nullopt},   {"-0.5", std::nullopt}, {"", std::nullopt},
                 {"abc", std::nullopt}, {"inf", std::nullopt},  {"nan", std::nullopt},
                 {"%", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(ReadChangeRatio(QString::fromLatin1(c.Text)), c.Ratio) << c.Text;
}
