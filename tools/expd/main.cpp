// expd: evaluate __exp__D on chosen inputs and measure its accuracy against MPFR.
//
//   expd eval 1 0                 one pair (TAIL defaults to 0); several pairs at once
//   expd eval - < pairs.txt       one "X [TAIL]" pair per line
//   expd accuracy --samples 1e6   random sweep, histogram, tail table, local search
//
// Usage errors print one line and exit with status 2; failures while running exit 1.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accuracy_sweep.h"
#include "expd.h"
#include "number_parsing.h"
#include "plots.h"
#include "progress.h"
#include "reference/exp_reference.h"

namespace {

using namespace expd_tool;

constexpr int exit_usage = 2;
constexpr int exit_failure = 1;

struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct RoundingChoice {
    const char* name;
    int fe;
};
constexpr RoundingChoice roundings[] = {
    {"nearest", FE_TONEAREST}, {"upward", FE_UPWARD}, {"downward", FE_DOWNWARD}, {"toward-zero", FE_TOWARDZERO}};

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

// Whole ulps between two finite doubles of the same sign (their bit patterns' distance).
long long ulps_apart(double got, double nearest)
{
    const auto g = static_cast<long long>(bits_of(got) & 0x7FFFFFFFFFFFFFFF);
    const auto n = static_cast<long long>(bits_of(nearest) & 0x7FFFFFFFFFFFFFFF);
    return std::signbit(got) ? n - g : g - n;
}

void print_evaluation(double x, double tail, int rounding)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(rounding);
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
    const expd_ref::ExactExp exact(x, tail);
    const double nearest = exact.rounded();
    std::printf("exact    %-24s %.17g  (e^(x + tail) correctly rounded, MPFR)\n", hex_float(nearest).c_str(),
                nearest);
    const double error = exact.ulp_error(y);
    std::string relation = "correctly rounded";
    if (std::isfinite(y) && std::isfinite(nearest) && bits_of(y) != bits_of(nearest)) {
        const long long d = ulps_apart(y, nearest);
        relation = std::to_string(d < 0 ? -d : d) + (d == 1 || d == -1 ? " ulp " : " ulps ") +
                   (d > 0 ? "above" : "below") + " the correctly rounded result";
    } else if (bits_of(y) != bits_of(nearest)) {
        relation = "differs from the correctly rounded result";
    }
    std::printf("error    %.4f ulp, %s\n\n", error, relation.c_str());
}

// CLI11 takes "-inf", "-nan" or "-.5" for short options.  Such eval values are marked
// before parsing and the mark is dropped when the value is read.
constexpr char negative_value_mark = '\x1f';

void mark_negative_values(std::vector<std::string>& args)
{
    bool in_eval = false;
    for (std::string& a : args) {
        if (!in_eval) {
            in_eval = a == "eval";
            continue;
        }
        if (a.size() < 2 || a[0] != '-' || a[1] == '-')
            continue;
        try {
            (void)parse_double(a, NumberSyntax::value);
            a.insert(a.begin(), negative_value_mark);
        } catch (const std::invalid_argument&) {
            // not a number: an option or an error for CLI11 to report
        }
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

std::vector<std::pair<double, double>> pairs_from_stream(std::istream& in, NumberSyntax syntax)
{
    std::vector<std::pair<double, double>> pairs;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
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
            const auto p = pairs_from_values(words, syntax);
            pairs.push_back(p.front());
        } catch (const std::invalid_argument& e) {
            throw UsageError("standard input line " + std::to_string(number) + ": " + e.what());
        }
    }
    return pairs;
}

std::string percent(std::uint64_t part, std::uint64_t whole)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6.2f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return buf;
}

void print_report(const SweepResult& r, const SweepOptions& o)
{
    const ErrorHistogram& h = r.histogram;
    std::printf("\n__exp__D errors for |tail| <= 1/32 (%" PRIu64 " samples), in ulps of the correctly rounded result:\n",
                h.total());
    for (std::size_t b = 0; b < ErrorHistogram::bin_count; ++b)
        std::printf("  %-12s %12" PRIu64 "  %s\n", ErrorHistogram::bin_label(b).c_str(), h.count(b),
                    percent(h.count(b), h.total()).c_str());
    std::printf("  correctly rounded: %s\n", percent(h.correctly_rounded(), h.total()).c_str());
    if (r.promised.worst.seen())
        std::printf("  max %.4f ulp at x = %s, tail = %s (mean %.4f)\n", r.promised.worst.ulps,
                    hex_float(r.promised.worst.x).c_str(), hex_float(r.promised.worst.tail).c_str(), r.promised.mean());

    if (!r.starts.empty()) {
        std::printf("\nLocal search around the %zu worst inputs (%" PRIu64 " more evaluations, nearby x and tails):\n",
                    r.starts.size(), r.search_evaluations);
        if (r.searched.ulps > r.promised.worst.ulps)
            std::printf("  raised the max to %.4f ulp at x = %s, tail = %s\n", r.searched.ulps,
                        hex_float(r.searched.x).c_str(), hex_float(r.searched.tail).c_str());
        else
            std::printf("  found nothing worse than %.4f ulp\n", r.promised.worst.ulps);
    }

    std::printf("\nError against the tail (a sample counts in every class whose bound it meets):\n");
    std::printf("  %-17s %12s   %-19s   %-19s\n", "", "", "__exp__D(x, tail)", "exp(x + tail)");
    std::printf("  %-17s %12s   %9s %9s   %9s %9s\n", "class", "samples", "max", "mean", "max", "mean");
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        const ErrorSummary& k = r.tails.kernel(c);
        const ErrorSummary& l = r.tails.libm(c);
        if (k.n == 0 || (c + 1 < TailClasses::class_count && TailClasses::bound(c) > o.tail_max &&
                         c > 0 && TailClasses::bound(c - 1) >= o.tail_max))
            continue;
        std::printf("  %-17s %12" PRIu64 "   %9.4g %9.4g   %9.4g %9.4g\n", TailClasses::label(c).c_str(), k.n,
                    k.worst.ulps, k.mean(), l.worst.ulps, l.mean());
    }
}

