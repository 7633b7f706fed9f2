// Arbitrary text for the formula evaluator. Nothing may crash, hang or read out of bounds, and every result
// must keep the evaluator's promises. Texts made only of number characters also go through the number reader,
// and every result through the number writer, each compared with the library's own conversion.
#include "report/ClassReport.h"
#include "report/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lumir;

namespace {
void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

// The library's reading of a number text with the same grammar: one optional sign, then what from_chars takes.
bool LibraryRead(std::string_view Text, long double &Value)
{
    if (Text.empty())
        return false;
    const bool negative = Text.front() == '-';
    if (Text.front() == '+' || Text.front() == '-')
        Text.remove_prefix(1);
    if (Text.empty() || Text.front() == '+' || Text.front() == '-')
        return false;
    const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), Value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != Text.data() + Text.size())
        return false;
    Value = negative ? -Value : Value;
    return true;
}

void CheckWriter(long double X)
{
    char buf[NumberTextCapacity];
    const char *end = WriteNumberText(X, buf);
    long double back = 0;
    Require(ReadNumberText(buf, end, back));
    char reference[64];
    const auto r = std::to_chars(reference, reference + sizeof reference, X, std::chars_format::scientific, 14);
    long double expected = 0;
    Require(LibraryRead(std::string_view(reference, std::size_t(r.ptr - reference)), expected));
    Require(back == expected);
}

void CheckReader(const std::uint8_t *Data, std::size_t Size)
{
    std::string text(reinterpret_cast<const char *>(Data), Size);
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'E' || c == '+' || c == '-'))
            return;
    long double fast = 0;
    long double library = 0;
    const bool ok = ReadNumberText(text.data(), text.data() + text.size(), fast);
    Require(ok == LibraryRead(text, library));
    Require(!ok || fast == library);
    // A run read in one pass ends where the scanner's rule ends it and reads like the run's text on its own.
    std::size_t end = 0;
    while (end < text.size() && (IsNumberChar(char16_t(text[end])) ||
                                 (end > 0 && text[end - 1] == 'E' && (text[end] == '+' || text[end] == '-'))))
        ++end;
    std::size_t pos = 0;
    long double run = 0;
    long double whole = 0;
    const bool runOk = ReadNumberRun(text.data(), pos, text.size(), run);
    Require(pos == end);
    Require(runOk == ReadNumberText(text.data(), text.data() + end, whole) && run == whole);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    // Bytes are code units; a leading zero byte switches to pairs of bytes, to reach the rest of UTF-16.
    std::u16string text;
    if (Size > 0 && Data[0] == 0) {
        for (std::size_t i = 1; i + 1 < Size; i += 2)
            text.push_back(char16_t(Data[i] | (Data[i + 1] << 8)));
    } else {
        text.assign(Data, Data + Size);
    }
    static NuFormulaCalc calc; // one evaluator for every formula, as an entry window keeps it
    try {
        const long double value = calc.Calculate(text);
        Require(value == calc.Value());
        Require(std::isfinite(value));
        if (calc.ValueText() == QStringLiteral("0") && text.find(u'0') == std::u16string::npos)
            Require(value == 0);
        CheckWriter(value);
    } catch (const FormulaArithmeticError &) {
        Require(calc.Value() == 0);
    }
    CheckReader(Data, Size);
    return 0;
}
