/*
 * Tests the NolCore text helpers with fixed inputs and literal expectations, often as tables of
 * cases looped with the input printed on failure. Covered are the case-folding tables, trimming
 * and blank removal, zero padding, range limits, the two number parsers, sentence and title case,
 * and date parts. The last test checks that the hidden-character refusal and the one-line escaping
 * agree character for character.
 */
#include "foundation/NolCore.h"

#include <gtest/gtest.h>

using namespace lumir;

namespace {
// Builds a QString from a UTF-16 literal, reading up to the first zero unit, so Cyrillic text
// stays readable in the source.
QString U(const char16_t *s) { return QString::fromUtf16(s); }
} // namespace

TEST(NolCore, CaseTableFoldsMongolianAndLatin1ButNotOtherCyrillic)
{
    // Mongolian letters such as ө and ү fold both ways along with the common Cyrillic letters.
    EXPECT_EQ(TextUpper(U(u"өвөр үүрэг ёс")), U(u"ӨВӨР ҮҮРЭГ ЁС"));
    EXPECT_EQ(TextLower(U(u"ӨВӨР ҮҮРЭГ ЁС Abc")), U(u"өвөр үүрэг ёс abc"));
    EXPECT_EQ(LowCaseChar(0x00D7), 0x00F7); // the multiplication sign folds onto the division sign
    EXPECT_EQ(UpCaseChar(0x00FF), 0x00DF);  // not U+0178
    EXPECT_EQ(UpCaseChar(0x00B8), 0x00A8);
    EXPECT_EQ(LowCaseChar(0x00AA), 0x00BA);
    EXPECT_EQ(LowCaseChar(0x00AF), 0x00BF);
    EXPECT_EQ(LowCaseChar(0x0404), 0x0404); // other Cyrillic letters stay
    EXPECT_EQ(UpCaseChar(0x0456), 0x0456);
    // The two tables are inverses of each other on everything they map.
    for (char16_t c = 0; c < 0x0500; ++c) {
        const char16_t lower = LowCaseChar(c);
        if (lower != c) {
            // The character is printed as a number, so a failure names the code point that broke
            // the inverse property.
            EXPECT_EQ(UpCaseChar(lower), c) << int(c);
        }
    }
}

TEST(NolCore, TrimAndSpaces)
{
    EXPECT_EQ(TextTrim(U(u"\t\r\n  ab c \n\t")), U(u"ab c"));
    // Control characters below a blank are trimmed like blanks, so a text made only of them
    // becomes empty.
    EXPECT_EQ(TextTrim(U(u" \x01\x1F ")), QString());
    EXPECT_EQ(DropSpaces(U(u" a b\tc ")), U(u"ab\tc"));
    EXPECT_EQ(TrimLower(U(u"  ADMIN ")), U(u"admin"));
    EXPECT_EQ(PackUpper(U(u"Server name")), U(u"SERVERNAME"));
    // The text is trimmed and wrapped in single quotes; the inner apostrophe stays single.
    EXPECT_EQ(QuoteText(U(u" O'Neil ")), U(u"'O'Neil'"));
    EXPECT_EQ(LastChar(QString()), char16_t(0));
    EXPECT_EQ(LastChar(U(u"ab")), u'b');
    // Positions are one-based and give the first match; 0 means the character was not found.
    EXPECT_EQ(CharPos(u'b', U(u"abcb")), 2);
    EXPECT_EQ(CharPos(u'x', U(u"abc")), 0);
    EXPECT_EQ(RepeatChar(u'0', 3), U(u"000"));
    EXPECT_EQ(RepeatChar(u'0', 0), QString());
    // A zero character repeats to an empty text, just like a zero count.
    EXPECT_EQ(RepeatChar(0, 3), QString());
}

