// The random accuracy sweep of `expd accuracy`: __exp__D and the platform's exp(x + tail)
// against MPFR's e^(x + tail), over many threads, then a local search around the worst.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "error_stats.h"
#include "number_parsing.h"

namespace expd_tool {

// Tails up to this size are where the kernel promises 1 ulp.
inline constexpr double promised_tail_bound = 0x1p-5;

struct SweepOptions {
    std::uint64_t samples = 1000000;
    Range range{-0x1.77af8ebeae354p+9, 0x1.6602b15b7ecf2p+9};  // the kernel's main path: its two range limits
    double tail_max = 0.5;
    unsigned threads = 1;
    std::uint64_t seed = 1;
    std::string csv_path;                    // one row per sample when not empty
    std::uint64_t search_steps = 4000;       // local-search evaluations per starting point
    std::function<void(std::uint64_t done)> on_progress;  // called now and then, any thread
};

// Largest errors of __exp__D and exp(x + tail) in one bin of a plot.
struct PlotBin {
    double kernel_max = 0, libm_max = 0;
    std::uint64_t n = 0;
};

struct SweepResult {
    ErrorHistogram histogram;  // samples with |tail| <= promised_tail_bound
    ErrorSummary promised;     // the same samples' max and mean
    TailClasses tails;         // every sample, by |tail|
    std::vector<PlotBin> x_bins;               // promised samples, x_bin_count equal bins of the range
    std::vector<PlotBin> tail_bins;            // every sample: [0] tail = 0, [i] |tail| in [2^(i-61), 2^(i-60))
    std::vector<Worst> starts;                 // the worst promised inputs, for the local search
    Worst searched;                            // the worst the local search reached
    std::uint64_t search_evaluations = 0;
    double seconds = 0;

    static constexpr std::size_t x_bin_count = 300;
    static constexpr int tail_bin_min_exponent = -60;  // |tail| below 2^-60 shares the first bin
    static constexpr std::size_t tail_bin_count = 62;
};

// Sample i depends only on (seed, i): the result is the same for any number of threads.
void draw_sample(std::uint64_t seed, std::uint64_t i, const SweepOptions& options, double& x, double& tail);

SweepResult run_sweep(const SweepOptions& options);

}  // namespace expd_tool
