/*
 * Checks how ReportInfo clamps its fields and how the formula evaluator NuFormulaCalc behaves. In
 * each worked example, one reused calculator must agree on five things: the result, Value(), the
 * result's text from NumberToText, that text read back by ReadNumberText, and the validity and
 * kept text expected afterwards. Further tests pin down that sums stay in long double while
 * products are rounded to 15 significant digits. They also check that errors throw
 * FormulaArithmeticError and leave the value 0, that IntValue rounds halves to even and saturates,
 * that a new thread computes alike, and that deep nesting is handled.
 */
#include "report/ClassReport.h"
#include "report/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <thread>

using namespace lumir;

namespace {
QString U(const char16_t *s) { return QString::fromUtf16(s); }

// Reads a result text back through the same reader the worker-thread test uses, failing the test
// if it cannot be read. Latin-1 is enough because the texts are digits, a sign and a point.
long double Parse(const QString &Text)
{
    const QByteArray latin = Text.toLatin1();
    long double v = 0;
    EXPECT_TRUE(ReadNumberText(latin.constData(), latin.constData() + latin.size(), v)) << Text.toStdString();
    return v;
}

struct CalcCase {
    const char16_t *Formula;
    const char16_t *Kept; // ValueText afterwards; null when it equals the formula
    const char16_t *Result;
    // What Formula() must return afterwards: false when the text had an error.
    bool Ok;
};
} // namespace

TEST(ReportInfo, CleanAssignAndLimits)
{
    ReportInfo info;
    EXPECT_EQ(info.Key(), 0);
    EXPECT_EQ(info.Title(), U(u"Хоосон"));
    EXPECT_EQ(info.Row(), 1);
    EXPECT_EQ(info.Column(), 1);

    // A negative key is kept as given, unlike the row and column.
    info.SetKey(-7);
    info.SetTitle(U(u"\t 1-р маягт  \r\n"));
    // The row is clamped to 1..1000 and the column to 1..200: 5000 gives 1000, 0 gives 1, -3 gives
    // 1 and 201 gives 200.
    info.SetRow(5000);
    info.SetColumn(0);
    EXPECT_EQ(info.Key(), -7);
    EXPECT_EQ(info.Title(), U(u"1-р маягт"));
    EXPECT_EQ(info.Row(), 1000);
    EXPECT_EQ(info.Column(), 1);
    info.SetRow(-3);
    info.SetColumn(201);
    EXPECT_EQ(info.Row(), 1);
    EXPECT_EQ(info.Column(), 200);

    ReportInfo copy;
    // Assigning from null leaves the default title in place.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Title(), U(u"Хоосон"));
    copy.Assign(&info);
    EXPECT_EQ(copy.Key(), -7);
    EXPECT_EQ(copy.Title(), U(u"1-р маягт"));
    EXPECT_EQ(copy.Row(), 1);
    EXPECT_EQ(copy.Column(), 200);
    // Clean restores the defaults, even the column that was 200.
    copy.Clean();
    EXPECT_EQ(copy.Title(), U(u"Хоосон"));
    EXPECT_EQ(copy.Column(), 1);
}

TEST(NuFormulaCalc, StartsEmptyAndValid)
{
    NuFormulaCalc calc;
    EXPECT_EQ(calc.Value(), 0);
    EXPECT_TRUE(calc.Formula());
    EXPECT_EQ(calc.ValueText(), QString());
}

