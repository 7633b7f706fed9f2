#include "NumberText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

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
    char digits[16];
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
    return high ? 64 + std::bit_width(high) : std::bit_width(std::uint64_t(V));
}

// Exact 15-digit rounding of A > 0 with 128-bit integers: A = M * 2^E2 is scaled by 10^(14 - E) and rounded
// half to even, where E is the decimal exponent of A. Covers about 1E-5 <= A < 3.4E38; false outside.
bool ScaleTo15Digits(long double A, std::uint64_t &Q, int &E)
{
    int e = 0;
    const long double f = std::frexp(A, &e); // A = f * 2^e, 0.5 <= f < 1
    const auto m = std::uint64_t(std::ldexp(f, 64));
    const int e2 = e - 64;
    // 2^(e-1) <= A < 2^e, so the decimal exponent is this estimate or one more.
    int e10 = int(std::floor((e - 1) * 0.30102999566398120));
    for (int attempt = 0; attempt < 2; ++attempt, ++e10) {
        const int p = 14 - e10;
        u128 quotient = 0;
        u128 remainder = 0;
        u128 divisor = 0;
        if (p >= 0) {
            if (p > 19 || e2 >= 0 || -e2 > 127)
                return false;
            const u128 scaled = u128(m) * Pow10U64[std::size_t(p)];
            const int shift = -e2;
            divisor = u128(1) << shift;
            quotient = scaled >> shift;
            remainder = scaled & (divisor - 1);
        } else {
            const int k = -p;
            if (k > 38)
                return false;
            divisor = Pow10U128[std::size_t(k)];
            u128 scaled = m;
            if (e2 >= 0) {
                if (e2 > 63)
                    return false;
                scaled <<= e2;
            } else {
                if (BitWidth(divisor) - e2 > 127)
                    return false;
                divisor <<= -e2;
            }
            quotient = scaled / divisor;
            remainder = scaled % divisor;
        }
        if (quotient >= TenPow15)
            continue; // the estimate was one too small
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
bool ScaleTo15Digits(long double, std::uint64_t &, int &) { return false; }
#endif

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
    if (a < 1e15L) {
        const auto whole = std::uint64_t(a);
        if ((long double)whole == a) {
            if (negative)
                *Out++ = '-';
            return std::to_chars(Out, Out + 20, whole).ptr;
        }
    }
    std::uint64_t q = 0;
    int e = 0;
    if (!ScaleTo15Digits(a, q, e))
        SlowDigits(a, q, e);
    return ComposeNumber(negative, q, e, Out);
}

bool ReadNumberText(const char *First, const char *Last, long double &Value)
{
    const char *p = First;
    bool negative = false;
    if (p != Last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char *body = p;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool anyDigit = false;
    bool exact = true;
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
    for (; p != Last && unsigned(*p - '0') < 10; ++p)
        take(unsigned(*p - '0'), false);
    if (p != Last && *p == '.')
        for (++p; p != Last && unsigned(*p - '0') < 10; ++p)
            take(unsigned(*p - '0'), true);
    if (!anyDigit)
        return false;
    if (p != Last && *p == 'E') {
        ++p;
        bool expNegative = false;
        if (p != Last && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == Last || unsigned(*p - '0') >= 10)
            return false;
        int written = 0;
        for (; p != Last && unsigned(*p - '0') < 10; ++p)
            written = written > 100000 ? written : written * 10 + (*p - '0');
        exponent += expNegative ? -written : written;
    }
    if (p != Last)
        return false;
    if (mantissa == 0) {
        Value = negative ? -0.0L : 0.0L;
        return true;
    }
    if (ExtendedHas64Bits && exact && exponent >= -ExactPowMax && exponent <= ExactPowMax) {
        long double v = (long double)mantissa;
        v = exponent < 0 ? v / Pow10Extended[std::size_t(-exponent)] : v * Pow10Extended[std::size_t(exponent)];
        Value = negative ? -v : v;
        return true;
    }
    long double v = 0;
    const auto r = std::from_chars(body, Last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != Last)
        return false;
    Value = negative ? -v : v;
    return true;
}

} // namespace lumir
