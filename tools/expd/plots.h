// PNG plots of a sweep, rendered by gnuplot.
#pragma once

#include <string>

#include "accuracy_sweep.h"
#include "output_file.h"

namespace expd_tool {

// Maximum error per bin of x, __exp__D beside exp(x + tail), |tail| <= 1/32.
void plot_error_vs_x(const SweepResult& result, const SweepOptions& options, OutputFile& png);

// Maximum error per binade of |tail|, log scales, __exp__D beside exp(x + tail), with the
// stated bound of each tail class.
void plot_error_vs_tail(const SweepResult& result, OutputFile& png);

// Per tail class with a stated bound: the proved bound beside the largest error the run
// found (samples and local search).
void plot_bounds(const SweepResult& result, OutputFile& png);

}  // namespace expd_tool
