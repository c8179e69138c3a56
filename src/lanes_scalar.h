// The scalar vocabulary of the steps (exp_steps.h): one binary64 value, the final scaling by scalb.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "exp_constants.h"
#include "fused_by_plain_operations.h"
#include "soft_fma.h"

#if defined(_WIN32)
extern "C" double _scalb(double, long);  // the Windows C runtime's power-of-two scaling
#else
extern "C" double scalb(double, double);  // X/Open libm; declared here since <cmath> may hide it
#endif

namespace expd_detail {

// expd_detail::scalb: the platform's scaling by a power of two, under one name.
#if defined(_WIN32)
// Windows has no scalb: _scalb rounds x*2^n once, with the same overflow and gradual
// underflow; every exponent passed here (|n| <= 5000) is integral and fits a long.
[[gnu::always_inline]] inline double scalb(double x, double n) { return _scalb(x, static_cast<long>(n)); }
#else
using ::scalb;
#endif

// a*b + c rounded once: the one fused operation of the scalar steps.  The builtin becomes
// the instruction wherever the target's flags have one, at every optimisation level (a
// version that needs the instruction is a file of its own compiled for it).  x86 and
// 32-bit Arm without it use the kernel's own software fma (soft_fma.h), so that the bits
// never depend on the C library's fma; other targets always have the instruction, or a
// libm fma that rounds once.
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

// a*b - c rounded once, with the target's fused multiply-subtract NaN rule for a NaN c
// (soft_fms): x86's vfmsub returns c's NaN with its sign, Arm's instructions negate c first.
// x86 FMA code issues the instruction itself: left to the compiler, a*b + (-c) becomes
// vfmsub when optimising but a sign flip and vfmadd at -O0, which flips a NaN's sign.
[[gnu::always_inline]] inline double fused_multiply_subtract(double a, double b, double c)
{
#if EXPD_USE_SOFT_FMA
    return soft_fms(a, b, c);
#elif defined(__FMA__) && (defined(__x86_64__) || defined(__i386__))
    __asm__("vfmsub231sd %2, %1, %0" : "+x"(c) : "x"(a), "xm"(b));  // c = a*b - c
    return c;
#else
    // Arm's fused multiply-subtract negates c itself (FPNeg), as -c does here, so either
    // form gives the same NaN.  Elsewhere the compiler's form.
    return fused(a, b, -c);
#endif
}

// How k = t truncated toward zero is formed.
enum class Truncation {
    to_int32,     // conversion to a 32-bit integer and back (cvttsd2si/cvtsi2sd, fctiwz, fcvtzs/scvtf)
    round_sse41,  // roundsd toward zero, precision exception not suppressed (SSE4.1)
    round_avx,    // the same instruction in the VEX encoding (vroundsd), for AVX code
};

// The rounding keeps the value and the inexact flag of the conversion pair (inexact
// exactly when t is not a whole number; |t| < 2^11, so no invalid), in one instruction
// of short latency.  It differs in one respect: t in (-1, -0] gives k = -0, where the
// integer gives +0.  That happens only for x in (-0.35, -0] (x's sign bit set adds -1/2),
// and it leaves w, y and the result the same doubles, in every rounding mode, with the
// same flags.  k*ln2_head and k*ln2_tail are zeros of k's sign either way, so every
// quantity has the same value with either k and can differ at most in the sign of a zero;
// operations on the same values raise the same flags.  Then:
//   - x != 0: r_head = x - (+-0) = x.  r_low is -tail (tail != 0) or a zero, so
//     r = x - r_low is the same double, and so are s, poly, q and w.  r_low - w is the same
//     double or a zero (only when tail = 0 and w = 0), and r_head - (r_low - w) = x minus
//     it is the same double; so is y.
//   - x = -0, tail != 0: r_low = -tail, r = (+-0) - r_low = tail, and s, poly, q and w are
//     the same doubles, and so is d = r_low - w; r_head - d is -d, or a zero when d is, and
//     y is the same double.
//   - x = -0, tail = +-0: r, q and w are zeros.  w = (r*q)/(2 - q) with q = r - (+0) has
//     the sign of r times that of q: +0 when r = -0 (then q = -0), and for r = +0 +0 in
//     every mode but downward; in downward r_head = -0 - (+-0) = -0 and r = -0 - r_low = -0
//     with either k.  So w = +0 with either k, and y = (a zero) + 1 = 1.
//   - scalb(y, -0) = scalb(y, +0) = y.
// For x = +0 in downward mode a -0 k flips the signs of zeros along the way (r_head, then
// r and w when the tail is a zero), but not y: with a nonzero tail r = tail either way and
// r_low - w is the same nonzero double; with a zero tail r_head - (r_low - w) is a zero
// either way, and 1 joins it.  The rounding instruction never gives that k, since t >= +1/2
// for x = +0; the conversion to int32 and back on 32-bit PowerPC does, as its bias
// subtraction 2^52 + 2^31 minus itself is -0 in downward mode (the compiler's own
// conversion and to_double's alike), and the vectors hold it there in all four modes.
// The tests run the steps with either sign of a zero k and compare w, y, the result and
// the flags.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::always_inline]] inline double round_toward_zero_sse41(double t)
{
    // Immediate 3: toward zero, MXCSR's mode ignored, precision exception raised (bit 3 clear).
    __asm__("roundsd $3, %0, %0" : "+x"(t));
    return t;
}
[[gnu::always_inline]] inline double round_toward_zero_avx(double t)
{
    double k;
    __asm__("vroundsd $3, %1, %1, %0" : "=x"(k) : "x"(t));
    return k;
}
#endif

// EXPD_CONSTANTS_FROM_ONE_BASE: position-independent code for 32-bit PowerPC reaches
// every constant through a GOT entry of its own, one load for the address and one for the
// value.  There the steps load all their constants from one array, whose address is one
// GOT load: each constant is then a load at a fixed offset from it.
#if defined(__powerpc__) && !defined(__powerpc64__)
#define EXPD_CONSTANTS_FROM_ONE_BASE 1
#else
#define EXPD_CONSTANTS_FROM_ONE_BASE 0
#endif

// The steps' constants side by side.  +1/2 and -1/2 come first, so that the sign bit of x
// times 8 is the offset of the one it selects.  Internal linkage (namespace-scope const):
// a copy per translation unit that loads from it, and no symbol of the library's.
inline constexpr int half_index = 0;
inline constexpr int conversion_index = 12;
constexpr double step_constants[] = {
    0.5,   -0.5,  // half_index: +1/2, then -1/2
    log2e, ln2_head, ln2_tail, exp_coef1, exp_coef2, exp_coef3, exp_coef4, exp_coef5, 2.0, 1.0,
    0x1.000008p52,  // conversion_index: 2^52 + 2^31, the bias of the integer-to-double conversion
};
static_assert(step_constants[half_index] == 0.5 && step_constants[half_index + 1] == -0.5);
static_assert(step_constants[conversion_index] == 0x1p52 + 0x1p31);

// The array's address, hidden from the optimiser so that it neither folds a load back
// into a constant of its own nor computes the address more than once (the empty asm has
// no side effect and one input: equal asms are one value).
[[gnu::always_inline]] inline const double* step_constants_base()
{
    const double* base = step_constants;
    __asm__("" : "+r"(base));
    return base;
}

template <Truncation truncation>
struct ScalarLanes {
    using Vec = double;
    using Whole = std::conditional_t<truncation == Truncation::to_int32, std::int32_t, double>;

