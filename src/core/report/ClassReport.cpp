#include "ClassReport.h"

#include "NumberText.h"
#include "foundation/ExtendedPrecision.h"
#include "foundation/NolCore.h"

#include <climits>
#include <cmath>
#include <limits>

namespace lumir {

void ReportInfo::Clean()
{
    ValueKey = 0;
    ValueTitle = QStringLiteral("Хоосон");
    ValueRow = 1;
    ValueColumn = 1;
}

void ReportInfo::Assign(const ReportInfo *Value)
{
    if (Value)
        *this = *Value;
}

void ReportInfo::SetTitle(const QString &Value) { ValueTitle = TextTrim(Value); }
void ReportInfo::SetRow(int Value) { ValueRow = RangeLimit(Value, 1, MaxRows); }
void ReportInfo::SetColumn(int Value) { ValueColumn = RangeLimit(Value, 1, MaxColumns); }

QString NumberToText(long double X)
{
    char buf[NumberTextCapacity];
    const char *end = WriteNumberText(X, buf);
    return QString::fromLatin1(buf, end - buf);
}

namespace {
QString ArithmeticMessage(FormulaArithmeticError::Kind Reason)
{
    return Reason == FormulaArithmeticError::Kind::DivisionByZero
               ? QStringLiteral("Томъёонд тэгт хуваах үйлдэл гарлаа.")
               : QStringLiteral("Томъёог бодоход хэт их тоо гарлаа.");
}

constexpr std::size_t NoClose = std::size_t(-1);

// A value a cell could not hold is an overflow, even where the extended precision of the evaluation still
// carries it: the result is compared with and stored as a double.
void CheckRange(long double X)
{
    if (!std::isfinite(X) || std::fabs(X) > std::numeric_limits<double>::max())
        throw FormulaArithmeticError(FormulaArithmeticError::Kind::Overflow);
}

bool IsSign(char16_t C) { return C == u'+' || C == u'-'; }

// ReadSign: consumes the run of signs at Pos; -1 for an odd number of "-".
template <typename Char>
int ReadSignIn(const Char *Text, std::size_t &Pos, std::size_t End)
{
    bool negative = false;
    for (; Pos < End && IsSign(char16_t(Text[Pos])); ++Pos)
        negative ^= Text[Pos] == '-';
    return negative ? -1 : 1;
}

// The number scan, copying the number into the running text: a run of NumberChars, with one sign allowed right
// after each "E".
void CopyNumber(const char16_t *Text, std::size_t &Pos, std::size_t End, std::string &Out)
{
    while (Pos < End && IsNumberChar(Text[Pos])) {
        const char16_t c = Text[Pos++];
        Out.push_back(char(c));
        if (c == u'E' && Pos < End && IsSign(Text[Pos]))
            Out.push_back(char(Text[Pos++]));
    }
}
} // namespace

FormulaArithmeticError::FormulaArithmeticError(Kind Reason)
    : std::runtime_error(ArithmeticMessage(Reason).toStdString()), VolReason(Reason)
{
}

QString FormulaArithmeticError::Message() const { return ArithmeticMessage(VolReason); }

long double NuFormulaCalc::Calculate(std::u16string_view Value)
{
    const ExtendedPrecisionScope precision;
    ValueTotal = 0;
    ValueOk = CheckFormula(Value);
    if (ValueOk)
        ValueTotal = CalcFormula();
    return ValueTotal;
}

int NuFormulaCalc::IntValue() const
{
    const long double r = std::nearbyint(ValueTotal);
    if (r <= INT_MIN)
        return INT_MIN;
    if (r >= INT_MAX)
        return INT_MAX;
    return int(r);
}

QString NuFormulaCalc::ValueText() const
{
    return QString::fromUtf16(VolKept.data(), qsizetype(VolKept.size()));
}

bool NuFormulaCalc::CheckFormula(std::u16string_view Value)
{
    VolKept.resize(Value.size());
    char16_t *kept = VolKept.data();
    std::size_t size = 0;
    std::size_t opens = 0;
    std::size_t closes = 0;
    for (char16_t c : Value) {
        if (c == u' ')
            continue;
        if (unsigned(c - u'a') < 26)
            c = char16_t(c - 0x20);
        opens += c == u'(';
        closes += c == u')';
        kept[size++] = c;
    }
    VolKept.resize(size);
    if (opens != closes) {
        VolKept.assign(1, u'0');
        return false;
    }
    if (VolKept.empty())
        VolKept.assign(1, u'0');
    if (opens == 0)
        return true;
    // Pair the brackets once, so that reading a bracket does not search for its end again at every level of
    // nesting. While pairing, VolClose of an open "(" links to the "(" opened before it.
    VolClose.assign(VolKept.size(), NoClose);
    std::size_t top = NoClose;
    for (std::size_t i = 0; i < VolKept.size(); ++i) {
        if (VolKept[i] == u'(') {
            VolClose[i] = top;
            top = i;
        } else if (VolKept[i] == u')' && top != NoClose) {
            const std::size_t open = top;
            top = VolClose[open];
            VolClose[open] = i;
        }
    }
    while (top != NoClose) {
        const std::size_t open = top;
        top = VolClose[open];
        VolClose[open] = NoClose;
    }
    return true;
}

// The scan of step 2, with the recursion into brackets kept on VolScans instead of the call stack, so that
// deeply nested brackets cannot exhaust it. Each scan's running text is the tail of VolRunning from its Start.
long double NuFormulaCalc::CalcFormula()
{
    VolRunning.clear();
    VolScans.clear();
    StartScan(0, VolKept.size(), 0, 1, 0);
    for (;;) {
        const std::size_t top = VolScans.size() - 1;
        bool opened = false;
        while (!opened && VolScans[top].Pos < VolScans[top].End) {
            Scan &s = VolScans[top];
            const char16_t c = VolKept[s.Pos];
            if (c == u'(') {
                opened = OpenBracket(s, s.Pos, 0, 1, 0);
            } else if (IsSign(c)) {
                VolRunning.push_back(char(c));
                ++s.Pos;
            } else if ((c >= u'0' && c <= u'9') || c == u'.') {
                CopyNumber(VolKept.data(), s.Pos, s.End, VolRunning);
            } else if (c == u'*' || c == u'/') {
                const char op = char(c);
                ++s.Pos;
                const int sign = ReadSignIn(VolKept.data(), s.Pos, s.End);
                const char16_t next = s.Pos < s.End ? VolKept[s.Pos] : u'\0';
                if (IsNumberChar(next)) {
                    const long double left = TakeLeftNumber(s.Start);
                    const long double right = ReadNumber(VolKept.data(), s.Pos, s.End);
                    AppendProduct(op, left, sign, right, false);
                } else if (next == u'(') {
                    const long double left = TakeLeftNumber(s.Start);
                    opened = OpenBracket(s, s.Pos, op, sign, left);
                } else {
                    StopOnError(s);
                }
            } else {
                StopOnError(s);
            }
        }
        if (opened)
            continue;
        const Scan done = VolScans.back();
        const long double value = SumFormula(done.Start);
        VolScans.pop_back();
        if (VolScans.empty())
            return value;
        VolRunning.resize(done.Start);
        if (done.Op == 0)
            AppendNumber(value);
        else
            AppendProduct(done.Op, done.Left, done.Sign, value, true);
    }
}

void NuFormulaCalc::StartScan(std::size_t Pos, std::size_t End, char Op, int Sign, long double Left)
{
    VolScans.push_back({Pos, End, VolRunning.size(), Op, Sign, Left});
    // A text that cannot begin a value (empty brackets, a leading ")", letter, "*" or "/") yields no number:
    // its running text stays empty, which sums to an invalid 0.
    const char16_t first = Pos < End ? VolKept[Pos] : u'\0';
    if (!((first >= u'0' && first <= u'9') || first == u'.' || IsSign(first) || first == u'('))
        StopOnError(VolScans.back());
}

bool NuFormulaCalc::OpenBracket(Scan &Current, std::size_t Open, char Op, int Sign, long double Left)
{
    const std::size_t close = VolClose[Open];
    if (close == NoClose || close >= Current.End) { // cannot happen once the counts agree; never read past it
        StopOnError(Current);
        return false;
    }
    Current.Pos = close + 1;
    StartScan(Open + 1, close, Op, Sign, Left); // may move Current
    return true;
}

void NuFormulaCalc::AppendProduct(char Op, long double Left, int Sign, long double Right, bool BracketRight)
{
    long double result = 0;
    if (Op == '*') {
        result = (Left * Sign) * Right;
    } else if (BracketRight) {
        const long double divisor = Right * Sign;
        if (divisor == 0)
            throw FormulaArithmeticError(FormulaArithmeticError::Kind::DivisionByZero);
        result = Left / divisor;
    } else {
        if (Right == 0)
            throw FormulaArithmeticError(FormulaArithmeticError::Kind::DivisionByZero);
        result = (Left * Sign) / Right;
    }
    CheckRange(result);
    AppendNumber(result);
}

void NuFormulaCalc::AppendNumber(long double X)
{
    const std::size_t at = VolRunning.size();
    VolRunning.resize(at + NumberTextCapacity);
    const char *end = WriteNumberText(X, VolRunning.data() + at);
    VolRunning.resize(std::size_t(end - VolRunning.data()));
}

// ReadNumber: signs, then the number scan and its conversion in one pass.
template <typename Char>
long double NuFormulaCalc::ReadNumber(const Char *Text, std::size_t &Pos, std::size_t End)
{
    const int sign = ReadSignIn(Text, Pos, End);
    long double value = 0;
    if (!ReadNumberRun(Text, Pos, End, value))
        ValueOk = false;
    return value * sign;
}

long double NuFormulaCalc::TakeLeftNumber(std::size_t Start)
{
    const char *t = VolRunning.data();
    std::size_t i = VolRunning.size();
    while (i > Start) {
        const char c = t[i - 1];
        if (IsNumberChar(char16_t(c)) || (IsSign(char16_t(c)) && i - 1 > Start && t[i - 2] == 'E'))
            --i;
        else
            break;
    }
    // A sign right before the number belongs to it when nothing but another sign (or the start) precedes it.
    if (i > Start && IsSign(char16_t(t[i - 1])) && (i - 1 == Start || IsSign(char16_t(t[i - 2]))))
        --i;
    const long double value = TextToNumber(t + i, t + VolRunning.size());
    VolRunning.resize(i);
    return value;
}

long double NuFormulaCalc::SumFormula(std::size_t Start)
{
    const char *t = VolRunning.data();
    const std::size_t end = VolRunning.size();
    std::size_t pos = Start;
    long double sum = ReadNumber(t, pos, end);
    CheckRange(sum);
    while (pos < end) {
        const char passed = t[pos++];
        if (passed == '+')
            sum += ReadNumber(t, pos, end);
        else if (passed == '-')
            sum -= ReadNumber(t, pos, end);
        CheckRange(sum);
    }
    return sum;
}

long double NuFormulaCalc::TextToNumber(const char *First, const char *Last)
{
    long double value = 0;
    if (ReadNumberText(First, Last, value))
        return value;
    ValueOk = false;
    return 0;
}

void NuFormulaCalc::StopOnError(Scan &Current)
{
    ValueOk = false;
    Current.Pos = Current.End;
}

} // namespace lumir
