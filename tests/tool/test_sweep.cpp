// The accuracy sweep: edge samples where they should be, the same result for any number
// of threads, and no more threads than asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
}

// Every edge sample is one, whatever the range: narrow ranges around a boundary of the
// reduction, ranges that cut off the outer edges, ranges inside one step of k (there the
// end where |x - k*ln2| is largest).  Outside the kernel's main path: the uniform sweep's.
TEST(Sampling, EveryRangeGetsItsEdgeSamples)
{
    constexpr double ln2 = 0x1.62e42fefa39efp-1, log2e = 0x1.71547652b82fep+0;
    const struct {
        double lo, hi;
        double near, window;  // where the samples must lie
        bool edge;
    } cases[] = {
        {-1, 1, ln2 / 2, 0x1p-19, true},  // boundaries at +-ln2/2; the outer edges at +-3ln2/2 lie outside
        {0.3, 0.4, ln2 / 2, 0x1p-19, true},  // a narrow range around one boundary
        {-0.4, -0.3, -ln2 / 2, 0x1p-19, true},
        {0.1, 0.2, 0.2, 0.1 * 0x1p-19, true},  // no boundary: the end farther from k*ln2 = 0
        {-0.2, -0.1, -0.2, 0.1 * 0x1p-19, true},
        {0.8, 0.9, 0.9, 0.1 * 0x1p-19, true},  // k = 1: |0.9 - ln2| > |0.8 - ln2|
        {-900, -800, 0, 0, false},             // below the main path: no edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << "]");
        for (std::uint64_t i = 0; i < 2000; ++i) {
            double x, tail;
            ASSERT_EQ(draw_edge_sample(7, i, c.lo, c.hi, 0x1p-5, x, tail), c.edge);
            ASSERT_GE(x, c.lo);
            ASSERT_LE(x, c.hi);
            if (!c.edge)
                continue;
            ASSERT_LE(std::fabs(std::fabs(x) - std::fabs(c.near)), c.window) << x;
            const double k = std::trunc(x * log2e + (std::signbit(x) ? -0.5 : 0.5));
            const double r = x - k * ln2;
            EXPECT_GE(std::fabs(tail), 0x1p-5 * (1 - 0x1p-19));
            EXPECT_EQ(std::signbit(tail), std::signbit(r)) << x << " " << tail;
        }
    }
}

// The sweep's share of edge samples is one in edge_sample_period for a range like -1:1.
TEST(Sweep, EdgeSamplesGetTheirShare)
{
    SweepOptions o;
    o.samples = 10000;
    o.range = {-1, 1};
    o.search_steps = 0;
    std::uint64_t edges = 0;
    for (std::uint64_t i = 0; i < o.samples; ++i) {
        double x, tail;
        bool edge;
        draw_sample(i, o, x, tail, edge);
        edges += edge;
    }
    EXPECT_EQ(edges, o.samples / edge_sample_period);
}

// Progress counts the local search too: the planned total grows to samples + steps per
// start, and the last report is the whole of it.
TEST(Sweep, ProgressCountsTheSearch)
{
    SweepOptions o;
    o.samples = 5000;
    o.search_steps = 5000;
    o.threads = 2;
    std::atomic<std::uint64_t> last_done{0}, last_total{0};
    std::mutex m;
    o.on_progress = [&](std::uint64_t done, std::uint64_t total) {
        const std::lock_guard lock(m);
        last_done = std::max<std::uint64_t>(last_done, done);
        last_total = std::max<std::uint64_t>(last_total, total);
    };
    const SweepResult r = run_sweep(o);
    EXPECT_GT(r.search_evaluations, 0u);
    EXPECT_EQ(last_total.load(), o.samples + r.search_evaluations);
    EXPECT_EQ(last_done.load(), last_total.load());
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

// "Correctly rounded" is the run's mode's rounding of the exact value, bit for bit.
// __exp__D(1, 0) is 0x1.5bf0a8b14576ap+1, 0.67 ulp above e: the upward rounding of e, not
// its nearest (0x1.5bf0a8b145769p+1), which is what downward gives.
TEST(Measure, CorrectlyRoundedInTheRunsMode)
{
    const Measurement nearest = measure(1, 0, Rounding::nearest);
    const Measurement upward = measure(1, 0, Rounding::upward);
    const Measurement downward = measure(1, 0, Rounding::downward);
    EXPECT_EQ(upward.kernel, 0x1.5bf0a8b14576ap+1);
    EXPECT_GT(upward.kernel_ulps, 0.5);
    EXPECT_TRUE(upward.correctly_rounded);
    EXPECT_EQ(nearest.kernel, 0x1.5bf0a8b14576ap+1);
    EXPECT_FALSE(nearest.correctly_rounded);
    EXPECT_EQ(downward.kernel, 0x1.5bf0a8b145769p+1);
    EXPECT_TRUE(downward.correctly_rounded);
}

// A row has nine fields and reads back to the values it was made from, whatever their
// size: errors of 10^300 ulps, infinities, NaN, the extreme doubles.
TEST(CsvRow, NineFieldsThatReadBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x, tail;
        Measurement m;
    } cases[] = {
        {1, 0, {0x1.5bf0a8b14576ap+1, 0x1.5bf0a8b14576ap+1, 0.6745, 0.6745, false}},
        {0x1.1c30ba324ff62p+6, 0x1.f3ffff3f2002bp+9, {0x1.000000000028p+102, inf, 3.539079948013563e+172, 0, false}},
        {-0x1.fffffffffffffp+1023, -0x1p-1074, {-0x1.fffffffffffffp+1023, 0x1p-1074, 1.7976931348623157e308, 4.9e-324, true}},
        {0, std::nan(""), {std::nan(""), -inf, inf, std::nan(""), false}},
    };
    for (const auto& c : cases) {
        const std::string row = csv_row(18446744073709551615u, c.x, c.tail, c.m, true);
        ASSERT_EQ(row.back(), '\n') << row;
        std::vector<std::string> fields;
        for (std::size_t at = 0, comma; at < row.size(); at = comma + 1) {
            comma = std::min(row.find(',', at), row.size() - 1);
            fields.push_back(row.substr(at, comma - at));
        }
        ASSERT_EQ(fields.size(), 9u) << row;
        EXPECT_LE(row.size(), 180u) << row;
        EXPECT_EQ(fields[0], "18446744073709551615");
        const double numbers[] = {c.x, c.tail, c.m.kernel, c.m.kernel_ulps, c.m.libm, c.m.libm_ulps};
        for (std::size_t f = 0; f < 6; ++f) {
            const double back = std::strtod(fields[f + 1].c_str(), nullptr);
            EXPECT_TRUE(back == numbers[f] || (std::isnan(back) && std::isnan(numbers[f]))) << row << " field " << f + 1;
        }
        EXPECT_EQ(fields[7], c.m.correctly_rounded ? "1" : "0");
        EXPECT_EQ(fields[8], "edge");
    }
    EXPECT_EQ(std::string(csv_header).find('\n'), std::string(csv_header).size() - 1);
}

}  // namespace
