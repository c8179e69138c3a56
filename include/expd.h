/* expd.h - e raised to an exponent held as a head + tail pair, in binary64. */
#ifndef EXPD_H
#define EXPD_H

#if defined(EXPD_SHARED_BUILD) && (defined(__GNUC__) || defined(__clang__))
#define EXPD_API __attribute__((visibility("default")))
#else
#define EXPD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * __exp__D(x, tail) returns e^(x + tail) without ever rounding x + tail to one double.
 *
 * tail must be finite and small: for |tail| <= 1/32 the result is within 1 ulp of the
 * true value (not always correctly rounded); |tail| = 0.1 costs a few ulps, and tails of
 * order one give meaningless results.  The range tests look at x alone.
 *
 * Special values: NaN x is returned unchanged (bits as given); x = +inf gives +inf;
 * x = -inf gives +0; finite x above ~716.02 overflows to +inf, below ~-751.37 underflows
 * to +0, both raising the IEEE flag.  A NaN, infinite or huge tail gives NaN.
 * Results are stated for round-to-nearest; the rounding mode is neither read nor changed.
 * Thread-safe: no state, no allocation.
 */
EXPD_API double __exp__D(double x, double tail);

#ifdef __cplusplus
}
#endif

#endif /* EXPD_H */
