// __exp__D: e^(x + tail) in binary64, with x + tail never rounded to one double.
//
// The steps are in exp_steps.h, over the scalar vocabulary of lanes_scalar.h.  This file
// sorts out the rare inputs, compiles the steps into the versions the target needs and
// binds the exported symbol: on x86-64 without -mfma, an FMA version (k by one rounding
// instruction) and a portable one (k by the conversion to int32 and back) chosen by an
// ifunc resolver when the library is loaded; elsewhere the one version the target's own
// flags give.
#include "expd.h"

#include <cmath>

#include "cpu_dispatch.h"
#include "exp_scalar_versions.h"
#include "exp_steps.h"
#include "lanes_scalar.h"

#if EXPD_HAVE_IFUNC && !defined(__FMA__) && !defined(EXPD_SINGLE_VERSION)
#define EXPD_LOAD_TIME_DISPATCH 1
#else
#define EXPD_LOAD_TIME_DISPATCH 0
#endif

namespace expd_detail {
namespace {

// NaN, infinities and finite x past either limit.  Forced overflow and underflow come
// from scalb itself so that the caller sees the platform's flags and errno.
[[gnu::noinline, gnu::cold]] double exp_out_of_range(double x)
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

template <Truncation truncation>
[[gnu::always_inline]] inline double exp_scalar(double x, double tail)
{
    // One quiet test sends NaN and both out-of-range sides to the cold path (no invalid
    // flag from a quiet NaN, as with x != x).
    if (!(std::isgreaterequal(x, exp_underflow_limit) && std::islessequal(x, exp_overflow_limit))) [[unlikely]]
        return exp_out_of_range(x);
    return exp_steps<ScalarLanes<truncation>>(x, tail);
}

}  // namespace

#if EXPD_LOAD_TIME_DISPATCH

double exp_portable(double x, double tail) { return exp_scalar<target_truncation>(x, tail); }

// The FMA target includes AVX: the rounding instruction in its VEX form.
[[gnu::target("fma")]] double exp_hardware_fma(double x, double tail)
{
    return exp_scalar<Truncation::round_avx>(x, tail);
}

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

double exp_portable(double x, double tail) { return exp_scalar<target_truncation>(x, tail); }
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
