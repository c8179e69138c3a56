// The SIMD lanes behind __exp__D_array and the vector variants (internal).
//
// exp_lanes_avx2.cpp (compiled for AVX2 and FMA), exp_lanes_avx512.cpp (AVX-512F) and
// exp_lanes_neon.cpp instantiate the steps (exp_steps.h) and the lane loop
// (exp_lanes_loop.h) over their vocabularies; the array entry point and the
// vector-function-ABI wrappers call them through these names.
#pragma once

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "cpu_features.h"
#endif
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace expd_detail {

// One element at a time through __exp__D: the reference behaviour, and the loop on
// targets without a SIMD version.
void exp_array_scalar(std::size_t n, const double* x, const double* tail, double* result);
using ArrayFunction = void (*)(std::size_t n, const double* x, const double* tail, double* result);

#if defined(__x86_64__) || defined(__i386__)
// AVX2 and FMA CPUs only.
[[gnu::target("avx2,fma")]] void exp_array_avx2(std::size_t n, const double* x, const double* tail, double* result);
[[gnu::target("avx2,fma")]] __m256d exp_lanes_avx2(__m256d x, __m256d tail);
// The AVX2 loops, whichever exp_array_avx2 takes: the tile ring (normal results; with the
// general scaling) and the register loop (over EXPD_REGISTER_BLOCKS blocks, or N).
[[gnu::target("avx2,fma")]] void exp_array_avx2_tiles(std::size_t n, const double* x, const double* tail,
                                                     double* result);
[[gnu::target("avx2,fma")]] void exp_array_avx2_tiles_general(std::size_t n, const double* x, const double* tail,
                                                             double* result);
[[gnu::target("avx2,fma")]] void exp_array_avx2_registers(std::size_t n, const double* x, const double* tail,
                                                         double* result);
template <int N>  // N = 1 to 6, 8
[[gnu::target("avx2,fma")]] void exp_array_avx2_registers_n(std::size_t n, const double* x, const double* tail,
                                                         double* result);
// AVX-512F CPUs only; the array loop only where cpu_features() reports avx512.
[[gnu::target("avx512f,avx2,fma")]] void exp_array_avx512(std::size_t n, const double* x, const double* tail,
                                                           double* result);
[[gnu::target("avx512f,avx2,fma")]] __m512d exp_lanes_avx512(__m512d x, __m512d tail);
// The AVX-512 loops, whichever exp_array_avx512 takes, as the AVX2 ones.
[[gnu::target("avx512f,avx2,fma")]] void exp_array_avx512_tiles(std::size_t n, const double* x, const double* tail,
                                                                 double* result);
[[gnu::target("avx512f,avx2,fma")]] void exp_array_avx512_tiles_general(std::size_t n, const double* x,
                                                                         const double* tail, double* result);
[[gnu::target("avx512f,avx2,fma")]] void exp_array_avx512_registers(std::size_t n, const double* x,
                                                                     const double* tail, double* result);
template <int N>  // N = 1 to 4, 6, 8
[[gnu::target("avx512f,avx2,fma")]] void exp_array_avx512_registers_n(std::size_t n, const double* x,
                                                                       const double* tail, double* result);

// The loop __exp__D_array takes on a CPU with these features (exp_array.cpp).
ArrayFunction choose_array_function(const CpuFeatures& cpu);
#endif
#if defined(__aarch64__)
void exp_array_neon(std::size_t n, const double* x, const double* tail, double* result);
float64x2_t exp_lanes_neon(float64x2_t x, float64x2_t tail);
#endif

// The vector domain: x in [vector_x_low, vector_x_high] and |tail| <= vector_tail_max.
// There x + tail lies in [-744.125, 709.125]: e^(x + tail) is above the smallest
// subnormal (e^-744.44) and below the largest double (e^709.78), so the result is neither
// 0 nor infinite in any rounding mode and scalb would not set errno; and |r| < 0.48, so
// y = e^r is in [0.6, 1.7] and y * 2^k1 is exact for every |k1| <= 542.  Subnormal
// results (x below about -708.4) stay in the domain and are rounded once by the second
// product.  Lanes outside it are answered by the scalar __exp__D.
inline constexpr double vector_x_low = -744.0;
inline constexpr double vector_x_high = 709.0;
inline constexpr double vector_tail_max = 0.125;

}  // namespace expd_detail