int run_accuracy(SweepOptions options, const std::string& range_text, const std::string& tail_max_text,
                 const std::string& plot, const std::string& tail_plot)
{
    if (!range_text.empty())
        options.range = parse_range(range_text);
    if (!tail_max_text.empty()) {
        options.tail_max = parse_double(tail_max_text, NumberSyntax::value);
        if (!(options.tail_max >= 0) || std::isinf(options.tail_max))
            throw UsageError("--tail-max needs a finite value >= 0");
    }
    std::printf("expd accuracy: %" PRIu64 " samples, x in [%.17g, %.17g], |tail| <= %g, seed %" PRIu64
                ", %u threads\n",
                options.samples, options.range.lo, options.range.hi, options.tail_max, options.seed, options.threads);
    std::fflush(stdout);

    Progress progress(options.samples, isatty(STDERR_FILENO) != 0);
    options.on_progress = [&progress](std::uint64_t done) { progress.update(done); };
    const SweepResult result = run_sweep(options);
    std::fflush(stdout);
    progress.finish();
    print_report(result, options);
    if (!plot.empty()) {
        plot_error_vs_x(result, options, plot);
        std::printf("\nwrote %s\n", plot.c_str());
    }
    if (!tail_plot.empty()) {
        plot_error_vs_tail(result, tail_plot);
        std::printf("%swrote %s\n", plot.empty() ? "\n" : "", tail_plot.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Measure in the IEEE default environment: a program linked with -ffast-math starts
    // with flush-to-zero set, which would flush the kernel's subnormal results.
    std::fesetenv(FE_DFL_ENV);

    CLI::App app{"Evaluate __exp__D(x, tail) = e^(x + tail) and measure its accuracy against MPFR."};
    app.name("expd");
    app.require_subcommand(1);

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
    eval->add_option("--rounding", rounding_name, "Rounding mode of the call")
        ->check(CLI::IsMember({"nearest", "upward", "downward", "toward-zero"}));

    // accuracy
    auto* accuracy = app.add_subcommand("accuracy", "Random sweep against MPFR: histogram, tail table, worst inputs");
    SweepOptions options;
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    std::string range_text, tail_max_text, plot, tail_plot;
    accuracy->add_option("--samples", options.samples, "Number of random inputs")
        ->capture_default_str()
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 40));
    accuracy->add_option("--range", range_text, "LO:HI, the interval of x (default: the main path, between the underflow and overflow limits)");
    accuracy->add_option("--tail-max", tail_max_text, "Largest |tail| drawn (default 0.5)");
    accuracy->add_option("--threads", options.threads, "Worker threads (default: all cores)")
        ->check(CLI::Range(1u, 1024u));
    accuracy->add_option("--seed", options.seed, "Seed; the same seed gives the same samples for any thread count")
        ->capture_default_str();
    accuracy->add_option("--search-steps", options.search_steps, "Local-search evaluations per worst input")
        ->capture_default_str();
    accuracy->add_option("--csv", options.csv_path, "Write one CSV row per sample to FILE");
    accuracy->add_option("--plot", plot, "Write the error-against-x plot to FILE.png (gnuplot)");
    accuracy->add_option("--tail-plot", tail_plot, "Write the error-against-|tail| plot to FILE.png (gnuplot)");

    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        mark_negative_values(args);
        std::reverse(args.begin(), args.end());  // CLI11 takes the vector last argument first
        app.parse(args);
        if (eval->parsed()) {
            const NumberSyntax syntax = raw_bits ? NumberSyntax::raw_bits : NumberSyntax::value;
            int rounding = FE_TONEAREST;
            for (const auto& r : roundings)
                if (rounding_name == r.name)
                    rounding = r.fe;
            const auto pairs = values.size() == 1 && values[0] == "-" ? pairs_from_stream(std::cin, syntax)
                                                                      : pairs_from_values(values, syntax);
            for (const auto& [x, tail] : pairs)
                print_evaluation(x, tail, rounding);
            return 0;
        }
        return run_accuracy(options, range_text, tail_max_text, plot, tail_plot);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e);  // --help
        std::cerr << "expd: " << e.what() << " (see expd --help)\n";
        return exit_usage;
    } catch (const std::invalid_argument& e) {
        std::cerr << "expd: " << e.what() << '\n';
        return exit_usage;
    } catch (const std::exception& e) {
        std::cerr << "expd: " << e.what() << '\n';
        return exit_failure;
    }
}
