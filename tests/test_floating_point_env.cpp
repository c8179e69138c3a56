// Exception flags, errno and the rounding mode: what each route raises, and what it
// leaves alone.  (Every known-answer vector's flags and errno are checked too, by
// KnownAnswers; this table names the routes and the documented behaviours.)
//
// Built with -frounding-math; the arguments are volatile so that no call is folded or
// moved across the fenv accesses.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "expd.h"
#include "support/fenv_access.h"
#include "support/fp_bits.h"
#include "support/rounding_modes.h"
#include "support/special_inputs.h"

#pragma STDC FENV_ACCESS ON

namespace {

using namespace expd_test;
using special::inf;
using special::overflow_limit;
using special::quiet_nan;
using special::signalling_nan;
using special::underflow_limit;

struct Outcome {
    double result;
    unsigned flags;
    int err;
};

// One call that starts with all flags clear and errno = 0.
Outcome call(double x, double tail)
{
    volatile double vx = x, vt = tail;
    clear_flags(all_fp_flags);
    errno = 0;
    volatile double r = __exp__D(vx, vt);
    const unsigned flags = raised_flags();
    const int err = errno;
    return {r, flags, err};
}

constexpr unsigned none = 0, x_ = flag::inexact, ux = flag::underflow | flag::inexact,
                   ox = flag::overflow | flag::inexact, ix = flag::invalid | flag::inexact,
                   iox = flag::invalid | flag::overflow | flag::inexact, i_ = flag::invalid;

struct FlagCase {
    const char* what;
    double x, tail;
    unsigned flags;    // exactly these: a missing one and a spurious one are both faults
    bool range_error;  // errno = ERANGE from glibc's scalb
};

const FlagCase flag_cases[] = {
    {"quiet NaN x", quiet_nan, 0.0, none, false},
    {"quiet NaN x, infinite tail", quiet_nan, inf, none, false},
    {"signalling NaN x: the quiet comparison signals invalid", signalling_nan, 0.0, i_, false},
    {"+inf", inf, 0.0, none, false},
    {"-inf", -inf, 0.0, none, false},
    {"forced overflow", 800.0, 0.0, ox, true},
    {"forced underflow", -800.0, 0.0, ux, true},
    {"forced underflow just below the limit", special::below_underflow_limit, 0.0, ux, true},
    {"forced underflow ignores a NaN tail", -752.0, quiet_nan, ux, true},
    {"overflow in the final scaling", 710.0, 0.0, ox, true},
    {"a tail that takes the result past the largest double", 709.0, 0.9, ox, true},
    {"subnormal inexact result", -740.0, 0.0, ux, false},
    {"smallest subnormal", -745.0, 0.0, ux, false},
    {"rounds to zero in the final scaling", -745.5, 0.0, ux, true},
    {"between the underflow limit and -745.13: zero from the final scaling", -746.0, 0.0, ux, true},
    {"between the underflow limit and -745.13, small tail", -748.0, 0x1p-5, ux, true},
    {"between the underflow limit and -745.13, negative tail", -751.0, -0.1, ux, true},
    {"at the underflow limit: main path, k = -1084", underflow_limit, 0.0, ux, true},
    {"at the overflow limit: main path, k = 1033", overflow_limit, 0.0, ox, true},
    // The truncation of t = 0.5 to k = 0 is inexact; nothing else is.
    {"zero x", 0.0, 0.0, x_, false},
    {"normal result", 1.0, 0.0, x_, false},
    {"large normal result", 700.0, 0x1p-40, x_, false},
    // Documented: for 0 < |x + tail| < about 2^-511 the result is 1, yet s = r*r underflows.
    {"tiny x: result 1 with underflow", 0x1p-600, 0.0, ux, false},
    {"tiny tail: result 1 with underflow", 0.0, -1e-200, ux, false},
    {"smallest subnormal x: result 1 with underflow", 0x1p-1074, 0.0, ux, false},
    {"x + tail near 2^-511: s no longer underflows", 0x1p-510, 0.0, x_, false},
    // Documented: a subnormal result that the final scaling makes exactly raises inexact
    // (from the earlier steps) but not underflow.
    {"subnormal result exact in the final scaling", from_bits(0xC08624EAA59E1368), 0.0, x_, false},
    // Bad tails on the main path, the limits included.
    {"quiet NaN tail", 1.0, quiet_nan, x_, false},
    {"quiet NaN tail at the underflow limit", underflow_limit, quiet_nan, x_, false},
    {"quiet NaN tail at the overflow limit", overflow_limit, quiet_nan, x_, false},
    {"signalling NaN tail", 1.0, signalling_nan, ix, false},
    {"infinite tail: inf - inf inside", 1.0, inf, ix, false},
    {"infinite tail at the underflow limit", underflow_limit, -inf, ix, false},
    {"huge tail: r*r overflows, then inf - inf", 1.0, 1e200, iox, false},
    {"huge tail at the underflow limit", underflow_limit, 1e300, iox, false},
    {"huge tail at the overflow limit", overflow_limit, -1e300, iox, false},
    // Tails beyond the vector domain's bound (0.125), paired with many x.
    {"tail 0.75 at -745.5", -745.5, 0.75, ux, false},
    {"tail -0.75 at -744: the smallest subnormal", -744.0, -0.75, ux, false},
    {"tail 0.75 at -700", -700.0, 0.75, x_, false},
    {"tail -0.75 at 0", 0.0, -0.75, x_, false},
    {"tail 0.75 at 709: just below the largest double", 709.0, 0.75, x_, false},
    {"tail -0.75 at 709.7", 709.7, -0.75, x_, false},
    {"tail 0.75 at the underflow limit", underflow_limit, 0.75, ux, true},
    {"tail -0.75 at the overflow limit", overflow_limit, -0.75, ox, true},
};

TEST(FloatingPointEnvironment, FlagsAndErrnoPerRoute)
{
    for (const FlagCase& c : flag_cases) {
        const Outcome o = call(c.x, c.tail);
        EXPECT_EQ(o.flags & ~c.flags, 0u) << c.what << ": spurious" << flag_names(o.flags & ~c.flags) << " (result "
                                          << hex(o.result) << ")";
        EXPECT_EQ(c.flags & ~o.flags, 0u) << c.what << ": missing" << flag_names(c.flags & ~o.flags) << " (result "
                                          << hex(o.result) << ")";
        if (scalb_sets_errno)
            EXPECT_EQ(o.err, c.range_error ? ERANGE : 0) << c.what << ": errno";
    }
}

TEST(FloatingPointEnvironment, DocumentedFlagBehaviours)
{
    // Result exactly 1.0, with underflow.
    for (double x : {0x1p-600, -0x1p-600, 0x1p-1022, -0x1.8p-520}) {
        const Outcome o = call(x, 0.0);
        EXPECT_TRUE(same_bits(o.result, 1.0)) << hex(x) << " gives " << hex(o.result);
        EXPECT_EQ(o.flags, ux) << hex(x) << ":" << flag_names(o.flags);
    }
    // A subnormal result, exact in the final scaling: inexact, no underflow.
    const Outcome o = call(from_bits(0xC08624EAA59E1368), 0.0);
    EXPECT_TRUE(same_bits(o.result, from_bits(0x000CDD2FCFC2B803))) << hex(o.result);
    EXPECT_EQ(o.flags, x_) << flag_names(o.flags);
}

// The rule the vectors are checked against here (fp_flags.h) is the machine's: a product
// whose exact value 2^-1022 (1 - 2^-104) rounds up to the smallest normal is tiny only
// before rounding.
TEST(FloatingPointEnvironment, TininessRuleIsTheTargetsOwn)
{
    EXPECT_TRUE(target_tininess_known) << "add this architecture's tininess rule to fp_flags.h";
    volatile double a = 0x1.0000000000001p-1, b = 0x1.ffffffffffffep-1022;
    clear_flags(all_fp_flags);
    volatile double p = a * b;
    const unsigned flags = raised_flags();
    EXPECT_TRUE(same_bits(p, 0x1p-1022)) << hex(p);
    const bool before = (flags & flag::underflow) != 0;
    EXPECT_EQ(before, target_tininess == Tininess::before_rounding)
        << "this machine detects tininess " << (before ? "before" : "after") << " rounding;" << flag_names(flags);
}

TEST(FloatingPointEnvironment, CallLeavesEarlierFlagsRaised)
{
    for (const FlagCase& c : flag_cases) {
        volatile double vx = c.x, vt = c.tail;
        raise_flags(all_fp_flags);
        (void)__exp__D(vx, vt);
        EXPECT_EQ(test_flags(all_fp_flags), all_fp_flags)
            << c.what << ": cleared" << flag_names(flag_bits(all_fp_flags & ~test_flags(all_fp_flags)));
        clear_flags(all_fp_flags);
    }
}

TEST(FloatingPointEnvironment, RoundingModeUnchanged)
{
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.fe);
        ASSERT_EQ(get_rounding(), m.fe);
        for (const FlagCase& c : flag_cases) {
            volatile double vx = c.x, vt = c.tail;
            (void)__exp__D(vx, vt);
            EXPECT_EQ(get_rounding(), m.fe) << c.what << ", rounding " << m.name;
        }
        set_rounding(FE_TONEAREST);
    }
}

}  // namespace
