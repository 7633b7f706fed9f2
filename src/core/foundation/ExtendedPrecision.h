#pragma once
// Formulas are read, evaluated and written in long double, with the x87 unit's 64-bit mantissa. Linux starts
// every thread that way; Windows starts each new thread rounding to 53 bits, and the main thread only gets 64
// from the C runtime. A check run on a worker thread would then read numbers one unit in the last place off
// and round products differently from the same check on the main thread or on Linux. So every entry point
// that computes holds one of these: it switches the unit to 64 bits for its extent and back after.

namespace lumir {

#if defined(_WIN32) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
class ExtendedPrecisionScope {
public:
    ExtendedPrecisionScope()
    {
        asm volatile("fnstcw %0" : "=m"(m_saved));
        if ((m_saved & PrecisionBits) != PrecisionBits) {
            const unsigned short extended = m_saved | PrecisionBits;
            asm volatile("fldcw %0" : : "m"(extended));
        }
    }
    ~ExtendedPrecisionScope()
    {
        if ((m_saved & PrecisionBits) != PrecisionBits)
            asm volatile("fldcw %0" : : "m"(m_saved));
    }
    ExtendedPrecisionScope(const ExtendedPrecisionScope &) = delete;
    ExtendedPrecisionScope &operator=(const ExtendedPrecisionScope &) = delete;

private:
    static constexpr unsigned short PrecisionBits = 0x300; // precision control: 11 = 64-bit mantissa
    unsigned short m_saved = 0;
};
#else
class ExtendedPrecisionScope {
public:
    ExtendedPrecisionScope() {} // user-provided, so a scope that is never read raises no warning
};
#endif

} // namespace lumir
