// The special inputs of __exp__D, one list for the vector generator and the tests: NaN
// payloads, infinities, the range limits and what lies just beyond them, and the tails
// that make a main-path result NaN.
#pragma once

#include <cstdint>
#include <limits>

#include "support/fp_bits.h"

namespace expd_test::special {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double largest_finite = from_bits(0x7FEFFFFFFFFFFFFF);
// The tests' own transcription of the range limits (x beyond them skips the reduction).
constexpr double overflow_limit = from_bits(0x4086602B15B7ECF2);   //  0x1.6602b15b7ecf2p+9
constexpr double underflow_limit = from_bits(0xC0877AF8EBEAE354);  // -0x1.77af8ebeae354p+9
constexpr double above_overflow_limit = from_bits(0x4086602B15B7ECF3);
constexpr double below_underflow_limit = from_bits(0xC0877AF8EBEAE355);

// The target's own NaN kinds.  In MIPS's legacy encoding a set top fraction bit marks the
// signalling kind, so there 0x7FF8000000000000 signals and 0x7FF4000000000001 is quiet.
constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();
#if defined(__mips__) && !defined(__mips_nan2008)
constexpr double signalling_nan = std::numeric_limits<double>::signaling_NaN();
#else
constexpr double signalling_nan = from_bits(0x7FF4000000000001);
#endif

// x NaN: quiet and signalling, both signs, with payloads; the result must be x's bits.
inline constexpr std::uint64_t nan_x_bits[] = {
    0x7FF8000000000000, 0xFFF8000000000000, 0x7FF8000000000123, 0x7FFFFFFFFFFFFFFF,
    0x7FF0000000000001, 0x7FF4000000000000, 0xFFF0000000DEAD00,  // the last three signalling
};

// Tails paired with a NaN or infinite x, which never look at them.
inline constexpr double any_tails[] = {0.0, -0.0, 1.0, 0x1p-5, -200.0, inf, -inf, 1e300,
                                       from_bits(0x7FF8000000000777), from_bits(0x7FF0000000000042)};

// Finite x beyond the limits: forced overflow and underflow.
inline constexpr double x_above[] = {above_overflow_limit, 717.0, 800.0, 1e10, 1e300, largest_finite};
inline constexpr double x_below[] = {below_underflow_limit, -752.0, -800.0, -1e10, -1e300, -largest_finite};

// Tails that make a main-path result NaN: NaN (quiet, signalling), infinite, or so large
// that s = r*r overflows.
inline constexpr double bad_tails[] = {quiet_nan, from_bits(0xFFF8000000000abc), signalling_nan, inf, -inf,
                                       1e155, -1e155, 1e200, largest_finite, -largest_finite};
// x on the main path paired with the bad tails: ordinary values and both limits, which
// belong to the main path themselves.
inline constexpr double x_with_bad_tails[] = {0.0, 1.0, -1.0, 0.5, 700.0, -740.0, -745.5, underflow_limit,
                                              overflow_limit};

// The NaN a main-path call returns for a bad tail, where the tests know the target's rule
// (x86 and Arm): a NaN tail comes out of k*ln2_tail - tail, the one fused multiply-subtract,
// quieted, with its sign on x86 (vfmsub returns the operand as it came) and with the sign
// flipped on Arm (its instructions negate the subtrahend first); an infinite or huge tail
// ends in inf - inf or inf/inf, the default NaN (negative on x86, positive on Arm).  Every
// later step carries that one NaN unchanged.
#if defined(__x86_64__) || defined(__i386__) || defined(__arm__) || defined(__aarch64__)
#define EXPD_TEST_KNOWS_NAN_RULES 1
inline double main_path_nan(double tail)
{
#if defined(__arm__) || defined(__aarch64__)
    constexpr std::uint64_t default_nan = 0x7FF8000000000000, nan_tail_sign_flip = 0x8000000000000000;
#else
    constexpr std::uint64_t default_nan = 0xFFF8000000000000, nan_tail_sign_flip = 0;
#endif
    if (is_nan(tail))
        return from_bits((bits(tail) | 0x0008000000000000) ^ nan_tail_sign_flip);
    return from_bits(default_nan);
}
#endif

}  // namespace expd_test::special
