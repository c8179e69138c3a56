// Random (x, y) for the power example: results spread over the whole binary64 range.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace expd_example {

// y ln x uniform over the range where x^y is finite and nonzero; x log-uniform over the
// normal doubles (excluding a neighbourhood of 1, where y would be huge).
inline void draw_power_input(std::mt19937_64& rng, double& x, double& y)
{
    std::uniform_real_distribution<double> exponent_of_result(-745.0, 709.7);
    std::uniform_real_distribution<double> log2_of_x(-1020.0, 1020.0);
    double lx;
    do {
        lx = log2_of_x(rng);
    } while (std::fabs(lx) < 0x1p-20);
    x = std::exp2(lx);
    y = exponent_of_result(rng) / std::log(x);
}

}  // namespace expd_example
