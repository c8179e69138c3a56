// The Advanced SIMD vocabulary of the steps (exp_steps.h) and of the lane loop
// (exp_lanes_loop.h): N interleaved blocks of two binary64 lanes (float64x2_t), AArch64.
//
// Each operation is the scalar step's instruction on two lanes (fmla, fmul, fsub, fadd,
// fdiv).  Two differ in form, not in value or flags:
//   - truncate converts to 64-bit integers toward zero (fcvtzs): for |t| < 2^11 the value
//     and the inexact flag of the scalar conversion to int32;
//   - scale forms y * 2^k as (y * 2^k1) * 2^k2 with k1 = floor(k/2), k2 = k - k1, for y and
//     k in the vector domain (exp_lanes.h): the first product is exact (y is near 1), the
//     second rounds once, as scalb does, subnormal results included.
// fused_sub negates c (exact, no flag) and adds it in the fused step: k*ln2_tail - tail
// rounded once.  The domain test compares bit patterns as integers: AArch64's ordered
// floating-point comparisons would signal invalid on a quiet NaN, these raise nothing.
#pragma once

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace expd_detail {
namespace {

template <int N>
struct NeonLanes {
    static constexpr int blocks = N;
    static constexpr std::size_t width = 2 * N;  // elements

    struct Vec {
        float64x2_t b[N];
    };
    struct Whole {
        int64x2_t b[N];
    };
    struct Mask {
        uint64x2_t b[N];
    };

#define EXPD_EACH(Type, expr)       \
    Type out;                       \
    for (int i = 0; i < N; ++i)     \
        out.b[i] = (expr);          \
    return out

    [[gnu::always_inline]] static Vec constant(double c) { EXPD_EACH(Vec, vdupq_n_f64(c)); }
    [[gnu::always_inline]] static Vec zero() { EXPD_EACH(Vec, vdupq_n_f64(0.0)); }
    [[gnu::always_inline]] static Vec half_with_sign_of(Vec x)
    {
        EXPD_EACH(Vec, vbslq_f64(vdupq_n_u64(0x8000000000000000u), x.b[i], vdupq_n_f64(0.5)));
    }
    [[gnu::always_inline]] static Vec fused(Vec a, Vec b, Vec c) { EXPD_EACH(Vec, vfmaq_f64(c.b[i], a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec fused_sub(Vec a, Vec b, Vec c) { EXPD_EACH(Vec, vfmaq_f64(vnegq_f64(c.b[i]), a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec mul(Vec a, Vec b) { EXPD_EACH(Vec, vmulq_f64(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec sub(Vec a, Vec b) { EXPD_EACH(Vec, vsubq_f64(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec add(Vec a, Vec b) { EXPD_EACH(Vec, vaddq_f64(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec div(Vec a, Vec b) { EXPD_EACH(Vec, vdivq_f64(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Whole truncate(Vec t) { EXPD_EACH(Whole, vcvtq_s64_f64(t.b[i])); }
    [[gnu::always_inline]] static Vec to_double(Whole k) { EXPD_EACH(Vec, vcvtq_f64_s64(k.b[i])); }
    [[gnu::always_inline]] static Vec scale(Vec y, Whole k)
    {
        EXPD_EACH(Vec, vmulq_f64(vmulq_f64(y.b[i], pow2(vshrq_n_s64(k.b[i], 1))),
                                 pow2(vsubq_s64(k.b[i], vshrq_n_s64(k.b[i], 1)))));
    }
    [[gnu::always_inline]] static float64x2_t pow2(int64x2_t e) { return vreinterpretq_f64_s64(vshlq_n_s64(vaddq_s64(e, vdupq_n_s64(1023)), 52)); }

    // Memory.  A partial block (one element) fills the other lane with a copy of it.
    [[gnu::always_inline]] static Vec load(const double* p) { EXPD_EACH(Vec, vld1q_f64(p + 2 * i)); }
    [[gnu::always_inline]] static void store(double* p, Vec v)
    {
        for (int i = 0; i < N; ++i)
            vst1q_f64(p + 2 * i, v.b[i]);
    }
    [[gnu::always_inline]] static Vec load_partial(const double* p, std::size_t)
    {
        static_assert(N == 1, "partial blocks are single blocks");
        return {vdupq_n_f64(p[0])};
    }
    [[gnu::always_inline]] static void store_partial(double* p, Vec v, std::size_t)
    {
        static_assert(N == 1, "partial blocks are single blocks");
        vst1q_lane_f64(p, v.b[0], 0);
    }

    // Signed 64-bit comparisons of the bit patterns.
    [[gnu::always_inline]] static Mask magnitude_above(Vec v, std::uint64_t bound)
    {
        EXPD_EACH(Mask, vcgtq_s64(vreinterpretq_s64_u64(vandq_u64(vreinterpretq_u64_f64(v.b[i]),
                                                                   vdupq_n_u64(0x7FFFFFFFFFFFFFFFu))),
                                  vdupq_n_s64(static_cast<std::int64_t>(bound))));
    }
    [[gnu::always_inline]] static Mask bits_above(Vec v, std::uint64_t bound)
    {
        EXPD_EACH(Mask, vcgtq_s64(vreinterpretq_s64_f64(v.b[i]), vdupq_n_s64(static_cast<std::int64_t>(bound))));
    }
    [[gnu::always_inline]] static Mask either(Mask a, Mask b) { EXPD_EACH(Mask, vorrq_u64(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static bool none(Mask m)
    {
        uint64x2_t any = m.b[0];
        for (int i = 1; i < N; ++i)
            any = vorrq_u64(any, m.b[i]);
        return vmaxvq_u32(vreinterpretq_u32_u64(any)) == 0;
    }
#undef EXPD_EACH
};

}  // namespace
}  // namespace expd_detail