    [[gnu::always_inline]] static double constant(double c)
    {
#if EXPD_CONSTANTS_FROM_ONE_BASE
        // c is a literal at every call: the comparisons fold, leaving one load.
        for (int i = 0; i < static_cast<int>(sizeof step_constants / sizeof step_constants[0]); ++i)
            if (std::bit_cast<std::uint64_t>(c) == std::bit_cast<std::uint64_t>(step_constants[i]))
                return step_constants_base()[i];
#endif
        return c;
    }
    [[gnu::always_inline]] static double half_with_sign_of(double x)
    {
#if EXPD_CONSTANTS_FROM_ONE_BASE
        // Indexed by the sign bit: no branch, no copysign instruction on this target.
        return step_constants_base()[half_index + static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 63)];
#else
        return std::copysign(0.5, x);
#endif
    }
#if EXPD_USE_SOFT_FMA
    // Over the software fma, the Horner steps and k*ln2_tail - tail take plain operations
    // where those provably round as the fused step does (fused_by_plain_operations.h).
    [[gnu::always_inline]] static double fused(double a, double b, double c) { return fused_small_product(a, b, c); }
    [[gnu::always_inline]] static double k_ln2_tail_minus(double k, double tail)
    {
        return fused_whole_times_ln2_tail_minus(k, tail);
    }
#else
    [[gnu::always_inline]] static double fused(double a, double b, double c) { return expd_detail::fused(a, b, c); }
#endif
    [[gnu::always_inline]] static double fused_sub(double a, double b, double c)
    {
        return fused_multiply_subtract(a, b, c);
    }
    [[gnu::always_inline]] static double mul(double a, double b) { return a * b; }
    [[gnu::always_inline]] static double sub(double a, double b) { return a - b; }
    [[gnu::always_inline]] static double add(double a, double b) { return a + b; }
    [[gnu::always_inline]] static double div(double a, double b) { return a / b; }

