// __exp__D on AArch64 Advanced SIMD lanes: the array loop and the lanes of the vector
// variant, the steps (exp_steps.h) and the lane loop (exp_lanes_loop.h) over the NEON
// vocabulary (lanes_neon.h).  Advanced SIMD is part of the architecture: no choice needed.
#include "expd.h"

#if defined(__aarch64__)

#include "exp_lanes.h"
#include "exp_lanes_loop.h"
#include "lanes_neon.h"

namespace expd_detail {

void exp_array_neon(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        exp_array_lanes<NeonLanes, 4, true>(n, x, tail, result);
    else
        exp_array_lanes<NeonLanes, 4, false>(n, x, nullptr, result);
}

float64x2_t exp_lanes_neon(float64x2_t x, float64x2_t tail) { return exp_lanes<NeonLanes, 1>({x}, {tail}).b[0]; }

}  // namespace expd_detail

#endif  // __aarch64__
