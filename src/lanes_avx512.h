// The AVX-512 vocabulary of the steps (exp_steps.h) and of the lane loop (exp_lanes_loop.h):
// N interleaved blocks of eight binary64 lanes (__m512d), AVX-512F with FMA.
//
// The AVX2 vocabulary (lanes_avx2.h) widened to eight lanes: each operation is the scalar
// step's IEEE operation on eight lanes (vfmadd, vfmsub, vmulpd, vsubpd, vaddpd, vdivpd), in
// the rounding mode of MXCSR (no embedded rounding), rounded once.  Where AVX2 and AVX-512
// differ in form:
//   - truncate is vrndscalepd with immediate 0x03: bits 1:0 = 3, toward zero; bit 2 = 0, the
//     immediate's mode and not MXCSR's; bit 3 = 0, the precision exception NOT suppressed;
//     bits 7:4 = 0, rounded to a whole number (no fraction bits kept).  That is the
//     definition of vroundpd with immediate 3, the AVX2 truncation: the same value (t
//     truncated, -0 for t in (-1, -0]) and inexact exactly when t is not whole; t is
//     finite and neither NaN nor subnormal in the domain, so no other flag;
//   - scale keeps the AVX2 sequence (two products by powers of two built with integer
//     operations), with the same argument: the first product is exact, the second rounds
//     once as scalb does; scale_normal, for normal results only, is vscalefpd, whose
//     product is then exact;
//   - half_with_sign_of is one vpternlogq, (x & sign) | 1/2, for the and and the or;
//   - the partial block is a masked load (masked-off lanes are not read and cannot fault),
//     its missing lanes a broadcast of the first element, and a masked store;
//   - the domain test and the tiles' test are integer comparisons into opmasks
//     (vpcmpq, vpcmpud), which raise no flag whatever the lanes hold.
// Everything here is AVX-512F: the vector-ABI variant _ZGVeN8vv may be called on any CPU
// with AVX-512F.
//
// Include only from a file compiled for AVX-512F, AVX2 and FMA (exp_lanes_avx512.cpp).
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX2__) || !defined(__FMA__)
#error "lanes_avx512.h needs a translation unit compiled with -mavx512f -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace expd_detail {
namespace {

template <int N>
struct Avx512Lanes {
    static constexpr int blocks = N;
    static constexpr std::size_t width = 8 * N;  // elements

    struct Vec {
        __m512d b[N];
    };
    using Whole = Vec;  // k as a double: the rounding gives it directly
    struct Mask {
        __mmask8 b[N];
    };

#define EXPD_EACH(expr)             \
    Vec out;                        \
    for (int i = 0; i < N; ++i)     \
        out.b[i] = (expr);          \
    return out

    [[gnu::always_inline]] static __m512i bits(__m512d v) { return _mm512_castpd_si512(v); }
    [[gnu::always_inline]] static __m512d from(__m512i v) { return _mm512_castsi512_pd(v); }

