// __exp__D on x86-64 SIMD lanes: the vector-function-ABI variants and the AVX2 array loop.
//
// Each lane runs the scalar steps (exp_steps.h) operation for operation: the same fused
// multiply-adds, roundings and order, so that every lane's y and k are the scalar's.  Only
// the final scalb differs: y*2^k is formed as (y * 2^k1) * 2^k2 with k1 = floor(k/2),
// k2 = k - k1; the first product is exact (y is near 1), so the second rounds once, as
// scalb does, subnormal results included.
//
// The vector path takes the lanes whose x lies in [vector_x_low, vector_x_high] and whose
// |tail| <= vector_tail_max (exp_simd.h): there the result is finite and nonzero and y
// is near 1, so the first product is exact.  Every other lane (NaN or infinite x, x beyond
// the range limits or so near them that the result may overflow or flush to zero, a large
// or NaN tail) gets x = 0, tail = 0 for the vector arithmetic, which raises no flag, and is
// answered by the scalar __exp__D itself, which also sets errno as scalb does.  Every
// element is bit for bit the scalar result, with the same exception flags.
#include "expd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>

#include "exp_constants.h"
#include "exp_simd.h"

namespace expd_detail {
namespace {

#define EXPD_AVX2 gnu::target("avx2,fma")
#ifndef EXPD_ARRAY_BLOCKS
#define EXPD_ARRAY_BLOCKS 4
#endif

// (y * 2^k1) * 2^k2 for integral k = k1 + k2, k1 = floor(k/2), y in the vector domain's
// range: the first product is exact and is formed by adding k1 to y's exponent field;
// the second is one rounded multiplication.  The integers come from k + 2048 read off the
// bits of k + (2^52 + 2^51 + 2048), an exact sum with unit spacing.
[[EXPD_AVX2, gnu::always_inline]] inline __m256d scale_avx2(__m256d y, __m256d k)
{
    const __m256i biased = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(k, _mm256_set1_pd(0x1.8p52 + 2048.0))),
                                            _mm256_castpd_si256(_mm256_set1_pd(0x1.8p52)));  // k + 2048 > 0
    const __m256i half = _mm256_srli_epi64(biased, 1);                                     // k1 + 1024
    const __m256i k1_field = _mm256_sub_epi64(_mm256_slli_epi64(half, 52), _mm256_set1_epi64x(1024ll << 52));
    const __m256i k2_biased = _mm256_sub_epi64(_mm256_sub_epi64(biased, half), _mm256_set1_epi64x(1));  // k2 + 1023
    const __m256d y_k1 = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(y), k1_field));
    return _mm256_mul_pd(y_k1, _mm256_castsi256_pd(_mm256_slli_epi64(k2_biased, 52)));
}

// Lanes the vector path cannot answer: x or tail outside the vector domain, NaN included
// (quiet comparisons, so no invalid from a quiet NaN, as with the scalar range test).
[[EXPD_AVX2, gnu::always_inline]] inline __m256d outside_domain_avx2(__m256d x, __m256d tail)
{
    const __m256d abs_tail = _mm256_andnot_pd(_mm256_set1_pd(-0.0), tail);
    return _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(x, _mm256_set1_pd(vector_x_low), _CMP_NGE_UQ),
                                     _mm256_cmp_pd(x, _mm256_set1_pd(vector_x_high), _CMP_NLE_UQ)),
                        _mm256_cmp_pd(abs_tail, _mm256_set1_pd(vector_tail_max), _CMP_NLE_UQ));
}

