// The kernel's fused steps by plain binary64 operations, where those provably give the
// fused result, for the builds that would otherwise call the software fma (soft_fma.h)
// on every step.  Each function falls back to soft_fma when its test fails.
//
// The test (rounding_is_settled): c exact, p_hat = p rounded once in the caller's mode,
// |p_hat| < 2^-4 |c|, sum = c + p_hat rounded once.  Each of the four roundings is
// constant strictly between consecutive rounding points (the doubles and the midpoints
// between them); near sum these are sum + j*g, g = ulp(sum)/4 (the spacing halves below a
// power of two).  Their distances to c, T_j = (sum - c) + j*g, are doubles: multiples of
// g (so is c, within a factor 2 of sum) below 2^52 g in magnitude.  A rounding is
// monotone and leaves a double unchanged, so p and p_hat lie on the same side of every
// T_j unless p_hat is one of them: when c + p_hat is not a rounding point, c + p and
// c + p_hat lie between the same two, and c + p rounds to sum in every mode.
// c + p_hat - sum = p_hat - (sum - c) = e is formed exactly: sum - c by Sterbenz, and e is
// a multiple of ulp(p_hat) below ulp(sum), which is at most 2^52 ulp(p_hat) when p_hat is
// no more than 52 binades below sum.  c + p_hat is a rounding point when |e|/g (at most
// 4; the scaling, the truncation and the fraction are exact) is a whole number.
//
// Flags: the plain operations raise inexact and nothing else (each function first bounds
// its operands' exponents so that nothing overflows or underflows), and may raise it
// where the fused operation is exact.  The steps always raise inexact (the truncation of t),
// so the routine's flags are those of the fused steps.  Where a test fails, the software
// fma decides, with the fused operation's flags.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "exp_constants.h"
#include "soft_fma.h"

namespace expd_detail {

namespace plain_operations_internal {

inline int exponent_field(double v) { return static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7FF); }
inline double power_of_two_from_field(int field) { return std::bit_cast<double>(static_cast<std::uint64_t>(field) << 52); }

// Whether sum = c + p_hat (rounded once) is also c + p rounded once, for p_hat = p rounded
// once.  c and p_hat finite with exponent fields of at most 1999, so that nothing here
// overflows; see the top of this file.
[[gnu::always_inline]] inline bool rounding_is_settled(double c, double p_hat, double sum)
{
    const int c_field = exponent_field(c), p_field = exponent_field(p_hat), sum_field = exponent_field(sum);
    // p_hat at least 5 binades below c (|p_hat| < 2^-4 |c|) and at most 52 below sum;
    // sum >= 2^-969, so that 1/g = 2^(1077 - E(sum)) is a normal double.  (These also
    // make p_hat normal.)
    if (!((c_field - p_field >= 5) & (sum_field - p_field <= 52) & (sum_field >= 54)))
        return false;  // before the operations below, whose exactness and range it gives
    const double z = sum - c;      // exact
    const double e = p_hat - z;    // exact: (c + p_hat) - sum
    const double w = std::fabs(e) * power_of_two_from_field(2100 - sum_field);  // |e|/g, exact, at most 4
    const double fraction = w - static_cast<double>(static_cast<std::int32_t>(w));  // exact
    return fraction != 0.0;
}

}  // namespace plain_operations_internal

// a*b + c rounded once, fast when |a*b| is far below |c| (the Horner steps).
[[gnu::always_inline]] inline double fused_small_product(double a, double b, double c)
{
    using namespace plain_operations_internal;
    const int a_field = exponent_field(a), b_field = exponent_field(b), c_field = exponent_field(c);
    // a, b normal with a*b in [2^-960, 2^962), and c in [2^-959, 2^977): the product and
    // the sum neither overflow nor underflow.  Tested before either is formed.
    const bool in_range = (static_cast<unsigned>(a_field - 1) < 2046u) & (static_cast<unsigned>(b_field - 1) < 2046u) &
                          (static_cast<unsigned>(a_field + b_field - 1086) <= 1920u) &
                          (static_cast<unsigned>(c_field - 64) < 1936u);
    if (in_range) [[likely]] {
        const double p_hat = a * b;
        const double sum = c + p_hat;
        if (rounding_is_settled(c, p_hat, sum)) [[likely]]
            return sum;
    }
    return soft_fma(a, b, c);
}

// ln2_tail in two pieces whose products with a whole number |k| < 2^11 are exact: the
// head keeps the top 42 bits of the significand, the tail the remaining 11.
inline constexpr double ln2_tail_head = from_bits(0x3DEA39EF35793800);  // 0x1.a39ef35793800p-33
inline constexpr double ln2_tail_tail = from_bits(0x3B41D80000000000);  // 0x1.1d8p-75
static_assert(ln2_tail_head == 0x1.a39ef35793800p-33 && ln2_tail_tail == 0x1.1d8p-75);
static_assert(ln2_tail_head + ln2_tail_tail == ln2_tail, "the pieces add up exactly");
static_assert((std::bit_cast<std::uint64_t>(ln2_tail_head) & 0x7FF) == 0, "the head has at most 42 significant bits");

// k*ln2_tail - tail rounded once, for a whole number k with |k| <= 1084: k*ln2_tail is
// the exact head = k*ln2_tail_head plus k*ln2_tail_tail, and k*ln2_tail_tail - tail,
// rounded once, is the small part when it lies far below the head (tails within the
// contract, and a zero tail).
[[gnu::always_inline]] inline double fused_whole_times_ln2_tail_minus(double k, double tail)
{
    using namespace plain_operations_internal;
    // k nonzero (the head is then at least 2^-33, the small part's product at least
    // 2^-75, and their difference with a tail either exact or normal), |tail| < 2^977.
    const bool in_range = (exponent_field(k) != 0) & (exponent_field(tail) <= 1999);
    if (in_range) [[likely]] {
        const double head = k * ln2_tail_head;              // exact
        const double small = k * ln2_tail_tail - tail;      // the product exact, one rounding
        const double sum = head + small;
        if (rounding_is_settled(head, small, sum)) [[likely]]
            return sum;
    }
    return soft_fma(k, ln2_tail, -tail);
}

}  // namespace expd_detail
