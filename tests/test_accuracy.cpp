// Accuracy against MPFR's e^(x + tail) with the sum formed exactly.
//
// The bound asserted for each tail class and rounding mode is the stated one
// (src/exp_error_bounds.h, held by the proof tests); the inputs are those of the expd tool: edge samples, where the
// reduced argument and the tail are both at their largest and the errors peak, and a
// uniform sweep of the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "exp_error_bounds.h"
#include "expd.h"
#include "reference/exp_reference.h"
#include "expd/sampling.h"
#include "support/fp_bits.h"

namespace {

using namespace expd_test;

struct Worst {
    double error = 0, x = 0, tail = 0, got = 0;
};

// Results in the normal range only: e^-708 is above 2^-1022, e^709.0625 below the
// largest double for every tail of the classes.
constexpr double normal_lo = -708.0, normal_hi = 709.0;

// The worst of `samples` inputs for |tail| <= tail_max, half edge samples and half from
// the uniform sweep, over all cores; the inputs depend on the seed only.
Worst worst_over(std::uint64_t seed, std::uint64_t samples, double tail_max, int fe_mode = FE_TONEAREST)
{
    const unsigned n_threads = std::max(2u, std::thread::hardware_concurrency());
    std::vector<Worst> per_thread(n_threads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back([&, t] {
            Worst& w = per_thread[t];
            for (std::uint64_t i = t; i < samples; i += n_threads) {
                double x, tail;
                if (i & 1)
                    expd_tool::draw_edge_sample(seed, i, normal_lo, normal_hi, tail_max, x, tail);
                else
                    expd_tool::draw_uniform_sample(seed, i, normal_lo, normal_hi, tail_max, x, tail);
                std::fesetround(fe_mode);
                const double got = __exp__D(x, tail);
                std::fesetround(FE_TONEAREST);
                const double e = expd_ref::ulp_error(got, x, tail);
                if (e > w.error)
                    w = {e, x, tail, got};
            }
            expd_ref::release_thread_caches();
        });
    for (auto& th : threads)
        th.join();
    return *std::max_element(per_thread.begin(), per_thread.end(),
                             [](const Worst& a, const Worst& b) { return a.error < b.error; });
}

TEST(Accuracy, WithinTheStatedBoundOfEachTailClass)
{
    const std::uint64_t samples = 500'000;
    for (const expd_detail::ErrorBound& b : expd_detail::exp_error_bounds) {
        const Worst w = worst_over(20261222, samples, b.tail_max);
        std::printf("|tail| <= %-8a max %.4f ulp (stated %.2f) over %llu inputs at x=%a tail=%a\n", b.tail_max,
                    w.error, b.ulps, static_cast<unsigned long long>(samples), w.x, w.tail);
        EXPECT_LE(w.error, b.ulps) << "|tail| <= " << hex(b.tail_max) << ": x=" << hex(w.x) << " tail=" << hex(w.tail)
                                   << " got " << hex(w.got);
    }
}

// The directed modes, each against its own column of the table; the unit is still the ulp
// of the result rounded to nearest, as the proof states it.
TEST(Accuracy, WithinTheStatedBoundOfEachTailClassInTheDirectedModes)
{
    struct Mode {
        const char* name;
        int fe;
        double expd_detail::ErrorBound::*bound;
    };
    const Mode modes[] = {{"upward", FE_UPWARD, &expd_detail::ErrorBound::upward},
                          {"downward", FE_DOWNWARD, &expd_detail::ErrorBound::downward},
                          {"toward zero", FE_TOWARDZERO, &expd_detail::ErrorBound::toward_zero}};
    const std::uint64_t samples = 200'000;
    for (const Mode& m : modes)
        for (const expd_detail::ErrorBound& b : expd_detail::exp_error_bounds) {
            const Worst w = worst_over(20261226, samples, b.tail_max, m.fe);
            const double stated = b.*m.bound;
            std::printf("%-11s |tail| <= %-8a max %.4f ulp (stated %.3f) over %llu inputs at x=%a tail=%a\n", m.name,
                        b.tail_max, w.error, stated, static_cast<unsigned long long>(samples), w.x, w.tail);
            EXPECT_LE(w.error, stated) << m.name << " |tail| <= " << hex(b.tail_max) << ": x=" << hex(w.x)
                                       << " tail=" << hex(w.tail) << " got " << hex(w.got);
            // The directed modes cost more than round-to-nearest: a sampler this size finds it.
            EXPECT_GT(w.error, b.ulps * 0.9) << m.name << " |tail| <= " << hex(b.tail_max);
        }
}

double stated_bound(double tail_max)
{
    for (const expd_detail::ErrorBound& b : expd_detail::exp_error_bounds)
        if (b.tail_max == tail_max)
            return b.ulps;
    ADD_FAILURE() << "no stated bound for |tail| <= " << hex(tail_max);
    return 0;
}

// What the documents say beyond the bounds: 1 ulp does not hold for |tail| <= 1/32, and
// tails up to 1/16 go past the 1/32 bound.  A sampler that misses the edges of the
// reduced range finds neither.
TEST(Accuracy, WiderTailsExceedTheTighterBounds)
{
    const Worst w32 = worst_over(7, 400'000, 0x1p-5);
    EXPECT_GT(w32.error, 1.0) << "no input above 1 ulp found for |tail| <= 1/32";
    const Worst w16 = worst_over(7, 400'000, 0x1p-4);
    EXPECT_GT(w16.error, stated_bound(0x1p-5)) << "no input above the 1/32 bound found for |tail| <= 1/16";
}

TEST(Accuracy, EIsOneUlpAboveTheNearestDouble)
{
    const double nearest = expd_ref::exp_correctly_rounded(1.0, 0.0);
    const double got = __exp__D(1.0, 0.0);
    EXPECT_TRUE(same_bits(got, std::nextafter(nearest, 4.0))) << "got " << hex(got) << ", nearest " << hex(nearest);
    EXPECT_LT(expd_ref::ulp_error(got, 1.0, 0.0), 1.0);
}

// The tail is not rounded into x: for large x a tail far below ulp(x) still moves the
// result, and __exp__D follows the exact sum where exp(x + tail) cannot.
TEST(Accuracy, TailBelowTheUlpOfXStillCounts)
{
    const double x = 700.0, tail = 0x1p-50;  // ulp(700) = 2^-43
    EXPECT_TRUE(same_bits(x + tail, x));
    const double got = __exp__D(x, tail);
    EXPECT_LE(expd_ref::ulp_error(got, x, tail), 1.0) << hex(got);
    EXPECT_GT(expd_ref::ulp_error(__exp__D(x, 0.0), x, tail), 1.0);
}

}  // namespace
