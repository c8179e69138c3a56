// __exp__D on x86-64 SIMD lanes: the vector-function-ABI variants and the AVX2 array loop.
//
// Each lane runs the scalar steps (exp_steps.h) operation for operation: the same fused
// multiply-adds, roundings and order, so that every lane's y and k are the scalar's.  Only
// the final scalb differs: y*2^k is formed as (y * 2^k1) * 2^k2 with k1 = floor(k/2),
// k2 = k - k1; the first product is exact (y is near 1), so the second rounds once, as
// scalb does, subnormal results included.
//
// Lanes that leave the main path (NaN, infinite or out-of-range x) are given x = 0,
// tail = 0 before the arithmetic, which raises no flag, and are answered by the scalar
// __exp__D itself.  So are lanes whose result is zero, infinite or NaN, or whose y is far
// from 1 (a huge tail): there the scalar call also sets errno as scalb does, and the
// exact-first-product argument does not apply.  Every element is bit for bit the scalar
// result, with the same exception flags.
#include "expd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>

#include "exp_constants.h"
#include "exp_simd.h"

namespace expd_detail {
namespace {

#define EXPD_AVX2 gnu::target("avx2,fma")

[[EXPD_AVX2, gnu::always_inline]] inline __m256d pow2_avx2(__m128i k)
{
    const __m256i e = _mm256_add_epi64(_mm256_cvtepi32_epi64(k), _mm256_set1_epi64x(1023));
    return _mm256_castsi256_pd(_mm256_slli_epi64(e, 52));
}

// The steps on four lanes; lanes set in *scalar_lanes must be answered by __exp__D.
[[EXPD_AVX2, gnu::always_inline]] inline __m256d exp_steps_avx2(__m256d x, __m256d tail, int* scalar_lanes)
{
    const __m256d zero = _mm256_setzero_pd();
    // Quiet comparisons (no invalid from a quiet NaN), as the scalar range test.
    const __m256d main_path = _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(exp_underflow_limit), _CMP_GE_OQ),
                                            _mm256_cmp_pd(x, _mm256_set1_pd(exp_overflow_limit), _CMP_LE_OQ));
    x = _mm256_and_pd(x, main_path);  // harmless 0 in the other lanes
    tail = _mm256_and_pd(tail, main_path);

    const __m256d half = _mm256_or_pd(_mm256_and_pd(x, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0.5));
    const __m256d t = _mm256_fmadd_pd(x, _mm256_set1_pd(log2e), half);
    const __m128i k_int = _mm256_cvttpd_epi32(t);
    const __m256d k = _mm256_cvtepi32_pd(k_int);

    const __m256d r_head = _mm256_sub_pd(x, _mm256_mul_pd(k, _mm256_set1_pd(ln2_head)));
    const __m256d r_low = _mm256_fmsub_pd(k, _mm256_set1_pd(ln2_tail), tail);  // k*ln2_tail - tail, fused
    const __m256d r = _mm256_sub_pd(r_head, r_low);

    const __m256d s = _mm256_mul_pd(r, r);
    __m256d poly = _mm256_fmadd_pd(s, _mm256_set1_pd(exp_coef5), _mm256_set1_pd(exp_coef4));
    poly = _mm256_fmadd_pd(poly, s, _mm256_set1_pd(exp_coef3));
    poly = _mm256_fmadd_pd(poly, s, _mm256_set1_pd(exp_coef2));
    poly = _mm256_fmadd_pd(poly, s, _mm256_set1_pd(exp_coef1));
    const __m256d q = _mm256_sub_pd(r, _mm256_mul_pd(poly, s));
    const __m256d w = _mm256_div_pd(_mm256_mul_pd(r, q), _mm256_sub_pd(_mm256_set1_pd(2.0), q));
    const __m256d y =
        _mm256_add_pd(_mm256_sub_pd(r_head, _mm256_sub_pd(r_low, w)), _mm256_set1_pd(1.0));

    const __m128i k1 = _mm_srai_epi32(k_int, 1);
    const __m128i k2 = _mm_sub_epi32(k_int, k1);
    const __m256d result = _mm256_mul_pd(_mm256_mul_pd(y, pow2_avx2(k1)), pow2_avx2(k2));

    const __m256d abs_result = _mm256_andnot_pd(_mm256_set1_pd(-0.0), result);
    const __m256d vector_ok = _mm256_and_pd(
        _mm256_and_pd(main_path, _mm256_and_pd(_mm256_cmp_pd(y, _mm256_set1_pd(y_low), _CMP_GE_OQ),
                                               _mm256_cmp_pd(y, _mm256_set1_pd(y_high), _CMP_LE_OQ))),
        _mm256_and_pd(_mm256_cmp_pd(abs_result, zero, _CMP_GT_OQ),
                      _mm256_cmp_pd(abs_result, _mm256_set1_pd(largest_finite), _CMP_LE_OQ)));
    *scalar_lanes = ~_mm256_movemask_pd(vector_ok) & 0xF;
    return result;
}

// Four lanes, with the scalar routine for the lanes the vector path leaves.
[[EXPD_AVX2, gnu::always_inline]] inline __m256d exp_lanes_avx2(__m256d x, __m256d tail)
{
    int scalar_lanes;
    const __m256d result = exp_steps_avx2(x, tail, &scalar_lanes);
    if (scalar_lanes == 0) [[likely]]
        return result;
    alignas(32) double xs[4], ts[4], rs[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(ts, tail);
    _mm256_store_pd(rs, result);
    for (int i = 0; i < 4; ++i)
        if (scalar_lanes & (1 << i))
            rs[i] = __exp__D(xs[i], ts[i]);
    return _mm256_load_pd(rs);
}

}  // namespace

[[EXPD_AVX2]] void exp_array_avx2(std::size_t n, const double* x, const double* tail, double* result)
{
    std::size_t i = 0;
    // Both inputs of a block are loaded before its result is stored: result may be x or tail.
    for (; i + 4 <= n; i += 4) {
        const __m256d vt = tail ? _mm256_loadu_pd(tail + i) : _mm256_setzero_pd();
        _mm256_storeu_pd(result + i, exp_lanes_avx2(_mm256_loadu_pd(x + i), vt));
    }
    for (; i < n; ++i)
        result[i] = __exp__D(x[i], tail ? tail[i] : 0.0);
}

}  // namespace expd_detail

// The vector function ABI variants named by the header's simd declaration.  SSE2 and AVX
// lack fused multiply-adds, so those two loop over the scalar routine; AVX-512 runs the
// AVX2 lanes twice.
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
    const __m256d lo = expd_detail::exp_lanes_avx2(_mm512_castpd512_pd256(x), _mm512_castpd512_pd256(tail));
    const __m256d hi =
        expd_detail::exp_lanes_avx2(_mm512_extractf64x4_pd(x, 1), _mm512_extractf64x4_pd(tail, 1));
    return _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
}

}  // extern "C"

#endif  // __x86_64__
