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

#if defined(__x86_64__)
// The widest loop the CPU and the OS support: AVX-512, then AVX2 with FMA, then the scalar
// loop.  Called from the indirect-function resolver: no library call, not instrumented.
EXPD_RESOLVER ArrayFunction choose_array_function(const CpuFeatures& cpu)
{
    if (cpu.avx512)
        return exp_array_avx512;
    if (cpu.avx2_fma)
        return exp_array_avx2;
    return exp_array_scalar;
}
#endif

}  // namespace expd_detail

#if defined(__x86_64__) && EXPD_HAVE_IFUNC

namespace {
extern "C" EXPD_RESOLVER expd_detail::ArrayFunction expd_resolve_exp_d_array()
{
    return expd_detail::choose_array_function(expd_detail::cpu_features());
}
}  // namespace

extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
    __attribute__((ifunc("expd_resolve_exp_d_array")));

#else

extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
{
#if defined(__x86_64__) && defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__) && \
    defined(__AVX512BW__)
    expd_detail::exp_array_avx512(n, x, tail, result);  // the target's flags guarantee AVX-512
#elif defined(__x86_64__) && defined(__AVX2__) && defined(__FMA__)
    expd_detail::exp_array_avx2(n, x, tail, result);  // the target's flags guarantee AVX2 and FMA
#elif defined(__aarch64__)
    expd_detail::exp_array_neon(n, x, tail, result);  // Advanced SIMD is part of the architecture
#else
    expd_detail::exp_array_scalar(n, x, tail, result);
#endif
}

#endif
