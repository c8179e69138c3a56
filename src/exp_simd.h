// The array loops behind __exp__D_array (internal).
#pragma once

#include <cstddef>

namespace expd_detail {

// One element at a time through __exp__D: the reference behaviour, and the loop on
// targets without a SIMD version.
void exp_array_scalar(std::size_t n, const double* x, const double* tail, double* result);

#if defined(__x86_64__)
void exp_array_avx2(std::size_t n, const double* x, const double* tail, double* result);  // AVX2 and FMA CPUs only
#endif
#if defined(__aarch64__)
void exp_array_neon(std::size_t n, const double* x, const double* tail, double* result);
#endif

// The vector domain: x in [vector_x_low, vector_x_high] and |tail| <= vector_tail_max.
// There x + tail lies in [-744.125, 709.125]: e^(x + tail) is above the smallest
// subnormal (e^-744.44) and below the largest double (e^709.78), so the result is neither
// 0 nor infinite and scalb would not set errno; and |r| < 0.48, so y = e^r is in
// [0.6, 1.7] and y * 2^k1 is exact for every |k1| <= 542.  Subnormal results (x below
// about -708.4) stay in the domain and are rounded once by the second product.
inline constexpr double vector_x_low = -744.0;
inline constexpr double vector_x_high = 709.0;
inline constexpr double vector_tail_max = 0.125;

}  // namespace expd_detail
