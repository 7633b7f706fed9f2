#pragma once
// Numbers as the formula evaluator writes and reads them: "." as decimal separator, no grouping, capital "E"
// for the exponent, whatever the machine's regional settings. Every product, quotient and bracket value of a
// formula goes through this text form, so both directions sit on the hot path of the entry check and are
// written to be fast; wherever a shortcut is taken, its result is the correctly rounded one, exactly what
// the general (slow) conversion gives.

#include <QString>

#include <cstddef>
#include <string_view>

namespace lumir {

// The characters a number is made of in a formula; the entry check finds cell references by the same class.
inline constexpr std::u16string_view NumberChars = u"0123456789.E";
constexpr bool IsNumberChar(char16_t C) { return (C >= u'0' && C <= u'9') || C == u'.' || C == u'E'; }

// Room for the longest text WriteNumberText produces ("-1.23456789012345E-4951" and the like).
inline constexpr std::size_t NumberTextCapacity = 32;

// Writes X with at most 15 significant digits (correctly rounded, ties to even), trailing zeros and a bare
// trailing point dropped. Fixed notation while 1E-5 <= |X| < 1E15 after rounding, otherwise scientific
// notation as d.dddE-n / d.dddEn. Zero is "0" whatever its sign. Returns the end of the text written to Out,
// which must hold NumberTextCapacity characters.
char *WriteNumberText(long double X, char *Out);

// X as a grid shows a stored value: plain decimal notation, never an exponent, with the fewest digits that
// read back as exactly X ("298503.5", "0.000001", "3635544.25"). Empty for a value that is not finite.
QString PlainNumberText(double X);

// Reads the number that starts at Text[Pos] the way the formula scanner delimits numbers: the longest run of
// digits, "." and "E", with a sign allowed right after each "E". Pos moves past the run. The run must be
// digits with at most one "." (at least one digit) and an optional exponent (E, optional sign, digits);
// otherwise (an empty run, 1.2.3, 1E) or when the value lies outside the extended range, the result is
// false and Value 0. Instantiated for char and char16_t.
template <typename Char>
bool ReadNumberRun(const Char *Text, std::size_t &Pos, std::size_t End, long double &Value);

// Reads an optional sign, digits with at most one ".", at least one digit, and an optional exponent
// (E, optional sign, digits) into the nearest extended-precision value. The whole of [First, Last) must be
// such a number; an empty text, a malformed one (1.2.3, 1E) or a value outside the extended range is
// refused with false (and Value 0).
bool ReadNumberText(const char *First, const char *Last, long double &Value);

} // namespace lumir