TEST(NuFormulaCalc, WorkedExamples)
{
    // A worked case: 2/3 prints as 0.666666666666667, 15 significant digits. That rounding is why
    // 1/3*3 gives 0.999999999999999, since the 15-digit 1/3 is multiplied by 3.
    const CalcCase cases[] = {
        {u"", u"0", u"0", true},
        {u"   ", u"0", u"0", true},
        {u"10 - 2 * 3", u"10-2*3", u"4", true},
        {u"2+3*4-5/5", nullptr, u"13", true},
        {u"2*3+4*5", nullptr, u"26", true},
        {u"8/2/2", nullptr, u"2", true},
        {u"(1+2)*(3+4)", nullptr, u"21", true},
        {u"-(2+3)*2", nullptr, u"-10", true},
        {u"2*-(3)", nullptr, u"-6", true},
        {u"5-2*-3", nullptr, u"11", true},
        {u"8/-2", nullptr, u"-4", true},
        {u"--5", nullptr, u"5", true},
        {u"1e3", u"1E3", u"1000", true},
        {u"1E+2*3", nullptr, u"300", true},
        {u"2/3", nullptr, u"0.666666666666667", true},
        {u"1/3*3", nullptr, u"0.999999999999999", true},
        {u"3*1/3", nullptr, u"1", true},
        {u"2(3)", nullptr, u"23", true},
        {u"(2)(3)", nullptr, u"23", true},
        {u"5(0-3)", nullptr, u"2", true},
        {u"(1+2", u"0", u"0", false},
        {u"3+", nullptr, u"3", false},
        {u"2**3", nullptr, u"2", false},
        {u"3+4^2", nullptr, u"7", false},
        {u"1.2.3+1", nullptr, u"1", false},
        // The left operand of * and / is the number at the end of what was gathered, with its sign when
        // nothing but a sign (or the start) stands before it.
        {u"10-2*3", nullptr, u"4", true},
        {u"-2*3", nullptr, u"-6", true},
        {u"2+-5*2", nullptr, u"-8", true},
        {u"3+1E-5*2", nullptr, u"3.00002", true},
        {u"1E-3*1E3", nullptr, u"1", true},
        {u"1 2", u"12", u"12", true},
        {u"-(-(-(4)))", nullptr, u"-4", true},
        {u"2*(3*(4+1))/-(5)", nullptr, u"-6", true},
        {u"6/-(2)*3", nullptr, u"-9", true},
        // A bracket that stops on an error still gives what it gathered; the scan around it goes on.
        {u"(3+4^2)+1", nullptr, u"8", false},
        {u"2*E3", nullptr, u"0", false},
        {u"1E", nullptr, u"0", false},
        {u"1E5000+2", nullptr, u"2", false},
        // Text that yields no number: empty brackets, a leading ")", letter, "*" or "/".
        {u"()", nullptr, u"0", false},
        {u"2+()", nullptr, u"2", false},
        {u")1(", nullptr, u"0", false},
        {u"abc", u"ABC", u"0", false},
        {u"*3+5", nullptr, u"0", false},
        {u"/2", nullptr, u"0", false},
        {u"4+(*3)", nullptr, u"4", false},
        // Only ordinary spaces vanish; other blanks and non-Latin letters are errors and keep their case.
        {u"1\t+2", nullptr, u"1", false},
        {u"1+\u00A02", nullptr, u"1", false},
        {u"1+а", nullptr, u"1", false},
    };
    // One calculator serves every case, so nothing from a previous case may leak into the next.
    NuFormulaCalc calc;
    for (const CalcCase &c : cases) {
        const QString formula = U(c.Formula);
        SCOPED_TRACE(formula.toStdString());
        const long double result = calc.Calculate(formula);
        EXPECT_EQ(result, calc.Value());
        EXPECT_EQ(NumberToText(result), U(c.Result));
        // The text from NumberToText must read back to exactly the result, so no digit is lost
        // between the two.
        EXPECT_EQ(result, Parse(U(c.Result)));
        EXPECT_EQ(calc.Formula(), c.Ok);
        EXPECT_EQ(calc.ValueText(), c.Kept ? U(c.Kept) : formula);
    }
}

namespace {
void ExpectExactSums()
{
    NuFormulaCalc calc;
    // Compared with the long double sum, which differs from the double sum on the next line.
    EXPECT_EQ(calc.Calculate(U(u"0.1+0.2")), 0.1L + 0.2L);
    EXPECT_NE(calc.Value(), (long double)(0.1 + 0.2)); // not a double sum
    EXPECT_EQ(NumberToText(calc.Value()), U(u"0.3"));
    // A product goes through its 15-digit text, a sum does not.
    EXPECT_EQ(calc.Calculate(U(u"0.1*1+0.2*1")), 0.1L + 0.2L);
    EXPECT_EQ(calc.Calculate(U(u"1/3")), Parse(U(u"0.333333333333333")));
    EXPECT_EQ(calc.Calculate(U(u"1/3+0")), Parse(U(u"0.333333333333333")));
    EXPECT_EQ(calc.Calculate(U(u"1.0000000000000001+0")), 1.0000000000000001L); // sums are not rounded
    EXPECT_NE(calc.Value(), 1.0L);
    EXPECT_EQ(calc.Calculate(U(u"12345678901234567")), 12345678901234567.0L);
    // The same 17-digit number stays exact as it stands, but multiplied by 1 it is rounded to 15
    // significant digits: 12345678901234567 becomes 12345678901234600.
    EXPECT_EQ(calc.Calculate(U(u"12345678901234567*1")), 12345678901234600.0L);
}
} // namespace

TEST(NuFormulaCalc, SumsStayExactInExtendedPrecision) { ExpectExactSums(); }

// Windows starts a new thread with the x87 unit rounding to 53 bits, and a save checks its report on such a
// thread: there the sums, the numbers read and the overflow must come out as on the main thread.
TEST(NuFormulaCalc, AWorkerThreadComputesAsTheMainThreadDoes)
{
    std::thread worker([] {
        // The same checks as on the main thread, run on the fresh thread.
        ExpectExactSums();
        for (const auto &[text, value] : {std::pair{"0.1", 0.1L}, std::pair{"1234567.891", 1234567.891L}}) {
            long double read = 0;
            EXPECT_TRUE(ReadNumberText(text, text + std::strlen(text), read));
            EXPECT_EQ(read, value) << text;
        }
        NuFormulaCalc calc;
        // Overflow has to be detected on this thread as well.
        EXPECT_THROW(calc.Calculate(U(u"1E4000*1E4000")), FormulaArithmeticError);
    });
    worker.join();
}

