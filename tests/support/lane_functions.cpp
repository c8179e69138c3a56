/*
 * Builds, for the target processor, the tables through which tests reach the vector variants of
 * __exp__D and the array routines by plain function pointers. Small adapters load lanes from
 * memory, call a variant and store its result, so that variants of different widths share one
 * signature. On x86-64 a row whose instructions the CPU lacks holds a null pointer beside the
 * reason, and a caller must test the pointer before calling. Other targets need no run-time check.
 */
#include "support/lane_functions.h"

#include "expd.h"

#if EXPD_TEST_INTERNALS
#include "exp_lanes.h"
#endif

#if defined(__x86_64__)
#include <immintrin.h>

#include "cpu_features.h"

extern "C" {
__m128d _ZGVbN2vv___exp__D(__m128d, __m128d);
// The target attribute makes 256-bit vectors pass in registers even when the rest of the build is
// for baseline x86-64; without it caller and callee could disagree on how arguments travel.
__attribute__((target("avx"))) __m256d _ZGVcN4vv___exp__D(__m256d, __m256d);
__attribute__((target("avx2,fma"))) __m256d _ZGVdN4vv___exp__D(__m256d, __m256d);
__attribute__((target("avx512f"))) __m512d _ZGVeN8vv___exp__D(__m512d, __m512d);
}

namespace {
// Reads exactly two doubles from x and from t and writes two to r; the unaligned loads and store
// let a test pass any element address.
void call_b(const double* x, const double* t, double* r)
{
    _mm_storeu_pd(r, _ZGVbN2vv___exp__D(_mm_loadu_pd(x), _mm_loadu_pd(t)));
}
__attribute__((target("avx"))) void call_c(const double* x, const double* t, double* r)
{
    _mm256_storeu_pd(r, _ZGVcN4vv___exp__D(_mm256_loadu_pd(x), _mm256_loadu_pd(t)));
}
__attribute__((target("avx2,fma"))) void call_d(const double* x, const double* t, double* r)
{
    _mm256_storeu_pd(r, _ZGVdN4vv___exp__D(_mm256_loadu_pd(x), _mm256_loadu_pd(t)));
}
__attribute__((target("avx512f"))) void call_e(const double* x, const double* t, double* r)
{
    _mm512_storeu_pd(r, _ZGVeN8vv___exp__D(_mm512_loadu_pd(x), _mm512_loadu_pd(t)));
}
}  // namespace

std::vector<expd_test::LaneFunction> expd_test::vector_variants()
{
    // Needed if this runs from a static initializer, before the CPU data is otherwise sure to be
    // filled in; repeating it is harmless.
    __builtin_cpu_init();
    const bool avx = __builtin_cpu_supports("avx");
    // call_d is compiled for both extensions, so a CPU with AVX2 but no FMA gets the null pointer.
    const bool avx2_fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = __builtin_cpu_supports("avx512f");
    // The reason text is present even when the pointer is set, so only the pointer tells whether
    // to skip.
    return {
        {"_ZGVbN2vv___exp__D (SSE2)", 2, call_b, ""},
        {"_ZGVcN4vv___exp__D (AVX)", 4, avx ? call_c : nullptr, "this CPU has no AVX"},
        {"_ZGVdN4vv___exp__D (AVX2)", 4, avx2_fma ? call_d : nullptr, "this CPU has no AVX2 with FMA"},
        {"_ZGVeN8vv___exp__D (AVX-512)", 8, avx512 ? call_e : nullptr, "this CPU has no AVX-512F"},
    };
}

// The skips follow cpu_features(), the test of the load-time choice: a CPU that the choice
// would send down a loop runs that loop here.
std::vector<expd_test::ArrayPath> expd_test::array_paths()
{
    std::vector<ArrayPath> paths{{"__exp__D_array", __exp__D_array, ""}};
#if EXPD_TEST_INTERNALS
    const expd_detail::CpuFeatures cpu = expd_detail::cpu_features();
    const char* const no_avx2 = "this CPU has no AVX2 with FMA (and the AVX state saved)";
    const char* const no_avx512 = "this CPU has no AVX-512 F, DQ, VL and BW with the ZMM state saved";
    paths.push_back({"AVX2 tiles", cpu.avx2_fma ? expd_detail::exp_array_avx2_tiles : nullptr, no_avx2});
    paths.push_back({"AVX2 tiles, general scaling", cpu.avx2_fma ? expd_detail::exp_array_avx2_tiles_general : nullptr,
                     no_avx2});
    paths.push_back({"AVX2 registers", cpu.avx2_fma ? expd_detail::exp_array_avx2_registers : nullptr, no_avx2});
    paths.push_back({"AVX-512 tiles", cpu.avx512 ? expd_detail::exp_array_avx512_tiles : nullptr, no_avx512});
    paths.push_back({"AVX-512 tiles, general scaling",
                     cpu.avx512 ? expd_detail::exp_array_avx512_tiles_general : nullptr, no_avx512});
    paths.push_back({"AVX-512 registers", cpu.avx512 ? expd_detail::exp_array_avx512_registers : nullptr, no_avx512});
#else
    // One null row stands for all the direct loops, so their absence shows up as a skip with a
    // reason.
    paths.push_back({"SIMD loops called directly", nullptr, "the library's internals are reachable only in a static build"});
#endif
    return paths;
}

#elif defined(__aarch64__)
#include <arm_neon.h>

extern "C" float64x2_t _ZGVnN2vv___exp__D(float64x2_t, float64x2_t);

namespace {
void call_n(const double* x, const double* t, double* r) { vst1q_f64(r, _ZGVnN2vv___exp__D(vld1q_f64(x), vld1q_f64(t))); }
}  // namespace

// Advanced SIMD is part of baseline AArch64, so the pointer is never null here.
std::vector<expd_test::LaneFunction> expd_test::vector_variants()
{
    return {{"_ZGVnN2vv___exp__D (Advanced SIMD)", 2, call_n, ""}};
}

std::vector<expd_test::ArrayPath> expd_test::array_paths()
{
    return {{"__exp__D_array", __exp__D_array, ""}};  // the Advanced SIMD loop, always
}

#else

// With an empty list, a loop over the variants runs zero times.
std::vector<expd_test::LaneFunction> expd_test::vector_variants() { return {}; }

std::vector<expd_test::ArrayPath> expd_test::array_paths() { return {{"__exp__D_array", __exp__D_array, ""}}; }

#endif