    [[gnu::always_inline]] static Whole truncate(double t)
    {
        if constexpr (truncation == Truncation::to_int32) {
            return static_cast<std::int32_t>(t);
        } else {
#if defined(__x86_64__) || defined(__i386__)
            if constexpr (truncation == Truncation::round_sse41)
                return round_toward_zero_sse41(t);
            else
                return round_toward_zero_avx(t);
#else
            static_assert(truncation == Truncation::to_int32, "a rounding instruction exists on x86 only");
            return t;
#endif
        }
    }
#if EXPD_USE_SOFT_FMA
    // t for k = truncate(t), without the software fma in the common case: only k is
    // used, so t may be any value that truncates to the same integer with the same flags
    // as fused(x, log2e, half).  The estimate x*log2e + half, rounded twice in the
    // caller's mode, lies within 2^-41 of the exact x*log2e + half (each rounding is below
    // one ulp, and both values are below 2^11), and the fused t within 2^-42.  When the estimate is more
    // than 2^-36 from every integer, all three lie strictly between the same two
    // integers: the same k, and neither t nor the estimate is whole, so both truncations
    // raise inexact.  The two roundings raise inexact exactly when the fused one does:
    // an inexact product has bits below the ulp of the larger sum (half has the
    // product's sign, and the sum's ulp divides 1/2), and an exact product leaves one
    // rounding, the fused one.  |x| >= 2^-896 keeps the product normal (no underflow).
    // Otherwise (tiny x, or t near an integer) the fused operation decides.  The
    // fraction and the comparisons are exact and quiet.
    //
    // Both bounds are deliberately slack; no input tells them from the tight ones.
    //   The margin: any positive one gives the same k.  Take x > 0 (x < 0 mirrors it,
    //   upward and downward swapped) and T = x*log2e + 1/2 exactly.  N - 1/2 and N are
    //   doubles for every whole N in range and roundings are monotone, so T >= N gives
    //   E >= N and t >= N for the estimate E and the fused t, and T <= N gives E <= N
    //   and t <= N.  A non-whole E truncates unlike t only if t = N, rounded up onto N
    //   from T < N, with E < N.  Downward and toward zero never round up.  Upward,
    //   E >= T > N - s (s the spacing below N), so E >= N.  To nearest, T >= N - s/2,
    //   so x*log2e >= N - 1/2 - s/2: a midpoint of N - 1/2's spacing, so that the product
    //   rounds to N - 1/2 (E = N) unless x*log2e is that tie, which needs x's significand
    //   to be 1 or 3 (log2e's is odd, of 53 bits; the tests run every such x: none is);
    //   or, for N = 1 alone, a double of half that spacing, and then E rounds the tie
    //   1 - s/2 to 1, the even neighbour.  2^-36 keeps the argument above short.
    //   The tiny-x bound: any |x| >= 2^-1022 keeps the product normal, and a tiny x gives
    //   E = t = +-1/2 (or the next double in a directed mode), k = 0 and inexact, either
    //   way.  A subnormal x would raise underflow in the product (the tests show it).
    [[gnu::always_inline]] static double fused_for_truncation(double x, double log2e_value, double half)
    {
        // x is tested first, so that the product is never formed for a tiny x.
        if (soft_fma_internal::exponent_field(x) >= 127) [[likely]] {  // |x| >= 2^-896
            const double estimate = x * log2e_value + half;
            const double fraction = std::fabs(estimate - to_double(truncate(estimate)));
            if (fraction > 0x1p-36 && fraction < 1.0 - 0x1p-36) [[likely]]
                return estimate;
        }
        return expd_detail::fused(x, log2e_value, half);
    }
#endif
    [[gnu::always_inline]] static double to_double(Whole k)
    {
#if EXPD_CONSTANTS_FROM_ONE_BASE
        if constexpr (truncation == Truncation::to_int32) {
            // The conversion the compiler would emit, with its bias from the one array:
            // 2^52 + 2^31 + k is exact with these bits, and the subtraction is exact.
            const std::uint64_t biased = std::uint64_t{0x43300000} << 32 | (static_cast<std::uint32_t>(k) ^ 0x80000000u);
            return std::bit_cast<double>(biased) - step_constants_base()[conversion_index];
        }
#endif
        return static_cast<double>(k);
    }
    [[gnu::always_inline]] static double scale(double y, Whole k) { return scalb(y, to_double(k)); }
};

// The truncation the target's own flags give: the rounding instruction where they include
// SSE4.1, else the conversion pair.  A single-version build and the portable version use it.
#if defined(__AVX__)
inline constexpr Truncation target_truncation = Truncation::round_avx;
#elif defined(__SSE4_1__)
inline constexpr Truncation target_truncation = Truncation::round_sse41;
#else
inline constexpr Truncation target_truncation = Truncation::to_int32;
#endif

}  // namespace expd_detail
