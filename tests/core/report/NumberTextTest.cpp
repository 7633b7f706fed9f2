/*
 * Checks the number text routines against the standard library and against each other. They write
 * a long double as at most fifteen significant digits in a general format, read a whole text or a
 * delimited run back, and write a double as plain exact text. The helpers below wrap the buffer
 * and pointer interfaces in std::string. LibraryRead and LibraryRounded15 give the reference
 * values that the randomized tests compare with, under fixed seeds so a failure repeats.
 */
#include "report/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

using namespace lumir;

namespace {
std::string Write(long double X)
{
    // WriteNumberText fills the buffer and returns the count of characters written, which sizes
    // the string; the randomized test checks that no text exceeds the capacity.
    char buf[NumberTextCapacity];
    return std::string(buf, WriteNumberText(X, buf));
}

// The general library conversion, which the fast paths must match digit for digit. MinGW's from_chars for
// long double goes through double; its strtold reads in full extended precision.
long double LibraryRead(const std::string &Text)
{
    long double v = 0;
    const char *first = Text.data();
    // from_chars takes no leading sign, so the sign is stripped here for both branches and
    // reapplied on return; a leading '+' simply drops away.
    if (*first == '-' || *first == '+')
        ++first;
#ifdef __MINGW32__
    char *end = nullptr;
    v = std::strtold(first, &end);
    // Both branches require the whole text to be consumed, so a character the library would stop
    // before fails the test instead of being ignored.
    EXPECT_EQ(end, Text.data() + Text.size()) << Text;
#else
    const auto r = std::from_chars(first, Text.data() + Text.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == Text.data() + Text.size()) << Text;
#endif
    return Text[0] == '-' ? -v : v;
}

long double LibraryRounded15(long double X)
{
    char buf[64];
    // Scientific format with 14 digits after the point gives 15 significant digits, e.g. 2/3
    // becomes 6.66666666666667e-01, and reading that back yields x correctly rounded to 15 digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::scientific, 14);
    return LibraryRead(std::string(buf, r.ptr));
}

bool Read(const std::string &Text, long double &Value)
{
    return ReadNumberText(Text.data(), Text.data() + Text.size(), Value);
}
} // namespace

