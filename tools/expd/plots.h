// PNG plots of a sweep, rendered by gnuplot.
#pragma once

#include <string>

#include "accuracy_sweep.h"
#include "output_file.h"

namespace expd_tool {

// gnuplot, checked before any sampling: a private scratch directory under $TMPDIR (or
// /tmp) for its input and its image, and a gnuplot on PATH that can draw PNG.  Throws
// std::runtime_error with one line naming what is missing.  The scratch directory is
// removed when the Plotter goes, or by the signal cleanup.
class Plotter {
public:
    explicit Plotter(const std::string& what);
    ~Plotter();
    Plotter(const Plotter&) = delete;
    Plotter& operator=(const Plotter&) = delete;

    // Maximum error per bin of x, __exp__D beside exp(x + tail), |tail| <= 1/32.
    void error_vs_x(const SweepResult& result, const SweepOptions& options, OutputFile& png);
    // Maximum error per binade of |tail|, log scales, __exp__D beside exp(x + tail), with
    // the stated bound of each tail class.
    void error_vs_tail(const SweepResult& result, const SweepOptions& options, OutputFile& png);
    // Per tail class with a stated bound: the proved bound beside the largest error the
    // run found (samples and local search).
    void bounds(const SweepResult& result, const SweepOptions& options, OutputFile& png);

private:
    std::string file(const char* name) const { return dir_ + "/" + name; }
    void remove_scratch();
    // Runs gnuplot on `script` with ARG1 the image and ARG2, ARG3 the data files.
    void run(const char* script, const std::string& what);
    void render(const char* script, const std::string& data, const std::string& more_data, OutputFile& png);

    std::string dir_;
    bool sampled_ = true;  // the data file holds points (gnuplot's ARG4)
    int cleanup_[6] = {-1, -1, -1, -1, -1, -1};
};

}  // namespace expd_tool
