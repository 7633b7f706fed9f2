#include "NumberText.h"

#include "foundation/ExtendedPrecision.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace lumir {

namespace {

constexpr std::uint64_t TenPow14 = 100000000000000ULL;
constexpr std::uint64_t TenPow15 = 1000000000000000ULL;

constexpr auto Pow10U64 = [] {
    std::array<std::uint64_t, 20> t{};
    std::uint64_t p = 1;
    for (auto &v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

// 10^k is exact in extended precision up to k = 27 (5^27 < 2^64), so a whole number of at most 19 digits
// multiplied or divided by it in one operation gives the correctly rounded value of the decimal text.
constexpr int ExactPowMax = 27;
constexpr auto Pow10Extended = [] {
    std::array<long double, ExactPowMax + 1> t{};
    long double p = 1;
    for (auto &v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

constexpr bool ExtendedHas64Bits = std::numeric_limits<long double>::digits >= 64;

// Writes the 15 digits of Q (10^14 <= Q < 10^15) as a number with decimal exponent E (the position of the
// first digit), dropping trailing zeros.
char *ComposeNumber(bool Negative, std::uint64_t Q, int E, char *Out)
{
    char digits[16] = {};
    std::to_chars(digits, digits + sizeof digits, Q);
    int count = 15;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (Negative)
        *Out++ = '-';
    auto copy = [&Out, &digits](int From, int To) {
        for (int i = From; i < To; ++i)
            *Out++ = digits[i];
    };
    if (E >= -5 && E < 15) {
        if (E >= 0) {
            const int whole = E + 1;
            if (count <= whole) {
                copy(0, count);
                for (int i = count; i < whole; ++i)
                    *Out++ = '0';
            } else {
                copy(0, whole);
                *Out++ = '.';
                copy(whole, count);
            }
        } else {
            *Out++ = '0';
            *Out++ = '.';
            for (int i = -1; i > E; --i)
                *Out++ = '0';
            copy(0, count);
        }
        return Out;
    }
    *Out++ = digits[0];
    if (count > 1) {
        *Out++ = '.';
        copy(1, count);
    }
    *Out++ = 'E';
    if (E < 0)
        *Out++ = '-';
    return std::to_chars(Out, Out + 8, E < 0 ? -E : E).ptr;
}

#if defined(__SIZEOF_INT128__)
using u128 = unsigned __int128;

constexpr auto Pow10U128 = [] {
    std::array<u128, 39> t{};
    u128 p = 1;
    for (auto &v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

int BitWidth(u128 V)
{
    const auto high = std::uint64_t(V >> 64);
    return int(high ? 64 + std::bit_width(high) : std::bit_width(std::uint64_t(V)));
}

// Exact 15-digit rounding of M * 2^E2 (M > 0) with 128-bit integers: the value is scaled by 10^(14 - E) and
// rounded half to even, where E is its decimal exponent. Covers about 1E-5 <= value < 3.4E38; false outside.
bool ScaleTo15Digits(std::uint64_t M, int E2, std::uint64_t &Q, int &E)
{
    // The value lies in [2^k, 2^(k+1)); 1233 / 4096 is log10(2) closely enough to be off by at most one here,
    // and the loop corrects that.
    const int k = E2 + int(std::bit_width(M)) - 1;
    int e10 = (k * 1233) >> 12;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = 14 - e10;
        u128 quotient = 0;
        u128 remainder = 0;
        u128 divisor = 0;
        if (p >= 0) {
            if (p > 19 || E2 >= 0 || -E2 > 127)
                return false;
            const u128 scaled = u128(M) * Pow10U64[std::size_t(p)];
            const int shift = -E2;
            divisor = u128(1) << shift;
            quotient = scaled >> shift;
            remainder = scaled & (divisor - 1);
        } else {
            const int n = -p;
            if (n > 38)
                return false;
            divisor = Pow10U128[std::size_t(n)];
            u128 scaled = M;
            if (E2 >= 0) {
                if (E2 > 63)
                    return false;
                scaled <<= E2;
            } else {
                if (BitWidth(divisor) - E2 > 127)
                    return false;
                divisor <<= -E2;
            }
            quotient = scaled / divisor;
            remainder = scaled % divisor;
        }
        if (quotient >= TenPow15) {
            ++e10;
            continue;
        }
        if (quotient < TenPow14) {
            --e10;
            continue;
        }
        const u128 twice = remainder * 2; // remainder < divisor <= 2^127
        if (twice > divisor || (twice == divisor && (quotient & 1)))
            ++quotient;
        if (quotient == TenPow15) {
            quotient = TenPow14;
            ++e10;
        }
        Q = std::uint64_t(quotient);
        E = e10;
        return true;
    }
    return false;
}
#else
bool ScaleTo15Digits(std::uint64_t, int, std::uint64_t &, int &)
{
    return false;
}
#endif

// A = M * 2^E2 with M the whole significand, read from the bits where the format is the x87 one: cheaper than
// frexp and ldexp, and without any conversion to an integer (which switches the x87 rounding mode).
void Decompose(long double A, std::uint64_t &M, int &E2)
{
    if constexpr (ExtendedHas64Bits && std::numeric_limits<long double>::max_exponent == 16384) {
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &A, sizeof A);
        std::uint16_t signExponent = 0;
        std::memcpy(&M, bytes, sizeof M);
        std::memcpy(&signExponent, bytes + 8, sizeof signExponent);
        const int biased = signExponent & 0x7FFF;
        E2 = (biased == 0 ? 1 : biased) - 16383 - 63;
    } else {
        int e = 0;
        const long double f = std::frexp(A, &e); // A = f * 2^e, 0.5 <= f < 1
        M = std::uint64_t(std::ldexp(f, 64));
        E2 = e - 64;
    }
}

// The general conversion, for the magnitudes the exact integer path does not cover. A value that is exactly
// a double gives the same digits through the (much faster) double conversion.
void SlowDigits(long double A, std::uint64_t &Q, int &E)
{
    char buf[64];
    std::to_chars_result r{};
    const bool isDouble = A <= std::numeric_limits<double>::max() && (long double)(double)A == A;
    if (isDouble)
        r = std::to_chars(buf, buf + sizeof buf, double(A), std::chars_format::scientific, 14);
    else
        r = std::to_chars(buf, buf + sizeof buf, A, std::chars_format::scientific, 14);
    // d.dddddddddddddde[+-]x...
    Q = 0;
    const char *p = buf;
    for (; p != r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            Q = Q * 10 + std::uint64_t(*p - '0');
    ++p;
    const bool negative = *p == '-';
    ++p;
    int exponent = 0;
    std::from_chars(p, r.ptr, exponent);
    E = negative ? -exponent : exponent;
}

} // namespace

char *WriteNumberText(long double X, char *Out)
{
    const ExtendedPrecisionScope precision;
    if (X == 0) {
        *Out++ = '0';
        return Out;
    }
    if (!std::isfinite(X)) {
        const char *t = std::isnan(X) ? "NAN" : (X < 0 ? "-INF" : "INF");
        while (*t)
            *Out++ = *t++;
        return Out;
    }
    const bool negative = X < 0;
    const long double a = negative ? -X : X;
    std::uint64_t m = 0;
    int e2 = 0;
    Decompose(a, m, e2);
    // Whole numbers of up to 15 digits are written as they are.
    if (e2 < 0 && e2 > -64) {
        const std::uint64_t whole = m >> -e2;
        if ((whole << -e2) == m && whole < TenPow15) {
            if (negative)
                *Out++ = '-';
            return std::to_chars(Out, Out + 20, whole).ptr;
        }
    }
    std::uint64_t q = 0;
    int e = 0;
    if (!ScaleTo15Digits(m, e2, q, e))
        SlowDigits(a, q, e);
    return ComposeNumber(negative, q, e, Out);
}

namespace {
// The C++ library's correctly rounded conversion of a whole number text ("." as the point) to long double;
// false for a malformed text or one outside the extended range. MinGW's std::from_chars for long double
// goes through double and refuses everything beyond double's range (1E400), so there its strtold, which
// reads the full extended range correctly rounded, does the work; it reads the C runtime's decimal point.
bool LibraryReadExtended(std::string &Copy, long double &Value)
{
#ifdef __MINGW32__
    const char point = *std::localeconv()->decimal_point;
    if (point != '.')
        std::replace(Copy.begin(), Copy.end(), '.', point);
    errno = 0;
    char *end = nullptr;
    const long double v = std::strtold(Copy.c_str(), &end);
    if (end != Copy.c_str() + Copy.size() || errno == ERANGE)
        return false;
#else
    long double v = 0;
    const auto r = std::from_chars(Copy.data(), Copy.data() + Copy.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != Copy.data() + Copy.size())
        return false;
#endif
    Value = v;
    return true;
}
} // namespace

template <typename Char> bool ReadNumberRun(const Char *Text, std::size_t &Pos, std::size_t End, long double &Value)
{
    const ExtendedPrecisionScope precision;
    const std::size_t first = Pos;
    std::size_t i = Pos;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool anyDigit = false;
    bool exact = true;
    // At most 19 significant digits are kept; the rest only move the exponent (or make the text inexact).
    auto take = [&](unsigned Digit, bool Fraction) {
        anyDigit = true;
        if (significant == 19) {
            exponent += Fraction ? 0 : 1;
            exact = exact && Digit == 0;
            return;
        }
        exponent -= Fraction ? 1 : 0;
        if (mantissa == 0 && Digit == 0)
            return;
        mantissa = mantissa * 10 + Digit;
        ++significant;
    };
    for (; i < End && unsigned(Text[i] - '0') < 10; ++i)
        take(unsigned(Text[i] - '0'), false);
    if (i < End && Text[i] == '.')
        for (++i; i < End && unsigned(Text[i] - '0') < 10; ++i)
            take(unsigned(Text[i] - '0'), true);
    bool ok = anyDigit;
    if (i < End && Text[i] == 'E') {
        ++i;
        bool expNegative = false;
        if (i < End && (Text[i] == '+' || Text[i] == '-')) {
            expNegative = Text[i] == '-';
            ++i;
        }
        int written = 0;
        bool expDigit = false;
        for (; i < End && unsigned(Text[i] - '0') < 10; ++i) {
            expDigit = true;
            written = written > 100000 ? written : written * 10 + int(Text[i] - '0');
        }
        ok = ok && expDigit;
        exponent += expNegative ? -written : written;
    }
    // Number characters that still follow belong to the same run and spoil it: 1.2.3, 1E5E3, 2E.5.
    if (i < End && IsNumberChar(char16_t(Text[i]))) {
        ok = false;
        while (i < End && IsNumberChar(char16_t(Text[i]))) {
            const bool e = Text[i++] == 'E';
            if (e && i < End && (Text[i] == '+' || Text[i] == '-'))
                ++i;
        }
    }
    Pos = i;
    Value = 0;
    if (!ok)
        return false;
    if (mantissa == 0)
        return true;
    if (ExtendedHas64Bits && exact && exponent >= -ExactPowMax && exponent <= ExactPowMax) {
        const long double v = (long double)mantissa;
        Value = exponent < 0 ? v / Pow10Extended[std::size_t(-exponent)] : v * Pow10Extended[std::size_t(exponent)];
        return true;
    }
    // Too many digits or too large an exponent for one exact operation: the library's conversion.
    std::string copy(Text + first, Text + i);
    return LibraryReadExtended(copy, Value);
}

template bool ReadNumberRun<char>(const char *, std::size_t &, std::size_t, long double &);
template bool ReadNumberRun<char16_t>(const char16_t *, std::size_t &, std::size_t, long double &);

bool ReadNumberText(const char *First, const char *Last, long double &Value)
{
    const ExtendedPrecisionScope precision;
    const bool negative = First != Last && *First == '-';
    if (First != Last && (*First == '+' || *First == '-'))
        ++First;
    std::size_t pos = 0;
    const auto size = std::size_t(Last - First);
    if (!ReadNumberRun(First, pos, size, Value) || pos != size) {
        Value = 0;
        return false;
    }
    Value = negative ? -Value : Value;
    return true;
}

QString PlainNumberText(double X)
{
    if (!std::isfinite(X))
        return {};
    if (X == 0)
        return QStringLiteral("0");
    // The shortest fixed text of a double is at most 309 digits before the point or about 330 after it
    // (1E308, 4.9E-324); to_chars picks the digits that round-trip.
    char text[400];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, X, std::chars_format::fixed);
    if (r.ec != std::errc())
        return {};
    return QString::fromLatin1(text, r.ptr - text);
}

} // namespace lumir
