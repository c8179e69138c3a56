// The AVX2 vocabulary of the steps (exp_steps.h) and of the lane loop (exp_lanes_loop.h):
// N interleaved blocks of four binary64 lanes (__m256d), AVX2 with FMA.
//
// Each operation is the scalar step's instruction on four lanes (vfmadd, vfmsub, vmulpd,
// vsubpd, vaddpd, vdivpd), applied to the N blocks one after the other.  Two differ in
// form, not in value or flags:
//   - truncate is vroundpd toward zero with the precision exception not suppressed: the
//     value and the inexact flag of the scalar conversion to int32 and back for |t| < 2^11
//     (a -0 k for t in (-1, -0] changes nothing: lanes_scalar.h);
//   - scale forms y * 2^k as (y * 2^k1) * 2^k2 with k1 = floor(k/2), k2 = k - k1, for y and
//     k in the vector domain (exp_lanes.h): y is near 1, so the first product is exact;
//     the second rounds once, as scalb does, subnormal results included, with the same
//     underflow and inexact flags.
// The domain test and the tiles' test compare bit patterns as integers, which raises no flag
// whatever the input.
//
// Include only from a file compiled for AVX2 and FMA (exp_lanes_avx2.cpp).
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "lanes_avx2.h needs a translation unit compiled with -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace expd_detail {
namespace {

template <int N>
struct Avx2Lanes {
    static constexpr int blocks = N;
    static constexpr std::size_t width = 4 * N;  // elements

    struct Vec {
        __m256d b[N];
    };
    using Whole = Vec;  // k as a double: the rounding gives it directly
    struct Mask {
        __m256i b[N];
    };

#define EXPD_EACH(expr)             \
    Vec out;                        \
    for (int i = 0; i < N; ++i)     \
        out.b[i] = (expr);          \
    return out

