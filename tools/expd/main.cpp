// expd: evaluate __exp__D on chosen inputs and measure its accuracy against MPFR.
//
//   expd eval 1 0                 one pair (TAIL defaults to 0); several pairs at once
//   expd eval - < pairs.txt       one "X [TAIL]" pair per line
//   expd accuracy --samples 1e6   uniform and edge samples, histogram, tail classes beside
//                                 their proved bounds, local search; --json for scripts
//
// Usage errors print one line and exit with status 2; failures while running (an output
// that cannot be written, unreadable input) print one line and exit 1.  Every write and
// close of an output is checked.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <mpfr.h>

#include "accuracy_sweep.h"
#include "expd.h"
#include "number_parsing.h"
#include "output_file.h"
#include "plots.h"
#include "progress.h"
#include "reference/exp_reference.h"

#ifndef EXPD_VERSION
#define EXPD_VERSION "unknown"
#endif

namespace {

using namespace expd_tool;

constexpr int exit_usage = 2;
constexpr int exit_failure = 1;

struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// A failure of the run itself (exit status 1), not of its arguments.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using expd_test::RoundingMode;
using expd_test::rounding_modes;

// Standard output, checked: a failed write or flush (a full disk, a closed pipe, a closed
// descriptor) is a failure of the run.
void flush_stdout()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw RunError(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO));
}

// The number of CPUs this process may run on (its affinity mask), at least 1.
unsigned available_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A message made safe for a terminal: control characters escaped, at most ~200 bytes.
std::string one_line(const std::string& message)
{
    std::string out;
    for (unsigned char c : message) {
        if (out.size() >= 200) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string flag_names(int flags)
{
    static const struct {
        int flag;
        const char* name;
    } names[] = {{FE_INVALID, "invalid"},
                 {FE_DIVBYZERO, "divbyzero"},
                 {FE_OVERFLOW, "overflow"},
                 {FE_UNDERFLOW, "underflow"},
                 {FE_INEXACT, "inexact"}};
    std::string s;
    for (const auto& n : names)
        if (flags & n.flag)
            s += (s.empty() ? "" : " ") + std::string(n.name);
    return s.empty() ? "none" : s;
}

// e^(x + tail) at high precision, rounded in any of the four modes.
class ExactInMode : public expd_ref::ExactExp {
public:
    using ExactExp::ExactExp;

    // Rounded to binary64 in mode `rnd`, with the binary64 exponent range and gradual underflow.
    double rounded_in(mpfr_rnd_t rnd) const
    {
        const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
        mpfr_set_emin(-1073);  // 2^-1074 = 0.5 * 2^-1073 in MPFR's convention
        mpfr_set_emax(1024);
        mpfr_t r;
        mpfr_init2(r, 53);
        int ternary = mpfr_set(r, value_, rnd);
        ternary = mpfr_check_range(r, ternary, rnd);
        mpfr_subnormalize(r, ternary, rnd);
        const double d = mpfr_get_d(r, rnd);
        mpfr_clear(r);
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
        return d;
    }
    // Sign of got - e^(x + tail); +inf compares above every finite value.
    int compare(double got) const { return -mpfr_cmp_d(value_, got); }
};

void print_evaluation(double x, double tail, const RoundingMode& mode)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(mode.fe);
    const double y = __exp__D(x, tail);
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);

    std::printf("x        %-24s %.17g  bits 0x%016" PRIx64 "\n", hex_float(x).c_str(), x, bits_of(x));
    std::printf("tail     %-24s %.17g  bits 0x%016" PRIx64 "\n", hex_float(tail).c_str(), tail, bits_of(tail));
    std::printf("result   %-24s %.17g  bits 0x%016" PRIx64 "\n", hex_float(y).c_str(), y, bits_of(y));
    std::printf("flags    %s\n", flag_names(raised).c_str());
    if (std::isnan(x) || std::isnan(tail) || std::isinf(tail)) {
        std::printf("exact    (not a number: e^(x + tail) is undefined)\n\n");
        return;
    }
    const ExactInMode exact(x, tail);
    const double wanted = exact.rounded_in(expd_ref::to_mpfr(mode.mode));
    std::printf("exact    %-24s %.17g  (e^(x + tail) correctly rounded, %s, MPFR)\n", hex_float(wanted).c_str(),
                wanted, mode.option);
    // One count: the distance from e^(x + tail) in ulps of its correctly rounded (nearest)
    // value, the metric of the whole tool; the verdict compares bits in the chosen mode.
    const double error = exact.ulp_error(y);
    const int side = exact.compare(y);
    const char* where = side > 0 ? "above" : side < 0 ? "below" : "(exact)";
    const bool correct = bits_of(y) == bits_of(wanted);
    std::printf("error    %.4f ulp %s%s, %scorrectly rounded (%s)\n\n", error, where, side ? " e^(x + tail)" : "",
                correct ? "" : "not ", mode.option);
}

