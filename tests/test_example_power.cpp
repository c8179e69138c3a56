// The power example keeps within the kernel's accuracy where exp(y * log(x)) does not.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "power.h"
#include "power_sampling.h"
#include "reference/exp_reference.h"

namespace {

TEST(ExamplePower, WithinOneUlpOverTheWholeRange)
{
    std::mt19937_64 rng(7);
    double worst = 0, worst_naive = 0, wx = 0, wy = 0;
    for (int i = 0; i < 100000; ++i) {
        double x, y;
        expd_example::draw_power_input(rng, x, y);
        const expd_ref::ExactPow exact(x, y);
        const double e = exact.ulp_error(example_pow(x, y));
        if (e > worst) {
            worst = e;
            wx = x;
            wy = y;
        }
        worst_naive = std::fmax(worst_naive, exact.ulp_error(std::exp(y * std::log(x))));
    }
    EXPECT_LE(worst, 1.0) << "x=" << std::hexfloat << wx << " y=" << wy;
    // The head + tail is what makes the difference: one double for y ln x loses hundreds.
    EXPECT_GT(worst_naive, 100.0);
}

TEST(ExamplePower, ExactCasesAndDomain)
{
    EXPECT_EQ(example_pow(2.0, 10.0), 1024.0);
    EXPECT_EQ(example_pow(0x1p-1074, 1.0), 0x1p-1074);
    EXPECT_EQ(example_pow(1.0, 1e300), 1.0);
    EXPECT_TRUE(std::isnan(example_pow(-2.0, 2.0)));
    EXPECT_TRUE(std::isnan(example_pow(0.0, 2.0)));
}

}  // namespace
