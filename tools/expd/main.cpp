// expd: evaluate __exp__D on chosen inputs and measure its accuracy against MPFR.
//
//   expd eval 1 0                 one pair (TAIL defaults to 0); several pairs at once
//   expd eval - < pairs.txt       one "X [TAIL]" pair per line, each answered as it is read
//   expd accuracy --samples 1e6   uniform and edge samples, histogram, tail classes beside
//                                 their proved bounds, local search; --json for scripts
//
// Usage errors print one line and exit with status 2; failures while running (an output
// that cannot be written, unreadable input, too few threads, no memory, gnuplot missing)
// print one line and exit 1; a signal that ends the run removes what it would leave
// behind (leftovers.h).  Every write and close of an output is checked.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "accuracy_report.h"
#include "accuracy_sweep.h"
#include "command_line.h"
#include "eval_command.h"
#include "formatting.h"
#include "leftovers.h"
#include "number_parsing.h"
#include "output_file.h"
#include "plots.h"
#include "progress.h"
#include "rounding.h"

#ifndef EXPD_VERSION
#define EXPD_VERSION "unknown"
#endif

namespace {

using namespace expd_tool;

constexpr int exit_usage = 2;
constexpr int exit_failure = 1;

// The number of CPUs this process may run on (its affinity mask), at least 1.
unsigned available_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

const std::vector<SubcommandSyntax> subcommands = {
    {"eval", {"--rounding"}, {"--bits"}, true},
    {"accuracy",
     {"--samples", "--range", "--tail-max", "--threads", "--seed", "--search-steps", "--rounding", "--csv", "--plot",
      "--tail-plot", "--bounds-plot"},
     {"--json"},
     false},
};

const char* const output_options[] = {"--csv", "--plot", "--tail-plot", "--bounds-plot"};

struct Accuracy {
    SweepOptions sweep;
    std::vector<std::pair<std::string, std::string>> outputs;  // (option, path) as given
};

Accuracy parse_accuracy(const std::map<std::string, std::string>& given)
{
    const auto value = [&](const char* option) -> const std::string* {
        const auto it = given.find(option);
        return it == given.end() ? nullptr : &it->second;
    };
    Accuracy a;
    SweepOptions& o = a.sweep;
    if (const auto* v = value("--samples"))
        o.samples = parse_count(*v, "--samples", 1, std::uint64_t{1} << 40, IntegerSyntax::exact_decimal);
    if (const auto* v = value("--seed"))
        o.seed = parse_count(*v, "--seed", 0, UINT64_MAX);
    if (const auto* v = value("--search-steps"))
        o.search_steps = parse_count(*v, "--search-steps", 0, std::uint64_t{1} << 32);
    const auto* threads = value("--threads");
    o.threads = threads ? static_cast<unsigned>(parse_count(*threads, "--threads", 1, 1024)) : available_cpus();
    if (const auto* v = value("--range"))
        o.range = parse_range(*v);
    if (const auto* v = value("--rounding"))
        o.rounding = rounding_from_name(*v, "--rounding").mode;
    if (const auto* v = value("--tail-max")) {
        try {
            o.tail_max = parse_double(*v, NumberSyntax::value);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(std::string("--tail-max: ") + e.what());
        }
        if (!(o.tail_max >= 0) || std::isinf(o.tail_max))
            throw std::invalid_argument("--tail-max: " + quote_input(*v) + " needs a finite value >= 0");
    }
    for (const char* option : output_options) {
        const auto* path = value(option);
        if (!path)
            continue;
        if (path->empty())
            throw std::invalid_argument(std::string(option) + " needs a file name");
        // Standard output carries the report; '-' is not taken for it (nor as a file name).
        if (*path == "-")
            throw std::invalid_argument(std::string(option) +
                                        ": '-' is refused: standard output carries the report (./- names a file '-')");
        a.outputs.emplace_back(option, *path);
    }
    if (const auto* csv = value("--csv"))
        o.csv_name = *csv;
    return a;
}

int run_accuracy(const std::map<std::string, std::string>& given, bool json)
{
    Accuracy a = parse_accuracy(given);
    SweepOptions& options = a.sweep;
    // Everything the run needs outside itself is checked now, before the sampling: every
    // output opened (output_file.h has the rule), gnuplot and its temporary directory,
    // standard output; only then are the existing output files truncated.
    std::map<std::string, std::unique_ptr<OutputFile>> files;
    for (auto& f : open_outputs(a.outputs))
        files[f->what_name()] = std::move(f);
    const auto file = [&](const char* option) { return files.count(option) ? files[option].get() : nullptr; };
    std::optional<Plotter> plotter;
    for (const auto& [option, path] : a.outputs)
        if (option != "--csv" && !plotter)
            plotter.emplace(option);
    check_standard_output();
    for (auto& [option, f] : files)
        f->truncate();
    options.csv = file("--csv") ? file("--csv")->stream() : nullptr;

    if (!json)
        print_report_header(options);
    flush_stdout();

    Progress progress(options.samples, isatty(STDERR_FILENO) != 0);
    options.on_progress = [&progress](std::uint64_t done, std::uint64_t total) { progress.update(done, total); };
    const SweepResult result = run_sweep(options);
    progress.finish();
    if (OutputFile* f = file("--plot"))
        plotter->error_vs_x(result, options, *f);
    if (OutputFile* f = file("--tail-plot"))
        plotter->error_vs_tail(result, options, *f);
    if (OutputFile* f = file("--bounds-plot"))
        plotter->bounds(result, options, *f);
    for (const char* option : output_options)
        if (OutputFile* f = file(option))
            f->commit();
    if (json) {
        write_stdout(json_report(result, options, EXPD_VERSION));
    } else {
        print_report(result, options);
        for (const char* option : output_options)
            if (OutputFile* f = file(option))
                std::printf("wrote %s\n", quote_input(f->path()).c_str());
    }
    flush_stdout();
    return 0;
}

// Descriptors 0 to 2 stay occupied, so that no file the tool opens becomes one of them by
// accident.  Returns which of standard input and output were closed.
struct ClosedStreams {
    bool input = false, output = false;
};
ClosedStreams occupy_standard_descriptors()
{
    ClosedStreams closed;
    for (int fd : {0, 1, 2}) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            (void)open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            (fd == 0 ? closed.input : closed.output) |= fd != 2;
        }
    }
    return closed;
}

}  // namespace

