// The reduction lemmas in binary64 itself, for every k of the main path and every rounding
// mode, by an exhaustive argument over k.
//
// k = truncate(fused(x, log2e, +-1/2)) is monotone in x on each side of zero (each step is
// monotone), so the doubles x with a given k form one run, found here by bisection over the
// ordered bit patterns.  x*log2e - k and x - k*ln2_head are affine in x, so their extremes
// over a run are at its two ends.  Checking both ends of every run, with MPFR's exact
// arithmetic, therefore checks every double x between the range limits:
//   - |x*log2e - k| <= 1/2 + slack, slack = ulp(t)/2 to nearest and ulp(t) otherwise, with
//     ulp(t) taken at the largest |t| (2^-43 for |t| < 2^11);
//   - k*ln2_head and x - k*ln2_head are exact (the machine's result equals the exact one);
//   - for k != 0, |x| >= 1/4, so x is a multiple of 2^-54, and so is k*ln2_head (a head of
//     32 bits above 2^-32): r_head is a multiple of 2^-54.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "exp_constants.h"
#include "lanes_scalar.h"
#include "support/rounding_modes.h"

namespace {

using namespace expd_detail;

// k of the steps for x, in the current rounding mode.
double k_of(double x)
{
    volatile double vx = x;
    const double t = fused(vx, log2e, std::copysign(0.5, vx));
    return std::trunc(t);
}

// Positive doubles ordered by their bit patterns.
double from_order(std::uint64_t o) { return std::bit_cast<double>(o); }
std::uint64_t order(double x) { return std::bit_cast<std::uint64_t>(x); }

// The smallest positive double in [lo, hi] with k_of(sign*x) of magnitude >= m (k monotone in |x|).
double first_with(double sign, double m, double lo, double hi)
{
    std::uint64_t a = order(lo), b = order(hi);
    while (a < b) {
        const std::uint64_t mid = a + (b - a) / 2;
        if (std::fabs(k_of(sign * from_order(mid))) >= m)
            b = mid;
        else
            a = mid + 1;
    }
    return from_order(a);
}

struct Exact {
    mpfr_t v;
    Exact() { mpfr_init2(v, 300); }
    ~Exact() { mpfr_clear(v); }
};

// Checks the lemmas at one end x of the run of k.
void check_end(double x, double k, double slack, const char* mode)
{
    volatile double vx = x, vk = k;
    const double product = vk * ln2_head;
    const double r_head = vx - product;
    Exact exact_product, exact_r_head, theta, limit;
    mpfr_set_d(exact_product.v, k, MPFR_RNDN);
    mpfr_mul_d(exact_product.v, exact_product.v, ln2_head, MPFR_RNDN);  // exact at 300 bits
    mpfr_d_sub(exact_r_head.v, x, exact_product.v, MPFR_RNDN);
    EXPECT_EQ(mpfr_cmp_d(exact_product.v, product), 0) << mode << ": k*ln2_head inexact for k=" << k;
    EXPECT_EQ(mpfr_cmp_d(exact_r_head.v, r_head), 0) << mode << ": x - k*ln2_head inexact at x=" << std::hexfloat << x;
    // |x*log2e - k| <= 1/2 + slack
    mpfr_set_d(theta.v, x, MPFR_RNDN);
    mpfr_mul_d(theta.v, theta.v, log2e, MPFR_RNDN);
    mpfr_sub_d(theta.v, theta.v, k, MPFR_RNDN);
    mpfr_abs(theta.v, theta.v, MPFR_RNDN);
    mpfr_set_d(limit.v, 0.5 + slack, MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(theta.v, limit.v), 0) << mode << ": |x*log2e - k| above 1/2 + slack at x=" << std::hexfloat << x;
    if (k != 0) {
        EXPECT_GE(std::fabs(x), 0.25) << mode << ": x below 1/4 with k != 0";
        EXPECT_EQ(std::fmod(r_head, 0x1p-54), 0.0) << mode << ": r_head not a multiple of 2^-54 at x=" << std::hexfloat << x;
    }
}

TEST(ReductionBinary64, EveryRunOfKInEveryMode)
{
    const double t_ulp = 0x1p-42;  // ulp of t for 2^10 <= |t| < 2^11, the largest |t|
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes) {
        const double slack = m.mode == expd_test::Rounding::nearest ? t_ulp / 2 : t_ulp;
        std::fesetround(m.fe);
        int runs = 0;
        for (const double sign : {1.0, -1.0}) {
            const double limit = sign > 0 ? exp_overflow_limit : -exp_underflow_limit;
            const double k_last = std::fabs(k_of(sign * limit));
            double start = 0x1p-1074;  // the run of |k| = 0 starts at the smallest positive double
            for (double kk = 0; kk <= k_last; ++kk) {
                const double next = kk < k_last ? first_with(sign, kk + 1, start, limit) : std::nextafter(limit, 1e300);
                const double end = std::nextafter(next, 0.0);  // the last double of this run
                ASSERT_LE(start, end) << m.name << ": empty run for |k| = " << kk;
                ASSERT_EQ(std::fabs(k_of(sign * start)), kk);
                ASSERT_EQ(std::fabs(k_of(sign * end)), kk);
                check_end(sign * start, sign * kk, slack, m.name);
                check_end(sign * end, sign * kk, slack, m.name);
                ++runs;
                start = next;
                if (::testing::Test::HasFailure())
                    break;
            }
        }
        std::fesetround(FE_TONEAREST);
        std::printf("%s: %d runs of k checked at both ends\n", m.name, runs);
    }
}

}  // namespace
