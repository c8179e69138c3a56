// Read-only binary64 constants of the exponential kernel, each fixed by its bit pattern.
//
// The bit pattern is authoritative; the hex-float literal in each static_assert is the
// same value written the other way, so a typo in either form fails the build.
#pragma once

#include <bit>
#include <cstdint>

namespace expd_detail {

constexpr double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
constexpr std::uint64_t to_bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Range limits on x.  Finite x beyond them never reaches the reduction.
inline constexpr double exp_overflow_limit = from_bits(0x4086602B15B7ECF2);   // 0x1.6602b15b7ecf2p+9, nearest 1033*ln2
inline constexpr double exp_underflow_limit = from_bits(0xC0877AF8EBEAE354);  // -0x1.77af8ebeae354p+9, nearest -1084*ln2

// Reduction: k = round(x*log2e); r = x - k*(ln2_head + ln2_tail).
inline constexpr double log2e = from_bits(0x3FF71547652B82FE);     // 0x1.71547652b82fep+0, nearest 1/ln2
inline constexpr double ln2_head = from_bits(0x3FE62E42FEE00000);  // 0x1.62e42fee00000p-1, ln2 cut to 32 bits
inline constexpr double ln2_tail = from_bits(0x3DEA39EF35793C76);  // 0x1.a39ef35793c76p-33, nearest ln2 - ln2_head

// P(s) = exp_coef1 + exp_coef2*s + ... + exp_coef5*s^4, s = r*r.
inline constexpr double exp_coef1 = from_bits(0x3FC555555555553E);  //  0x1.555555555553ep-3
inline constexpr double exp_coef2 = from_bits(0xBF66C16C16BEBD93);  // -0x1.6c16c16bebd93p-9
inline constexpr double exp_coef3 = from_bits(0x3F11566AAF25DE2C);  //  0x1.1566aaf25de2cp-14
inline constexpr double exp_coef4 = from_bits(0xBEBBBD41C5D26BF1);  // -0x1.bbd41c5d26bf1p-20
inline constexpr double exp_coef5 = from_bits(0x3E66376972BEA4D0);  //  0x1.6376972bea4d0p-25

// Largest finite binary64: |x| above it means x is infinite.
inline constexpr double largest_finite = from_bits(0x7FEFFFFFFFFFFFFF);  // 0x1.fffffffffffffp+1023

// Exponents passed to scalb to force overflow or underflow far past any rounding doubt.
inline constexpr double forced_overflow_exponent = 5000.0;
inline constexpr double forced_underflow_exponent = -5000.0;

static_assert(exp_overflow_limit == 0x1.6602b15b7ecf2p+9);
static_assert(exp_underflow_limit == -0x1.77af8ebeae354p+9);
static_assert(log2e == 0x1.71547652b82fep+0);
static_assert(ln2_head == 0x1.62e42fee00000p-1);
static_assert(ln2_tail == 0x1.a39ef35793c76p-33);
static_assert(exp_coef1 == 0x1.555555555553ep-3);
static_assert(exp_coef2 == -0x1.6c16c16bebd93p-9);
static_assert(exp_coef3 == 0x1.1566aaf25de2cp-14);
static_assert(exp_coef4 == -0x1.bbd41c5d26bf1p-20);
static_assert(exp_coef5 == 0x1.6376972bea4d0p-25);
static_assert(largest_finite == 0x1.fffffffffffffp+1023);

// k*ln2_head must be exact for every |k| <= 1084 (11 bits): that needs at least 11 zero
// bits at the bottom of the significand; the head keeps 21, i.e. 32 significant bits.
static_assert((to_bits(ln2_head) & 0x1FFFFF) == 0, "ln2_head must have 32 significant bits");
// The tail is far below the head's last bit, so head + tail carries ln2 to ~85 bits.
static_assert(ln2_tail > 0.0 && ln2_tail < 0x1p-32);

// The limits are the doubles nearest 1033*ln2 and -1084*ln2; with the two-piece ln2
// (k*ln2_head exact) one rounded addition gives exactly those doubles.
static_assert(exp_overflow_limit == 1033.0 * ln2_head + 1033.0 * ln2_tail);
static_assert(exp_underflow_limit == -1084.0 * ln2_head + -1084.0 * ln2_tail);

// The rational form relies on these signs (alternating series in s).
static_assert(exp_coef1 > 0 && exp_coef2 < 0 && exp_coef3 > 0 && exp_coef4 < 0 && exp_coef5 > 0);

}  // namespace expd_detail
