// Runs the known-answer vectors through any function of (x, tail) and reports misses per
// class and rounding mode as GoogleTest failures: the result's bits, the exception flags
// (under this target's tininess rule) and, where the C library is held to it, errno.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "support/vectors.h"

namespace expd_test {

using ExpFunction = std::function<double(double x, double tail)>;

// The vectors file, read once.
const std::vector<Vector>& all_vectors();

// Calls f once per vector under its rounding mode, from clear flags and errno = 0.
void expect_vectors_match(const ExpFunction& f);

// r[0..n) for x[0..n), t[0..n): an array or vector entry point.
using ExpBatch = std::function<void(std::size_t n, const double* x, const double* t, double* r)>;

// Bits: calls f once per rounding mode on all vectors of that mode, padded with zeros to a
// multiple of `multiple` elements.  Flags and errno: calls f once per vector on a block of
// `block` copies of it (a multiple of `multiple`), so that every lane of the block, and so
// the call, must raise exactly the vector's flags.
void expect_vectors_match_in_batches(const ExpBatch& f, std::size_t multiple = 1, std::size_t block = 16);

}  // namespace expd_test