TEST(NumberText, WritesFifteenDigitsInTheGeneralFormat)
{
    struct Case {
        long double Value;
        const char *Text;
    };
    // Plain notation holds from 1E-5 up to 15 integer digits; beyond that an upper-case E is used
    // with no plus sign or leading zeros. Rounding comes before that choice: 999999999999999.5
    // carries to 1E15, and 0.0000099999999999999999 rounds up to 0.00001, which is plain again.
    const Case cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.0L, "1"},
        {-1.5L, "-1.5"},
        {100.0L, "100"},
        {1234.5L, "1234.5"},
        {0.1L, "0.1"},
        {2.0L / 3.0L, "0.666666666666667"},
        {-2.0L / 3.0L, "-0.666666666666667"},
        {1.0L / 3.0L * 3.0L, "1"},
        {999999999999999.0L, "999999999999999"},
        {999999999999999.4L, "999999999999999"},
        {999999999999999.5L, "1E15"},
        {1e15L, "1E15"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {0.00001L, "0.00001"},
        {0.000012345L, "0.000012345"},
        {0.0000099L, "9.9E-6"},
        {0.0000099999999999999999L, "0.00001"},
        {1e-20L, "1E-20"},
        {-1.25e-300L, "-1.25E-300"},
        {1e300L, "1E300"},
        {1e4000L, "1E4000"},
        {-1.5e-4000L, "-1.5E-4000"},
        {std::numeric_limits<long double>::max(), "1.18973149535723E4932"},
        {std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951"},
        // Exact ties go to the even neighbour.
        {100000000000000.5L, "100000000000000"},
        {100000000000001.5L, "100000000000002"},
        {1234567890123456.0L * 10, "1.23456789012346E16"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Write(c.Value), c.Text) << double(c.Value);
}

TEST(NumberText, FastWritingMatchesTheLibraryConversion)
{
    std::mt19937_64 random(20210615);
    auto check = [](long double x) {
        const std::string text = Write(x);
        ASSERT_LE(text.size(), NumberTextCapacity);
        // Equality with the 15-digit reference checks every written digit, the rounding and the
        // exponent at once.
        EXPECT_EQ(LibraryRead(text), LibraryRounded15(x)) << text;
        // No trailing zeros after a point, no bare point.
        const auto point = text.find('.');
        if (point != std::string::npos) {
            const auto mantissaEnd = text.find('E') == std::string::npos ? text.size() : text.find('E');
            EXPECT_NE(text[mantissaEnd - 1], '0') << text;
            EXPECT_NE(text[mantissaEnd - 1], '.') << text;
        }
    };
    for (int i = 0; i < 50000; ++i) {
        // Setting the top bit keeps every mantissa at 64 significant bits, so the values are
        // long-tailed rounding cases rather than short ones.
        const auto mantissa = random() | (std::uint64_t(1) << 63);
        const int exponent = int(random() % 400) - 264; // about 1E-60 ... 1E41
        long double x = std::ldexp((long double)mantissa, exponent);
        if (random() & 1)
            x = -x;
        check(x);
        // Decimal fractions, the values cells and products really hold.
        const long double decimal = (long double)(random() % 100000000000000000ULL) /
                                    (long double)std::pow(10.0L, (long double)(random() % 25));
        check(decimal);
        // Rounding through double and dividing by 3 give values whose digits run on past fifteen,
        // so rounding is exercised on decimal-looking numbers too.
        check((long double)double(decimal));
        check(decimal / 3);
    }
}

TEST(NumberText, ReadsOnlyWholeNumbers)
{
    struct Case {
        const char *Text;
        bool Ok;
        long double Value;
    };
    // Only upper-case E starts an exponent, a sign may stand at the front and right after E, and
    // at most one point is allowed. The number must fill the text, so 1 2 fails. 1E4932 is still
    // finite while 1E5000 is refused, yet a zero mantissa takes any exponent.
    const Case cases[] = {
        {"0", true, 0},
        {"12", true, 12},
        {"+12", true, 12},
        {"-12", true, -12},
        {"1.5", true, 1.5L},
        {".5", true, 0.5L},
        {"5.", true, 5},
        {"2E5", true, 2e5L},
        {"1E-3", true, 1e-3L},
        {"1E+3", true, 1e3L},
        {"0.1", true, 0.1L},
        {"0.666666666666667", true, 0.666666666666667L},
        {"0000000000000000000000000001.5", true, 1.5L},
        {"12345678901234567890123", true, 12345678901234567890123.0L},
        {"0.00000000000000000000000000000000001", true, 1e-35L},
        {"0E999999999999", true, 0},
        {"1E4932", true, 1e4932L},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"E5", false, 0},
        {"1E", false, 0},
        {"1E+", false, 0},
        {"1.2.3", false, 0},
        {"1E5E3", false, 0},
        {"--1", false, 0},
        {"1e3", false, 0},
        {"1 2", false, 0},
        {"1E5000", false, 0},
        {"1E999999999999", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that a successful read really stores its value.
        long double v = -1;
        EXPECT_EQ(Read(c.Text, v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}

TEST(NumberText, ReadsARunAsTheFormulaScannerDelimitsIt)
{
    struct Case {
        const char16_t *Text;
        std::size_t End; // where the run stops
        bool Ok;
        long double Value;
    };
    // The run spans digits, points, E and a sign right after E; a leading sign or bracket ends it
    // at once, leaving unary signs to the scanner. pos still stops after a refused run, as 1.2.3+1
    // ends at 5, and a refused run sets the value to 0, replacing the -1.
    const Case cases[] = {
        {u"12+3", 2, true, 12},
        {u"1E-3*2", 4, true, 1e-3L},
        {u"1E+-3", 3, false, 0},
        {u"1.2.3+1", 5, false, 0},
        {u"1E5E-3)", 6, false, 0},
        {u"2E.5", 4, false, 0},
        {u"E5", 2, false, 0},
        {u".", 1, false, 0},
        {u"+1", 0, false, 0},
        {u")", 0, false, 0},
        {u"5.(", 2, true, 5},
        {u"0.50", 4, true, 0.5L},
        {u"123456789012345678901234567890", 30, true, 123456789012345678901234567890.0L},
    };
    for (const Case &c : cases) {
        const std::u16string text(c.Text);
        std::size_t pos = 0;
        long double value = -1;
        EXPECT_EQ(ReadNumberRun(text.data(), pos, text.size(), value), c.Ok) << int(c.End);
        EXPECT_EQ(pos, c.End);
        EXPECT_EQ(value, c.Value) << int(c.End);
    }
    // The same from the middle of a text of bytes.
    const std::string bytes = "2*0.25-1";
    // Starting at 2 reads 0.25 and stops at 6, before the '-', which does not follow an E and so
    // belongs to the formula.
    std::size_t pos = 2;
    long double value = 0;
    EXPECT_TRUE(ReadNumberRun(bytes.data(), pos, bytes.size(), value));
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(value, 0.25L);
}

TEST(NumberText, FastReadingMatchesTheLibraryConversion)
{
    std::mt19937_64 random(4932);
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        // Up to 22 digits, a point in two texts of three and an exponent in half of them; a lone
        // point is turned into 0 since it is no number.
        const int digits = 1 + int(random() % 22);
        for (int d = 0; d < digits; ++d)
            text += char('0' + random() % 10);
        if (random() % 3)
            text.insert(random() % (text.size() + 1), 1, '.');
        if (text == ".")
            text = "0";
        if (random() % 2) {
            text += 'E';
            text += std::to_string(int(random() % 80) - 40);
        }
        long double fast = 0;
        ASSERT_TRUE(Read(text, fast)) << text;
        EXPECT_EQ(fast, LibraryRead(text)) << text;
        // Whatever we write, we read back to the same 15 digits.
        EXPECT_EQ(Write(fast), Write(LibraryRead(Write(fast)))) << text;
    }
}

TEST(NumberText, PlainTextIsExactAndNeverAnExponent)
{
    // PlainNumberText takes a double and writes digits that read back to it exactly, in full
    // positional form: 1e20 spells out all 21 digits and 0.1 + 0.2 needs 17.
    const struct {
        double Value;
        const char *Text;
    } cases[] = {
        {298503.5, "298503.5"},
        {3635544.25, "3635544.25"},
        {0.000001, "0.000001"},
        {-7, "-7"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000"},
        {123456789012345.67, "123456789012345.67"},
        {-0.0, "0"},
        {5e-324, nullptr},
    };
    // The smallest denormal has no fixed expected text; it only has to avoid an exponent and read
    // back exactly.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        const QString text = PlainNumberText(c.Value);
        if (c.Text) {
            EXPECT_EQ(text.toStdString(), c.Text);
        }
        EXPECT_FALSE(text.contains(QLatin1Char('e'), Qt::CaseInsensitive));
        EXPECT_EQ(text.toDouble(), c.Value); // reads back exactly
    }
    // Infinity and NaN have no plain form and give an empty string.
    EXPECT_TRUE(PlainNumberText(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_TRUE(PlainNumberText(std::nan("")).isEmpty());
}
