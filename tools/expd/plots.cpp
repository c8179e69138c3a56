#include "plots.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "formatting.h"
#include "leftovers.h"

extern char** environ;

namespace expd_tool {
namespace {

// The scripts take their file names as ARG1 (the PNG), ARG2 and ARG3 (the data): passed to
// gnuplot as separate arguments, never spliced into its command text.  All are absolute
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

// Without a sample at a nonzero tail (--tail-max 0) the binade curves are left out and
// only the proved bounds are drawn; the x range is fixed so the log axis always has one.
constexpr const char* error_vs_tail_script = R"gp(
set terminal pngcairo size 1000,560 font "sans,11"
set output ARG1
set title "Maximum error against |tail|, per binade (x over the whole range)"
set xlabel "|tail|"
set ylabel "max error (ulps)"
set logscale x 2
set logscale y 10
set xrange [2**-61:2]
set format x "2^{%L}"
set format y "%g"
set grid
set key outside bottom center horizontal
if (ARG4 eq "sampled") {
plot ARG2 using 1:2 with linespoints lw 2 pt 7 ps 0.6 lc rgb "#1f77b4" title "__exp__D(x, tail)" noenhanced, \
     ARG2 using 1:3 with linespoints lw 1 pt 5 ps 0.5 lc rgb "#d62728" title "exp(x + tail)", \
     ARG3 using 1:2 with points pt 9 ps 1.4 lc rgb "#2ca02c" title "proved bound, |tail| <= tail_max" noenhanced, \
     1 with lines dt 2 lc rgb "black" title "1 ulp"
} else {
set label 1 "no sample with a nonzero tail" at graph 0.5, graph 0.9 center
plot ARG3 using 1:2 with points pt 9 ps 1.4 lc rgb "#2ca02c" title "proved bound, |tail| <= tail_max" noenhanced, \
     1 with lines dt 2 lc rgb "black" title "1 ulp"
}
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

std::string temporary_root()
{
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

void write_file(const std::string& path, const std::string& text, const std::string& what)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (!f || std::fclose(f) != 0 || !ok)
        throw std::runtime_error(what + ": cannot write gnuplot's input in the temporary directory: " +
                                 std::string(std::strerror(errno ? errno : EIO)));
}

// The last line gnuplot wrote on its standard error, without the scratch directory's
// name (a private path means nothing to the user) and made safe for a terminal.
std::string last_message(const std::string& log, const std::string& dir)
{
    std::FILE* f = std::fopen(log.c_str(), "r");
    std::string text, line;
    if (f) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        std::fclose(f);
    }
    std::size_t end = text.find_last_not_of(" \n\r\t");
    if (end == std::string::npos)
        return "no message";
    const std::size_t start = text.rfind('\n', end);
    line = text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    for (std::size_t at; (at = line.find(dir + "/")) != std::string::npos;)
        line.erase(at, dir.size() + 1);
    std::string safe;
    for (unsigned char c : line.substr(0, 160))
        safe += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
    return safe;
}

// "killed by SIGXFSZ (File size limit exceeded)".
std::string killed_by(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    return std::string("killed by ") + (abbreviation ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal)) +
           (description ? " (" + std::string(description) + ")" : "");
}

// The names in the scratch directory.
constexpr const char* scratch_files[] = {"plot.gp", "plot.dat", "more.dat", "plot.png", "gnuplot.log"};

}  // namespace

Plotter::Plotter(const std::string& what)
{
    std::string pattern = temporary_root() + "/expd-plot-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(what + ": cannot create a temporary directory for gnuplot in " +
                                 quote_input(temporary_root()) + " (TMPDIR): " + std::strerror(errno));
    std::error_code ec;
    dir_ = std::filesystem::absolute(pattern, ec).string();  // a relative TMPDIR could start with '|'
    if (ec || dir_.empty() || dir_[0] != '/') {
        (void)rmdir(pattern.c_str());
        throw std::runtime_error(what + ": cannot name the temporary directory for gnuplot");
    }
    cleanup_[0] = leftovers::remove_directory(dir_);
    for (std::size_t i = 0; i < std::size(scratch_files); ++i)
        cleanup_[i + 1] = leftovers::remove_file(file(scratch_files[i]));
    // gnuplot must start and know the PNG terminal.  The destructor does not run for a
    // constructor that throws: the directory is removed here.
    try {
        write_file(file("plot.gp"), "set terminal pngcairo\n", what);
        run(nullptr, what);
    } catch (...) {
        remove_scratch();
        throw;
    }
}