// The steps on N blocks of four lanes, every lane in the vector domain (or 0, which is
// exact).  Each step runs over all blocks before the next, so that the blocks' long
// dependency chains interleave in the instruction stream.
#define EXPD_EACH for (int b = 0; b < N; ++b)
template <int N>
[[EXPD_AVX2, gnu::always_inline]] inline void exp_steps_avx2(const __m256d* x, const __m256d* tail, __m256d* result)
{
    __m256d k[N], r_head[N], r_low[N], r[N], s[N], p[N], q[N], w[N];
    EXPD_EACH {
        const __m256d half = _mm256_or_pd(_mm256_and_pd(x[b], _mm256_set1_pd(-0.0)), _mm256_set1_pd(0.5));
        // Truncation toward zero as a rounding (short latency): the same value and the same
        // inexact flag as the scalar conversion to int32 and back, |t| < 2^11 here.
        k[b] = _mm256_round_pd(_mm256_fmadd_pd(x[b], _mm256_set1_pd(log2e), half), _MM_FROUND_TO_ZERO);
    }
    EXPD_EACH r_head[b] = _mm256_sub_pd(x[b], _mm256_mul_pd(k[b], _mm256_set1_pd(ln2_head)));
    EXPD_EACH r_low[b] = _mm256_fmsub_pd(k[b], _mm256_set1_pd(ln2_tail), tail[b]);  // k*ln2_tail - tail, fused
    EXPD_EACH r[b] = _mm256_sub_pd(r_head[b], r_low[b]);
    EXPD_EACH s[b] = _mm256_mul_pd(r[b], r[b]);
    EXPD_EACH p[b] = _mm256_fmadd_pd(s[b], _mm256_set1_pd(exp_coef5), _mm256_set1_pd(exp_coef4));
    EXPD_EACH p[b] = _mm256_fmadd_pd(p[b], s[b], _mm256_set1_pd(exp_coef3));
    EXPD_EACH p[b] = _mm256_fmadd_pd(p[b], s[b], _mm256_set1_pd(exp_coef2));
    EXPD_EACH p[b] = _mm256_fmadd_pd(p[b], s[b], _mm256_set1_pd(exp_coef1));
    EXPD_EACH q[b] = _mm256_sub_pd(r[b], _mm256_mul_pd(p[b], s[b]));
    EXPD_EACH w[b] = _mm256_div_pd(_mm256_mul_pd(r[b], q[b]), _mm256_sub_pd(_mm256_set1_pd(2.0), q[b]));
    EXPD_EACH {
        const __m256d y = _mm256_add_pd(_mm256_sub_pd(r_head[b], _mm256_sub_pd(r_low[b], w[b])), _mm256_set1_pd(1.0));
        result[b] = scale_avx2(y, k[b]);
    }
}
#undef EXPD_EACH

// Answers the lanes set in `scalar` with __exp__D, from the original inputs.
[[EXPD_AVX2, gnu::noinline, gnu::cold]] __m256d patch_lanes_avx2(__m256d result, __m256d x, __m256d tail,
                                                                    int scalar)
{
    alignas(32) double xs[4], ts[4], rs[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(ts, tail);
    _mm256_store_pd(rs, result);
    for (int i = 0; i < 4; ++i)
        if (scalar & (1 << i))
            rs[i] = __exp__D(xs[i], ts[i]);
    return _mm256_load_pd(rs);
}

// N blocks of four lanes: the vector steps for the lanes in the domain, the scalar routine
// for the rest, whose inputs are replaced by 0 for the vector arithmetic so that they
// raise no flag.
template <int N>
[[EXPD_AVX2, gnu::always_inline]] inline void exp_blocks_avx2(const __m256d* x, const __m256d* tail, __m256d* result)
{
    __m256d outside[N], any = _mm256_setzero_pd();
    for (int b = 0; b < N; ++b) {
        outside[b] = outside_domain_avx2(x[b], tail[b]);
        any = _mm256_or_pd(any, outside[b]);
    }
    if (_mm256_testz_pd(any, any)) [[likely]] {  // sign bits all clear: every lane in the domain
        exp_steps_avx2<N>(x, tail, result);
        return;
    }
    __m256d xs[N], ts[N];
    for (int b = 0; b < N; ++b) {
        xs[b] = _mm256_andnot_pd(outside[b], x[b]);
        ts[b] = _mm256_andnot_pd(outside[b], tail[b]);
    }
    exp_steps_avx2<N>(xs, ts, result);
    for (int b = 0; b < N; ++b)
        if (const int scalar = _mm256_movemask_pd(outside[b]))
            result[b] = patch_lanes_avx2(result[b], x[b], tail[b], scalar);
}

[[EXPD_AVX2, gnu::always_inline]] inline __m256d exp_lanes_avx2(__m256d x, __m256d tail)
{
    __m256d result;
    exp_blocks_avx2<1>(&x, &tail, &result);
    return result;
}

template <bool with_tail>
[[EXPD_AVX2, gnu::always_inline]] inline __m256d load_tail_avx2(const double* tail, std::size_t i)
{
    if constexpr (with_tail)
        return _mm256_loadu_pd(tail + i);
    else
        return _mm256_setzero_pd();
}

template <bool with_tail>
[[EXPD_AVX2, gnu::always_inline]] inline void exp_array_avx2_loop(std::size_t n, const double* x,
                                                                   const double* tail, double* result)
{
    constexpr int blocks = EXPD_ARRAY_BLOCKS;
    std::size_t i = 0;
    // Several blocks per round for instruction-level parallelism; all inputs of a round are
    // loaded before its results are stored, since result may be x or tail.
    for (; i + 4 * blocks <= n; i += 4 * blocks) {
        __m256d vx[blocks], vt[blocks], vr[blocks];
        for (int b = 0; b < blocks; ++b) {
            vx[b] = _mm256_loadu_pd(x + i + 4 * b);
            vt[b] = load_tail_avx2<with_tail>(tail, i + 4 * b);
        }
        exp_blocks_avx2<blocks>(vx, vt, vr);
        for (int b = 0; b < blocks; ++b)
            _mm256_storeu_pd(result + i + 4 * b, vr[b]);
    }
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(result + i, exp_lanes_avx2(_mm256_loadu_pd(x + i), load_tail_avx2<with_tail>(tail, i)));
    if (i < n) {
        // The last 1 to 3 elements: masked loads fill the other lanes with 0 (exact, no flag).
        const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3);
        const __m256i mask = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(n - i)), lane);
        const __m256d vx = _mm256_maskload_pd(x + i, mask);
        __m256d vt = _mm256_setzero_pd();
        if constexpr (with_tail)
            vt = _mm256_maskload_pd(tail + i, mask);
        _mm256_maskstore_pd(result + i, mask, exp_lanes_avx2(vx, vt));
    }
}

}  // namespace