// CLI11 takes "-inf", "-nan" or "-.5" for short options.  Such eval values are marked
// before parsing and the mark is dropped when the value is read.  Other words after
// `eval` that start with '-' must be one of its options.
constexpr char negative_value_mark = '\x1f';

void mark_negative_values(std::vector<std::string>& args)
{
    bool in_eval = false;
    for (std::string& a : args) {
        if (!in_eval) {
            in_eval = a == "eval";
            continue;
        }
        if (a == "--")
            return;
        if (a.size() < 2 || a[0] != '-')
            continue;
        try {
            (void)parse_double(a, NumberSyntax::value);
            a.insert(a.begin(), negative_value_mark);
            continue;
        } catch (const std::invalid_argument&) {
        }
        const std::string option = a.substr(0, a.find('='));
        if (option != "--bits" && option != "--rounding" && option != "--help" && option != "-h")
            throw UsageError("eval: " + quote_input(a) +
                             " is neither a number nor an option of eval (values: decimal, hex float, inf, nan)");
    }
}

double parse_value(std::string text, NumberSyntax syntax)
{
    if (!text.empty() && text[0] == negative_value_mark)
        text.erase(0, 1);
    return parse_double(text, syntax);
}

std::vector<std::pair<double, double>> pairs_from_values(const std::vector<std::string>& values, NumberSyntax syntax)
{
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        const double x = parse_value(values[i], syntax);
        const double tail = i + 1 < values.size() ? parse_value(values[i + 1], syntax) : 0.0;
        pairs.emplace_back(x, tail);
    }
    return pairs;
}

// One "X [TAIL]" pair per line, '#' starts a comment.  A read error (standard input a
// directory, say) is a failure, not an empty input.
std::vector<std::pair<double, double>> pairs_from_stdin(NumberSyntax syntax)
{
    std::vector<std::pair<double, double>> pairs;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const std::unique_ptr<char*, void (*)(char**)> release(&buffer, [](char** b) { std::free(*b); });
    errno = 0;
    for (long number = 1;; ++number) {
        const ssize_t length = getline(&buffer, &capacity, stdin);
        if (length < 0)
            break;
        std::string line(buffer, static_cast<std::size_t>(length));
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        if (words.size() > 2)
            throw UsageError("standard input line " + std::to_string(number) + ": expected X [TAIL]");
        try {
            pairs.push_back(pairs_from_values(words, syntax).front());
        } catch (const std::invalid_argument& e) {
            throw UsageError("standard input line " + std::to_string(number) + ": " + e.what());
        }
    }
    if (std::ferror(stdin))
        throw RunError(std::string("cannot read standard input: ") + std::strerror(errno ? errno : EIO));
    return pairs;
}

std::string percent(std::uint64_t part, std::uint64_t whole)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6.2f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return buf;
}

// The accuracy command's options as given, parsed and checked before any sampling starts.
struct AccuracyArgs {
    std::string samples, range, tail_max, threads, seed, search_steps, csv, plot, tail_plot, bounds_plot;
    bool json = false;
    std::vector<std::string> given;  // the options on the command line, an empty value included
    bool has(const char* option) const { return std::find(given.begin(), given.end(), option) != given.end(); }
};

