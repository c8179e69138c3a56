// __exp__D: e^(x + tail) in binary64, with x + tail never rounded to one double.
//
// The steps are in exp_steps.h, over the scalar vocabulary of lanes_scalar.h, behind the
// range test of exp_scalar.h.  This file holds the cold path of the rare inputs, compiles
// the portable version and binds the exported symbol: where the build chose load-time
// dispatch (glibc on x86-64 without -mfma), an ifunc resolver picks the portable version
// (k by the conversion to int32 and back, fused steps by the software fma) or the FMA
// one of exp_kernel_fma.cpp (k by one rounding instruction) when the library is loaded;
// elsewhere __exp__D is the one version the target's own flags give.
#include "expd.h"

#include <cmath>

#include "cpu_dispatch.h"
#include "exp_scalar.h"
#include "exp_scalar_versions.h"

#if EXPD_LOAD_TIME_DISPATCH && (defined(__FMA__) || !EXPD_HAVE_IFUNC)
#error "load-time dispatch needs indirect functions and a baseline without FMA"
#endif

namespace expd_detail {

// Forced overflow and underflow come from scalb itself so that the caller sees the
// platform's flags and errno.
double exp_out_of_range(double x)
{
    if (x != x)
        return x;  // NaN: its own bits, no arithmetic on it
    if (x > exp_overflow_limit) {
        if (std::fabs(x) > largest_finite)
            return x;  // +inf
        return scalb(1.0, forced_overflow_exponent);
    }
    if (std::fabs(x) > largest_finite)
        return 0.0;  // -inf
    return scalb(1.0, forced_underflow_exponent);
}

double exp_portable(double x, double tail) { return exp_scalar<target_truncation>(x, tail); }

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

double exp_hardware_fma(double x, double tail) { return exp_scalar<target_truncation>(x, tail); }
bool exp_has_versions() { return false; }
bool exp_has_hardware_fma() { return false; }

#endif

}  // namespace expd_detail

#if EXPD_LOAD_TIME_DISPATCH
extern "C" double __exp__D(double x, double tail) __attribute__((ifunc("expd_resolve_exp_d")));
#else
extern "C" double __exp__D(double x, double tail)
{
    return expd_detail::exp_scalar<expd_detail::target_truncation>(x, tail);
}
#endif