TEST(NuFormulaCalc, ArithmeticErrorsAreRaised)
{
    struct Case {
        const char16_t *Formula;
        FormulaArithmeticError::Kind Kind;
        bool Ok; // ValueOk afterwards
    };
    // 1E308*10 and (1E200*1E200)/1E300 overflow although a long double could hold the values, so
    // overflow is judged against a narrower range, even for an intermediate product. Ok is false
    // only where a syntax error (1.2.3) precedes the division.
    const Case cases[] = {
        {u"2/0", FormulaArithmeticError::Kind::DivisionByZero, true},
        {u"0/0", FormulaArithmeticError::Kind::DivisionByZero, true},
        {u"5/(1-1)", FormulaArithmeticError::Kind::DivisionByZero, true},
        {u"5/-(0)", FormulaArithmeticError::Kind::DivisionByZero, true},
        {u"1+2*3/0.0", FormulaArithmeticError::Kind::DivisionByZero, true},
        {u"1.2.3*1+1/0", FormulaArithmeticError::Kind::DivisionByZero, false},
        {u"1E4000*1E4000", FormulaArithmeticError::Kind::Overflow, true},
        {u"1E4000/1E-4000", FormulaArithmeticError::Kind::Overflow, true},
        {u"(1E4932*9)", FormulaArithmeticError::Kind::Overflow, true},
        {u"1E4932+1E4932", FormulaArithmeticError::Kind::Overflow, true},
        {u"-1E4932-1E4932", FormulaArithmeticError::Kind::Overflow, true},
        {u"1E308*10", FormulaArithmeticError::Kind::Overflow, true},
        {u"1.7E308+1.7E308", FormulaArithmeticError::Kind::Overflow, true},
        {u"(1E200*1E200)/1E300", FormulaArithmeticError::Kind::Overflow, true},
    };
    NuFormulaCalc calc;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Formula).toStdString());
        // Gives a nonzero value first, so the check that an error leaves 0 proves the value was
        // reset.
        calc.Calculate(U(u"7"));
        std::optional<FormulaArithmeticError::Kind> raised;
        try {
            calc.Calculate(U(c.Formula));
        } catch (const FormulaArithmeticError &e) {
            raised = e.Reason();
            // what() must hold the UTF-8 of Message(), so code that catches std::exception gets
            // the same text.
            EXPECT_EQ(QString::fromUtf8(e.what()), e.Message());
            EXPECT_FALSE(e.Message().isEmpty());
        }
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(*raised, c.Kind);
        EXPECT_EQ(calc.Value(), 0);
        EXPECT_EQ(calc.Formula(), c.Ok);
    }
    // The evaluator stays usable after an error.
    EXPECT_EQ(calc.Calculate(U(u"2*3")), 6);
    EXPECT_TRUE(calc.Formula());
}

TEST(NuFormulaCalc, IntValueRoundsHalvesToEven)
{
    struct Case {
        const char16_t *Formula;
        int Expected;
    };
    // 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 1E20 saturates to INT_MAX, and the invalid "(1"
    // gives 0.
    const Case cases[] = {{u"2.5", 2},         {u"3.5", 4},          {u"-2.5", -2},     {u"2.4999", 2},
                          {u"-7.6", -8},       {u"1E20", INT_MAX},   {u"-1E20", INT_MIN}, {u"2147483647", INT_MAX},
                          {u"-2147483648", INT_MIN}, {u"(1", 0}};
    NuFormulaCalc calc;
    for (const Case &c : cases) {
        calc.Calculate(U(c.Formula));
        EXPECT_EQ(calc.IntValue(), c.Expected) << QString::fromUtf16(c.Formula).toStdString();
    }
}

TEST(NuFormulaCalc, DeepBracketsAndLongTextsDoNotExhaustTheStack)
{
    const int depth = 200000;
    // 200000 opening brackets around 1+2, closed again and times 2, give 6.
    const QString nested = QString(depth, u'(') + QStringLiteral("1+2") + QString(depth, u')') + QStringLiteral("*2");
    NuFormulaCalc calc;
    EXPECT_EQ(calc.Calculate(nested), 6);
    EXPECT_TRUE(calc.Formula());

    QString sum;
    // Each repetition adds 1 + 2*3 = 7, so 100000 of them plus the final 0 give 700000.
    for (int i = 0; i < 100000; ++i)
        sum += QStringLiteral("1+2*(3)+");
    sum += QStringLiteral("0");
    EXPECT_EQ(calc.Calculate(sum), 700000);
    EXPECT_TRUE(calc.Formula());
}
