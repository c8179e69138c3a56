// The kernel's fused steps by plain binary64 operations, where those provably give the
// fused result, for the builds that would otherwise call the software fma (soft_fma.h)
// on every step.  Each function falls back to soft_fma when its test fails.
//
// The test they share is soft_fma's plain-sum path (soft_fma.h): c + p_hat, with p_hat
// the small term rounded once, rounds as c + p does in every mode, with the same flags
// (inexact alone), unless c + p_hat is itself a rounding point.  Each function first
// bounds its operands' exponents, so that no plain operation overflows or underflows, nor
// raises inexact where the fused step is exact.
#pragma once

#include <bit>
#include <cstdint>

#include "exp_constants.h"
#include "soft_fma.h"

namespace expd_detail {

// a*b + c rounded once, fast when |a*b| is far below |c| (the Horner steps): soft_fma's
// plain-sum path inline, the call only where it fails.
[[gnu::always_inline]] inline double fused_small_product(double a, double b, double c)
{
    double sum;
    if (soft_fma_internal::fused_by_plain_sum(a, b, c, sum)) [[likely]]
        return sum;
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
// rounded once, is the small part when it lies far below the head (tails of a
// double-double's low part; larger tails take the software fma).  A zero tail, the
// commonest, takes the plain product.
[[gnu::always_inline]] inline double fused_whole_times_ln2_tail_minus(double k, double tail)
{
    using namespace soft_fma_internal;
    // A zero tail of either sign (an integer test, no flag): k*ln2_tail - tail in plain
    // operations.  For k nonzero the product, rounded once, is the fused result in every
    // mode (a*b + 0 rounds only once, and |k*ln2_tail| lies between 2^-33 and 2^-22, so
    // it neither underflows nor overflows), inexact exactly when it rounds; subtracting a
    // zero from it is exact and leaves it.  For k = +-0 the product is a zero of k's sign
    // and the difference an exact sum of zeros, whose sign the fused step takes too: the
    // common sign when k's and -tail's agree, otherwise +0, or -0 when rounding downward.
    if ((std::bit_cast<std::uint64_t>(tail) << 1) == 0)
        return k * ln2_tail - tail;
    // k nonzero: the head is then at least 2^-33, the small part's product at least
    // 2^-75, and their difference with a tail either exact or normal.  Then
    // |tail| < 2^-5 |head|, so that |small| < 2^-4 |head| (and so < |head|/2: if
    // k*ln2_tail - tail is a double D, then so is small = D - head, by Sterbenz, and
    // nothing here raises inexact where the fused step does not, even where the test
    // fails), and small at most 52 binades below the head.
    //   Both bounds are deliberately slack; no input tells them from the tight ones.  The
    //   margin could shrink to 3 (|tail| < 2^-2 |head|, |small| < |head|/2, all that
    //   off_rounding_points' argument needs: see plain_sum_window); at 1 the tests fail.
    //   The depth never decides: an inexact small is at least half of k*ln2_tail_tail,
    //   itself at least 2^-76 times 2^E(k), while the head is below 2^(E(k) - 31), so an
    //   inexact small lies at most 44 binades below the head; a deeper small is exact,
    //   and then head + small rounds the exact k*ln2_tail - tail once, whatever the test
    //   says (and if it fails, the software fma gives the same).
    if (exponent_field(k) != 0) [[likely]] {
        const double head = k * ln2_tail_head;  // exact
        const int head_field = exponent_field(head);
        if (exponent_field(tail) <= head_field - 6) [[likely]] {
            const double small = k * ln2_tail_tail - tail;  // the product exact, one rounding
            const double sum = head + small;
            if (exponent_field(small) >= head_field - 52 && off_rounding_points(head, small, sum)) [[likely]]
                return sum;
        }
    }
    return soft_fms(k, ln2_tail, tail);  // a NaN tail as the instruction returns it
}

}  // namespace expd_detail
