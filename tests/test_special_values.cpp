// Special values and range edges, with the results the contract states.
#include <gtest/gtest.h>

#include <cmath>

#include "expd.h"
#include "support/fp_bits.h"
#include "support/special_inputs.h"

namespace {

using namespace expd_test;
using special::inf;
using special::overflow_limit;
using special::underflow_limit;

// nextafter moves by exactly one double, so no double lies between a limit and the case just
// beyond it.
double next_up(double x) { return std::nextafter(x, inf); }
double next_down(double x) { return std::nextafter(x, -inf); }

// Rows are filled by position, so the order x, tail, want must stay; swapping the first two would
// still compile.
struct Case {
    const char* what;
    double x, tail, want;
};

void check(const Case& c)
{
    const double got = __exp__D(c.x, c.tail);
    // Compares bits rather than values: == would take -0 for +0 and could never match a NaN.
    EXPECT_TRUE(same_bits(got, c.want))
        << c.what << ": x=" << hex(c.x) << " tail=" << hex(c.tail) << " got " << hex(got) << " want " << hex(c.want);
}

TEST(SpecialValues, NanXComesBackWithItsBits)
{
    // The expected bits depend on x alone, so a tail that leaked into the result would show up
    // here.
    for (std::uint64_t p : special::nan_x_bits)
        for (double t : special::any_tails)
            check({"NaN x", from_bits(p), t, returned_nan(from_bits(p))});
}

TEST(SpecialValues, InfinitiesAndZeros)
{
    // The opposite infinite tails matter: inf + -inf is NaN, so x has to settle the result before
    // the tail is added.
    const Case cases[] = {
        {"+inf", inf, 0.0, inf},        {"+inf, any tail", inf, -inf, inf},
        {"-inf gives +0", -inf, 0.0, 0.0}, {"-inf, any tail", -inf, inf, 0.0},
        {"+0", 0.0, 0.0, 1.0},          {"-0", -0.0, 0.0, 1.0},
        {"-0, -0 tail", -0.0, -0.0, 1.0},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(SpecialValues, RangeLimitsAndBeyond)
{
    // A tail doesn't move x back into range: 800 - 200 = 600 has a finite exponential, yet inf is
    // wanted. Near the bottom, e^-745 is about 0.57 * 2^-1074 and rounds up to the smallest
    // subnormal, while e^-745.5 is about 0.35 * 2^-1074 and rounds to zero.
    const Case cases[] = {
        {"at the overflow limit: main path, k = 1033", overflow_limit, 0.0, inf},
        {"just above: forced overflow", next_up(overflow_limit), 0.0, inf},
        {"largest finite x", 0x1.fffffffffffffp+1023, 0.0, inf},
        {"at the underflow limit: main path, k = -1084", underflow_limit, 0.0, 0.0},
        {"just below: forced underflow", next_down(underflow_limit), 0.0, 0.0},
        {"most negative finite x", -0x1.fffffffffffffp+1023, 0.0, 0.0},
        {"x alone decides: 800 - 200", 800.0, -200.0, inf},
        {"x alone decides: -800 + 200", -800.0, 200.0, 0.0},
        {"smallest subnormal", -745.0, 0.0, 0x1p-1074},
        {"rounds to zero in the final scaling", -745.5, 0.0, 0.0},
        {"main path, result zero", -746.0, 0.0, 0.0},
        {"main path, result zero, small tail", -750.0, 0x1p-5, 0.0},
        {"main path just above the limit, result zero", -751.37, 0.0, 0.0},
        {"a tail past the largest double", 709.0, 0.9, inf},
        {"a tail past the largest double, at the overflow limit", overflow_limit, 0x1p-5, inf},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(SpecialValues, LargestFiniteResultStaysFinite)
{
    // Just below ln(largest finite): k = 1024 with y < 1.
    const double x = 0x1.62e42fefa39eep+9;
    // 2^1024 is not a finite double, so scaling by it in one step would give inf here.
    const double got = __exp__D(x, 0.0);
    EXPECT_TRUE(std::isfinite(got)) << hex(got);
    // A coarse floor, about 0.2% below the largest double: it catches a wrong scale, not a
    // rounding error.
    EXPECT_GT(got, 0x1.ffp+1023) << hex(got);
}

// Both limits belong to the main path, so there too a bad tail gives NaN, not the forced
// overflow or underflow: on x86 and Arm the NaN that the target's rules give
// (special_inputs.h), elsewhere some NaN.
TEST(SpecialValues, BadTailGivesNan)
{
    for (double x : special::x_with_bad_tails)
        for (double t : special::bad_tails) {
            const double got = __exp__D(x, t);
#if defined(EXPD_TEST_KNOWS_NAN_RULES)
            // The expected NaN is computed from the tail alone, so it must be the same for every x
            // in the list.
            EXPECT_TRUE(same_bits(got, special::main_path_nan(t)))
                << "x=" << hex(x) << " tail=" << hex(t) << " got " << hex(got) << " want " << hex(special::main_path_nan(t));
#else
            EXPECT_TRUE(is_nan(got)) << "x=" << hex(x) << " tail=" << hex(t) << " got " << hex(got);
#endif
        }
}

}  // namespace