    [[gnu::always_inline]] static Vec constant(double c) { EXPD_EACH(_mm512_set1_pd(c)); }
    [[gnu::always_inline]] static Vec zero() { EXPD_EACH(_mm512_setzero_pd()); }
    // (x & sign) | 1/2 in one vpternlogq (AVX-512F; bitwise, no flag): the immediate is the
    // truth table of (a & b) | c, bit a*4 + b*2 + c.
    static constexpr int sign_or_half = 0xEA;
    static_assert(sign_or_half == ((1 << 7) | (1 << 6) | (1 << 5) | (1 << 3) | (1 << 1)), "(a & b) | c");
    [[gnu::always_inline]] static Vec half_with_sign_of(Vec x)
    {
        EXPD_EACH(from(_mm512_ternarylogic_epi64(bits(x.b[i]), bits(_mm512_set1_pd(-0.0)), bits(_mm512_set1_pd(0.5)),
                                                 sign_or_half)));
    }
    [[gnu::always_inline]] static Vec fused(Vec a, Vec b, Vec c) { EXPD_EACH(_mm512_fmadd_pd(a.b[i], b.b[i], c.b[i])); }
    [[gnu::always_inline]] static Vec fused_sub(Vec a, Vec b, Vec c)
    {
        EXPD_EACH(_mm512_fmsub_pd(a.b[i], b.b[i], c.b[i]));
    }
    [[gnu::always_inline]] static Vec mul(Vec a, Vec b) { EXPD_EACH(_mm512_mul_pd(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec sub(Vec a, Vec b) { EXPD_EACH(_mm512_sub_pd(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec add(Vec a, Vec b) { EXPD_EACH(_mm512_add_pd(a.b[i], b.b[i])); }
    [[gnu::always_inline]] static Vec div(Vec a, Vec b) { EXPD_EACH(_mm512_div_pd(a.b[i], b.b[i])); }
    // vrndscalepd $3: toward zero, to a whole number, inexact raised (bit 3 clear).
    static constexpr int truncation_immediate = _MM_FROUND_TO_ZERO;
    static_assert(truncation_immediate == 0x03, "toward zero, no fraction bits, precision exception raised");
    [[gnu::always_inline]] static Vec truncate(Vec t)
    {
        EXPD_EACH(_mm512_roundscale_pd(t.b[i], truncation_immediate));
    }
    [[gnu::always_inline]] static Vec to_double(Vec k) { return k; }
    [[gnu::always_inline]] static Vec scale(Vec y, Vec k) { EXPD_EACH(scale_block(y.b[i], k.b[i])); }
    // y * 2^k for |k| <= 1021 and a normal result (the register loop's test): vscalefpd,
    // y * 2^floor(k) rounded in MXCSR's mode with IEEE flags.  k is whole, y in [0.6, 1.7]
    // and the result normal: the product is exact and raises nothing, as scalb's result
    // (no NaN, infinity or subnormal operand reaches it, so none of the instruction's
    // special cases applies).  One instruction for the three of lanes_avx2.h.
    [[gnu::always_inline]] static Vec scale_normal(Vec y, Vec k) { EXPD_EACH(_mm512_scalef_pd(y.b[i], k.b[i])); }

    // (y * 2^k1) * 2^k2 as in lanes_avx2.h: both powers of two built from the bits of the
    // exact sum k + (2^52 + 2^51 + 2046), whose low bits hold k + 2046 (973 to 3069):
    // (k + 2046) >> 1 << 52 is the biased exponent field of 2^k1, k1 = floor(k/2), and
    // (k + 2046) << 52 minus it that of 2^k2.  Both powers are normal, y * 2^k1 is exact,
    // the second product rounds once.
    [[gnu::always_inline]] static __m512d scale_block(__m512d y, __m512d k)
    {
        const __m512i sum = bits(_mm512_add_pd(k, _mm512_set1_pd(0x1.8p52 + 2046.0)));
        const __m512i pow2_k1 = _mm512_slli_epi64(_mm512_srli_epi64(sum, 1), 52);
        const __m512i pow2_k2 = _mm512_sub_epi64(_mm512_slli_epi64(sum, 52), pow2_k1);
        return _mm512_mul_pd(_mm512_mul_pd(y, from(pow2_k1)), from(pow2_k2));
    }

    // The lane loop's memory operations.  A partial block of count < 8 elements fills the
    // other lanes with a copy of its first element, so that they raise only flags that
    // element raises itself.
    [[gnu::always_inline]] static Vec load(const double* p) { EXPD_EACH(_mm512_loadu_pd(p + 8 * i)); }
    [[gnu::always_inline]] static void store(double* p, Vec v)
    {
        for (int i = 0; i < N; ++i)
            _mm512_storeu_pd(p + 8 * i, v.b[i]);
    }
    [[gnu::always_inline]] static __mmask8 first_lanes(std::size_t count)
    {
        return static_cast<__mmask8>((1u << count) - 1u);  // count < 8
    }
    [[gnu::always_inline]] static Vec load_partial(const double* p, std::size_t count)
    {
        static_assert(N == 1, "partial blocks are single blocks");
        return {_mm512_mask_loadu_pd(_mm512_set1_pd(*p), first_lanes(count), p)};
    }
    [[gnu::always_inline]] static void store_partial(double* p, Vec v, std::size_t count)
    {
        static_assert(N == 1, "partial blocks are single blocks");
        _mm512_mask_storeu_pd(p, first_lanes(count), v.b[0]);
    }

    // Integer comparisons of the bit patterns (signed 64-bit: valid for magnitudes, which
    // are non-negative, and for "x above a positive bound", which no negative x is).
    [[gnu::always_inline]] static Mask magnitude_above(Vec v, std::uint64_t bound)
    {
        Mask out;
        for (int i = 0; i < N; ++i)
            out.b[i] = _mm512_cmpgt_epi64_mask(_mm512_and_si512(bits(v.b[i]), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFF)),
                                               _mm512_set1_epi64(static_cast<long long>(bound)));
        return out;
    }
    [[gnu::always_inline]] static Mask bits_above(Vec v, std::uint64_t bound)
    {
        Mask out;
        for (int i = 0; i < N; ++i)
            out.b[i] = _mm512_cmpgt_epi64_mask(bits(v.b[i]), _mm512_set1_epi64(static_cast<long long>(bound)));
        return out;
    }
    [[gnu::always_inline]] static Mask either(Mask a, Mask b)
    {
        Mask out;
        for (int i = 0; i < N; ++i)
            out.b[i] = static_cast<__mmask8>(a.b[i] | b.b[i]);
        return out;
    }
    [[gnu::always_inline]] static bool none(Mask m)
    {
        unsigned any = 0;
        for (int i = 0; i < N; ++i)
            any |= m.b[i];
        return any == 0;
    }

    // The tiles' test (exp_lanes_loop.h), as in lanes_avx2.h: the largest high word of |a|
    // and of |b|, position by position, kept doubled (shifted left by one, which drops the
    // sign) as unsigned 32-bit integers; no flag whatever the lanes hold.
    using Words = __m512i;
    [[gnu::always_inline]] static Words words_none() { return _mm512_setzero_si512(); }
    [[gnu::always_inline]] static Words high_words_max(Words acc, Vec a, Vec b)
    {
        for (int i = 0; i < N; ++i) {
            // Per 128-bit quarter: the high words of a's two lanes, then of b's.
            const __m512 high = _mm512_shuffle_ps(_mm512_castpd_ps(a.b[i]), _mm512_castpd_ps(b.b[i]), 0xDD);
            acc = _mm512_max_epu32(acc, _mm512_slli_epi32(_mm512_castps_si512(high), 1));
        }
        return acc;
    }
    [[gnu::always_inline]] static bool high_words_at_most(Words acc, std::uint32_t a_max, std::uint32_t b_max)
    {
        const int a = static_cast<int>(a_max << 1), b = static_cast<int>(b_max << 1);
        const __m512i bound = _mm512_setr_epi32(a, a, b, b, a, a, b, b, a, a, b, b, a, a, b, b);
        return _mm512_cmpgt_epu32_mask(acc, bound) == 0;
    }
#undef EXPD_EACH
};

}  // namespace
}  // namespace expd_detail
