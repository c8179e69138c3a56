// The JSON report of `expd accuracy`, through nlohmann-json.
#include <nlohmann/json.hpp>

#include <cmath>

#include "accuracy_report.h"
#include "formatting.h"

namespace expd_tool {
namespace {

using nlohmann::ordered_json;

// A number; null where it is not finite (an error against an infinite or NaN result).
ordered_json number(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

// The largest error of a set and its mean; null for an empty set ("no sample"), never a
// figure that could be read as a measurement.
ordered_json largest(const Worst& w) { return w.seen() ? number(w.ulps) : ordered_json(nullptr); }
ordered_json mean(const ErrorSummary& s) { return s.n ? number(s.mean()) : ordered_json(nullptr); }

}  // namespace

// Keys come out in the order they are assigned, because ordered_json keeps insertion order, so
// moving an assignment moves the key in the report. Doubles that may be infinite or NaN go through
// number() and become null.
std::string json_report(const SweepResult& r, const SweepOptions& o, const std::string& version)
{
    ordered_json j;
    j["tool"] = "expd accuracy";
    j["version"] = version;
    // A braced list becomes an object when each element is a pair starting with a string; the two
    // numbers of "range" do not fit that and become an array.
    j["parameters"] = {{"samples", o.samples},
                       {"range", {number(o.range.lo), number(o.range.hi)}},
                       {"tail_max", number(o.tail_max)},
                       {"seed", o.seed},
                       {"threads", o.threads},
                       {"search_steps", o.search_steps},
                       {"edge_sample_period", edge_sample_period},
                       {"rounding", expd_test::rounding_mode(o.rounding).option}};
    j["seconds"] = number(r.seconds);
    ordered_json bins = ordered_json::array();
    for (std::size_t b = 0; b < ErrorHistogram::bin_count; ++b)
        bins.push_back({{"bin", ErrorHistogram::bin_label(b)}, {"count", r.histogram.count(b)}});
    j["histogram"] = {{"tail_max", number(histogram_tail_bound)},
                      {"samples", r.histogram.total()},
                      {"correctly_rounded", r.histogram.correctly_rounded()},
                      {"bins", bins}};
    j["search"] = {{"starts", r.search_starts}, {"evaluations", r.search_evaluations}};
    ordered_json classes = ordered_json::array();
    for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
        // A reported class without samples keeps its entry here, with null figures, whereas
        // print_report drops its row.
        if (!class_is_reported(c, o.tail_max))
            continue;
        const ErrorSummary& u = r.uniform.kernel(c);
        const Worst& w = r.found[c];
        // max_ulp covers uniform samples, edge samples and the local search, but mean_ulp the
        // uniform ones only, so the largest error may belong to an input that "samples" does not
        // count.
        ordered_json k = {{"label", TailClasses::label(c)},
                          {"tail_max", number(TailClasses::bound(c))},
                          {"samples", u.n},
                          {"edge_samples", r.edge.kernel(c).n},
                          {"max_ulp", largest(w)},
                          {"mean_ulp", mean(u)}};
        if (w.seen())
            k["worst"] = {{"x", hex_float(w.x)}, {"tail", hex_float(w.tail)}};
        // NaN means that the class has no proved bound in this rounding mode; the key is then left
        // out, not set to null.
        if (const double proved = TailClasses::proved(c, o.rounding); !std::isnan(proved))
            k["proved_ulp"] = proved;
        // The libm figures come from uniform samples alone: the local search climbs on the
        // kernel's error, so its inputs say little about libm's largest.
        k["libm_max_ulp"] = largest(r.uniform.libm(c).worst);
        k["libm_mean_ulp"] = mean(r.uniform.libm(c));
        classes.push_back(std::move(k));
    }
    j["tail_classes"] = std::move(classes);
    j["proved_within_one_ulp_tail_max"] = number(TailClasses::largest_within_one_ulp(o.rounding));
    return j.dump(2) + "\n";
}

}  // namespace expd_tool
