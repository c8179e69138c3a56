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

// What a case wants: exact bits, except that a NaN expected from a non-NaN x (a NaN,
// infinite or huge tail) accepts any NaN.
inline bool matches(double x, double got, double expected)
{
    if (is_nan(expected) && !is_nan(x))
        return is_nan(got);
    return same_bits(got, expected);
}

inline std::string hex(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a [%016llx]", d, static_cast<unsigned long long>(bits(d)));
    return buf;
}

}  // namespace expd_test
