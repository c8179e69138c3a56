// The accuracy sweep of `expd accuracy`: __exp__D and the platform's exp(x + tail) against
// MPFR's e^(x + tail) in one rounding mode, over many threads: a uniform sweep, edge samples where the reduced
// argument is largest (sampling.h), then a local search around the worst of each tail class.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "error_stats.h"
#include "exp_constants.h"
#include "number_parsing.h"
#include "rounding.h"

namespace expd_tool {

// The histogram and the error-against-x plot cover the tails up to this size.
inline constexpr double histogram_tail_bound = 0x1p-5;

// One sample in edge_sample_period is an edge sample; the others are uniform.
inline constexpr std::uint64_t edge_sample_period = 2;

struct SweepOptions {
    std::uint64_t samples = 1000000;
    Range range{expd_detail::exp_underflow_limit, expd_detail::exp_overflow_limit};  // the kernel's main path
    double tail_max = 0.5;
    unsigned threads = 1;
    std::uint64_t seed = 1;
    std::uint64_t search_steps = 10000;                    // local-search evaluations per starting point
    Rounding rounding = Rounding::nearest;                 // the mode __exp__D and exp run in
    std::FILE* csv = nullptr;                              // one row per sample when set
    std::string csv_name;                                  // its name, for messages
    // Called now and then from any thread: evaluations done (samples, then search steps)
    // and the evaluations planned, which grow to their final figure when the search starts.
    std::function<void(std::uint64_t done, std::uint64_t total)> on_progress;
};

// Largest errors of __exp__D and exp(x + tail) in one bin of a plot.
struct PlotBin {
    double kernel_max = 0, libm_max = 0;
    std::uint64_t n = 0;
};

struct SweepResult {
    ErrorHistogram histogram;    // uniform samples with |tail| <= histogram_tail_bound
    ErrorSummary histogram_errors;  // the same samples' max and mean
    TailClasses uniform;         // uniform samples, by |tail|
    TailClasses edge;            // edge samples, by |tail|
    std::array<Worst, TailClasses::class_count> found{};  // per class: the worst of every sample and of the search
    std::vector<PlotBin> x_bins;     // every sample with |tail| <= histogram_tail_bound, x_bin_count bins of the range
    std::vector<PlotBin> tail_bins;  // every sample: [0] tail = 0, [i] |tail| in [2^(i-61), 2^(i-60))
    std::uint64_t search_starts = 0, search_evaluations = 0;
    double seconds = 0;

    static constexpr std::size_t x_bin_count = 300;
    static constexpr int tail_bin_min_exponent = -60;  // |tail| below 2^-60 shares the first bin
    static constexpr std::size_t tail_bin_count = 62;
};

// The classes a run reports: those whose bound is below tail_max, and the first one at or
// above it (the others would repeat its samples).
bool class_is_reported(std::size_t c, double tail_max);

// Sample i of a run: uniform, or an edge sample (sampling.h) of one reported tail class.
// Depends only on (seed, i): the result is the same for any number of threads.
void draw_sample(std::uint64_t i, const SweepOptions& options, double& x, double& tail, bool& edge);

// One evaluation of both calls in `mode`, against MPFR's e^(x + tail).  The errors are
// distances from the exact value in ulps of its nearest double; correctly_rounded means
// that __exp__D(x, tail) is, bit for bit, the exact value rounded in `mode` (to nearest,
// upward, downward or toward zero), so that a directed mode's correct result may lie up to
// 1 ulp from the exact value.
struct Measurement {
    double kernel, libm, kernel_ulps, libm_ulps;
    bool correctly_rounded;
};
Measurement measure(double x, double tail, Rounding mode);

// The CSV's first line, and the row of one sample (expd(1), CSV OUTPUT): nine fields,
// each of bounded width (hex floats, shortest round-trip decimals for the errors), so
// that no value can cut a row or move a column.
inline constexpr char csv_header[] =
    "index,x,tail,exp_D,exp_D_ulps,libm_exp_of_sum,libm_ulps,correctly_rounded,kind\n";
std::string csv_row(std::uint64_t index, double x, double tail, const Measurement& m, bool edge);

// Throws std::runtime_error when its threads cannot be started or a CSV row cannot be written.
SweepResult run_sweep(const SweepOptions& options);

}  // namespace expd_tool
