// The vector-function-ABI variants of __exp__D on x86-64, named by the header's simd
// declaration.  SSE2 and AVX lack fused multiply-adds, so those two loop over the scalar
// routine; AVX2 runs the AVX2 lanes (exp_lanes_avx2.cpp), AVX-512 the AVX-512 lanes
// (exp_lanes_avx512.cpp).  Every lane gives the scalar call's bits, flags and errno.
#include "expd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "exp_lanes.h"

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

[[gnu::target("avx2,fma")]] EXPD_API __m256d _ZGVdN4vv___exp__D(__m256d x, __m256d tail)
{
    return expd_detail::exp_lanes_avx2(x, tail);
}

[[gnu::target("avx512f,avx2,fma")]] EXPD_API __m512d _ZGVeN8vv___exp__D(__m512d x, __m512d tail)
{
    return expd_detail::exp_lanes_avx512(x, tail);
}

}  // extern "C"

#endif  // __x86_64__
