#pragma once
// The report form descriptor and the formula evaluator.
//
// NuFormulaCalc evaluates one formula text (numbers, + - * /, signs, brackets) in extended precision. Its
// arithmetic is deliberately peculiar and stored forms depend on it: every product, quotient and bracket value
// is written out with 15 significant digits and read back before it is used further, a value written right
// after a number joins its digits (2(3) is 23), and only the sums are exact. Text that cannot be read counts
// as 0 and marks the result invalid; division by zero and overflow raise FormulaArithmeticError.

#include "NumberText.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumir {

// Descriptor of one report form: its key, name and size.
class ReportInfo {
public:
    static constexpr int MaxRows = 1000;
    static constexpr int MaxColumns = 200;

    ReportInfo() { Clean(); }

    // Key 0, title "Хоосон", one row, one column.
    void Clean();
    // Copies all four values; a null Value changes nothing.
    void Assign(const ReportInfo *Value);

    int Key() const { return ValueKey; }
    void SetKey(int Value) { ValueKey = Value; }
    QString Title() const { return ValueTitle; }
    void SetTitle(const QString &Value); // stored without leading and trailing blanks and control characters
    int Row() const { return ValueRow; }
    void SetRow(int Value); // kept within 1 ... MaxRows
    int Column() const { return ValueColumn; }
    void SetColumn(int Value); // kept within 1 ... MaxColumns

private:
    int ValueKey = 0;
    QString ValueTitle;
    int ValueRow = 1;
    int ValueColumn = 1;
};

// X with at most 15 significant digits, "." as decimal separator, no trailing zeros (see WriteNumberText).
QString NumberToText(long double X);

// Division by zero (also 0/0) or a value beyond the range of a double while evaluating a formula.
class FormulaArithmeticError : public std::runtime_error {
public:
    enum class Kind : std::uint8_t { DivisionByZero, Overflow };
    explicit FormulaArithmeticError(Kind Reason);
    Kind Reason() const { return VolReason; }
    // What happened, as a Mongolian sentence.
    QString Message() const;

private:
    Kind VolReason;
};

class NuFormulaCalc {
public:
    // Evaluates Value and returns the result (also kept as Value()). Raises FormulaArithmeticError on division
    // by zero or overflow; the result then stays 0.
    long double Calculate(const QString &Value)
    {
        return Calculate(std::u16string_view(QStringView(Value).utf16(), std::size_t(Value.size())));
    }
    long double Calculate(std::u16string_view Value);

    // The result of the last Calculate; 0 before the first.
    long double Value() const { return ValueTotal; }
    // The result rounded to the nearest whole number, halves to even, kept within the 32-bit range.
    int IntValue() const;
    // False when the last formula was rejected or part of it could not be read.
    bool Formula() const { return ValueOk; }
    // The last formula as it was evaluated: spaces dropped, small Latin letters raised; "0" when rejected.
    QString ValueText() const;

private:
    // One formula text or bracket being scanned: [Pos, End) of VolKept, its running text starts at Start
    // of VolRunning. When it ends, its value goes to the scan that opened it: appended as text, or as the
    // right operand of a pending product or quotient (Op, Left, Sign).
    struct Scan {
        std::size_t Pos;
        std::size_t End;
        std::size_t Start;
        char Op;
        int Sign;
        long double Left;
    };

    bool CheckFormula(std::u16string_view Value);
    long double CalcFormula();
    void StartScan(std::size_t Pos, std::size_t End, char Op, int Sign, long double Left);
    bool OpenBracket(Scan &Current, std::size_t Open, char Op, int Sign, long double Left);
    void AppendProduct(char Op, long double Left, int Sign, long double Right, bool BracketRight);
    void AppendNumber(long double X);
    template <typename Char>
    long double ReadNumber(const Char *Text, std::size_t &Pos, std::size_t End);
    long double TakeLeftNumber(std::size_t Start);
    long double SumFormula(std::size_t Start);
    long double TextToNumber(const char *First, const char *Last);
    void StopOnError(Scan &Current);

    long double ValueTotal = 0;
    bool ValueOk = true;
    std::u16string VolKept;            // the normalised formula
    std::vector<std::size_t> VolClose; // for every "(" of VolKept, the position of its ")"
    std::vector<Scan> VolScans;
    std::string VolRunning; // the running texts of the open scans, one after the other
};

} // namespace lumir