SweepOptions parse_accuracy_args(const AccuracyArgs& a)
{
    SweepOptions o;
    if (a.has("--samples"))
        o.samples = parse_count(a.samples, "--samples", 1, std::uint64_t{1} << 40);
    if (a.has("--seed"))
        o.seed = parse_count(a.seed, "--seed", 0, UINT64_MAX);
    if (a.has("--search-steps"))
        o.search_steps = parse_count(a.search_steps, "--search-steps", 0, std::uint64_t{1} << 32);
    o.threads = a.has("--threads") ? static_cast<unsigned>(parse_count(a.threads, "--threads", 1, 1024))
                                   : available_cpus();
    if (a.has("--range"))
        o.range = parse_range(a.range);
    if (a.has("--tail-max")) {
        try {
            o.tail_max = parse_double(a.tail_max, NumberSyntax::value);
        } catch (const std::invalid_argument& e) {
            throw UsageError(std::string("--tail-max: ") + e.what());
        }
        if (!(o.tail_max >= 0) || std::isinf(o.tail_max))
            throw UsageError("--tail-max: " + quote_input(a.tail_max) + " needs a finite value >= 0");
    }
    for (const auto& [option, path] : {std::pair{"--csv", &a.csv}, {"--plot", &a.plot}, {"--tail-plot", &a.tail_plot}, {"--bounds-plot", &a.bounds_plot}})
        if (a.has(option) && path->empty())
            throw UsageError(std::string(option) + " needs a file name");
    check_distinct_outputs({{"--csv", a.csv}, {"--plot", a.plot}, {"--tail-plot", a.tail_plot}, {"--bounds-plot", a.bounds_plot}});
    o.csv_name = a.csv;
    return o;
}

// The row of a class: the largest error found in it, whatever found it.
double class_max(const SweepResult& r, std::size_t c) { return r.found[c].ulps; }

void print_report(const SweepResult& r, const SweepOptions& o)
{
    const ErrorHistogram& h = r.histogram;
    std::printf("\n__exp__D errors of the uniform samples with |tail| <= %s (%" PRIu64
                "), in ulps of the correctly rounded result:\n",
                tail_bound_text(histogram_tail_bound).c_str(), h.total());
    for (std::size_t b = 0; b < ErrorHistogram::bin_count; ++b)
        std::printf("  %-12s %12" PRIu64 "  %s\n", ErrorHistogram::bin_label(b).c_str(), h.count(b),
                    percent(h.count(b), h.total()).c_str());
    std::printf("  correctly rounded: %s\n", percent(h.correctly_rounded(), h.total()).c_str());
    if (r.histogram_errors.worst.seen())
        std::printf("  max %.4f ulp at x = %s, tail = %s (mean %.4f)\n", r.histogram_errors.worst.ulps,
                    hex_float(r.histogram_errors.worst.x).c_str(), hex_float(r.histogram_errors.worst.tail).c_str(),
                    r.histogram_errors.mean());

    std::printf("\nError against the tail: the largest found by %" PRIu64 " uniform and %" PRIu64
                " edge samples and a local search\n(%" PRIu64 " evaluations from %" PRIu64
                " starts), beside the proved bound.  A sample counts in every class whose bound it meets.\n",
                r.uniform.kernel(TailClasses::class_count - 1).n, r.edge.kernel(TailClasses::class_count - 1).n,
                r.search_evaluations, r.search_starts);
    std::printf("  %-17s %10s %10s   %-28s   %-19s\n", "", "", "", "__exp__D(x, tail)", "exp(x + tail)");
    std::printf("  %-17s %10s %10s   %9s %9s %8s   %9s %9s\n", "class", "uniform", "edge", "max found", "proved",
                "mean", "max", "mean");
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        const ErrorSummary& u = r.uniform.kernel(c);
        const ErrorSummary& l = r.uniform.libm(c);
        if (!class_is_reported(c, o.tail_max) || (u.n == 0 && r.edge.kernel(c).n == 0))
            continue;
        char proved[16] = "-";
        if (!std::isnan(TailClasses::proved(c)))
            std::snprintf(proved, sizeof proved, "%.4g", TailClasses::proved(c));
        std::printf("  %-17s %10" PRIu64 " %10" PRIu64 "   %9.4g %9s %8.4f   %9.4g %9.4g\n",
                    TailClasses::label(c).c_str(), u.n, r.edge.kernel(c).n, class_max(r, c), proved, u.mean(),
                    l.worst.ulps, l.mean());
    }
    std::printf("\nWorst input found per class:\n");
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        if (!class_is_reported(c, o.tail_max) || !r.found[c].seen())
            continue;
        const bool above = !std::isnan(TailClasses::proved(c)) && class_max(r, c) > TailClasses::proved(c);
        std::printf("  %-17s %.4f ulp at x = %s, tail = %s%s\n", TailClasses::label(c).c_str(), class_max(r, c),
                    hex_float(r.found[c].x).c_str(), hex_float(r.found[c].tail).c_str(),
                    above ? "  ABOVE THE PROVED BOUND" : "");
    }
    std::printf("\n%" PRIu64 " samples and %" PRIu64 " search evaluations in %.1f s on %u threads.\n", o.samples,
                r.search_evaluations, r.seconds, o.threads);
    const double one_ulp = TailClasses::largest_within_one_ulp();
    if (std::isnan(one_ulp))
        std::printf("\nNo tail class has a proved bound of 1 ulp or less.\n");
    else
        std::printf("\nProved within 1 ulp (results in the normal range): %s; larger tails have larger bounds.\n",
                    one_ulp == 0 ? "tail = 0" : ("|tail| <= " + tail_bound_text(one_ulp)).c_str());
}

