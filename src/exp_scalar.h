// The scalar routine of __exp__D (internal): the range test, the cold path of the rare
// inputs, and the steps (exp_steps.h) over the scalar vocabulary (lanes_scalar.h).
//
// Each scalar version instantiates exp_scalar in its own file: exp_kernel.cpp with the
// target's flags, exp_kernel_fma.cpp with -mfma.  The cold path is defined once, in
// exp_kernel.cpp, with the target's flags, so that no code built for FMA instructions
// runs before the load-time choice has established that the CPU has them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "exp_constants.h"
#include "exp_steps.h"
#include "lanes_scalar.h"

namespace expd_detail {

// NaN, infinities and finite x past either limit (exp_kernel.cpp).
[[gnu::noinline, gnu::cold]] double exp_out_of_range(double x);

template <Truncation truncation>
[[gnu::always_inline]] inline double exp_scalar(double x, double tail)
{
    // One quiet test sends NaN and both out-of-range sides to the cold path (no invalid
    // flag from a quiet NaN, as with x != x).
#if EXPD_CONSTANTS_FROM_ONE_BASE
    // First |x| < 704 from the top bits of x, an integer test that needs neither limit
    // loaded (704 lies inside both); NaN and the infinities fail it.  The quiet
    // comparisons decide only the rest, out of line.  An integer test raises no flag.
    const std::uint32_t top_bits = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 48) & 0x7FFF;
    if (top_bits >= 0x4086) [[unlikely]] {
        if (!(std::isgreaterequal(x, exp_underflow_limit) && std::islessequal(x, exp_overflow_limit)))
            return exp_out_of_range(x);
    }
#else
    if (!(std::isgreaterequal(x, exp_underflow_limit) && std::islessequal(x, exp_overflow_limit))) [[unlikely]]
        return exp_out_of_range(x);
#endif
    return exp_steps<ScalarLanes<truncation>>(x, tail);
}

}  // namespace expd_detail
