// The arithmetic of the accuracy report on a small fixed set of errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "error_stats.h"

namespace {

using expd_tool::ErrorHistogram;
using expd_tool::ErrorSummary;
using expd_tool::TailClasses;

TEST(ErrorHistogram, BinEdgesBelongToTheLowerBin)
{
    const struct {
        double ulps;
        std::size_t bin;
    } cases[] = {
        {0.0, 0},  {0.5, 0},   {std::nextafter(0.5, 1.0), 1}, {0.6, 1},  {0.6000001, 2}, {0.7, 2},
        {0.75, 3}, {0.8, 3},   {0.85, 4},                     {0.9, 4},  {0.95, 5},      {1.0, 5},
        {std::nextafter(1.0, 2.0), 6},                        {1e300, 6}, {std::numeric_limits<double>::infinity(), 6},
        {std::numeric_limits<double>::quiet_NaN(), 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorHistogram::bin_of(c.ulps), c.bin) << c.ulps;
}

TEST(ErrorHistogram, CountsAndMerges)
{
    ErrorHistogram a, b;
    a.add(0.1, true);
    a.add(0.5, true);
    a.add(0.55, false);
    b.add(0.99, false);
    b.add(1.5, false);
    a.merge(b);
    EXPECT_EQ(a.total(), 5u);
    EXPECT_EQ(a.correctly_rounded(), 2u);
    const std::uint64_t expected[ErrorHistogram::bin_count] = {2, 1, 0, 0, 0, 1, 1};
    for (std::size_t bin = 0; bin < ErrorHistogram::bin_count; ++bin)
        EXPECT_EQ(a.count(bin), expected[bin]) << ErrorHistogram::bin_label(bin);
}

TEST(ErrorSummary, MaxMeanAndWorstInputSurviveMerging)
{
    ErrorSummary a, b;
    a.add(0.25, 1.0, 0.0);
    a.add(0.75, 2.0, 0x1p-40);
    b.add(0.5, 3.0, 0.0);
    b.add(0.9, -4.0, -0x1p-20);
    a.merge(b);
    EXPECT_EQ(a.n, 4u);
    EXPECT_DOUBLE_EQ(a.mean(), (0.25 + 0.75 + 0.5 + 0.9) / 4);
    EXPECT_EQ(a.worst.ulps, 0.9);
    EXPECT_EQ(a.worst.x, -4.0);
    EXPECT_EQ(a.worst.tail, -0x1p-20);
}

TEST(TailClasses, ASampleCountsInEveryClassWhoseBoundItMeets)
{
    TailClasses t;
    t.add(1.0, 0.0, 0.1, 0.2);         // every class
    t.add(1.0, -0x1p-30, 0.3, 0.4);    // from <= 2^-30 on
    t.add(1.0, 0x1p-5, 0.6, 50.0);     // from <= 1/32 on: the bound itself is in
    t.add(1.0, 0.09, 3.0, 60.0);       // from <= 0.1 on
    t.add(1.0, 2.0, 1e5, 70.0);        // "any tail" only
    const std::uint64_t counts[TailClasses::class_count] = {1, 2, 2, 3, 3, 4, 4, 5};
    const double kernel_max[TailClasses::class_count] = {0.1, 0.3, 0.3, 0.6, 0.6, 3.0, 3.0, 1e5};
    const double libm_max[TailClasses::class_count] = {0.2, 0.4, 0.4, 50.0, 50.0, 60.0, 60.0, 70.0};
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        EXPECT_EQ(t.kernel(c).n, counts[c]) << TailClasses::label(c);
        EXPECT_EQ(t.kernel(c).worst.ulps, kernel_max[c]) << TailClasses::label(c);
        EXPECT_EQ(t.libm(c).worst.ulps, libm_max[c]) << TailClasses::label(c);
    }
    EXPECT_DOUBLE_EQ(t.kernel(3).mean(), (0.1 + 0.3 + 0.6) / 3);
}

}  // namespace