// A JSON number: non-finite values (an error against an infinite or NaN result) as null.
std::string json_number(double v)
{
    if (!std::isfinite(v))
        return "null";
    // The shortest decimal that reads back as the same double.
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

std::string json_string(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void print_json(const SweepResult& r, const SweepOptions& o)
{
    std::string j = "{\n";
    j += "  \"tool\": \"expd accuracy\",\n  \"version\": " + json_string(EXPD_VERSION) + ",\n";
    j += "  \"parameters\": {\"samples\": " + std::to_string(o.samples) +
         ", \"range\": [" + json_number(o.range.lo) + ", " + json_number(o.range.hi) +
         "], \"tail_max\": " + json_number(o.tail_max) + ", \"seed\": " + std::to_string(o.seed) +
         ", \"threads\": " + std::to_string(o.threads) + ", \"search_steps\": " + std::to_string(o.search_steps) +
         ", \"edge_sample_period\": " + std::to_string(edge_sample_period) + "},\n";
    j += "  \"seconds\": " + json_number(r.seconds) + ",\n";
    j += "  \"histogram\": {\"tail_max\": " + json_number(histogram_tail_bound) +
         ", \"samples\": " + std::to_string(r.histogram.total()) +
         ", \"correctly_rounded\": " + std::to_string(r.histogram.correctly_rounded()) + ", \"bins\": [";
    for (std::size_t b = 0; b < ErrorHistogram::bin_count; ++b)
        j += std::string(b ? ", " : "") + "{\"bin\": " + json_string(ErrorHistogram::bin_label(b)) +
             ", \"count\": " + std::to_string(r.histogram.count(b)) + "}";
    j += "]},\n";
    j += "  \"search\": {\"starts\": " + std::to_string(r.search_starts) +
         ", \"evaluations\": " + std::to_string(r.search_evaluations) + "},\n";
    j += "  \"tail_classes\": [";
    bool first = true;
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        if (!class_is_reported(c, o.tail_max))
            continue;
        const ErrorSummary& u = r.uniform.kernel(c);
        const Worst& w = r.found[c];
        j += std::string(first ? "\n" : ",\n") + "    {\"label\": " + json_string(TailClasses::label(c)) +
             ", \"tail_max\": " + json_number(TailClasses::bound(c)) + ", \"samples\": " + std::to_string(u.n) +
             ", \"edge_samples\": " + std::to_string(r.edge.kernel(c).n) + ", \"max_ulp\": " + json_number(w.ulps) +
             ", \"mean_ulp\": " + json_number(u.mean());
        if (w.seen())
            j += ", \"worst\": {\"x\": " + json_string(hex_float(w.x)) + ", \"tail\": " + json_string(hex_float(w.tail)) +
                 "}";
        if (!std::isnan(TailClasses::proved(c)))
            j += ", \"proved_ulp\": " + json_number(TailClasses::proved(c));
        j += ", \"libm_max_ulp\": " + json_number(r.uniform.libm(c).worst.ulps) +
             ", \"libm_mean_ulp\": " + json_number(r.uniform.libm(c).mean()) + "}";
        first = false;
    }
    j += "\n  ],\n";
    j += "  \"proved_within_one_ulp_tail_max\": " + json_number(TailClasses::largest_within_one_ulp()) + "\n}\n";
    if (std::fwrite(j.data(), 1, j.size(), stdout) != j.size())
        flush_stdout();
}

int run_accuracy(const AccuracyArgs& args)
{
    SweepOptions options = parse_accuracy_args(args);
    // Every output is opened now: an unwritable one fails before the sampling starts.
    remove_temporaries_on_signal();
    std::unique_ptr<OutputFile> csv, plot, tail_plot, bounds_plot;
    if (!args.csv.empty())
        csv = std::make_unique<OutputFile>(args.csv, "--csv");
    if (!args.plot.empty())
        plot = std::make_unique<OutputFile>(args.plot, "--plot");
    if (!args.tail_plot.empty())
        tail_plot = std::make_unique<OutputFile>(args.tail_plot, "--tail-plot");
    if (!args.bounds_plot.empty())
        bounds_plot = std::make_unique<OutputFile>(args.bounds_plot, "--bounds-plot");
    options.csv = csv ? csv->stream() : nullptr;

    if (!args.json)
        std::printf("expd accuracy: %" PRIu64 " samples, x in [%.17g, %.17g], |tail| <= %g, seed %" PRIu64
                    ", %u threads\n",
                    options.samples, options.range.lo, options.range.hi, options.tail_max, options.seed,
                    options.threads);
    flush_stdout();

    Progress progress(options.samples, isatty(STDERR_FILENO) != 0);
    options.on_progress = [&progress](std::uint64_t done) { progress.update(done); };
    const SweepResult result = run_sweep(options);
    progress.finish();
    if (plot)
        plot_error_vs_x(result, options, *plot);
    if (tail_plot)
        plot_error_vs_tail(result, *tail_plot);
    if (bounds_plot)
        plot_bounds(result, *bounds_plot);
    for (OutputFile* f : {csv.get(), plot.get(), tail_plot.get(), bounds_plot.get()})
        if (f)
            f->commit();
    if (args.json) {
        print_json(result, options);
    } else {
        print_report(result, options);
        for (OutputFile* f : {csv.get(), plot.get(), tail_plot.get(), bounds_plot.get()})
            if (f)
                std::printf("wrote %s\n", quote_input(f->path()).c_str());
    }
    flush_stdout();
    return 0;
}

// Descriptors 0 to 2 stay occupied, so that no file the tool opens becomes its standard
// output by accident; a closed standard output is reported, since nothing can be shown.
bool standard_output_is_open()
{
    for (int fd : {0, 2})
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            (void)open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (fcntl(1, F_GETFD) < 0 && errno == EBADF) {
        (void)open("/dev/null", O_WRONLY);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Measure in the IEEE default environment: a program linked with -ffast-math starts
    // with flush-to-zero set, which would flush the kernel's subnormal results.
    std::fesetenv(FE_DFL_ENV);
    if (!standard_output_is_open()) {
        std::fputs("expd: cannot write to standard output: Bad file descriptor\n", stderr);
        return exit_failure;
    }

    CLI::App app{"Evaluate __exp__D(x, tail) = e^(x + tail) and measure its accuracy against MPFR."};
    app.name("expd");
    app.require_subcommand(1);
    app.set_version_flag("--version", "expd " EXPD_VERSION);

    // eval
    auto* eval = app.add_subcommand("eval", "Evaluate __exp__D on one or more (X, TAIL) pairs");
    std::vector<std::string> values;
    bool raw_bits = false;
    std::string rounding_name = "nearest";
    eval->add_option("values", values,
                     "X [TAIL] [X TAIL ...]: decimal, hex float (0x1.8p+1), inf, -inf or nan; a lone last X gets "
                     "TAIL 0; '-' reads one pair per line from standard input")
        ->required();
    eval->add_flag("--bits", raw_bits, "Read each value as the 64-bit pattern of the double (0x3ff0000000000000)");
    eval->add_option("--rounding", rounding_name, "Rounding mode of the call and of the verdict")
        ->check(CLI::IsMember([] {
            std::vector<std::string> names;
            for (const RoundingMode& r : rounding_modes)
                names.push_back(r.option);
            return names;
        }()));

    // accuracy
    auto* accuracy = app.add_subcommand(
        "accuracy", "Uniform and edge samples against MPFR: histogram, tail classes beside their proved bounds");
    AccuracyArgs args;
    accuracy->add_option("--samples", args.samples, "Number of inputs, 1 to 2^40 (default 1000000; 1e6 is accepted)");
    accuracy->add_option("--range", args.range,
                         "LO:HI, the interval of x (default: the main path, between the underflow and overflow limits)");
    accuracy->add_option("--tail-max", args.tail_max, "Largest |tail| drawn (default 0.5)");
    accuracy->add_option("--threads", args.threads, "Worker threads, 1 to 1024 (default: the CPUs this process may use)");
    accuracy->add_option("--seed", args.seed, "Seed, 0 to 2^64-1 (default 1); a seed gives the same samples for any thread count");
    accuracy->add_option("--search-steps", args.search_steps, "Local-search evaluations per starting point (default 10000)");
    accuracy->add_option("--csv", args.csv, "Write one CSV row per sample to FILE");
    accuracy->add_option("--plot", args.plot, "Write the error-against-x plot to FILE (PNG, gnuplot)");
    accuracy->add_option("--tail-plot", args.tail_plot, "Write the error-against-|tail| plot to FILE (PNG, gnuplot)");
    accuracy->add_option("--bounds-plot", args.bounds_plot,
                         "Write the plot of the proved bound and the largest error found per tail class to FILE (PNG, gnuplot)");
    accuracy->add_flag("--json", args.json, "Print the report as one JSON object");

    int status = 0;
    try {
        std::vector<std::string> argl(argv + 1, argv + argc);
        mark_negative_values(argl);
        std::reverse(argl.begin(), argl.end());  // CLI11 takes the vector last argument first
        app.parse(argl);
        if (eval->parsed()) {
            const NumberSyntax syntax = raw_bits ? NumberSyntax::raw_bits : NumberSyntax::value;
            const RoundingMode* mode = &rounding_modes[0];
            for (const auto& r : rounding_modes)
                if (rounding_name == r.option)
                    mode = &r;
            const auto pairs = values.size() == 1 && values[0] == "-" ? pairs_from_stdin(syntax)
                                                                      : pairs_from_values(values, syntax);
            for (const auto& [x, tail] : pairs)
                print_evaluation(x, tail, *mode);
        } else {
            for (const char* option : {"--samples", "--range", "--tail-max", "--threads", "--seed", "--search-steps",
                                       "--csv", "--plot", "--tail-plot", "--bounds-plot"})
                if (accuracy->get_option(option)->count() > 0)
                    args.given.push_back(option);
            status = run_accuracy(args);
        }
        flush_stdout();
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            status = app.exit(e);  // --help, --version
        } else {
            std::fprintf(stderr, "expd: %s (see expd --help)\n", one_line(e.what()).c_str());
            return exit_usage;
        }
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "expd: %s\n", one_line(e.what()).c_str());
        return exit_usage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "expd: %s\n", one_line(e.what()).c_str());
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
