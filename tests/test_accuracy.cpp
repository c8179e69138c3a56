// Accuracy against MPFR's e^(x + tail) with the sum formed exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "expd.h"
#include "reference/exp_reference.h"
#include "support/fp_bits.h"

namespace {

using namespace expd_test;

constexpr double overflow_limit = 0x1.6602b15b7ecf2p+9;
constexpr double underflow_limit = -0x1.77af8ebeae354p+9;

struct Worst {
    double error = 0, x = 0, tail = 0, got = 0;
};

// Inputs over the whole range: half uniform in value, half uniform over the doubles
// (log-uniform magnitude, which reaches tiny x); tails zero or log-uniform up to max_tail.
class InputStream {
public:
    InputStream(std::uint64_t seed, double max_tail) : rng_(seed), max_tail_(max_tail) {}

    void next(double& x, double& tail)
    {
        if (rng_() & 1) {
            x = std::uniform_real_distribution<double>(underflow_limit, overflow_limit)(rng_);
        } else {
            const std::uint64_t lo = bits(0x1p-70), hi = bits(716.0);
            x = from_bits(lo + rng_() % (hi - lo));
            if (rng_() & 1)
                x = -x;
        }
        const std::uint64_t t = rng_() % 8;
        if (t == 0) {
            tail = 0.0;
        } else {
            const std::uint64_t lo = bits(0x1p-80), hi = bits(max_tail_);
            tail = from_bits(lo + rng_() % (hi - lo + 1));
            if (rng_() & 1)
                tail = -tail;
        }
    }

private:
    std::mt19937_64 rng_;
    double max_tail_;
};

Worst sweep(std::uint64_t seed, long samples, double max_tail)
{
    const unsigned n_threads = std::max(2u, std::thread::hardware_concurrency());
    std::vector<Worst> per_thread(n_threads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back([&, t] {
            InputStream in(seed + t, max_tail);
            Worst& w = per_thread[t];
            for (long i = t; i < samples; i += n_threads) {
                double x, tail;
                in.next(x, tail);
                const double got = __exp__D(x, tail);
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

TEST(Accuracy, WithinOneUlpForTailsUpToOneThirtySecond)
{
    const long samples = 1'000'000;
    const Worst w = sweep(20261222, samples, 0x1p-5);
    std::printf("max error %.4f ulp over %ld inputs at x=%a tail=%a (got %a, correctly rounded %a)\n", w.error,
                samples, w.x, w.tail, w.got, expd_ref::exp_correctly_rounded(w.x, w.tail));
    EXPECT_LE(w.error, 1.0) << "x=" << hex(w.x) << " tail=" << hex(w.tail) << " got " << hex(w.got);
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
