// __exp__D on AArch64 Advanced SIMD lanes: the vector-function-ABI variant and the array
// loop.  The same scheme as the x86-64 lanes (exp_simd_x86.cpp): the scalar steps
// operation for operation, the final scaling as (y * 2^k1) * 2^k2 with an exact first
// product, and the scalar __exp__D for every lane outside the vector domain.
//
// AArch64's ordered vector comparisons signal invalid on a quiet NaN, unlike the scalar
// quiet tests: NaN lanes are found with the quiet equality compare and set to 0 first.
#include "expd.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <cstddef>

#include "exp_constants.h"
#include "exp_simd.h"

namespace expd_detail {
namespace {

inline uint64x2_t not_nan(float64x2_t v) { return vceqq_f64(v, v); }  // quiet

inline float64x2_t keep(float64x2_t v, uint64x2_t mask)
{
    return vreinterpretq_f64_u64(vandq_u64(vreinterpretq_u64_f64(v), mask));
}

inline float64x2_t pow2(int64x2_t k) { return vreinterpretq_f64_s64(vshlq_n_s64(vaddq_s64(k, vdupq_n_s64(1023)), 52)); }

// v within [lo, hi], NaN lanes false, without signalling.
inline uint64x2_t within(float64x2_t v, double lo, double hi)
{
    const uint64x2_t ordered = not_nan(v);
    const float64x2_t safe = keep(v, ordered);
    return vandq_u64(ordered, vandq_u64(vcgeq_f64(safe, vdupq_n_f64(lo)), vcleq_f64(safe, vdupq_n_f64(hi))));
}

// The steps on two lanes, each in the vector domain (or 0, which is exact).
inline float64x2_t exp_steps_neon(float64x2_t x, float64x2_t tail)
{
    const uint64x2_t sign_bit = vdupq_n_u64(0x8000000000000000u);
    const float64x2_t half = vbslq_f64(sign_bit, x, vdupq_n_f64(0.5));
    const float64x2_t t = vfmaq_f64(half, x, vdupq_n_f64(log2e));
    // Toward zero, with the inexact flag of the scalar conversion; |t| < 2^11 here.
    const int64x2_t k_int = vcvtq_s64_f64(t);
    const float64x2_t k = vcvtq_f64_s64(k_int);

    const float64x2_t r_head = vsubq_f64(x, vmulq_f64(k, vdupq_n_f64(ln2_head)));
    const float64x2_t r_low = vfmaq_f64(vnegq_f64(tail), k, vdupq_n_f64(ln2_tail));  // k*ln2_tail - tail, fused
    const float64x2_t r = vsubq_f64(r_head, r_low);

    const float64x2_t s = vmulq_f64(r, r);
    float64x2_t poly = vfmaq_f64(vdupq_n_f64(exp_coef4), s, vdupq_n_f64(exp_coef5));
    poly = vfmaq_f64(vdupq_n_f64(exp_coef3), poly, s);
    poly = vfmaq_f64(vdupq_n_f64(exp_coef2), poly, s);
    poly = vfmaq_f64(vdupq_n_f64(exp_coef1), poly, s);
    const float64x2_t q = vsubq_f64(r, vmulq_f64(poly, s));
    const float64x2_t w = vdivq_f64(vmulq_f64(r, q), vsubq_f64(vdupq_n_f64(2.0), q));
    const float64x2_t y = vaddq_f64(vsubq_f64(r_head, vsubq_f64(r_low, w)), vdupq_n_f64(1.0));

    const int64x2_t k1 = vshrq_n_s64(k_int, 1);
    const int64x2_t k2 = vsubq_s64(k_int, k1);
    return vmulq_f64(vmulq_f64(y, pow2(k1)), pow2(k2));
}

// Two lanes: the vector steps for those in the domain (exp_simd.h), the scalar routine
// for the rest, whose inputs are replaced by 0 for the vector arithmetic.
inline float64x2_t exp_lanes_neon(float64x2_t x, float64x2_t tail)
{
    const uint64x2_t in_domain = vandq_u64(within(x, vector_x_low, vector_x_high),
                                           within(vabsq_f64(tail), 0.0, vector_tail_max));
    if (vminvq_u32(vreinterpretq_u32_u64(in_domain)) != 0) [[likely]]
        return exp_steps_neon(x, tail);
    float64x2_t result = exp_steps_neon(keep(x, in_domain), keep(tail, in_domain));
    if (vgetq_lane_u64(in_domain, 0) == 0)
        result = vsetq_lane_f64(__exp__D(vgetq_lane_f64(x, 0), vgetq_lane_f64(tail, 0)), result, 0);
    if (vgetq_lane_u64(in_domain, 1) == 0)
        result = vsetq_lane_f64(__exp__D(vgetq_lane_f64(x, 1), vgetq_lane_f64(tail, 1)), result, 1);
    return result;
}

}  // namespace

void exp_array_neon(std::size_t n, const double* x, const double* tail, double* result)
{
    std::size_t i = 0;
    // Both inputs of a block are loaded before its result is stored: result may be x or tail.
    for (; i + 2 <= n; i += 2) {
        const float64x2_t vt = tail ? vld1q_f64(tail + i) : vdupq_n_f64(0.0);
        vst1q_f64(result + i, exp_lanes_neon(vld1q_f64(x + i), vt));
    }
    for (; i < n; ++i)
        result[i] = __exp__D(x[i], tail ? tail[i] : 0.0);
}

}  // namespace expd_detail

extern "C" EXPD_API float64x2_t _ZGVnN2vv___exp__D(float64x2_t x, float64x2_t tail)
{
    return expd_detail::exp_lanes_neon(x, tail);
}

#endif  // __aarch64__