[[EXPD_AVX2]] void exp_array_avx2(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        exp_array_avx2_loop<true>(n, x, tail, result);
    else
        exp_array_avx2_loop<false>(n, x, tail, result);
}

}  // namespace expd_detail

// The vector function ABI variants named by the header's simd declaration.  SSE2 and AVX
// lack fused multiply-adds, so those two loop over the scalar routine; AVX-512 runs the
// AVX2 lanes on its two halves.
extern "C" {

EXPD_API __m128d _ZGVbN2vv___exp__D(__m128d x, __m128d tail)
{
    alignas(16) double xs[2], ts[2], rs[2];
    _mm_store_pd(xs, x);
    _mm_store_pd(ts, tail);
    for (int i = 0; i < 2; ++i)
        rs[i] = __exp__D(xs[i], ts[i]);
    return _mm_load_pd(rs);
}

[[gnu::target("avx")]] EXPD_API __m256d _ZGVcN4vv___exp__D(__m256d x, __m256d tail)
{
    alignas(32) double xs[4], ts[4], rs[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(ts, tail);
    for (int i = 0; i < 4; ++i)
        rs[i] = __exp__D(xs[i], ts[i]);
    return _mm256_load_pd(rs);
}

[[EXPD_AVX2]] EXPD_API __m256d _ZGVdN4vv___exp__D(__m256d x, __m256d tail)
{
    return expd_detail::exp_lanes_avx2(x, tail);
}

[[gnu::target("avx512f,avx2,fma")]] EXPD_API __m512d _ZGVeN8vv___exp__D(__m512d x, __m512d tail)
{
    const __m256d xs[2] = {_mm512_castpd512_pd256(x), _mm512_extractf64x4_pd(x, 1)};
    const __m256d ts[2] = {_mm512_castpd512_pd256(tail), _mm512_extractf64x4_pd(tail, 1)};
    __m256d rs[2];
    expd_detail::exp_blocks_avx2<2>(xs, ts, rs);
    return _mm512_insertf64x4(_mm512_castpd256_pd512(rs[0]), rs[1], 1);
}

}  // extern "C"

#endif  // __x86_64__
