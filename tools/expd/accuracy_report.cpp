/*
 * Prints the text report to standard output with printf: the run's parameters first, then the
 * histogram, the table of tail classes, the worst inputs and the proved limit. The figures come
 * from a finished SweepResult, while SweepOptions decides which classes appear and which rounding
 * mode's bounds stand beside them. Nothing is measured here, and empty sets are shown as "-", as
 * 0.00% or by leaving the line out.
 */
#include "accuracy_report.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "formatting.h"

namespace expd_tool {
namespace {

// An empty whole gives 0.00% instead of the NaN of 0/0. The factor 100.0 makes the arithmetic
// floating point: 1 of 4 prints as " 25.00%".
std::string percent(std::uint64_t part, std::uint64_t whole)
{
    return printed("%6.2f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
}

const char* mode_name(const SweepOptions& o) { return expd_test::rounding_mode(o.rounding).option; }

// The mean of a set of errors, "-" for an empty one (edge samples only).
std::string mean_text(const ErrorSummary& s) { return s.n ? ulps_text(s.mean()) : "-"; }

}  // namespace

// With 17 significant digits the range limits read back to the same doubles, so a run can be
// repeated from this line.
void print_report_header(const SweepOptions& o)
{
    std::printf("expd accuracy: %" PRIu64 " samples, x in [%.17g, %.17g], |tail| <= %g, seed %" PRIu64
                ", %u threads, rounding %s\n",
                o.samples, o.range.lo, o.range.hi, o.tail_max, o.seed, o.threads, mode_name(o));
}

void print_report(const SweepResult& r, const SweepOptions& o)
{
    const ErrorHistogram& h = r.histogram;
    std::printf("\n__exp__D errors of the uniform samples with |tail| <= %s (%" PRIu64
                "), in ulps of the correctly rounded result:\n",
                tail_bound_text(histogram_tail_bound).c_str(), h.total());
    for (std::size_t b = 0; b < ErrorHistogram::bin_count; ++b)
        std::printf("  %-12s %12" PRIu64 "  %s\n", ErrorHistogram::bin_label(b).c_str(), h.count(b),
                    percent(h.count(b), h.total()).c_str());
    std::printf("  correctly rounded (%s): %s\n", mode_name(o), percent(h.correctly_rounded(), h.total()).c_str());
    // Without a uniform sample inside the histogram's tail bound there is no worst input to show,
    // and the line is left out.
    if (r.histogram_errors.worst.seen())
        std::printf("  max %s ulp at x = %s, tail = %s (mean %s)\n", ulps_text(r.histogram_errors.worst.ulps).c_str(),
                    hex_float(r.histogram_errors.worst.x).c_str(), hex_float(r.histogram_errors.worst.tail).c_str(),
                    ulps_text(r.histogram_errors.mean()).c_str());

    // One sample can count in several classes, so adding up the classes would count it repeatedly;
    // the last class alone supplies the totals.
    std::printf("\nError against the tail: the largest found by %" PRIu64 " uniform and %" PRIu64
                " edge samples and a local search\n(%" PRIu64 " evaluations from %" PRIu64
                " starts), beside the proved bound (%s).  A sample counts in every class whose bound it meets.\n",
                r.uniform.kernel(TailClasses::class_count - 1).n, r.edge.kernel(TailClasses::class_count - 1).n,
                r.search_evaluations, r.search_starts, mode_name(o));
    // The group titles span the columns below: 10+1+9+1+10 = 31 for the kernel, 10+1+10 = 21 for
    // libm. These widths and those of the row format in the loop must change together.
    std::printf("  %-17s %10s %10s   %-31s   %-21s\n", "", "", "", "__exp__D(x, tail)", "exp(x + tail)");
    std::printf("  %-17s %10s %10s   %10s %9s %10s   %10s %10s\n", "class", "uniform", "edge", "max found", "proved",
                "mean", "max", "mean");
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        const ErrorSummary& u = r.uniform.kernel(c);
        const ErrorSummary& l = r.uniform.libm(c);
        // Both counts must be zero to drop a row: a class reached only by edge samples still has a
        // largest error, with "-" for its uniform mean.
        if (!class_is_reported(c, o.tail_max) || (u.n == 0 && r.edge.kernel(c).n == 0))
            continue;
        const double bound = TailClasses::proved(c, o.rounding);
        const std::string proved = std::isnan(bound) ? "-" : printed("%.4g", bound);
        std::printf("  %-17s %10" PRIu64 " %10" PRIu64 "   %10s %9s %10s   %10s %10s\n", TailClasses::label(c).c_str(),
                    u.n, r.edge.kernel(c).n, ulps_text(r.found[c].ulps).c_str(), proved.c_str(), mean_text(u).c_str(),
                    l.worst.seen() ? ulps_text(l.worst.ulps).c_str() : "-", mean_text(l).c_str());
    }
    std::printf("\nWorst input found per class:\n");
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        if (!class_is_reported(c, o.tail_max) || !r.found[c].seen())
            continue;
        const double proved = TailClasses::proved(c, o.rounding);
        // The negated <= also flags a NaN error, which a plain > would miss. An error equal to the
        // bound is not flagged: against 0.52, 0.53 is and 0.52 is not. The isnan test must stay,
        // or each class without a bound would be marked.
        const bool above = !std::isnan(proved) && !(r.found[c].ulps <= proved);
        std::printf("  %-17s %s ulp at x = %s, tail = %s%s\n", TailClasses::label(c).c_str(),
                    ulps_text(r.found[c].ulps).c_str(), hex_float(r.found[c].x).c_str(),
                    hex_float(r.found[c].tail).c_str(), above ? "  ABOVE THE PROVED BOUND" : "");
    }
    std::printf("\n%" PRIu64 " samples and %" PRIu64 " search evaluations in %.1f s on %u threads.\n", o.samples,
                r.search_evaluations, r.seconds, o.threads);
    // Three outcomes: NaN when no class is proved within 1 ulp, 0 when only a zero tail is,
    // otherwise the largest such tail bound.
    const double one_ulp = TailClasses::largest_within_one_ulp(o.rounding);
    if (std::isnan(one_ulp))
        std::printf("\nNo tail class has a proved bound of 1 ulp or less (%s).\n", mode_name(o));
    else
        std::printf("\nProved within 1 ulp (results in the normal range, %s): %s; larger tails have larger bounds.\n",
                    mode_name(o), one_ulp == 0 ? "tail = 0" : ("|tail| <= " + tail_bound_text(one_ulp)).c_str());
}

}  // namespace expd_tool
