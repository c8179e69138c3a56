// __exp__D: e^(x + tail) in binary64, with x + tail never rounded to one double.
//
// The steps are in exp_steps.h.  This file compiles them into the portable version and
// binds the exported symbol: where the build chose load-time dispatch (glibc on x86-64
// without -mfma), an ifunc resolver picks that version or the FMA one of
// exp_kernel_fma.cpp when the library is loaded; elsewhere __exp__D is the one version
// the target's own flags give.
#include "expd.h"

#include "cpu_dispatch.h"
#include "exp_steps.h"
#include "exp_variants.h"

#if EXPD_LOAD_TIME_DISPATCH && (defined(__FMA__) || !EXPD_HAVE_IFUNC)
#error "load-time dispatch needs indirect functions and a baseline without FMA"
#endif

namespace expd_detail {

double exp_portable(double x, double tail) { return exp_steps(x, tail); }

#if EXPD_LOAD_TIME_DISPATCH

bool exp_has_versions() { return true; }

bool exp_has_hardware_fma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");  // implies the OS saves the AVX state
}

namespace {
using ExpFunction = double (*)(double, double);

extern "C" EXPD_RESOLVER ExpFunction expd_resolve_exp_d()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") ? exp_hardware_fma : exp_portable;
}
}  // namespace

#else

double exp_hardware_fma(double x, double tail) { return exp_steps(x, tail); }
bool exp_has_versions() { return false; }
bool exp_has_hardware_fma() { return false; }

#endif

}  // namespace expd_detail

#if EXPD_LOAD_TIME_DISPATCH
extern "C" double __exp__D(double x, double tail) __attribute__((ifunc("expd_resolve_exp_d")));
#else
extern "C" double __exp__D(double x, double tail) { return expd_detail::exp_steps(x, tail); }
#endif
