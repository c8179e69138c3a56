// The fused steps by plain operations (soft_fma's plain-sum path and the kernel's uses of
// it, fused_by_plain_operations.h) against the software fma's integer paths, themselves
// held to the instruction by test_soft_fma: the same bits and the same flags in every
// rounding mode, on every target (with or without an FMA instruction).
//
// Cases, by the fault they catch: sums within a few ulps of the product of a rounding
// point (a double or a midpoint), where the plain sum rounds the other way and only the
// margin of the test sends them to the fused operation; the kernel's own operand shapes;
// operands at the edges of the exponent bounds (an overflow or underflow of the plain
// product or sum, absent from the fused one); and special operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exp_constants.h"
#include "exp_steps.h"
#include "lanes_scalar.h"
#include "fused_by_plain_operations.h"
#include "soft_fma.h"
#include "support/fenv_access.h"
#include "support/fma_call.h"
#include "support/fp_bits.h"
#include "support/rounding_modes.h"

#if !defined(__wasm__) /* WebAssembly has no floating-point environment to access */
#pragma STDC FENV_ACCESS ON
#endif

namespace {

using namespace expd_test;
using Random = std::mt19937_64;

using Case = FmaOperands;  // for k*ln2_tail - tail: a = k, b = ln2_tail, c = -tail

double ulp(double v) { return std::nextafter(std::fabs(v), std::numeric_limits<double>::infinity()) - std::fabs(v); }
double uniform(Random& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
double step(double v, int n)
{
    for (; n > 0; --n)
        v = std::nextafter(v, std::numeric_limits<double>::infinity());
    for (; n < 0; ++n)
        v = std::nextafter(v, -std::numeric_limits<double>::infinity());
    return v;
}

// The places a rounding can change near c: D a double some 2^-13 to 2^-8 of c away from c
// (the small term's reach in the kernel's steps), and D + j*ulp(D)/4, j = 0..3, which
// holds D itself, the midpoint above it and the quarter points between (the points of a
// power of two's finer spacing below it).  Returns M - c, exact.
double offset_to_rounding_point(Random& rng, double c, int j)
{
    const double d = c + c * uniform(rng, -0x1p-8, 0x1p-8);  // rounded: any double near there
    return (d - c) + j * (ulp(d) / 4);                        // both exact (Sterbenz; few bits)
}

// Horner-shaped operands: c + a*b lands within a few ulps of a*b of a rounding point.
std::vector<Case> horner_near_rounding_points()
{
    std::vector<Case> cases;
    Random rng(20261226);
    const double coefficients[] = {expd_detail::exp_coef1, expd_detail::exp_coef2, expd_detail::exp_coef3,
                                   expd_detail::exp_coef4, 1.0, -0x1.8p-3};
    for (int i = 0; i < 6000; ++i) {
        const double c = coefficients[i % 6];
        const double a = uniform(rng, 0x1p-6, 0.16);  // s = r*r
        for (int j = 0; j < 4; ++j) {
            const double b = offset_to_rounding_point(rng, c, j) / a;
            for (int n = -3; n <= 3; ++n)
                cases.push_back({a, step(b, n), c});
        }
    }
    return cases;
}

// Products from 2^-8 of c to 2^9 times c, of either sign: past the bound on |a*b| the
// distances from c to the rounding points are no longer doubles, and where the product
// leads its own rounding error moves the sum.
std::vector<Case> comparable_magnitudes()
{
    std::vector<Case> cases;
    Random rng(20261229);
    for (int i = 0; i < 40000; ++i) {
        const double c = std::ldexp(uniform(rng, 1.0, 2.0), std::uniform_int_distribution<int>(-30, 30)(rng));
        const double a = uniform(rng, 1.0, 2.0), u = std::ldexp(uniform(rng, 1.0, 2.0), 8 - (i % 17));
        const double b = c * (i % 2 ? u : -u) / a;
        for (int n = -1; n <= 1; ++n)
            cases.push_back({a, step(b, n), c});
    }
    return cases;
}

// k*ln2_tail - tail within a few ulps of the small part of a rounding point.
std::vector<Case> low_part_near_rounding_points()
{
    std::vector<Case> cases;
    Random rng(20261227);
    for (int i = 0; i < 6000; ++i) {
        const double k = std::uniform_int_distribution<int>(-1084, 1033)(rng);
        if (k == 0)
            continue;
        const double head = k * expd_detail::ln2_tail_head;
        for (int j = 0; j < 4; ++j) {
            // tail = k*ln2_tail_tail - (M - head): then k*ln2_tail - tail = M, up to the
            // rounding of tail.
            const double tail = k * expd_detail::ln2_tail_tail - offset_to_rounding_point(rng, head, j);
            for (int n = -3; n <= 3; ++n)
                cases.push_back({k, expd_detail::ln2_tail, -step(tail, n)});
        }
    }
    return cases;
}

// Tails from 2^-9 |head| to 2 |head|, both signs, where the head's margin over the tail
// decides: the small part, rounded on its own, is then too coarse for the plain sum.
std::vector<Case> tails_near_the_head()
{
    std::vector<Case> cases;
    Random rng(20261231);
    for (int i = 0; i < 20000; ++i) {
        const double k = std::uniform_int_distribution<int>(-1084, 1033)(rng);
        if (k == 0)
            continue;
        const double head = k * expd_detail::ln2_tail_head;
        const double tail = std::ldexp(head * uniform(rng, 1.0, 2.0), -std::uniform_int_distribution<int>(0, 9)(rng));
        cases.push_back({k, expd_detail::ln2_tail, (i & 1) ? tail : -tail});
    }
    return cases;
}

// The kernel's own operands: the Horner chain on s = r*r, |r| < 0.4, and k*ln2_tail - tail
// with the tails of a double-double and within the contract.
std::vector<Case> kernel_shapes(std::vector<Case>& low_parts)
{
    std::vector<Case> horner;
    Random rng(20261228);
    const double coefficients[] = {expd_detail::exp_coef5, expd_detail::exp_coef4, expd_detail::exp_coef3,
                                   expd_detail::exp_coef2, expd_detail::exp_coef1};
    for (int i = 0; i < 50000; ++i) {
        const double r = uniform(rng, -0.4, 0.4), s = r * r;
        double poly = coefficients[0];
        for (int j = 1; j < 5; ++j) {
            horner.push_back({poly, s, coefficients[j]});
            poly = expd_detail::soft_fma(poly, s, coefficients[j]);
        }
        const double k = std::uniform_int_distribution<int>(-1084, 1033)(rng);
        const double x = uniform(rng, -745.0, 709.0);
        for (const double tail : {0.0, x * 0x1p-53 * uniform(rng, 0, 1), uniform(rng, -1.0 / 32, 1.0 / 32)})
            low_parts.push_back({k, expd_detail::ln2_tail, -tail});
    }
    return horner;
}

// Operands at the bounds the functions test before any plain operation, and beyond them:
// products and sums near overflow and underflow, subnormal and zero operands, specials.
std::vector<Case> edges(std::vector<Case>& low_parts)
{
    std::vector<Case> cases;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    const double specials[] = {0.0, -0.0, 0x1p-1074, -0x1p-1022, 0x1.8p-970, 0x1p-960, 0x1p-961, 0x1p-481, 0x1p-480,
                               1e-300, 0x1p962, 0x1p977, 0x1p978, 1e300, big, -big, inf, -inf, nan};
    const double coefficients[] = {expd_detail::exp_coef1, expd_detail::exp_coef4, 0x1p-959, 0x1p-960, 0x1.fffp976,
                                   0x1p977, big};
    for (double a : specials)
        for (double b : specials)
            for (double c : coefficients) {
                cases.push_back({a, b, c});
                cases.push_back({a, b, -c});
                cases.push_back({a, 0.1, c});
            }
    // The seams of the exponent bounds: c's field from 50 to 66 (the path takes 64 and
    // up) and from 1995 to 2003 (up to 1999), the product from 54 to 3 binades below c
    // (the path takes 52 to 6 by the exponents).
    Random rng(20261230);
    for (int c_field = 50; c_field <= 2003; c_field = c_field == 66 ? 1995 : c_field + 1)
        for (int gap = 3; gap <= 54; ++gap)
            for (int i = 0; i < 4; ++i) {
                const int ec = c_field - 1023, ea = std::uniform_int_distribution<int>(-40, -10)(rng);
                const double a = std::ldexp(uniform(rng, 1.0, 2.0), ea);
                const double b = std::ldexp(uniform(rng, 1.0, 2.0), ec - gap - ea);
                const double c = std::ldexp(uniform(rng, 1.0, 2.0), ec);
                cases.push_back({(i & 1) ? -a : a, b, (i & 2) ? -c : c});
            }
    for (double k : {1.0, -1.0, 1084.0, -1084.0, 0.0, -0.0})
        for (double tail : specials)
            for (double sign : {1.0, -1.0})
                low_parts.push_back({k, expd_detail::ln2_tail, sign * tail});
    return cases;
}

double small_product(double a, double b, double c) { return expd_detail::fused_small_product(a, b, c); }
double low_part(double k, double, double minus_tail) { return expd_detail::fused_whole_times_ln2_tail_minus(k, -minus_tail); }

// k*ln2_tail - tail as the fused multiply-subtract gives it: the integer paths, and for a
// NaN tail soft_fms's rule for it (held to the instruction by test_soft_fma).
double fused_low_part(double k, double b, double minus_tail)
{
    if (is_nan(minus_tail))
        return expd_detail::soft_fms(k, b, -minus_tail);
    return expd_detail::soft_fma_by_integers(k, b, minus_tail);
}

// Every case in every mode against the integer paths; returns the number of comparisons.
template <class F, class Reference = decltype(&expd_detail::soft_fma_by_integers)>
long expect_fused_results(F f, const std::vector<Case>& cases, const char* what,
                          Reference reference = expd_detail::soft_fma_by_integers)
{
    for (const RoundingMode& m : rounding_modes) {
        if (!target_has_rounding(m.mode))
            continue;  // KnownAnswers.TargetHasDirectedModesAndFlags says so
        long value_misses = 0, flag_misses = 0;
        std::string first_value, first_flags;
        set_rounding(m.fe);
        for (const Case& c : cases) {
            const FmaOutcome want = call_with_flags(reference, c);
            const FmaOutcome got = call_with_flags(f, c);
            const std::string where = "(" + hex(c.a) + ", " + hex(c.b) + ", " + hex(c.c) + ")";
            if (!same_bits(got.value, want.value) && value_misses++ == 0)
                first_value = where + " = " + hex(got.value) + ", fused " + hex(want.value);
            if (got.flags != want.flags && flag_misses++ == 0)
                first_flags = where + " raised" + fenv_flag_names(got.flags) + ", fused" + fenv_flag_names(want.flags);
        }
        set_rounding(FE_TONEAREST);
        EXPECT_EQ(value_misses, 0) << what << ", " << m.name << ": " << value_misses << " of " << cases.size()
                                   << " differ; first " << first_value;
        EXPECT_EQ(flag_misses, 0) << what << ", " << m.name << ": " << flag_misses << " of " << cases.size()
                                  << " flag sets differ; first " << first_flags;
    }
    return 4 * static_cast<long>(cases.size());
}

TEST(FusedByPlainOperations, HornerStepsRoundAsTheFusedOperation)
{
    std::vector<Case> low_parts;
    const std::vector<Case> families[] = {horner_near_rounding_points(), comparable_magnitudes(),
                                          kernel_shapes(low_parts), edges(low_parts)};
    const char* names[] = {"near rounding points", "products from 2^-8 |c| to 2^9 |c|", "the kernel's Horner steps",
                           "exponent bounds and specials"};
    for (int i = 0; i < 4; ++i) {
        expect_fused_results(small_product, families[i], names[i]);
        expect_fused_results(expd_detail::soft_fma, families[i], names[i]);  // the same path, in the call
    }
}

TEST(FusedByPlainOperations, LowPartRoundsAsTheFusedOperation)
{
    std::vector<Case> low_parts;
    (void)kernel_shapes(low_parts);
    (void)edges(low_parts);
    expect_fused_results(low_part, low_part_near_rounding_points(), "near rounding points", fused_low_part);
    expect_fused_results(low_part, low_parts, "the kernel's k and tails, bounds and specials", fused_low_part);
    expect_fused_results(low_part, tails_near_the_head(), "tails from 2^-9 |head| to 2 |head|", fused_low_part);
}

#if defined(__x86_64__) || defined(__i386__)
// k*ln2_tail - tail by the instruction itself, where the CPU has it.
[[gnu::target("fma"), gnu::noinline]] double fms_instruction(double a, double b, double c)
{
    __asm__("vfmsub231sd %2, %1, %0" : "+x"(c) : "x"(a), "x"(b));  // c = a*b - c
    return c;
}
bool cpu_has_fma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}
#endif

// A zero tail, whose path takes no test: every k the reduction makes, and both zeros of
// k, with both zero tails, in every mode, against the integer paths and (x86 with FMA)
// the instruction, bits and flags.
TEST(FusedByPlainOperations, ZeroTailRoundsAsTheFusedOperation)
{
    std::vector<Case> cases;
    for (int k = -1084; k <= 1033; ++k)
        for (const double tail : {0.0, -0.0})
            cases.push_back({static_cast<double>(k), expd_detail::ln2_tail, -tail});
    for (const double tail : {0.0, -0.0})
        cases.push_back({-0.0, expd_detail::ln2_tail, -tail});
    expect_fused_results(low_part, cases, "zero tails", fused_low_part);
#if defined(__x86_64__) || defined(__i386__)
    if (cpu_has_fma())
        expect_fused_results(low_part, cases, "zero tails, against the instruction",
                             [](double k, double b, double minus_tail) { return fms_instruction(k, b, -minus_tail); });
#endif
}

// The sign of a zero k*ln2_tail - tail (k = +-0, tail = +-0): an exact sum of zeros,
// +0 + -0 and -0 + +0 giving -0 when rounding downward and +0 otherwise.
TEST(FusedByPlainOperations, ZeroTailWithZeroKHasTheFusedSign)
{
    struct ZeroCase {
        double k, tail;
        double want[4];  // per rounding_modes: to nearest, upward, downward, toward zero
    };
    const ZeroCase cases[] = {
        {0.0, 0.0, {0.0, 0.0, -0.0, 0.0}},
        {0.0, -0.0, {0.0, 0.0, 0.0, 0.0}},
        {-0.0, 0.0, {-0.0, -0.0, -0.0, -0.0}},
        {-0.0, -0.0, {0.0, 0.0, -0.0, 0.0}},
    };
    for (int m = 0; m < 4; ++m) {
        if (!target_has_rounding(rounding_modes[m].mode))
            continue;  // round-to-nearest only (WebAssembly): the directed rows cannot run
        set_rounding(rounding_modes[m].fe);
        for (const ZeroCase& c : cases) {
            const FmaOutcome got = call_with_flags(low_part, {c.k, expd_detail::ln2_tail, -c.tail});
            EXPECT_TRUE(same_bits(got.value, c.want[m]) && got.flags == 0)
                << rounding_modes[m].name << ": k=" << hex(c.k) << " tail=" << hex(c.tail) << " gave " << hex(got.value)
                << fenv_flag_names(got.flags) << ", want " << hex(c.want[m]) << " none";
        }
        set_rounding(FE_TONEAREST);
    }
}

// t for k = truncate(t): the portable vocabulary's two plain roundings (where it has them)
// against the fused t, the same k and the same flags, around every switch of k (within
// a few ulps of x and at 2^-36 from the integer, the estimate's own margin), near the
// bound on tiny x, and for zeros and subnormals.
TEST(FusedByPlainOperations, TruncationEstimateGivesTheFusedK)
{
    using L = expd_detail::ScalarLanes<expd_detail::Truncation::to_int32>;
    std::vector<double> xs = {0.0, -0.0, 0x1p-1074, -0x1p-1022, 0x1p-897, 0x1p-896, -0x1p-896, 0x1.fffffffffffffp-897};
    for (int n = -1085; n <= 1034; ++n)
        for (const double offset : {0.0, 0x1p-36, -0x1p-36, 0x1.1p-36, -0x1.1p-36}) {
            const double x0 = (n + 0.5 + offset) / expd_detail::log2e;
            for (int i = -6; i <= 6; ++i)
                xs.push_back(step(x0, i));
        }
    // x of significand 1 or 3, the only ones whose x*log2e can be a tie of a rounding
    // near an integer (the estimate's margin argument, lanes_scalar.h).
    for (int e = -1074; e <= 9; ++e)
        for (const double m : {1.0, 3.0, -1.0, -3.0})
            xs.push_back(std::ldexp(m, e));
    // k as a double (exact), so that call_with_flags stores it before reading the flags.
    const auto estimated_k = [](double x, double log2e, double half) {
        return static_cast<double>(L::truncate(expd_detail::fused_for_truncation<L>(x, log2e, half)));
    };
    const auto fused_k = [](double x, double log2e, double half) {
        return static_cast<double>(L::truncate(expd_detail::soft_fma_by_integers(x, log2e, half)));
    };
    for (const RoundingMode& m : rounding_modes) {
        if (!target_has_rounding(m.mode))
            continue;  // KnownAnswers.TargetHasDirectedModesAndFlags says so
        long misses = 0;
        std::string first;
        set_rounding(m.fe);
        for (const double x : xs) {
            const FmaOperands operands{x, expd_detail::log2e, std::copysign(0.5, x)};
            const FmaOutcome got = call_with_flags(estimated_k, operands), want = call_with_flags(fused_k, operands);
            if (!same_bits(got.value, want.value) || got.flags != want.flags) {
                if (misses++ == 0)
                    first = "x=" + hex(x) + ": k " + hex(got.value) + fenv_flag_names(got.flags) + ", fused " +
                            hex(want.value) + fenv_flag_names(want.flags);
            }
        }
        set_rounding(FE_TONEAREST);
        EXPECT_EQ(misses, 0) << m.name << ": " << misses << " of " << xs.size() << " differ; first " << first;
    }
}

// The hard cases are hard: with the plain sum taken unconditionally, some of them round
// the other way (else the cases above would not show that the margin matters).
TEST(FusedByPlainOperations, PlainSumsAloneWouldDifferNearRoundingPoints)
{
    long differ = 0;
    for (const RoundingMode& m : rounding_modes) {
        if (!target_has_rounding(m.mode))
            continue;  // KnownAnswers.TargetHasDirectedModesAndFlags says so
        set_rounding(m.fe);
        for (const Case& c : horner_near_rounding_points()) {
            volatile double a = c.a, b = c.b, cc = c.c;
            const double plain = cc + a * b;
            differ += !same_bits(plain, expd_detail::soft_fma_by_integers(a, b, cc));
        }
        set_rounding(FE_TONEAREST);
    }
    EXPECT_GT(differ, 100);
}

}  // namespace
