// The batched loops beside the SIMD peers in one process, as alternating rounds: in each
// round every row fills 4096 results 25 times back to back, its time is the median of
// the 25 (in TSC ticks per element), and its ratios are that time over SLEEF's AVX2 exp's
// and over the best peer's (the fastest of SLEEF's and libmvec's exp at every width the
// CPU runs) in the same round.  The table gives, per row, the median over the rounds of
// the time and of each ratio, and the ratios' ranges.  Medians of short back-to-back runs leave out the
// interrupts and migrations that a mean over a long run takes in, and alternating the
// rows in every round spreads a change of clock or load over all of them.
//
// usage: bench_side_by_side [--rounds N]      (31 by default)
//
// Inputs: x uniform in [-700, 700], tails uniform in [-1e-3, 1e-3]; the peers take x only.
// Rows that the CPU cannot run are left out and named at the end.
#include <x86intrin.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "exp_lanes.h"
#include "expd.h"
#include "vector_loops.h"

namespace {

constexpr std::size_t count = vector_loops::count;
constexpr int calls_per_round = 25;

// A row: fills out[0..count) from x (and tail).
using Run = void (*)(const double* x, const double* tail, double* out);

void array_with_tails(const double* x, const double* t, double* out) { __exp__D_array(count, x, t, out); }
void array_null_tail(const double* x, const double*, double* out) { __exp__D_array(count, x, nullptr, out); }
void avx2_tiles(const double* x, const double* t, double* out) { expd_detail::exp_array_avx2_tiles(count, x, t, out); }
void avx512_tiles(const double* x, const double* t, double* out)
{
    expd_detail::exp_array_avx512_tiles(count, x, t, out);
}

enum class Needs { avx2, avx512 };
struct Row {
    const char* name;
    Run run;
    Needs needs;
    bool peer;
    std::vector<double> ticks, to_sleef, to_best;  // per round
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The inputs: x uniform in [-700, 700], tails in [-1e-3, 1e-3].
struct Buffers {
    std::vector<double> x, tail, out;
};

double ticks_per_element(Run run, Buffers& b)
{
    std::vector<double> t(calls_per_round);
    for (double& ticks : t) {
        const unsigned long long start = __rdtsc();
        run(b.x.data(), b.tail.data(), b.out.data());
        const unsigned long long stop = __rdtsc();
        ticks = static_cast<double>(stop - start) / count;
    }
    return median(t);
}

int rounds_from(int argc, char** argv)
{
    if (argc == 1)
        return 31;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(argv[2], &end, 10);
        if (errno == 0 && end != argv[2] && *end == '\0' && n >= 1 && n <= 100000)
            return static_cast<int>(n);
        std::fprintf(stderr, "bench_side_by_side: --rounds takes a whole number from 1 to 100000, not '%.40s'\n",
                     argv[2]);
        std::exit(2);
    }
    std::fprintf(stderr, "bench_side_by_side: usage: bench_side_by_side [--rounds N]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = rounds_from(argc, argv);
    std::mt19937_64 rng(20261231);
    std::uniform_real_distribution<double> ux(-700.0, 700.0), ut(-1e-3, 1e-3);
    Buffers buffers{std::vector<double>(count), std::vector<double>(count), std::vector<double>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        buffers.x[i] = ux(rng);
        buffers.tail[i] = ut(rng);
    }

    const expd_detail::CpuFeatures cpu = expd_detail::cpu_features();
    std::vector<Row> all = {
        {"`__exp__D_array`, with tails", array_with_tails, Needs::avx2, false, {}, {}},
        {"`__exp__D_array`, NULL tail", array_null_tail, Needs::avx2, false, {}, {}},
        {"AVX2 tiles called directly, with tails", avx2_tiles, Needs::avx2, false, {}, {}},
        {"AVX-512 tiles called directly, with tails", avx512_tiles, Needs::avx512, false, {}, {}},
        {"`_ZGVdN4vv___exp__D`", vector_loops::exp_d_avx2_variant, Needs::avx2, false, {}, {}},
        {"`_ZGVeN8vv___exp__D`", vector_loops::exp_d_avx512_variant, Needs::avx512, false, {}, {}},
        {"`Sleef_expd4_u10avx2`", vector_loops::sleef_avx2_u10, Needs::avx2, true, {}, {}},
        {"`_ZGVdN4v_exp` (libmvec)", vector_loops::libmvec_avx2, Needs::avx2, true, {}, {}},
        {"`Sleef_expd8_u10avx512f`", vector_loops::sleef_avx512_u10, Needs::avx512, true, {}, {}},
        {"`_ZGVeN8v_exp` (libmvec)", vector_loops::libmvec_avx512, Needs::avx512, true, {}, {}},
    };
    std::vector<Row> rows;
    std::vector<std::string> left_out;
    for (Row& r : all) {
        const bool runs = r.needs == Needs::avx2 ? cpu.avx2_fma : cpu.avx512;
        if (runs)
            rows.push_back(r);
        else
            left_out.push_back(r.name);
    }
    if (rows.empty()) {
        std::fprintf(stderr, "bench_side_by_side: this CPU has no AVX2 with FMA: no row to run\n");
        return 1;
    }

    for (int round = 0; round < rounds; ++round) {
        double best_peer = 0, sleef = 0;
        for (Row& r : rows) {
            r.ticks.push_back(ticks_per_element(r.run, buffers));
            if (r.peer && (best_peer == 0 || r.ticks.back() < best_peer))
                best_peer = r.ticks.back();
            if (r.run == vector_loops::sleef_avx2_u10)
                sleef = r.ticks.back();
        }
        for (Row& r : rows) {
            r.to_sleef.push_back(r.ticks.back() / sleef);
            r.to_best.push_back(r.ticks.back() / best_peer);
        }
    }

    std::printf("%d rounds of %d back-to-back calls per row, 4096 elements each; ratios to the same round's peers\n\n",
                rounds, calls_per_round);
    std::printf("| row | TSC ticks per element, median | × `Sleef_expd4_u10avx2`, median (range) | × best peer, median "
                "(range) |\n|---|---:|---:|---:|\n");
    for (const Row& r : rows) {
        const auto [slo, shi] = std::minmax_element(r.to_sleef.begin(), r.to_sleef.end());
        const auto [blo, bhi] = std::minmax_element(r.to_best.begin(), r.to_best.end());
        std::printf("| %s | %.3f | %.3f (%.3f–%.3f) | %.3f (%.3f–%.3f) |\n", r.name, median(r.ticks),
                    median(r.to_sleef), *slo, *shi, median(r.to_best), *blo, *bhi);
    }
    if (!left_out.empty()) {
        std::printf("\nnot run on this CPU:");
        for (std::size_t i = 0; i < left_out.size(); ++i)
            std::printf("%s %s", i ? "," : "", left_out[i].c_str());
        std::printf("\n");
    }
    return 0;
}
