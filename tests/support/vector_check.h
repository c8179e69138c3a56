// Runs the known-answer vectors through any function of (x, tail) and reports misses per
// class and rounding mode as GoogleTest failures.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "support/vectors.h"

namespace expd_test {

using ExpFunction = std::function<double(double x, double tail)>;

// The vectors file, read once.
const std::vector<Vector>& all_vectors();

// Calls f on each vector under its rounding mode; one failure per class that misses.
void expect_vectors_bit_exact(const ExpFunction& f);

// r[0..n) for x[0..n), t[0..n): an array or vector entry point.
using ExpBatch = std::function<void(std::size_t n, const double* x, const double* t, double* r)>;

// Calls f once per rounding mode on all vectors of that mode, padded with zeros to a
// multiple of `multiple` elements; reports misses as above.
void expect_vectors_bit_exact_in_batches(const ExpBatch& f, std::size_t multiple = 1);

}  // namespace expd_test
