// The steps of e^(x + tail), shared by every compiled version of the kernel.
//
// Method: k = nearest integer to x/ln2 (from x alone); r = (x - k*ln2_head) - (k*ln2_tail - tail)
// with ln2 split in a 32-bit head and a tail; e^r ~ 1 + r + r*q/(2 - q) with
// q = r - r^2*P(r^2), P of degree 4; result = scalb(e^r, k), the only rounding of the scale.
// Accuracy: within 1 ulp for |tail| <= 1/32 (measured against MPFR, see docs); not
// correctly rounded (x = 1 gives one ulp above the nearest double to e).
//
// Every operation below is one IEEE operation rounded once, in the written order.  The
// build compiles the kernel with -ffp-contract=off -fno-fast-math -frounding-math so that
// the compiler neither fuses nor reorders anything; the fused steps are explicit fused multiply-adds.
// The steps are force-inlined into each version so that a version compiled for FMA
// hardware turns every fused step into one instruction, and the portable one into a call
// of the kernel's software fma.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exp_constants.h"
#include "soft_fma.h"

static_assert(std::numeric_limits<double>::is_iec559, "binary64 arithmetic required");
static_assert(FLT_EVAL_METHOD == 0, "excess precision (x87) would double-round: build with SSE2 math");
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the exponential kernel must be compiled without fast-math"
#endif
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#if defined(_WIN32)
extern "C" double _scalb(double, long);  // the Windows C runtime's power-of-two scaling
#else
extern "C" double scalb(double, double);  // X/Open libm; declared here since <cmath> may hide it
#endif

namespace expd_detail {

#if defined(_WIN32)
// Windows has no scalb: _scalb rounds x*2^n once, with the same overflow and gradual
// underflow; every exponent passed here (|n| <= 5000) is integral and fits a long.
inline double scalb(double x, double n) { return _scalb(x, static_cast<long>(n)); }
#endif

// a*b + c rounded once.  The builtin becomes the instruction wherever the target's flags
// have one, at every optimisation level.  x86 and 32-bit Arm without it use the kernel's
// own software fma (soft_fma.h), so that the bits never depend on the C library's fma;
// other targets always have the instruction, or a libm fma that rounds once.
[[gnu::always_inline]] inline double fused(double a, double b, double c)
{
#if EXPD_USE_SOFT_FMA
    return soft_fma(a, b, c);
#elif defined(__GNUC__)
    return __builtin_fma(a, b, c);
#else
    return std::fma(a, b, c);
#endif
}

// NaN, infinities and finite x past either limit.  Forced overflow and underflow come
// from scalb itself so that the caller sees the platform's flags and errno.
[[gnu::noinline, gnu::cold]] inline double exp_out_of_range(double x)
{
    if (x != x)
        return x;  // NaN: its own bits, no arithmetic on it
    if (x > exp_overflow_limit) {
        if (std::fabs(x) > largest_finite)
            return x;  // +inf
        return scalb(1.0, forced_overflow_exponent);
    }
    if (std::fabs(x) > largest_finite)
        return 0.0;  // -inf
    return scalb(1.0, forced_underflow_exponent);
}

[[gnu::always_inline]] inline double exp_steps(double x, double tail)
{
    // One quiet test sends NaN and both out-of-range sides to the cold path (no invalid
    // flag from a quiet NaN, as with x != x).
    if (!(std::isgreaterequal(x, exp_underflow_limit) && std::islessequal(x, exp_overflow_limit))) [[unlikely]]
        return exp_out_of_range(x);

    // Round x*log2e to nearest, ties away from zero: add +-1/2 in one fused step, truncate.
    const double half = std::copysign(0.5, x);
    const double t = fused(x, log2e, half);
    const std::int32_t k_int = static_cast<std::int32_t>(t);  // truncation toward zero
    const double k = k_int;                                   // exact: |k| <= 1084

    // |k| < 2^11 and ln2_head has 32 significant bits: k*ln2_head is exact, and so is
    // the subtraction (Sterbenz-like cancellation keeps it representable).
    const double r_head = x - k * ln2_head;
    const double r_low = fused(k, ln2_tail, -tail);  // k*ln2_tail - tail, one rounding
    const double r = r_head - r_low;

    const double s = r * r;
    const double poly =
        fused(fused(fused(fused(s, exp_coef5, exp_coef4), s, exp_coef3), s, exp_coef2), s, exp_coef1);
    const double poly_s = poly * s;  // rounded on its own: must not fuse with the next line
    const double q = r - poly_s;
    const double w = (r * q) / (2.0 - q);

    // Combine the small pieces first; 1 joins last.
    const double y = (r_head - (r_low - w)) + 1.0;
    return scalb(y, k);
}

}  // namespace expd_detail
