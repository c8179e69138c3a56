// Runs the known-answer vectors through any function of (x, tail) and reports misses per
// class and rounding mode as GoogleTest failures.
#pragma once

#include <functional>
#include <vector>

#include "support/vectors.h"

namespace expd_test {

using ExpFunction = std::function<double(double x, double tail)>;

// The vectors file, read once.
const std::vector<Vector>& all_vectors();

// Calls f on each vector under its rounding mode; one failure per class that misses.
void expect_vectors_bit_exact(const ExpFunction& f);

}  // namespace expd_test
