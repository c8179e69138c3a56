// The vector calls the benchmarks time, as loops over one array of 4096 elements: the
// vector variants of __exp__D and the SIMD peers, SLEEF's and libmvec's exp, at 256 and
// 512 bits.  Each fills out[0..4096) from x (and t, for __exp__D); every loop has the
// shape of the others, so that only the call differs.  Only on x86-64; a row may call an
// AVX-512 loop only where the CPU has AVX-512.
#pragma once

#include <immintrin.h>
#include <sleef.h>

#include <cstddef>

extern "C" __attribute__((target("avx2,fma"))) __m256d _ZGVdN4vv___exp__D(__m256d, __m256d);
extern "C" __attribute__((target("avx2,fma"))) __m256d _ZGVdN4v_exp(__m256d);  // libmvec, 4 ulps
// sleef.h declares its 256-bit functions only where __AVX__ is on; a generic build declares
// the one it times itself.
#if !defined(__AVX__)
extern "C" __attribute__((target("avx2,fma"))) __m256d Sleef_expd4_u10avx2(__m256d);
#endif
// The 512-bit peers and variant: sleef.h declares SLEEF's only under -mavx512f.
#if !defined(__AVX512F__)
extern "C" __attribute__((target("avx512f"))) __m512d Sleef_expd8_u10avx512f(__m512d);
#endif
extern "C" __attribute__((target("avx512f"))) __m512d _ZGVeN8v_exp(__m512d);  // libmvec, 4 ulps
extern "C" __attribute__((target("avx512f"))) __m512d _ZGVeN8vv___exp__D(__m512d, __m512d);

namespace vector_loops {

inline constexpr std::size_t count = 4096;

[[gnu::target("avx2,fma")]] inline void exp_d_avx2_variant(const double* x, const double* t, double* out)
{
    for (std::size_t i = 0; i < count; i += 4)
        _mm256_storeu_pd(out + i, _ZGVdN4vv___exp__D(_mm256_loadu_pd(x + i), _mm256_loadu_pd(t + i)));
}
[[gnu::target("avx2,fma")]] inline void sleef_avx2_u10(const double* x, const double*, double* out)
{
    for (std::size_t i = 0; i < count; i += 4)
        _mm256_storeu_pd(out + i, Sleef_expd4_u10avx2(_mm256_loadu_pd(x + i)));
}
[[gnu::target("avx2,fma")]] inline void libmvec_avx2(const double* x, const double*, double* out)
{
    for (std::size_t i = 0; i < count; i += 4)
        _mm256_storeu_pd(out + i, _ZGVdN4v_exp(_mm256_loadu_pd(x + i)));
}
[[gnu::target("avx512f")]] inline void exp_d_avx512_variant(const double* x, const double* t, double* out)
{
    for (std::size_t i = 0; i < count; i += 8)
        _mm512_storeu_pd(out + i, _ZGVeN8vv___exp__D(_mm512_loadu_pd(x + i), _mm512_loadu_pd(t + i)));
}
[[gnu::target("avx512f")]] inline void sleef_avx512_u10(const double* x, const double*, double* out)
{
    for (std::size_t i = 0; i < count; i += 8)
        _mm512_storeu_pd(out + i, Sleef_expd8_u10avx512f(_mm512_loadu_pd(x + i)));
}
[[gnu::target("avx512f")]] inline void libmvec_avx512(const double* x, const double*, double* out)
{
    for (std::size_t i = 0; i < count; i += 8)
        _mm512_storeu_pd(out + i, _ZGVeN8v_exp(_mm512_loadu_pd(x + i)));
}

}  // namespace vector_loops