int main(int argc, char** argv)
{
    // Measure in the IEEE default environment: a program linked with -ffast-math starts
    // with flush-to-zero set, which would flush the kernel's subnormal results.
    std::fesetenv(FE_DFL_ENV);
    leftovers::install();
    const ClosedStreams closed = occupy_standard_descriptors();
    if (closed.output) {
        std::fputs("expd: cannot write to standard output: Bad file descriptor\n", stderr);
        return exit_failure;
    }

    CLI::App app{"Evaluate __exp__D(x, tail) = e^(x + tail) and measure its accuracy against MPFR."};
    app.name("expd");
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", "expd " EXPD_VERSION);
    std::string ignored;  // option values are read by split_command_line; these declare them for --help

    const std::string rounding_help = "Rounding mode: " + rounding_names() + " (default nearest)";
    auto* eval = app.add_subcommand("eval", "Evaluate __exp__D on one or more (X, TAIL) pairs");
    bool raw_bits = false;
    std::vector<std::string> positional;
    eval->add_option("values", positional,
                     "X [TAIL] [X TAIL ...]: decimal, hex float (0x1.8p+1), inf, -inf or nan; a lone last X gets "
                     "TAIL 0; '-' reads one pair per line from standard input; '--' makes every later word a value");
    eval->add_flag("--bits", raw_bits, "Read each value as the 64-bit pattern of the double (0x3ff0000000000000)");
    eval->add_option("--rounding", ignored, rounding_help + ", of the call and of the verdict");

    auto* accuracy = app.add_subcommand(
        "accuracy", "Uniform and edge samples against MPFR: histogram, tail classes beside their proved bounds");
    bool json = false;
    accuracy->add_option("--samples", ignored, "Number of inputs, 1 to 2^40 (default 1000000; 1e6 is accepted)");
    accuracy->add_option("--range", ignored,
                         "LO:HI, the interval of x (default: the main path, between the underflow and overflow limits)");
    accuracy->add_option("--tail-max", ignored, "Largest |tail| drawn (default 0.5)");
    accuracy->add_option("--threads", ignored, "Worker threads, 1 to 1024 (default: the CPUs this process may use)");
    accuracy->add_option("--seed", ignored, "Seed, 0 to 2^64-1 (default 1); a seed gives the same samples for any thread count");
    accuracy->add_option("--search-steps", ignored, "Local-search evaluations per starting point, 0 to 2^32 (default 10000)");
    accuracy->add_option("--rounding", ignored, rounding_help + ", of both calls; errors against the exact value");
    accuracy->add_option("--csv", ignored, "Write one CSV row per sample to FILE");
    accuracy->add_option("--plot", ignored, "Write the error-against-x plot to FILE (PNG, gnuplot)");
    accuracy->add_option("--tail-plot", ignored, "Write the error-against-|tail| plot to FILE (PNG, gnuplot)");
    accuracy->add_option("--bounds-plot", ignored,
                         "Write the plot of the proved bound and the largest error found per tail class to FILE (PNG, gnuplot)");
    accuracy->add_flag("--json", json, "Print the report as one JSON object");

    int status = 0;
    try {
        const CommandLine line = split_command_line(std::vector<std::string>(argv + 1, argv + argc), subcommands);
        std::vector<std::string> rest = line.for_cli11;
        std::reverse(rest.begin(), rest.end());  // CLI11 takes the vector last argument first
        app.parse(rest);
        if (line.subcommand.empty())
            throw std::invalid_argument("a subcommand is required: eval or accuracy");
        if (line.subcommand == "eval") {
            const auto rounding = line.options.find("--rounding");
            const RoundingMode& mode = rounding == line.options.end() ? expd_test::rounding_mode(Rounding::nearest)
                                                                      : rounding_from_name(rounding->second, "--rounding");
            const NumberSyntax syntax = raw_bits ? NumberSyntax::raw_bits : NumberSyntax::value;
            if (line.values.empty())
                throw std::invalid_argument("eval needs X [TAIL] ..., or '-' to read pairs from standard input");
            if (line.values.size() == 1 && line.values[0] == "-") {
                if (closed.input)
                    throw RunError("cannot read standard input: Bad file descriptor");
                evaluate_stream(stdin, syntax, mode);
            } else {
                evaluate_values(line.values, syntax, mode);
            }
        } else {
            status = run_accuracy(line.options, json);
        }
        flush_stdout();
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            // --help, --version: through stdio, so that the last check below sees its error.
            std::ostringstream text;
            status = app.exit(e, text, text);
            std::fputs(text.str().c_str(), stdout);
        } else {
            std::fprintf(stderr, "expd: %s (see expd --help)\n", message_line(e.what()).c_str());
            return exit_usage;
        }
    } catch (const std::bad_alloc&) {
        std::fputs("expd: out of memory\n", stderr);
        return exit_failure;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "expd: %s\n", message_line(e.what()).c_str());
        return exit_usage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "expd: %s\n", message_line(e.what()).c_str());
        return exit_failure;
    }
    // The last check: the buffered output and the close of standard output itself.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "expd: cannot write to standard output: %s\n", std::strerror(errno ? errno : EIO));
        return exit_failure;
    }
    return status;
}
