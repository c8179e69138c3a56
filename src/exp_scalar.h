// The scalar routine of __exp__D (internal): the range test, the cold path of the rare
// inputs, and the steps (exp_steps.h) over the scalar vocabulary (lanes_scalar.h).
//
// Each scalar version instantiates exp_scalar in its own file: exp_kernel.cpp with the
// target's flags, exp_kernel_fma.cpp with -mfma.  The cold path is defined once, in
// exp_kernel.cpp, with the target's flags, so that no code built for FMA instructions
// runs before the load-time choice has established that the CPU has them.
#pragma once

#include <cmath>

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
    if (!(std::isgreaterequal(x, exp_underflow_limit) && std::islessequal(x, exp_overflow_limit))) [[unlikely]]
        return exp_out_of_range(x);
    return exp_steps<ScalarLanes<truncation>>(x, tail);
}

}  // namespace expd_detail
