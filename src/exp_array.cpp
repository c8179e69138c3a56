// __exp__D_array: n results of __exp__D, through the best loop the CPU has, chosen once.
//
// On x86 (x86-64 and i686) whose target flags leave out AVX2 or FMA, the CPU chooses the
// loop (choose_array_function): when the library is loaded where the C library resolves
// indirect functions, at the first call elsewhere (cpu_dispatch.h).
#include "expd.h"

#include "cpu_dispatch.h"
#include "cpu_features.h"
#include "exp_lanes.h"

namespace expd_detail {

void exp_array_scalar(std::size_t n, const double* x, const double* tail, double* result)
{
    for (std::size_t i = 0; i < n; ++i)
        result[i] = __exp__D(x[i], tail ? tail[i] : 0.0);
}

#if defined(__x86_64__) || defined(__i386__)
// The widest loop the CPU and the OS support: AVX-512 (x86-64 only), then AVX2 with FMA,
// then the scalar loop.  The one place that maps the CPU to an array loop, for the
// indirect-function resolver and for the pointer set at the first call: no library call,
// not instrumented.
EXPD_RESOLVER ArrayFunction choose_array_function(const CpuFeatures& cpu)
{
#if defined(__x86_64__)
    if (cpu.avx512)
        return exp_array_avx512;
#endif
    if (cpu.avx2_fma)
        return exp_array_avx2;
    return exp_array_scalar;
}
#endif

}  // namespace expd_detail

#if (defined(__x86_64__) || defined(__i386__)) && !(defined(__AVX2__) && defined(__FMA__))
#define EXPD_ARRAY_CHOICE 1
#else
#define EXPD_ARRAY_CHOICE 0
#endif

#if EXPD_ARRAY_CHOICE

namespace {
#if EXPD_HAVE_IFUNC
extern "C" EXPD_RESOLVER expd_detail::ArrayFunction expd_resolve_exp_d_array()
{
    return expd_detail::choose_array_function(expd_detail::cpu_features());
}
#else
expd_detail::ArrayFunction choose_array_for_this_cpu()
{
    return expd_detail::choose_array_function(expd_detail::cpu_features());
}
using ArrayChoice = expd_detail::ChosenAtFirstCall<expd_detail::ArrayFunction, choose_array_for_this_cpu>;
#endif
}  // namespace

#if EXPD_HAVE_IFUNC
extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
    __attribute__((ifunc("expd_resolve_exp_d_array")));
#else
extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
{
    ArrayChoice::call(n, x, tail, result);
}
#endif

#else

extern "C" void __exp__D_array(std::size_t n, const double* x, const double* tail, double* result)
{
#if defined(__x86_64__) && defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__) && \
    defined(__AVX512BW__)
    expd_detail::exp_array_avx512(n, x, tail, result);  // the target's flags guarantee AVX-512
#elif defined(__x86_64__) || defined(__i386__)
    expd_detail::exp_array_avx2(n, x, tail, result);  // the target's flags guarantee AVX2 and FMA
#elif defined(__aarch64__)
    expd_detail::exp_array_neon(n, x, tail, result);  // Advanced SIMD is part of the architecture
#else
    expd_detail::exp_array_scalar(n, x, tail, result);
#endif
}

#endif