    [[gnu::always_inline]] static Vec constant(double c) { EXPD_EACH(_mm256_set1_pd(c)); }
    [[gnu::always_inline]] static Vec zero() { EXPD_EACH(_mm256_setzero_pd()); }
    // vblendvpd takes -1/2 where x's sign bit is set (-0 and negative NaN included), +1/2
    // elsewhere: one bitwise selection for an and and an or, no flag.
    [[gnu::always_inline]] static Vec half_with_sign_of(Vec x)
    {
        EXPD_EACH(_mm256_blendv_pd(_mm256_set1_pd(0.5), _mm256_set1_pd(-0.5), x.b[i]));
    }
    [[gnu::always_inline]] static Vec fused(Vec a, Vec b, Vec c) { EXPD_EACH(_mm256_fmadd_pd(a.b[i], b.b[i], c.b[i])); }
    [[gnu::always_inline]] static Vec fused_sub(Vec a, Vec b, Vec c)
    {
        EXPD_EACH(_mm256_fmsub_pd(a.b[i], b.b[i], c.b[i]));
    }
    [[gnu::always_inline]] static Vec mul(Vec a, Vec b) { EXPD_EACH(_mm256_mul_pd(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec sub(Vec a, Vec b) { EXPD_EACH(_mm256_sub_pd(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec add(Vec a, Vec b) { EXPD_EACH(_mm256_add_pd(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec div(Vec a, Vec b) { EXPD_EACH(_mm256_div_pd(a.b[i], b.b[i])); }
    // _MM_FROUND_TO_ZERO without _MM_FROUND_NO_EXC: inexact is raised as by the conversion.
    [[gnu::always_inline]] static Vec truncate(Vec t) { EXPD_EACH(_mm256_round_pd(t.b[i], _MM_FROUND_TO_ZERO)); }
    [[gnu::always_inline]] static Vec to_double(Vec k) { return k; }
    [[gnu::always_inline]] static Vec scale(Vec y, Vec k) { EXPD_EACH(scale_block(y.b[i], k.b[i])); }
    // y * 2^k for |k| <= 1021 and a normal result (the register loop's test): the low bits
    // of the exact sum k + (2^52 + 2^51 + 1023) hold k + 1023, between 2 and 2044, and
    // << 52 makes them the exponent field of 2^k (sign and fraction zero).  The product
    // is exact, as scalb's result is, and raises nothing.
    [[gnu::always_inline]] static Vec scale_normal(Vec y, Vec k)
    {
        EXPD_EACH(_mm256_mul_pd(
            y.b[i], _mm256_castsi256_pd(_mm256_slli_epi64(
                        _mm256_castpd_si256(_mm256_add_pd(k.b[i], _mm256_set1_pd(0x1.8p52 + 1023.0))), 52))));
    }

    // (y * 2^k1) * 2^k2, both powers of two built from the bits of
    // k + (2^52 + 2^51 + 2046), an exact sum with unit spacing whose low bits hold k + 2046
    // (between 973 and 3069 in the vector domain, where -1073 <= k <= 1023):
    //   (k + 2046) >> 1 = k1 + 1023, the biased exponent of 2^k1 (the rest of the sum is
    //   even and is shifted out by << 52);
    //   (k + 2046) << 52 minus that field is (k - k1 + 1023) << 52, the bits of 2^k2.
    // Both exponents lie between -537 and 512: the powers are normal, y * 2^k1 is exact
    // (y is in [0.6, 1.7]), and the second product rounds once.
    [[gnu::always_inline]] static __m256d scale_block(__m256d y, __m256d k)
    {
        const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(k, _mm256_set1_pd(0x1.8p52 + 2046.0)));
        const __m256i pow2_k1 = _mm256_slli_epi64(_mm256_srli_epi64(bits, 1), 52);
        const __m256i pow2_k2 = _mm256_sub_epi64(_mm256_slli_epi64(bits, 52), pow2_k1);
        return _mm256_mul_pd(_mm256_mul_pd(y, _mm256_castsi256_pd(pow2_k1)), _mm256_castsi256_pd(pow2_k2));
    }

    // The lane loop's memory operations.  A partial block of count < 4 elements fills the
    // other lanes with a copy of its first element, so that they raise only flags that
    // element raises itself.
    [[gnu::always_inline]] static Vec load(const double* p) { EXPD_EACH(_mm256_loadu_pd(p + 4 * i)); }
    [[gnu::always_inline]] static void store(double* p, Vec v)
    {
        for (int i = 0; i < N; ++i)
            _mm256_storeu_pd(p + 4 * i, v.b[i]);
    }
    [[gnu::always_inline]] static __m256i first_lanes(std::size_t count)
    {
        return _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(count)), _mm256_setr_epi64x(0, 1, 2, 3));
    }
    [[gnu::always_inline]] static Vec load_partial(const double* p, std::size_t count)
    {
        static_assert(N == 1, "partial blocks are single blocks");
        const __m256i lanes = first_lanes(count);
        return {_mm256_blendv_pd(_mm256_broadcast_sd(p), _mm256_maskload_pd(p, lanes), _mm256_castsi256_pd(lanes))};
    }
    [[gnu::always_inline]] static void store_partial(double* p, Vec v, std::size_t count)
    {
        static_assert(N == 1, "partial blocks are single blocks");
        _mm256_maskstore_pd(p, first_lanes(count), v.b[0]);
    }

    // Integer comparisons of the bit patterns (signed 64-bit: valid for magnitudes, which
    // are non-negative, and for "x above a positive bound", which no negative x is).
    [[gnu::always_inline]] static Mask magnitude_above(Vec v, std::uint64_t bound)
    {
        Mask out;
        for (int i = 0; i < N; ++i)
            out.b[i] = _mm256_cmpgt_epi64(
                _mm256_and_si256(_mm256_castpd_si256(v.b[i]), _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)),
                _mm256_set1_epi64x(static_cast<long long>(bound)));
        return out;
    }
    [[gnu::always_inline]] static Mask bits_above(Vec v, std::uint64_t bound)
    {
        Mask out;
        for (int i = 0; i < N; ++i)
            out.b[i] = _mm256_cmpgt_epi64(_mm256_castpd_si256(v.b[i]), _mm256_set1_epi64x(static_cast<long long>(bound)));
        return out;
    }
    [[gnu::always_inline]] static Mask either(Mask a, Mask b)
    {
        Mask out;
        for (int i = 0; i < N; ++i)
            out.b[i] = _mm256_or_si256(a.b[i], b.b[i]);
        return out;
    }
    [[gnu::always_inline]] static bool none(Mask m)
    {
        __m256i any = m.b[0];
        for (int i = 1; i < N; ++i)
            any = _mm256_or_si256(any, m.b[i]);
        return _mm256_testz_si256(any, any);
    }

    // The tiles' test (exp_lanes_loop.h): the largest high word of |a| and of |b|, position
    // by position, kept doubled (the high word shifted left by one, which drops the sign)
    // as unsigned 32-bit integers: one shuffle, one shift, one max per pair of blocks, and
    // no flag whatever the lanes hold.
    using Words = __m256i;
    [[gnu::always_inline]] static Words words_none() { return _mm256_setzero_si256(); }
    [[gnu::always_inline]] static Words high_words_max(Words acc, Vec a, Vec b)
    {
        for (int i = 0; i < N; ++i) {
            // Per 128-bit half: the high words of a's two lanes, then of b's.
            const __m256 high = _mm256_shuffle_ps(_mm256_castpd_ps(a.b[i]), _mm256_castpd_ps(b.b[i]), 0xDD);
            acc = _mm256_max_epu32(acc, _mm256_slli_epi32(_mm256_castps_si256(high), 1));
        }
        return acc;
    }
    [[gnu::always_inline]] static bool high_words_at_most(Words acc, std::uint32_t a_max, std::uint32_t b_max)
    {
        const int a = static_cast<int>(a_max << 1), b = static_cast<int>(b_max << 1);
        const __m256i bound = _mm256_setr_epi32(a, a, b, b, a, a, b, b);
        return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(acc, bound), bound)) == -1;
    }
#undef EXPD_EACH
};

}  // namespace
}  // namespace expd_detail
