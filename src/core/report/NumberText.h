#pragma once
// Numbers as the formula evaluator writes and reads them: "." as decimal separator, no grouping, capital "E"
// for the exponent, whatever the machine's regional settings. Every product, quotient and bracket value of a
// formula goes through this text form, so both directions sit on the hot path of the entry check and are
// written to be fast; wherever a shortcut is taken, its result is the correctly rounded one, exactly what
// the general (slow) conversion gives.

#include <cstddef>

namespace lumir {

// Room for the longest text WriteNumberText produces ("-1.23456789012345E-4951" and the like).
inline constexpr std::size_t NumberTextCapacity = 32;

// Writes X with at most 15 significant digits (correctly rounded, ties to even), trailing zeros and a bare
// trailing point dropped. Fixed notation while 1E-5 <= |X| < 1E15 after rounding, otherwise scientific
// notation as d.dddE-n / d.dddEn. Zero is "0" whatever its sign. Returns the end of the text written to Out,
// which must hold NumberTextCapacity characters.
char *WriteNumberText(long double X, char *Out);

// Reads an optional sign, digits with at most one ".", at least one digit, and an optional exponent
// (E, optional sign, digits) into the nearest extended-precision value. The whole of [First, Last) must be
// such a number; an empty text, a malformed one (1.2.3, 1E) or a value outside the extended range is
// refused with false.
bool ReadNumberText(const char *First, const char *Last, long double &Value);

} // namespace lumir
