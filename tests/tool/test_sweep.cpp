// The accuracy sweep: edge samples where they should be, the same result for any number
// of threads, and no more threads than asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "accuracy_sweep.h"
#include "sampling.h"

namespace {

using namespace expd_tool;

// Edge samples put x - k*ln2 within 2^-20 of +-ln2/2 (k as the kernel's reduction picks
// it) and the tail within tail_max*2^-20 of +-tail_max, with the same sign.
TEST(Sampling, EdgeSamplesSitAtTheEdgeOfTheReducedRange)
{
    constexpr double ln2 = 0x1.62e42fefa39efp-1, log2e = 0x1.71547652b82fep+0;
    for (double tail_max : {0.0, 0x1p-30, 0x1p-5, 0x1p-4}) {
        int negative = 0;
        for (std::uint64_t i = 0; i < 4000; ++i) {
            double x, tail;
            ASSERT_TRUE(draw_edge_sample(7, i, -745.0, 709.0, tail_max, x, tail));
            ASSERT_GE(x, -745.0);
            ASSERT_LE(x, 709.0);
            const double k = std::trunc(x * log2e + (std::signbit(x) ? -0.5 : 0.5));
            const double u = x - k * ln2;
            EXPECT_GE(std::fabs(u), ln2 / 2 - 0x1p-19) << x;
            EXPECT_GE(std::fabs(tail), tail_max * (1 - 0x1p-19)) << tail;
            EXPECT_LE(std::fabs(tail), tail_max) << tail;
            if (tail != 0)
                EXPECT_EQ(std::signbit(tail), std::signbit(u)) << x << " " << tail;
            negative += u < 0;
        }
        EXPECT_GT(negative, 2800);  // three in four on the negative edge
        EXPECT_LT(negative, 3200);
    }
    // No edge inside the range: the uniform sweep's sample instead.
    double x, tail;
    EXPECT_FALSE(draw_edge_sample(7, 0, 0.1, 0.2, 0x1p-5, x, tail));
    EXPECT_GE(x, 0.1);
    EXPECT_LE(x, 0.2);
}

SweepOptions small_run(unsigned threads)
{
    SweepOptions o;
    o.samples = 20000;
    o.threads = threads;
    o.search_steps = 300;
    o.seed = 11;
    return o;
}

TEST(Sweep, TheResultDoesNotDependOnTheThreadCount)
{
    const SweepResult one = run_sweep(small_run(1)), four = run_sweep(small_run(4));
    EXPECT_EQ(one.histogram.total(), four.histogram.total());
    for (std::size_t b = 0; b < ErrorHistogram::bin_count; ++b)
        EXPECT_EQ(one.histogram.count(b), four.histogram.count(b));
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        SCOPED_TRACE(TailClasses::label(c));
        EXPECT_EQ(one.uniform.kernel(c).n, four.uniform.kernel(c).n);
        EXPECT_EQ(one.edge.kernel(c).n, four.edge.kernel(c).n);
        EXPECT_NEAR(one.uniform.kernel(c).mean(), four.uniform.kernel(c).mean(), 1e-12 * one.uniform.kernel(c).mean());  // sums in another order
        EXPECT_EQ(one.found[c].ulps, four.found[c].ulps);
        EXPECT_EQ(one.found[c].x, four.found[c].x);
        EXPECT_EQ(one.found[c].tail, four.found[c].tail);
    }
    EXPECT_EQ(one.search_evaluations, four.search_evaluations);
    EXPECT_GT(one.edge.kernel(TailClasses::class_count - 1).n, 9000u);  // half of the samples
}

// The threads of this process, counted while a sweep runs with --threads 1: the sweep
// and its local search use the calling thread only, so the count stays at the one before
// the sweep plus the counting thread here.  (That count is not always 1: a user-mode
// emulator such as qemu runs a helper thread of its own in the process.)
std::size_t threads_of_this_process()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(Sweep, ThreadsAreHonouredInTheSweepAndTheSearch)
{
    const std::size_t before = threads_of_this_process();
    std::atomic<bool> done{false};
    std::size_t most = 0;
    std::thread counter([&] {
        while (!done.load()) {
            most = std::max(most, threads_of_this_process());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    SweepOptions o = small_run(1);
    o.search_steps = 2000;
    (void)run_sweep(o);
    done.store(true);
    counter.join();
    EXPECT_LE(most, before + 1) << "threads seen during a one-thread sweep, the counter included (" << before
                                << " before it)";
}

}  // namespace
