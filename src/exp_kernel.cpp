// __exp__D: e^(x + tail) in binary64, with x + tail never rounded to one double.
//
// The steps are in exp_steps.h, over the scalar vocabulary of lanes_scalar.h, behind the
// range test of exp_scalar.h.  This file holds the cold path of the rare inputs, compiles
// the portable version and binds the exported symbol.  On x86 without FMA in the target's
// flags (EXPD_RUN_TIME_CHOICE) the CPU chooses, once, between the portable version (k by
// the conversion to int32 and back, fused steps by the software fma) and the FMA one of
// exp_kernel_fma.cpp (k by one rounding instruction): through an indirect function where
// the C library resolves them, through a pointer set at the first call elsewhere
// (cpu_dispatch.h).  Every other build has the one version the target's flags give.
#include "expd.h"

#include <cmath>

#include "cpu_dispatch.h"
#include "exp_scalar.h"
#include "exp_scalar_versions.h"
#include "exp_version_query.h"

#if EXPD_RUN_TIME_CHOICE
#include "cpu_features.h"
#if defined(__FMA__) || !(defined(__x86_64__) || defined(__i386__))
#error "the run-time choice is for x86 targets whose flags leave FMA out"
#endif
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

#if EXPD_RUN_TIME_CHOICE

bool exp_has_versions() { return true; }
bool exp_has_hardware_fma() { return cpu_features().fma; }

namespace {
using ExpFunction = double (*)(double, double);

// The one place that maps the CPU to a scalar version.  Inline and free of relocated data
// (cpu_features.h), so that an indirect-function resolver may call it.
[[gnu::always_inline]] EXPD_RESOLVER inline ExpFunction choose_exp_function(const CpuFeatures& cpu)
{
    return cpu.fma ? exp_hardware_fma : exp_portable;
}

#if EXPD_HAVE_IFUNC
extern "C" EXPD_RESOLVER ExpFunction expd_resolve_exp_d() { return choose_exp_function(cpu_features()); }
#else
ExpFunction choose_exp_for_this_cpu() { return choose_exp_function(cpu_features()); }
using ExpChoice = ChosenAtFirstCall<ExpFunction, choose_exp_for_this_cpu>;
#endif
}  // namespace

#else

double exp_hardware_fma(double x, double tail) { return exp_scalar<target_truncation>(x, tail); }
bool exp_has_versions() { return false; }
bool exp_has_hardware_fma() { return false; }

#endif

int exp_version_in_use()
{
#if EXPD_RUN_TIME_CHOICE
#if EXPD_HAVE_IFUNC
    // The dynamic linker (or a static program's start-up code) bound __exp__D to what the
    // resolver returns, before any code of the program ran.
    const ExpFunction in_use = expd_resolve_exp_d();
#else
    if (!ExpChoice::has_chosen())
        return expd_exp_version_not_chosen;
    const ExpFunction in_use = ExpChoice::current();
#endif
    return in_use == exp_hardware_fma ? expd_exp_version_hardware_fma : expd_exp_version_portable;
#else
    // The single version: the target's instruction, or the software fma (soft_fma.h).
    return EXPD_USE_SOFT_FMA ? expd_exp_version_portable : expd_exp_version_hardware_fma;
#endif
}

}  // namespace expd_detail

#if EXPD_RUN_TIME_CHOICE && EXPD_HAVE_IFUNC
extern "C" double __exp__D(double x, double tail) __attribute__((ifunc("expd_resolve_exp_d")));
#elif EXPD_RUN_TIME_CHOICE
extern "C" double __exp__D(double x, double tail) { return expd_detail::ExpChoice::call(x, tail); }
#else
extern "C" double __exp__D(double x, double tail)
{
    return expd_detail::exp_scalar<expd_detail::target_truncation>(x, tail);
}
#endif
