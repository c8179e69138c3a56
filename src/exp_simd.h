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

// A lane's y must lie in [y_low, y_high] for (y * 2^k1) to be exact for every |k1| <= 542
// (a normal, finite product); y is near 1 unless the tail is huge.
inline constexpr double y_low = 0x1p-400;
inline constexpr double y_high = 0x1p+400;

}  // namespace expd_detail
