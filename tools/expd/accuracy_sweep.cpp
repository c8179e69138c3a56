#include "accuracy_sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "expd.h"
#include "reference/exp_reference.h"

namespace expd_tool {
namespace {

// Counter-based generator: stream (seed, i) -> independent 64-bit words.
class SampleRng {
public:
    SampleRng(std::uint64_t seed, std::uint64_t index) : state_(mix(seed ^ mix(index + 0x9E3779B97F4A7C15u))) {}
    std::uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15u); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
    std::uint64_t below(std::uint64_t n) { return n ? next() % n : 0; }

private:
    static std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// A magnitude log-uniform in [lo, hi]: uniform over the doubles' bit patterns between them.
double log_uniform(SampleRng& rng, double lo, double hi)
{
    const std::uint64_t a = bits_of(lo), b = bits_of(hi);
    return from_bits(a + rng.below(b - a + 1));
}

struct Measured {
    double kernel, libm, kernel_ulps, libm_ulps;
    bool correctly_rounded;
};

Measured measure(double x, double tail)
{
    const double kernel = __exp__D(x, tail);
    const double libm = std::exp(x + tail);
    const expd_ref::ExactExp exact(x, tail);
    return {kernel, libm, exact.ulp_error(kernel), exact.ulp_error(libm), bits_of(kernel) == bits_of(exact.rounded())};
}

bool in_promised_domain(double tail) { return std::fabs(tail) <= promised_tail_bound; }

std::size_t tail_bin(double tail)
{
    if (tail == 0)
        return 0;
    const int e = std::ilogb(tail);  // |tail| in [2^e, 2^(e+1))
    const int clamped = std::clamp(e, SweepResult::tail_bin_min_exponent, 0);
    return static_cast<std::size_t>(clamped - SweepResult::tail_bin_min_exponent + 1);
}

// Keeps the n largest errors, distinct inputs.
void keep_worst(std::vector<Worst>& kept, const Worst& w, std::size_t n)
{
    for (const Worst& k : kept)
        if (k.x == w.x && k.tail == w.tail)
            return;
    kept.push_back(w);
    std::sort(kept.begin(), kept.end(), [](const Worst& a, const Worst& b) { return a.ulps > b.ulps; });
    if (kept.size() > n)
        kept.pop_back();
}

constexpr std::size_t search_start_count = 8;

struct Partial {
    SweepResult r;
    Partial()
    {
        r.x_bins.resize(SweepResult::x_bin_count);
        r.tail_bins.resize(SweepResult::tail_bin_count);
    }
    void merge(const Partial& o)
    {
        r.histogram.merge(o.r.histogram);
        r.promised.merge(o.r.promised);
        r.tails.merge(o.r.tails);
        for (std::size_t i = 0; i < r.x_bins.size(); ++i) {
            r.x_bins[i].kernel_max = std::max(r.x_bins[i].kernel_max, o.r.x_bins[i].kernel_max);
            r.x_bins[i].libm_max = std::max(r.x_bins[i].libm_max, o.r.x_bins[i].libm_max);
            r.x_bins[i].n += o.r.x_bins[i].n;
        }
        for (std::size_t i = 0; i < r.tail_bins.size(); ++i) {
            r.tail_bins[i].kernel_max = std::max(r.tail_bins[i].kernel_max, o.r.tail_bins[i].kernel_max);
            r.tail_bins[i].libm_max = std::max(r.tail_bins[i].libm_max, o.r.tail_bins[i].libm_max);
            r.tail_bins[i].n += o.r.tail_bins[i].n;
        }
        for (const Worst& w : o.r.starts)
            keep_worst(r.starts, w, search_start_count);
    }
};

// Hill climbing from one bad input: nearby x (up to 2^20 ulps away) and nearby tails, kept
// inside the range and the promised tail domain; moves whenever the error grows.
Worst local_search(Worst start, const SweepOptions& options, std::uint64_t stream)
{
    SampleRng rng(options.seed ^ 0x5EA7C4u, stream);
    const double tail_limit = std::min(promised_tail_bound, options.tail_max);
    Worst best = start;
    for (std::uint64_t step = 0; step < options.search_steps; ++step) {
        double x = best.x, tail = best.tail;
        const auto nudge = [&](double v) {
            const std::int64_t offset = static_cast<std::int64_t>(rng.below(std::uint64_t{1} << rng.below(21))) + 1;
            const std::uint64_t b = bits_of(v);
            return from_bits(rng.next() & 1 ? b + offset : b - std::min<std::uint64_t>(b & 0x7FFFFFFFFFFFFFFF, offset));
        };
        switch (rng.below(3)) {
        case 0: x = nudge(x); break;
        case 1: tail = nudge(tail); break;
        default: x = nudge(x); tail = nudge(tail); break;
        }
        if (!(x >= options.range.lo && x <= options.range.hi) || !(std::fabs(tail) <= tail_limit))
            continue;
        const double e = measure(x, tail).kernel_ulps;
        if (e > best.ulps)
            best = {e, x, tail};
    }
    return best;
}

}  // namespace

void draw_sample(std::uint64_t seed, std::uint64_t i, const SweepOptions& o, double& x, double& tail)
{
    SampleRng rng(seed, i);
    const double lo = o.range.lo, hi = o.range.hi;
    // Half uniform in value, half log-uniform in magnitude (reaching tiny x).
    x = lo + (hi - lo) * rng.unit();
    if (rng.next() & 1) {
        const double top = std::max(std::fabs(lo), std::fabs(hi));
        const double m = log_uniform(rng, std::min(0x1p-60, top), top);
        const double candidate = rng.next() & 1 ? -m : m;
        if (candidate >= lo && candidate <= hi)
            x = candidate;
    }
    x = std::clamp(x, lo, hi);
    // One in eight tails zero, the rest log-uniform in magnitude up to tail_max.
    if (o.tail_max == 0 || rng.below(8) == 0) {
        tail = 0.0;
    } else {
        const double t = log_uniform(rng, std::min(0x1p-60, o.tail_max), o.tail_max);
        tail = rng.next() & 1 ? -t : t;
    }
}

SweepResult run_sweep(const SweepOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    std::ofstream csv;
    if (!options.csv_path.empty()) {
        csv.open(options.csv_path);
        if (!csv)
            throw std::runtime_error("cannot write '" + options.csv_path + "'");
        csv << "index,x,tail,exp_D,exp_D_ulps,libm_exp_of_sum,libm_ulps,correctly_rounded\n";
    }
    std::mutex csv_mutex;

    constexpr std::uint64_t chunk = 4096;
    std::atomic<std::uint64_t> next_chunk{0}, done{0};
    const unsigned n_threads = std::max(1u, options.threads);
    std::vector<Partial> partials(n_threads);
    const double x_bin_width = (options.range.hi - options.range.lo) / SweepResult::x_bin_count;

    const auto worker = [&](Partial& p) {
        std::string rows;
        for (;;) {
            const std::uint64_t begin = next_chunk.fetch_add(1) * chunk;
            if (begin >= options.samples)
                break;
            const std::uint64_t end = std::min(options.samples, begin + chunk);
            for (std::uint64_t i = begin; i < end; ++i) {
                double x, tail;
                draw_sample(options.seed, i, options, x, tail);
                const Measured m = measure(x, tail);
                p.r.tails.add(x, tail, m.kernel_ulps, m.libm_ulps);
                PlotBin& tb = p.r.tail_bins[tail_bin(tail)];
                tb.kernel_max = std::max(tb.kernel_max, m.kernel_ulps);
                tb.libm_max = std::max(tb.libm_max, m.libm_ulps);
                ++tb.n;
                if (in_promised_domain(tail)) {
                    p.r.histogram.add(m.kernel_ulps, m.correctly_rounded);
                    p.r.promised.add(m.kernel_ulps, x, tail);
                    const auto bin = std::min<std::size_t>(
                        static_cast<std::size_t>((x - options.range.lo) / x_bin_width), SweepResult::x_bin_count - 1);
                    PlotBin& xb = p.r.x_bins[bin];
                    xb.kernel_max = std::max(xb.kernel_max, m.kernel_ulps);
                    xb.libm_max = std::max(xb.libm_max, m.libm_ulps);
                    ++xb.n;
                    if (p.r.starts.size() < search_start_count || m.kernel_ulps > p.r.starts.back().ulps)
                        keep_worst(p.r.starts, {m.kernel_ulps, x, tail}, search_start_count);
                }
                if (csv.is_open()) {
                    char line[256];
                    std::snprintf(line, sizeof line, "%" PRIu64 ",%a,%a,%a,%.6f,%a,%.6f,%d\n", i, x, tail, m.kernel,
                                  m.kernel_ulps, m.libm, m.libm_ulps, m.correctly_rounded ? 1 : 0);
                    rows += line;
                }
            }
            if (csv.is_open()) {
                const std::lock_guard lock(csv_mutex);
                csv << rows;
                rows.clear();
            }
            const std::uint64_t now_done = done.fetch_add(end - begin) + (end - begin);
            if (options.on_progress)
                options.on_progress(now_done);
        }
    };

    std::vector<std::thread> threads;
    for (unsigned t = 1; t < n_threads; ++t)
        threads.emplace_back([&, t] {
            worker(partials[t]);
            expd_ref::release_thread_caches();
        });
    worker(partials[0]);
    for (auto& th : threads)
        th.join();

    Partial total;
    for (const Partial& p : partials)
        total.merge(p);
    SweepResult result = std::move(total.r);

    // Local search from each of the worst inputs, in parallel.
    std::vector<Worst> found(result.starts.size());
    threads.clear();
    for (std::size_t s = 0; s < result.starts.size(); ++s)
        threads.emplace_back([&, s] {
            found[s] = local_search(result.starts[s], options, s);
            expd_ref::release_thread_caches();
        });
    for (auto& th : threads)
        th.join();
    result.searched = result.promised.worst;
    for (const Worst& w : found)
        result.searched.merge(w);
    result.search_evaluations = options.search_steps * result.starts.size();

    if (csv.is_open() && !csv.flush())
        throw std::runtime_error("write to '" + options.csv_path + "' failed");
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace expd_tool