Plotter::~Plotter() { remove_scratch(); }

void Plotter::remove_scratch()
{
    for (const char* name : scratch_files)
        (void)unlink(file(name).c_str());
    (void)rmdir(dir_.c_str());
    for (int& h : cleanup_) {
        leftovers::release(h);
        h = -1;
    }
}

void Plotter::run(const char* script, const std::string& what)
{
    if (script)
        write_file(file("plot.gp"), script, what);
    const std::string log = file("gnuplot.log");
    std::vector<std::string> args = {"gnuplot", "-c", file("plot.gp"), file("plot.png"), file("plot.dat"),
                                     file("more.dat"), sampled_ ? "sampled" : "empty"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // gnuplot runs in its own process group (a Ctrl-C reaches the tool, which kills it),
    // with the signal dispositions a new program expects, its messages in the log.
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults, blocked, previous;
    sigemptyset(&none);
    sigfillset(&defaults);
    sigfillset(&blocked);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // No signal between the start of gnuplot and its registration with the cleanup.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gnuplot", &files, &attributes, argv.data(), environ);
    if (spawned == 0)
        leftovers::set_child(pid);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw std::runtime_error(what + ": cannot run gnuplot: " + std::strerror(spawned) + " (install gnuplot-nox)");
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const int wait_error = errno;
    leftovers::set_child(0);
    if (waited < 0)
        throw std::runtime_error(what + ": cannot wait for gnuplot: " + std::strerror(wait_error));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // A gnuplot ended by a signal (a file-size limit, memory) often says nothing first.
        const std::string why = WIFSIGNALED(status) ? killed_by(WTERMSIG(status)) : last_message(log, dir_);
        if (!script)
            throw std::runtime_error(what + ": gnuplot cannot draw PNG images (" + why + "; install gnuplot-nox)");
        throw std::runtime_error(what + ": gnuplot failed to draw the plot: " + why);
    }
}

void Plotter::render(const char* script, const std::string& data, const std::string& more_data, OutputFile& png)
{
    write_file(file("plot.dat"), data, png.what_name());
    write_file(file("more.dat"), more_data, png.what_name());
    run(script, png.what_name());
    png.copy_from(file("plot.png"));
}

void Plotter::bounds(const SweepResult& result, const SweepOptions& options, OutputFile& png)
{
    std::string data;
    char line[160];
    // The classes the report shows: a class above them holds only the same samples again.
    for (std::size_t c = 0; c < TailClasses::proved_count; ++c) {
        if (!class_is_reported(c, options.tail_max) || !result.found[c].seen())
            continue;
        const std::string label = TailClasses::label(c);
        std::snprintf(line, sizeof line, "\"%s\" %.6g %.6g\n", label.c_str(), TailClasses::proved(c, options.rounding),
                      result.found[c].ulps);
        data += line;
    }
    sampled_ = true;
    render(bounds_script, data, "", png);
}

void Plotter::error_vs_x(const SweepResult& result, const SweepOptions& options, OutputFile& png)
{
    std::string data;
    const double width = (options.range.hi - options.range.lo) / static_cast<double>(result.x_bins.size());
    char line[128];
    for (std::size_t i = 0; i < result.x_bins.size(); ++i) {
        const PlotBin& b = result.x_bins[i];
        if (b.n == 0)
            continue;
        // Log scale: exact results (0 ulps) are drawn at the bottom of the scale.  x in full
        // precision, so that a narrow range far from 0 keeps its bins apart.
        std::snprintf(line, sizeof line, "%.17g %.6g %.6g\n", options.range.lo + width * static_cast<double>(i),
                      std::max(b.kernel_max, 1e-3), std::max(b.libm_max, 1e-3));
        data += line;
    }
    sampled_ = true;
    render(error_vs_x_script, data, "", png);
}

void Plotter::error_vs_tail(const SweepResult& result, const SweepOptions& options, OutputFile& png)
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
    sampled_ = !data.empty();
    // The second file: the stated bound of each tail class with one.
    std::string bounds;
    for (std::size_t c = 0; c < TailClasses::proved_count; ++c) {
        if (TailClasses::bound(c) == 0)
            continue;
        std::snprintf(line, sizeof line, "%.6g %.6g\n", TailClasses::bound(c), TailClasses::proved(c, options.rounding));
        bounds += line;
    }
    render(error_vs_tail_script, data, bounds, png);
}

}  // namespace expd_tool
