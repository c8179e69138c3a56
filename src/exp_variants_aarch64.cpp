// The vector-function-ABI variant of __exp__D on AArch64 (Advanced SIMD, two lanes),
// named by the header's simd declaration: the NEON lanes (exp_lanes_neon.cpp), every lane
// the scalar call's bits, flags and errno.
#include "expd.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include "exp_lanes.h"

extern "C" EXPD_API float64x2_t _ZGVnN2vv___exp__D(float64x2_t x, float64x2_t tail)
{
    return expd_detail::exp_lanes_neon(x, tail);
}

#endif  // __aarch64__