TEST(NolCore, ZeroFill)
{
    struct Case {
        int value, width;
        const char16_t *expected;
    };
    // ZeroFill keeps the last width characters after padding with zeros: 12345 at width 4 gives
    // "2345", 1000 at width 3 gives "000", and -5 is padded as the text "-5" to "00-5".
    const Case cases[] = {
        {7, 4, u"0007"}, {12345, 4, u"2345"}, {-5, 4, u"00-5"}, {0, 6, u"000000"}, {1000, 3, u"000"}, {42, 2, u"42"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZeroFill(c.value, c.width), U(c.expected)) << c.value << " width " << c.width;
}

TEST(NolCore, RangeLimitAndCheck)
{
    EXPECT_EQ(RangeLimit(0, 1, 5), 1);
    EXPECT_EQ(RangeLimit(9, 1, 5), 5);
    EXPECT_EQ(RangeLimit(3, 1, 5), 3);
    EXPECT_TRUE(RangeCheck(5, 1, 5));
    EXPECT_FALSE(RangeCheck(0, 1, 5));
    // FAIL returns from the test rather than throwing, so the catch cannot swallow it; the test
    // fails only when RangeLimit does not throw.
    try {
        RangeLimit(1, 5, 1);
        FAIL() << "Max below Min must fail";
    } catch (const AssertionFailure &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Assertion failure")));
    }
}

TEST(NolCore, TextToInt)
{
    struct Case {
        const char16_t *text;
        int expected;
    };
    // Blanks are dropped first (" 1 2 3 " gives 123). Signs, decimal points, exponents, tabs,
    // empty text and values above 2147483647 all give 0.
    const Case cases[] = {
        {u"123", 123},        {u" 1 2 3 ", 123},     {u"12.5", 0},  {u"-5", 0},      {u"2147483647", 2147483647},
        {u"2147483648", 0},   {u"", 0},              {u"1E3", 0},   {u"abc", 0},     {u"007", 7},
        {u"1\t2", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToInt(U(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
    // Only a capital E counts as part of a number, even a trailing one.
    EXPECT_TRUE(IsNumberText(U(u"1.5E")));
    EXPECT_FALSE(IsNumberText(U(u"1e5")));
    EXPECT_FALSE(IsNumberText(QString()));
}

TEST(NolCore, DigitsToInt)
{
    struct Case {
        const char16_t *text;
        int expected;
    };
    // Empty text gives -1 and text without digits gives 0. A single run of digits gives its value;
    // digits split over several runs give -1, as for "a1b2" or a dotted date.
    const Case cases[] = {
        {u"", -1}, {u"abc", 0}, {u"мөр 12-р", 12}, {u"12", 12}, {u"2021.05.12", -1}, {u"a1b2", -1}, {u"  7  ", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DigitsToInt(U(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(NolCore, SentenceAndTitleCase)
{
    // The text is trimmed, its first letter is raised and the rest lowered; blank-only input
    // becomes empty.
    EXPECT_EQ(SentenceCase(U(u"   ЕРӨНХИЙ эмч")), U(u"Ерөнхий эмч"));
    EXPECT_EQ(SentenceCase(U(u"   ")), QString());
    // Words start after a hyphen, a dot or a comma as well as after a blank, and the outer blanks
    // are trimmed.
    EXPECT_EQ(TitleCase(U(u" бат-ЭРДЭНЭ болд.дорж,анар ")), U(u"Бат-Эрдэнэ Болд.Дорж,Анар"));
    EXPECT_EQ(TitleCase(QString()), QString());
}

TEST(NolCore, DateParts)
{
    EXPECT_EQ(MonthOfDate(QDate(2021, 12, 31)), 12);
    EXPECT_EQ(YearOfDate(QDate(2021, 12, 31)), 2021);
}

// The one check of a text a user gives the program to keep, and the one way a stored text is written on one
// line of a listing: what the check refuses is exactly what the listing writes as an escape, so a stored text
// can neither break a line of the change log nor look like another text.
TEST(NolCore, HiddenCharactersAreRefusedAndWrittenAsEscapes)
{
    const struct {
        const char *What;
        QString Text;
        bool Refused;
        QString OneLine;
    } cases[] = {
        {"line feed", U(u"Клиник\n2026-12-13"), true, U(u"Клиник\\n2026-12-13")},
        {"carriage return", U(u"a\rb"), true, U(u"a\\rb")},
        {"tab", U(u"a\tb"), true, U(u"a\\tb")},
        {"other control", U(u"a\u001Bb\u007F"), true, U(u"a\\u001Bb\\u007F")},
        {"C1 control (NEL)", U(u"a\u0085b"), true, U(u"a\\u0085b")},
        {"line separator", U(u"a\u2028b"), true, U(u"a\\u2028b")},
        {"paragraph separator", U(u"a\u2029b"), true, U(u"a\\u2029b")},
        {"zero-width space", U(u"erd\u200Bmin"), true, U(u"erd\\u200Bmin")},
        {"zero-width joiner", U(u"a\u200Db"), true, U(u"a\\u200Db")},
        {"right-to-left override", U(u"\u202Eabc"), true, U(u"\\u202Eabc")},
        {"isolate", U(u"\u2067abc\u2069"), true, U(u"\\u2067abc\\u2069")},
        {"soft hyphen", U(u"a\u00ADb"), true, U(u"a\\u00ADb")},
        {"byte order mark", U(u"a\uFEFFb"), true, U(u"a\\uFEFFb")},
        {"Hangul filler", U(u"a\u3164b"), true, U(u"a\\u3164b")},
        {"tag letter (outside the first plane)", U(u"a\U000E0041"), true, U(u"a\\U000E0041")},
        {"lone surrogate", QString(QChar(0xD800)), true, U(u"\\uD800")},
        {"backslash is written doubled, not refused", U(u"a\\nb"), false, U(u"a\\\\nb")},
        {"Mongolian, Latin, blanks and signs", U(u"Өвөрхангай, «Эмнэлэг» №2 (A-1)"), false,
         U(u"Өвөрхангай, «Эмнэлэг» №2 (A-1)")},
        {"no-break space and a letter outside the first plane", U(u"a\u00A0b \U0001D400"), false,
         U(u"a\u00A0b \U0001D400")},
    };
    for (const auto &c : cases) {
        // Tags every failure in this pass with the case's label.
        SCOPED_TRACE(c.What);
        EXPECT_EQ(HasHiddenCharacter(c.Text), c.Refused);
        // An empty result means the text is accepted; otherwise the message starts with the field
        // name and a blank.
        const QString problem = StoredTextProblem(QStringLiteral("Нэр"), c.Text);
        EXPECT_EQ(!problem.isEmpty(), c.Refused) << problem.toStdString();
        if (c.Refused) {
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Нэр "))) << problem.toStdString();
        }
        EXPECT_EQ(OneLineText(c.Text), c.OneLine);
        // Whatever the input, the one-line form never holds a line feed.
        EXPECT_FALSE(OneLineText(c.Text).contains(QLatin1Char('\n')));
    }
    // NUL is tested apart because a NUL inside a char16_t literal would end the text that U reads.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_TRUE(StoredTextProblem(QStringLiteral("Нэр"), withNul).contains(QStringLiteral("NUL")));
    EXPECT_EQ(OneLineText(withNul), QStringLiteral("a\\u0000b"));
}
