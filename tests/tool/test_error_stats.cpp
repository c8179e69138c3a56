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

// The class whose bound is `bound`; fails the test if the report has no such class.
std::size_t class_of(double bound)
{
    for (std::size_t c = 0; c < TailClasses::class_count; ++c)
        if (TailClasses::bound(c) == bound)
            return c;
    ADD_FAILURE() << "no tail class with bound " << bound;
    return 0;
}

TEST(TailClasses, ASampleCountsInEveryClassWhoseBoundItMeets)
{
    TailClasses t;
    t.add(1.0, 0.0, 0.1, 0.2);         // every class
    t.add(1.0, -0x1p-30, 0.3, 0.4);    // from <= 2^-30 on
    t.add(1.0, 0x1p-5, 0.6, 50.0);     // from <= 1/32 on: the bound itself is in
    t.add(1.0, 0.09, 3.0, 60.0);       // from <= 0.1 on
    t.add(1.0, 2.0, 1e5, 70.0);        // "any tail" only
    const struct {
        double bound;
        std::uint64_t n;
        double kernel_max, libm_max;
    } rows[] = {
        {0.0, 1, 0.1, 0.2},   {0x1p-30, 2, 0.3, 0.4},  {0x1p-10, 2, 0.3, 0.4},
        {0x1p-5, 3, 0.6, 50.0}, {0x1p-4, 3, 0.6, 50.0}, {0.1, 4, 3.0, 60.0},
        {0.5, 4, 3.0, 60.0},  {std::numeric_limits<double>::infinity(), 5, 1e5, 70.0},
    };
    for (const auto& row : rows) {
        const std::size_t c = class_of(row.bound);
        EXPECT_EQ(t.kernel(c).n, row.n) << TailClasses::label(c);
        EXPECT_EQ(t.kernel(c).worst.ulps, row.kernel_max) << TailClasses::label(c);
        EXPECT_EQ(t.libm(c).worst.ulps, row.libm_max) << TailClasses::label(c);
    }
    EXPECT_DOUBLE_EQ(t.kernel(class_of(0x1p-5)).mean(), (0.1 + 0.3 + 0.6) / 3);
}

// The classes with a proved bound are those of the bounds table, in its order, with its
// figures; the ones beyond it have none.
TEST(TailClasses, ProvedBoundsComeFromTheBoundsTable)
{
    const auto& table = expd_detail::exp_error_bounds;
    ASSERT_EQ(TailClasses::proved_count, std::size(table));
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        if (c < std::size(table)) {
            EXPECT_EQ(TailClasses::bound(c), table[c].tail_max);
            EXPECT_EQ(TailClasses::proved(c), table[c].ulps);
        } else {
            EXPECT_TRUE(std::isnan(TailClasses::proved(c))) << TailClasses::label(c);
        }
    }
    // The largest class proved within 1 ulp: every class up to it within 1, the next above.
    const double one = TailClasses::largest_within_one_ulp();
    for (std::size_t c = 0; c < std::size(table); ++c) {
        if (table[c].tail_max <= one)
            EXPECT_LE(table[c].ulps, 1.0);
        else if (c > 0 && table[c - 1].tail_max == one)
            EXPECT_GT(table[c].ulps, 1.0);
    }
}

TEST(TailClasses, BoundsReadAsTheReportWritesThem)
{
    const struct {
        double bound;
        const char* text;
    } cases[] = {{0.0, "0"},        {0x1p-30, "2^-30"}, {0x1p-10, "2^-10"}, {0x1.8p-7, "3/256"},
                 {0x1p-5, "1/32"},  {0x1p-4, "1/16"},   {0.5, "1/2"},       {0.1, "0.1"},
                 {2.0, "2"},        {0x1p-8, "1/256"}};
    for (const auto& c : cases)
        EXPECT_EQ(expd_tool::tail_bound_text(c.bound), c.text) << c.bound;
}

}  // namespace
