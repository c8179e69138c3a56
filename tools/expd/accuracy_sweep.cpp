#include "accuracy_sweep.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "expd.h"
#include "exact_in_mode.h"
#include "formatting.h"
#include "reference/exp_reference.h"
#include "sampling.h"

namespace expd_tool {
namespace {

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

constexpr std::size_t search_starts_per_class = 4;

void merge_bins(std::vector<PlotBin>& into, const std::vector<PlotBin>& from)
{
    for (std::size_t i = 0; i < into.size(); ++i) {
        into[i].kernel_max = std::max(into[i].kernel_max, from[i].kernel_max);
        into[i].libm_max = std::max(into[i].libm_max, from[i].libm_max);
        into[i].n += from[i].n;
    }
}

void add_to_bin(PlotBin& b, const Measurement& m)
{
    b.kernel_max = std::max(b.kernel_max, m.kernel_ulps);
    b.libm_max = std::max(b.libm_max, m.libm_ulps);
    ++b.n;
}

// A thread's share of the sweep.
struct Partial {
    SweepResult r;
    std::array<std::vector<Worst>, TailClasses::class_count> starts;  // the worst inputs of each class
    Partial()
    {
        r.x_bins.resize(SweepResult::x_bin_count);
        r.tail_bins.resize(SweepResult::tail_bin_count);
    }
    void consider_start(std::size_t c, const Worst& w)
    {
        if (starts[c].size() < search_starts_per_class || w.ulps > starts[c].back().ulps)
            keep_worst(starts[c], w, search_starts_per_class);
    }
    void merge(const Partial& o)
    {
        r.histogram.merge(o.r.histogram);
        r.histogram_errors.merge(o.r.histogram_errors);
        r.uniform.merge(o.r.uniform);
        r.edge.merge(o.r.edge);
        for (std::size_t c = 0; c < TailClasses::class_count; ++c) {
            r.found[c].merge(o.r.found[c]);
            for (const Worst& w : o.starts[c])
                keep_worst(starts[c], w, search_starts_per_class);
        }
        merge_bins(r.x_bins, o.r.x_bins);
        merge_bins(r.tail_bins, o.r.tail_bins);
    }
};

// Hill climbing from one bad input: nearby x (up to 2^20 ulps away) and nearby tails, kept
// inside the range and |tail| <= tail_limit; moves whenever the error grows.
Worst local_search(Worst start, const SweepOptions& options, double tail_limit, std::uint64_t stream,
                   const std::function<void(std::uint64_t)>& count)
{
    SampleRng rng(options.seed ^ 0x5EA7C4u, stream);
    Worst best = start;
    constexpr std::uint64_t report_every = 4096;
    for (std::uint64_t step = 0; step < options.search_steps; ++step) {
        if (step % report_every == report_every - 1)
            count(report_every);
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
        const double e = measure(x, tail, options.rounding).kernel_ulps;
        if (e > best.ulps)
            best = {e, x, tail};
    }
    count(options.search_steps % report_every);
    return best;
}

// The classes the edge samples visit, and the tail bound each uses.
std::vector<double> edge_tail_bounds(double tail_max)
{
    std::vector<double> bounds;
    for (std::size_t c = 0; c < TailClasses::class_count; ++c)
        if (class_is_reported(c, tail_max))
            bounds.push_back(std::min(TailClasses::bound(c), tail_max));
    return bounds;
}

// Runs job(thread, i) for i in [0, count) on `threads` threads, handing out the indices in
// order; thread is 0 .. threads-1, so that a job can keep per-thread state.  Each thread
// ends by releasing MPFR's caches.  The first exception a job throws stops the handing out
// and is rethrown here once every thread has finished.
//
// No job starts before every thread has been created: a thread that cannot be started is
// then always the one error reported, never racing with jobs that allocate (each new
// thread's first allocation reserves a malloc arena from the same address space).
template <class Job>
void run_parallel(unsigned threads, std::size_t count, const Job& job)
{
    threads = std::max(1u, threads);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> started{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto start_all = [&] {
        started.store(true);
        started.notify_all();
    };
    const auto work = [&](unsigned thread) {
        started.wait(false);
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                job(thread, i);
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
            next.store(count);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    try {
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back([&, t] {
                work(t);
                expd_ref::release_thread_caches();
            });
    } catch (const std::system_error& e) {
        // Too few threads allowed (ulimit -u, memory): the started ones stop and are joined.
        next.store(count);
        start_all();
        for (auto& th : pool)
            th.join();
        throw std::runtime_error("cannot start " + std::to_string(threads) + " threads: " + e.code().message() +
                                 " (try a smaller --threads)");
    }
    start_all();
    work(0);
    for (auto& th : pool)
        th.join();
    if (failure)
        std::rethrow_exception(failure);
}

void write_or_throw(std::FILE* f, const std::string& text, const std::string& name)
{
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
        throw std::runtime_error("--csv: cannot write " + quote_input(name) + ": " + std::strerror(errno));
}

}  // namespace

// Both calls run in the chosen mode (this thread's rounding mode, restored at once: the
// reference's own arithmetic runs to nearest).
Measurement measure(double x, double tail, Rounding mode)
{
    std::fesetround(expd_test::fe_rounding(mode));
    const double kernel = __exp__D(x, tail);
    const double libm = std::exp(x + tail);
    std::fesetround(FE_TONEAREST);
    const ExactInMode exact(x, tail);
    const double nearest = exact.rounded();
    const double wanted = mode == Rounding::nearest ? nearest : exact.rounded(expd_ref::to_mpfr(mode));
    // Beyond the largest double, the mode's correctly rounded value counts as exact: +inf
    // to nearest (as ulp_error has it) and upward, the largest double downward and toward
    // zero.  Its distance from e^(x + tail) would be billions of ulps of nothing.
    const auto error = [&](double got) {
        return std::isinf(nearest) && bits_of(got) == bits_of(wanted) ? 0.0 : exact.ulp_error(got);
    };
    return {kernel, libm, error(kernel), error(libm), bits_of(kernel) == bits_of(wanted)};
}

std::string csv_row(std::uint64_t index, double x, double tail, const Measurement& m, bool edge)
{
    std::string row = std::to_string(index);
    for (const std::string& field : {hex_float(x), hex_float(tail), hex_float(m.kernel), shortest_decimal(m.kernel_ulps),
                                     hex_float(m.libm), shortest_decimal(m.libm_ulps),
                                     std::string(m.correctly_rounded ? "1" : "0"), std::string(edge ? "edge" : "uniform")})
        row += "," + field;
    return row + "\n";
}

bool class_is_reported(std::size_t c, double tail_max)
{
    return c == 0 || TailClasses::bound(c - 1) < tail_max;
}

void draw_sample(std::uint64_t i, const SweepOptions& o, double& x, double& tail, bool& edge)
{
    edge = false;
    if (i % edge_sample_period == edge_sample_period - 1) {
        static thread_local std::vector<double> bounds;
        static thread_local double bounds_for = -1;
        if (bounds_for != o.tail_max) {
            bounds = edge_tail_bounds(o.tail_max);
            bounds_for = o.tail_max;
        }
        const double tail_bound = bounds[(i / edge_sample_period) % bounds.size()];
        edge = draw_edge_sample(o.seed, i, o.range.lo, o.range.hi, tail_bound, x, tail);
        return;
    }
    draw_uniform_sample(o.seed, i, o.range.lo, o.range.hi, o.tail_max, x, tail);
}

SweepResult run_sweep(const SweepOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    if (options.csv)
        write_or_throw(options.csv, csv_header, options.csv_name);
    std::mutex csv_mutex;

    constexpr std::uint64_t chunk = 4096;
    // The search's share is planned at its most (every reported class gets its starts) and
    // corrected once the starts are known, so that the time left counts it from the start.
    std::uint64_t reported = 0;
    for (std::size_t c = 0; c < TailClasses::class_count; ++c)
        reported += class_is_reported(c, options.tail_max) ? 1 : 0;
    std::atomic<std::uint64_t> done{0}, planned{options.samples + options.search_steps * search_starts_per_class * reported};
    const auto count = [&](std::uint64_t n) {
        const std::uint64_t now_done = done.fetch_add(n) + n;
        if (options.on_progress)
            options.on_progress(now_done, planned.load());
    };
    const unsigned n_threads = std::max(1u, options.threads);
    std::vector<Partial> partials(n_threads);
    const double x_bin_width = (options.range.hi - options.range.lo) / SweepResult::x_bin_count;
    const std::uint64_t chunks = (options.samples + chunk - 1) / chunk;

    const auto worker = [&](Partial& p, std::uint64_t chunk_index) {
        std::string rows;
        const std::uint64_t begin = chunk_index * chunk, end = std::min(options.samples, begin + chunk);
        for (std::uint64_t i = begin; i < end; ++i) {
            double x, tail;
            bool edge;
            draw_sample(i, options, x, tail, edge);
            const Measurement m = measure(x, tail, options.rounding);
            (edge ? p.r.edge : p.r.uniform).add(x, tail, m.kernel_ulps, m.libm_ulps);
            const double magnitude = std::fabs(tail);
            for (std::size_t c = 0; c < TailClasses::class_count; ++c)
                if (magnitude <= TailClasses::bound(c)) {
                    p.r.found[c].consider(m.kernel_ulps, x, tail);
                    p.consider_start(c, {m.kernel_ulps, x, tail});
                }
            add_to_bin(p.r.tail_bins[tail_bin(tail)], m);
            if (magnitude <= histogram_tail_bound) {
                if (!edge) {
                    p.r.histogram.add(m.kernel_ulps, m.correctly_rounded);
                    p.r.histogram_errors.add(m.kernel_ulps, x, tail);
                }
                const double position = (x - options.range.lo) / x_bin_width;
                const auto bin = position < static_cast<double>(SweepResult::x_bin_count)
                                     ? static_cast<std::size_t>(std::max(position, 0.0))
                                     : SweepResult::x_bin_count - 1;
                add_to_bin(p.r.x_bins[bin], m);
            }
            if (options.csv)
                rows += csv_row(i, x, tail, m, edge);
        }
        if (options.csv) {
            const std::lock_guard lock(csv_mutex);
            write_or_throw(options.csv, rows, options.csv_name);
        }
        count(end - begin);
    };
    // Each thread keeps its own partial result; chunks are handed out in order.
    run_parallel(n_threads, chunks, [&](unsigned thread, std::size_t c) { worker(partials[thread], c); });

    Partial total;
    for (const Partial& p : partials)
        total.merge(p);
    SweepResult result = std::move(total.r);

    // Local search from the worst inputs of each reported class, its tails kept in the class.
    struct Task {
        std::size_t c;
        Worst start;
    };
    std::vector<Task> tasks;
    for (std::size_t c = 0; c < TailClasses::class_count; ++c)
        if (class_is_reported(c, options.tail_max))
            for (const Worst& w : total.starts[c])
                tasks.push_back({c, w});
    std::vector<Worst> reached(tasks.size());
    planned.store(options.samples + (options.search_steps > 0 ? options.search_steps * tasks.size() : 0));
    if (options.search_steps > 0)
        run_parallel(n_threads, tasks.size(), [&](unsigned, std::size_t t) {
            const double limit = std::min(TailClasses::bound(tasks[t].c), options.tail_max);
            reached[t] = local_search(tasks[t].start, options, limit, t, count);
        });
    for (const Worst& w : reached)
        for (std::size_t c = 0; c < TailClasses::class_count; ++c)
            if (w.seen() && std::fabs(w.tail) <= TailClasses::bound(c))
                result.found[c].merge(w);
    result.search_starts = options.search_steps > 0 ? tasks.size() : 0;
    result.search_evaluations = options.search_steps * result.search_starts;

    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace expd_tool
