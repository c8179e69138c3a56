// __exp__D_array: n results of __exp__D, through the best loop the CPU has, chosen once.
#include "expd.h"

#include "cpu_dispatch.h"
#include "exp_lanes.h"

namespace expd_detail {

void exp_array_scalar(std::size_t n, const double* x, const double* tail, double* result)
{
    for (std::size_t i = 0; i < n; ++i)
        result[i] = __exp__D(x[i], tail ? tail[i] : 0.0);
}

}  // namespace expd_detail

#if defined(__x86_64__) && EXPD_HAVE_IFUNC

namespace {
using ArrayFunction = void (*)(std::size_t, const double*, const double*, double*);

extern "C" EXPD_RESOLVER ArrayFunction expd_resolve_exp_d_array()
{
    __builtin_cpu_init();
    const bool avx2_fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2_fma ? expd_detail::exp_array_avx2 : expd_detail::exp_array_scalar;
}
}  // namespace

extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
    __attribute__((ifunc("expd_resolve_exp_d_array")));

#else

extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
{
#if defined(__x86_64__) && defined(__AVX2__) && defined(__FMA__)
    expd_detail::exp_array_avx2(n, x, tail, result);  // the target's flags guarantee AVX2 and FMA
#elif defined(__aarch64__)
    expd_detail::exp_array_neon(n, x, tail, result);  // Advanced SIMD is part of the architecture
#else
    expd_detail::exp_array_scalar(n, x, tail, result);
#endif
}

#endif
