// The one bit helper of the tests and tools: bit patterns of binary64 values, and the
// bit-level comparison of results, the one equality the tests use.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace expd_test {

constexpr std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }
constexpr double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// Classified on bits, so that no compiler option can fold it away.
inline bool is_nan(double d) { return (bits(d) & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000; }

// +0 and -0 differ; NaNs compare by payload.
inline bool same_bits(double a, double b) { return bits(a) == bits(b); }

// The bits with which a NaN x comes back from a call.  The 32-bit x86 ABI returns a
// double in an x87 register, and loading a signalling NaN there quiets it: the quiet bit
// is set, sign and payload are kept.  Everywhere else the NaN comes back untouched.
inline double returned_nan(double nan_x)
{
#if defined(__i386__)
    return from_bits(bits(nan_x) | 0x0008000000000000);
#else
    return nan_x;
#endif
}

// What a case wants: exact bits (a NaN x as it comes back from a call), except that a NaN
// expected from a non-NaN x (a NaN, infinite or huge tail) accepts any NaN.
inline bool matches(double x, double got, double expected)
{
    if (is_nan(expected) && !is_nan(x))
        return is_nan(got);
    return same_bits(got, is_nan(x) ? returned_nan(expected) : expected);
}

inline std::string hex(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a [%016llx]", d, static_cast<unsigned long long>(bits(d)));
    return buf;
}

}  // namespace expd_test
