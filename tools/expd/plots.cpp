#include "plots.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace expd_tool {
namespace {

// The scripts take their file names as ARG1 (the PNG) and ARG2 (the data): passed to
// gnuplot as separate arguments, never spliced into its command text.  Both are absolute
// paths in a scratch directory the tool created, so that no name the user gives can
// reach gnuplot's `set output` (where a leading '|' would open a pipe); the PNG is then
// copied into the user's file.
constexpr const char* error_vs_x_script = R"gp(
set terminal pngcairo size 1000,560 font "sans,11"
set output ARG1
set title "Maximum error against x (|tail| <= 1/32, uniform and edge samples), per bin"
set xlabel "x"
set ylabel "max error (ulps)"
set logscale y
set format y "%g"
set grid
set key outside bottom center horizontal
plot ARG2 using 1:2 with steps lw 2 lc rgb "#1f77b4" title "__exp__D(x, tail)" noenhanced, \
     ARG2 using 1:3 with steps lw 1 lc rgb "#d62728" title "exp(x + tail)", \
     1 with lines dt 2 lc rgb "black" title "1 ulp"
)gp";

constexpr const char* error_vs_tail_script = R"gp(
set terminal pngcairo size 1000,560 font "sans,11"
set output ARG1
set title "Maximum error against |tail|, per binade (x over the whole range)"
set xlabel "|tail|"
set ylabel "max error (ulps)"
set logscale x 2
set logscale y 10
set format x "2^{%L}"
set format y "%g"
set grid
set key outside bottom center horizontal
plot ARG2 index 0 using 1:2 with linespoints lw 2 pt 7 ps 0.6 lc rgb "#1f77b4" title "__exp__D(x, tail)" noenhanced, \
     ARG2 index 0 using 1:3 with linespoints lw 1 pt 5 ps 0.5 lc rgb "#d62728" title "exp(x + tail)", \
     ARG2 index 1 using 1:2 with points pt 9 ps 1.4 lc rgb "#2ca02c" title "proved bound, |tail| <= tail_max" noenhanced, \
     1 with lines dt 2 lc rgb "black" title "1 ulp"
)gp";

constexpr const char* bounds_script = R"gp(
set terminal pngcairo size 1000,560 font "sans,11"
set output ARG1
set termoption noenhanced
set title "Proved bound and largest error found, per tail class (results in the normal range)"
set ylabel "error (ulps)"
set yrange [0:*]
set grid ytics
set key top left
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
plot ARG2 using 2:xtic(1) lc rgb "#2ca02c" title "proved bound", \
     ARG2 using 3 lc rgb "#1f77b4" title "largest error found", \
     1 with lines dt 2 lc rgb "black" title "1 ulp"
)gp";

// A private scratch directory, removed on scope exit.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern =
            std::filesystem::absolute(std::filesystem::temp_directory_path() / "expd-plot-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary directory for gnuplot");
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_file(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (!f || std::fclose(f) != 0 || !ok)
        throw std::runtime_error("cannot write gnuplot's input in " + path);
}

void render(const char* script, const std::string& data, OutputFile& png)
{
    const ScratchDir dir;
    const auto script_path = (dir.path() / "plot.gp").string();
    const auto data_path = (dir.path() / "plot.dat").string();
    const auto png_path = (dir.path() / "plot.png").string();
    write_file(script_path, script);
    write_file(data_path, data);

    std::vector<std::string> args = {"gnuplot", "-c", script_path, png_path, data_path};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "gnuplot", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run gnuplot (install gnuplot-nox)");
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(png.what_name() + ": gnuplot failed to draw the plot");
    png.copy_from(png_path);
}

}  // namespace

void plot_bounds(const SweepResult& result, OutputFile& png)
{
    std::string data;
    char line[160];
    for (std::size_t c = 0; c < TailClasses::proved_count; ++c) {
        if (!result.found[c].seen())
            continue;
        const std::string label = TailClasses::label(c);
        std::snprintf(line, sizeof line, "\"%s\" %.6g %.6g\n", label.c_str(), TailClasses::proved(c),
                      result.found[c].ulps);
        data += line;
    }
    render(bounds_script, data, png);
}

void plot_error_vs_x(const SweepResult& result, const SweepOptions& options, OutputFile& png)
{
    std::string data;
    const double width = (options.range.hi - options.range.lo) / static_cast<double>(result.x_bins.size());
    char line[128];
    for (std::size_t i = 0; i < result.x_bins.size(); ++i) {
        const PlotBin& b = result.x_bins[i];
        if (b.n == 0)
            continue;
        // Log scale: exact results (0 ulps) are drawn at the bottom of the scale.
        std::snprintf(line, sizeof line, "%.6f %.6g %.6g\n", options.range.lo + width * static_cast<double>(i),
                      std::max(b.kernel_max, 1e-3), std::max(b.libm_max, 1e-3));
        data += line;
    }
    render(error_vs_x_script, data, png);
}

void plot_error_vs_tail(const SweepResult& result, OutputFile& png)
{
    std::string data;
    char line[128];
    // Bin i >= 1 holds |tail| in [2^(i-61), 2^(i-60)); bin 0 (tail = 0) has no place on a log axis.
    for (std::size_t i = 1; i < result.tail_bins.size(); ++i) {
        const PlotBin& b = result.tail_bins[i];
        if (b.n == 0)
            continue;
        const double upper = std::ldexp(1.0, static_cast<int>(i) + SweepResult::tail_bin_min_exponent);
        std::snprintf(line, sizeof line, "%.6g %.6g %.6g\n", upper, std::max(b.kernel_max, 1e-3),
                      std::max(b.libm_max, 1e-3));
        data += line;
    }
    // Second data block: the stated bound of each tail class with one.
    data += "\n\n";
    for (std::size_t c = 0; c < TailClasses::proved_count; ++c) {
        if (TailClasses::bound(c) == 0)
            continue;
        std::snprintf(line, sizeof line, "%.6g %.6g\n", TailClasses::bound(c), TailClasses::proved(c));
        data += line;
    }
    render(error_vs_tail_script, data, png);
}

}  // namespace expd_tool
