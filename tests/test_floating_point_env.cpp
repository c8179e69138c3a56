// Exception flags and the rounding mode: what each route raises, and what it leaves alone.
//
// Built with -frounding-math; the arguments are volatile so that no call is folded or
// moved across the fenv accesses.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "expd.h"
#include "support/fenv_access.h"
#include "support/fp_bits.h"

#pragma STDC FENV_ACCESS ON

namespace {

using namespace expd_test;

constexpr int all_flags = all_fp_flags;

std::string flag_names(int f)
{
    std::string s;
    if (f & FE_INVALID) s += " invalid";
    if (f & FE_DIVBYZERO) s += " divbyzero";
    if (f & FE_OVERFLOW) s += " overflow";
    if (f & FE_UNDERFLOW) s += " underflow";
    if (f & FE_INEXACT) s += " inexact";
    return s.empty() ? " none" : s;
}

// Flags raised by one call that starts with all flags clear.
int flags_of_call(double x, double tail, double* result = nullptr)
{
    volatile double vx = x, vt = tail;
    clear_flags(all_flags);
    volatile double r = __exp__D(vx, vt);
    const int raised = test_flags(all_flags);
    if (result)
        *result = r;
    return raised;
}

struct FlagCase {
    const char* what;
    double x, tail;
    int must_raise;      // missing one of these is a fault
    int must_not_raise;  // raising one of these is a spurious flag
};

constexpr double inf = std::numeric_limits<double>::infinity();
// The target's own quiet NaN: 0x7FF8000000000000 is a signalling NaN in MIPS's legacy
// encoding, where a set top fraction bit marks the signalling kind.
const double quiet_nan = std::numeric_limits<double>::quiet_NaN();

const FlagCase flag_cases[] = {
    {"quiet NaN x", quiet_nan, 0.0, 0, all_flags},
    {"quiet NaN x, infinite tail", quiet_nan, inf, 0, all_flags},
    {"+inf", inf, 0.0, 0, all_flags},
    {"-inf", -inf, 0.0, 0, all_flags},
    {"forced overflow", 800.0, 0.0, FE_OVERFLOW | FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW},
    {"forced underflow", -800.0, 0.0, FE_UNDERFLOW | FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW},
    {"overflow in the final scaling", 710.0, 0.0, FE_OVERFLOW | FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW},
    {"subnormal inexact result", -740.0, 0.0, FE_UNDERFLOW | FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW},
    // The truncation of t = 0.5 to k = 0 is inexact; nothing else is.
    {"zero x", 0.0, 0.0, FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW},
    {"normal result", 1.0, 0.0, FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW},
    {"large normal result", 700.0, 0x1p-40, FE_INEXACT, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW},
    {"quiet NaN tail", 1.0, quiet_nan, 0, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW},
    {"infinite tail: inf - inf inside", 1.0, inf, FE_INVALID, FE_DIVBYZERO},
};

TEST(FloatingPointEnvironment, FlagsPerRoute)
{
    for (const FlagCase& c : flag_cases) {
        double result = 0;
        const int raised = flags_of_call(c.x, c.tail, &result);
        EXPECT_EQ(raised & c.must_raise, c.must_raise)
            << c.what << ": missing" << flag_names(c.must_raise & ~raised) << " (result " << hex(result) << ")";
        EXPECT_EQ(raised & c.must_not_raise, 0)
            << c.what << ": spurious" << flag_names(raised & c.must_not_raise) << " (result " << hex(result) << ")";
    }
}

TEST(FloatingPointEnvironment, CallLeavesEarlierFlagsRaised)
{
    for (const FlagCase& c : flag_cases) {
        volatile double vx = c.x, vt = c.tail;
        raise_flags(all_flags);
        (void)__exp__D(vx, vt);
        EXPECT_EQ(test_flags(all_flags), all_flags) << c.what << ": cleared" << flag_names(all_flags & ~test_flags(all_flags));
        clear_flags(all_flags);
    }
}

TEST(FloatingPointEnvironment, RoundingModeUnchanged)
{
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        set_rounding(mode);
        ASSERT_EQ(get_rounding(), mode);
        for (const FlagCase& c : flag_cases) {
            volatile double vx = c.x, vt = c.tail;
            (void)__exp__D(vx, vt);
            EXPECT_EQ(get_rounding(), mode) << c.what;
        }
        set_rounding(FE_TONEAREST);
    }
}

}  // namespace
