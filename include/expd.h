/* expd.h - e raised to an exponent held as a head + tail pair, in binary64. */
#ifndef EXPD_H
#define EXPD_H

#if defined(EXPD_SHARED_BUILD) && (defined(__GNUC__) || defined(__clang__))
#define EXPD_API __attribute__((visibility("default")))
#else
#define EXPD_API
#endif

#include <stddef.h>

/*
 * Vector variants.  With GCC on x86-64 and AArch64 the declaration names the SIMD
 * versions the library provides (vector function ABI: _ZGVbN2vv, _ZGVcN4vv, _ZGVdN4vv and
 * _ZGVeN8vv___exp__D on x86-64, _ZGVnN2vv___exp__D on AArch64), so that a loop such as
 *     #pragma omp simd
 *     for (i = 0; i < n; ++i) y[i] = __exp__D(x[i], t[i]);
 * built with -O3 -fopenmp-simd (and -mavx2 -mfma on x86-64) calls them; every lane gives
 * the bits of the scalar call.  Clang does not call declared variants of user functions:
 * use __exp__D_array there.  Define EXPD_NO_SIMD_VARIANTS to declare the scalar routine only.
 */
#if defined(__GNUC__) && !defined(__clang__) && (__GNUC__ >= 6) && (defined(__x86_64__) || defined(__aarch64__)) && \
    !defined(EXPD_NO_SIMD_VARIANTS)
#define EXPD_SIMD_VARIANTS __attribute__((__simd__("notinbranch")))
#else
#define EXPD_SIMD_VARIANTS
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * __exp__D(x, tail) returns e^(x + tail) without ever rounding x + tail to one double.
 *
 * The caller's obligation: a finite, small tail, |tail| <= 1/16 (3/256 for 1 ulp).  The
 * routine never checks it.  Proved error bounds for results in the normal range,
 * in ulps, in round-to-nearest (src/exp_error_bounds.h holds the figures, proof/ the proof):
 *     tail = 0: 0.961    |tail| <= 2^-10: 0.962    |tail| <= 3/256: 0.992
 *     |tail| <= 1/32: 1.193    |tail| <= 1/16: 2.325
 * so within 1 ulp up to |tail| <= 3/256, not beyond; not always correctly rounded.  In the
 * directed modes (upward, downward, toward zero; ulps of the result rounded to nearest):
 *     tail = 0: 1.828, 1.828, 1.741    |tail| <= 2^-10: 1.830, 1.830, 1.743
 *     |tail| <= 3/256: 1.865, 1.865, 1.781    |tail| <= 1/32: 2.097, 2.097, 1.959
 *     |tail| <= 1/16: 3.320, 3.320, 3.445
 * A subnormal result adds at most 1/2 ulp of the subnormal grid (1 ulp in a directed
 * mode).  |tail| = 0.1 costs about ten ulps.  The range tests look at x alone.
 *
 * Tails beyond the obligation, with x in range (round-to-nearest).  No step tests the
 * tail: what follows is what the steps give, the same bits on every platform (a NaN's
 * sign and payload aside, which follow the target's NaN rules: see below).  For
 * |tail| >= 2^54 the reduced argument r is the tail itself, the rational form's terms grow
 * as q ~ -exp_coef5 * r^10, and the first product to overflow decides the result, whatever
 * x and k are:
 *   |tail| < 0x1.3fb3d08174727p+95 (about 2^95.32): finite y scaled by 2^k, meaningless once
 *       |tail| is of order one.  The rational form tends to 1 as |r| grows, so the result
 *       approaches 2^k (x = 1: tail 2^20 gives exactly 2, 2^30 gives 2.0000000042); from
 *       |tail| near 2^50 on, the roundings of the quotient leave errors up to about
 *       |tail| * 2^-52 in y, of either sign (x = 1: tail 10^20 gives 2.61).  The final
 *       scaling may overflow or underflow these as any other y.
 *   0x1.3fb3d08174727p+95 <= |tail| < 0x1.ce496b6093f69p+104: r*q overflows, so the result
 *       is -inf for tail > 0 and +inf for tail < 0, with overflow raised.
 *   |tail| >= 0x1.ce496b6093f69p+104 (about 2^104.85), or infinite: poly*s overflows too,
 *       q = -inf and the quotient inf/inf gives NaN, with invalid raised.  A NaN tail
 *       gives NaN (invalid only for a signalling one).
 *   Across architectures, a NaN result's sign and payload follow the target's NaN rules,
 *       in every version and build of one platform alike.  x86: a NaN tail comes back
 *       quieted with its sign, the others give the default NaN 0xFFF8000000000000.  Arm:
 *       a NaN tail comes back quieted with its sign flipped, the others give
 *       0x7FF8000000000000.
 *
 * Special values: NaN x is returned unchanged (bits as given; on 32-bit x86 the x87
 * return register sets the quiet bit of a signalling NaN); x = +inf gives +inf;
 * x = -inf gives +0; finite x above ~716.02 overflows to +inf, below ~-751.37 underflows
 * to +0, both raising the IEEE flag.
 *
 * Flags are those of the arithmetic and of the final scalb call, among them two that may
 * surprise: for 0 < |x + tail| below about 2^-511 the result is exactly 1.0, yet underflow
 * (with inexact) is raised, because s = r*r underflows; and a subnormal result that the
 * final scaling produces exactly raises inexact (from the earlier operations) but not
 * underflow.  A signalling NaN x raises invalid in the quiet comparison that sorts it.
 * Results are stated for round-to-nearest; the rounding mode is neither read nor changed.
 * Thread-safe: no state, no allocation.
 */
EXPD_API EXPD_SIMD_VARIANTS double __exp__D(double x, double tail);

/*
 * result[i] = __exp__D(x[i], tail ? tail[i] : 0) for i < n, bit for bit, with the same
 * exception flags and errno, using the widest SIMD path the CPU has (AVX-512, else AVX2
 * with FMA, on x86-64; Advanced SIMD on AArch64; one element at a time elsewhere), chosen once.
 * tail may be NULL (all tails zero).  result may be the same array as x or as tail;
 * arrays that overlap partially are not supported.
 */
EXPD_API void __exp__D_array(size_t n, const double *x, const double *tail, double *result);

#ifdef __cplusplus
}
#endif

#endif /* EXPD_H */
