// Cost of __exp__D beside what a caller would use instead, from one run.
//
// For each function: throughput (independent calls over an array of inputs) and latency
// (each argument depends on the previous result, within the same range).  The table at
// the end gives ns per call and the ratio to the platform's exp(x).
#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <mpfr.h>
#include <qd/dd_real.h>
#include <sleef.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "exp_lanes.h"
#include "exp_scalar_versions.h"
#include "expd.h"
#include "vector_loops.h"

extern "C" double scalb(double, double);
extern "C" double expd_exp_mfma_build(double, double);  // the kernel built with -mfma

namespace {

constexpr std::size_t input_count = 4096;

struct Inputs {
    std::vector<double> x, tail, mantissa, exponent;
    Inputs()
    {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> ux(-700.0, 700.0), u01(-1.0, 1.0), um(1.0, 2.0), uk(-1000.0, 1000.0);
        for (std::size_t i = 0; i < input_count; ++i) {
            x.push_back(ux(rng));
            tail.push_back(x.back() * 0x1p-53 * u01(rng));  // the low half of a double-double
            mantissa.push_back(um(rng));
            exponent.push_back(std::nearbyint(uk(rng)));
        }
    }
};
const Inputs inputs;

// A function under test: (x, tail) -> a double whose value the next call can depend on.
using Candidate = std::function<double(double, double)>;

void throughput(benchmark::State& state, double (*f)(double, double))
{
    for (auto _ : state) {
        for (std::size_t i = 0; i < input_count; ++i)
            benchmark::DoNotOptimize(f(inputs.x[i], inputs.tail[i]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

void latency(benchmark::State& state, double (*f)(double, double))
{
    double y = 1.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < input_count; ++i) {
            // y - y is 0 for the finite results here, but the compiler may not assume it:
            // the next argument waits for this result.
            y = f(inputs.x[i] + (y - y), inputs.tail[i]);
        }
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

// The peers, as plain functions of (x, tail).
double exp_d(double x, double t) { return __exp__D(x, t); }
double exp_d_mfma_build(double x, double t) { return expd_exp_mfma_build(x, t); }
double exp_d_portable(double x, double t) { return expd_detail::exp_portable(x, t); }
double exp_d_portable_zero_tail(double x, double) { return expd_detail::exp_portable(x, 0.0); }
// The same with x and tail scaled by 2^-6 (exact): |x| < 11, |k| <= 15, where a zero tail
// once took the software fma on every call.
double exp_d_portable_small_x(double x, double t) { return expd_detail::exp_portable(x * 0x1p-6, t * 0x1p-6); }
double exp_d_portable_small_x_zero_tail(double x, double) { return expd_detail::exp_portable(x * 0x1p-6, 0.0); }
double libm_exp(double x, double) { return std::exp(x); }
double libm_exp_of_sum(double x, double t) { return std::exp(x + t); }
double sleef_u10(double x, double) { return Sleef_exp_u10(x); }
// SLEEF 3.5 has its exp at 1.0 ulp only: there is no u35 exp to compare.
double qd_exp(double x, double t) { return exp(dd_real(x, t)).x[0]; }
double mpfr_exp_53(double x, double)
{
    thread_local struct Holder {
        mpfr_t v;
        Holder() { mpfr_init2(v, 53); }
        ~Holder() { mpfr_clear(v); }
    } h;
    mpfr_set_d(h.v, x, MPFR_RNDN);
    mpfr_exp(h.v, h.v, MPFR_RNDN);
    return mpfr_get_d(h.v, MPFR_RNDN);
}
// scalb alone, on a mantissa in [1, 2) and an integral exponent, as __exp__D calls it.
double scalb_only(double x, double)
{
    const auto i = static_cast<std::size_t>(x + 700.0) % input_count;
    return scalb(inputs.mantissa[i] + (x - x), inputs.exponent[i]);
}

// Arrays: each function fills out[0..4096) from the inputs; time per element.
using ArrayFunction = void (*)(const double* x, const double* t, double* out);

void exp_d_array(const double* x, const double* t, double* out) { __exp__D_array(input_count, x, t, out); }
void exp_d_array_null_tail(const double* x, const double*, double* out) { __exp__D_array(input_count, x, nullptr, out); }
// Each SIMD loop behind __exp__D_array, called directly whatever the load-time choice:
// the tile ring and the register loop of each instruction set, with tails and with a NULL
// tail.
using Loop = void (*)(std::size_t, const double*, const double*, double*);
template <Loop loop>
void with_tails(const double* x, const double* t, double* out)
{
    loop(input_count, x, t, out);
}
template <Loop loop>
void null_tail(const double* x, const double*, double* out)
{
    loop(input_count, x, nullptr, out);
}

// The vector calls: vector_loops.h.
static_assert(vector_loops::count == input_count, "the vector loops fill the same arrays");

void exp_d_scalar_loop(const double* x, const double* t, double* out)
{
    for (std::size_t i = 0; i < input_count; ++i)
        out[i] = __exp__D(x[i], t[i]);
}
void libm_scalar_loop(const double* x, const double*, double* out)
{
    for (std::size_t i = 0; i < input_count; ++i)
        out[i] = std::exp(x[i]);
}

// What a row needs of the CPU: the AVX2 rows AVX2 with FMA, the AVX-512 rows AVX-512
// (the load-time choice's test, which the 512-bit peers' AVX-512F is part of).
enum class Needs { avx2, avx512 };

struct ArrayEntry {
    const char* name;
    ArrayFunction f;
    Needs needs;
};

void array_throughput(benchmark::State& state, const ArrayEntry* e)
{
    const expd_detail::CpuFeatures cpu = expd_detail::cpu_features();
    if (e->needs == Needs::avx2 && !cpu.avx2_fma) {
        state.SkipWithError("skipped: this CPU has no AVX2 with FMA");
        return;
    }
    if (e->needs == Needs::avx512 && !cpu.avx512) {
        state.SkipWithError("skipped: this CPU has no AVX-512 (F, DQ, VL, BW, the ZMM state saved)");
        return;
    }
    const ArrayFunction f = e->f;
    std::vector<double> out(input_count);
    for (auto _ : state) {
        f(inputs.x.data(), inputs.tail.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

const ArrayEntry array_entries[] = {
    {"__exp__D_array (the load-time choice)", exp_d_array, Needs::avx2},
    {"__exp__D_array, NULL tail", exp_d_array_null_tail, Needs::avx2},
    {"AVX2 tiles", with_tails<expd_detail::exp_array_avx2_tiles>, Needs::avx2},
    {"AVX2 tiles, NULL tail", null_tail<expd_detail::exp_array_avx2_tiles>, Needs::avx2},
    {"AVX2 tiles, general scaling", with_tails<expd_detail::exp_array_avx2_tiles_general>, Needs::avx2},
    {"AVX2 tiles, general scaling, NULL tail", null_tail<expd_detail::exp_array_avx2_tiles_general>, Needs::avx2},
    {"AVX2 registers", with_tails<expd_detail::exp_array_avx2_registers>, Needs::avx2},
    {"AVX2 registers, NULL tail", null_tail<expd_detail::exp_array_avx2_registers>, Needs::avx2},
    {"AVX2 registers N=1", with_tails<expd_detail::exp_array_avx2_registers_n<1>>, Needs::avx2},
    {"AVX2 registers N=2", with_tails<expd_detail::exp_array_avx2_registers_n<2>>, Needs::avx2},
    {"AVX2 registers N=3", with_tails<expd_detail::exp_array_avx2_registers_n<3>>, Needs::avx2},
    {"AVX2 registers N=4", with_tails<expd_detail::exp_array_avx2_registers_n<4>>, Needs::avx2},
    {"AVX2 registers N=5", with_tails<expd_detail::exp_array_avx2_registers_n<5>>, Needs::avx2},
    {"AVX2 registers N=8", with_tails<expd_detail::exp_array_avx2_registers_n<8>>, Needs::avx2},
    {"_ZGVdN4vv___exp__D (AVX2 variant)", vector_loops::exp_d_avx2_variant, Needs::avx2},
    {"Sleef_expd4_u10avx2", vector_loops::sleef_avx2_u10, Needs::avx2},
    {"_ZGVdN4v_exp (libmvec, 4 ulps)", vector_loops::libmvec_avx2, Needs::avx2},
    {"AVX-512 tiles", with_tails<expd_detail::exp_array_avx512_tiles>, Needs::avx512},
    {"AVX-512 tiles, NULL tail", null_tail<expd_detail::exp_array_avx512_tiles>, Needs::avx512},
    {"AVX-512 tiles, general scaling", with_tails<expd_detail::exp_array_avx512_tiles_general>, Needs::avx512},
    {"AVX-512 tiles, general scaling, NULL tail", null_tail<expd_detail::exp_array_avx512_tiles_general>,
     Needs::avx512},
    {"AVX-512 registers", with_tails<expd_detail::exp_array_avx512_registers>, Needs::avx512},
    {"AVX-512 registers, NULL tail", null_tail<expd_detail::exp_array_avx512_registers>, Needs::avx512},
    {"AVX-512 registers N=1", with_tails<expd_detail::exp_array_avx512_registers_n<1>>, Needs::avx512},
    {"AVX-512 registers N=2", with_tails<expd_detail::exp_array_avx512_registers_n<2>>, Needs::avx512},
    {"AVX-512 registers N=3", with_tails<expd_detail::exp_array_avx512_registers_n<3>>, Needs::avx512},
    {"AVX-512 registers N=4", with_tails<expd_detail::exp_array_avx512_registers_n<4>>, Needs::avx512},
    {"AVX-512 registers N=6", with_tails<expd_detail::exp_array_avx512_registers_n<6>>, Needs::avx512},
    {"AVX-512 registers N=8", with_tails<expd_detail::exp_array_avx512_registers_n<8>>, Needs::avx512},
    {"_ZGVeN8vv___exp__D (AVX-512 variant)", vector_loops::exp_d_avx512_variant, Needs::avx512},
    {"Sleef_expd8_u10avx512f", vector_loops::sleef_avx512_u10, Needs::avx512},
    {"_ZGVeN8v_exp (libmvec, 4 ulps)", vector_loops::libmvec_avx512, Needs::avx512},
    {"__exp__D, scalar calls", exp_d_scalar_loop, Needs::avx2},
    {"exp, scalar calls", libm_scalar_loop, Needs::avx2},
};

struct Entry {
    const char* name;
    double (*f)(double, double);
};
const Entry entries[] = {
    {"exp(x)", libm_exp},
    {"__exp__D(x, tail)", exp_d},
    {"__exp__D, -mfma build", exp_d_mfma_build},
    {"__exp__D, portable version (software fma)", exp_d_portable},
    {"__exp__D, portable version, tail = 0", exp_d_portable_zero_tail},
    {"__exp__D, portable version, |x| < 11", exp_d_portable_small_x},
    {"__exp__D, portable version, |x| < 11, tail = 0", exp_d_portable_small_x_zero_tail},
    {"exp(x + tail)", libm_exp_of_sum},
    {"Sleef_exp_u10(x)", sleef_u10},
    {"QD exp(dd_real(x, tail))", qd_exp},
    {"MPFR mpfr_exp, 53 bits", mpfr_exp_53},
    {"scalb(m, k) alone", scalb_only},
};

// Core cycles per nanosecond, measured in this process: a chain of dependent integer
// additions retires one addition per cycle on every x86-64 core, whatever clock the core
// runs at (which is not the TSC's rate).  The fastest of a few runs of 10^8 additions.
double measure_cycles_per_ns()
{
    constexpr int rounds = 1'000'000, chain = 100;
    double best_ns = 1e300;
    for (int run = 0; run < 5; ++run) {
        std::uint64_t v = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            __asm__ volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(v));
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(v);
        best_ns = std::min(best_ns, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return static_cast<double>(rounds) * chain / best_ns;
}

// Console output as usual, then the table of ns per call and ratios to exp(x).
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions, the median of each; without, the single run.
            const bool usable = r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median"
                                                                : r.repetitions <= 1;
            if (!usable || r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            const auto slash = name.find('/');
            const double ns = r.GetAdjustedRealTime() / static_cast<double>(input_count);  // time unit: ns
            const std::string kind = name.substr(0, slash);
            (kind == "throughput" ? throughput_ : kind == "latency" ? latency_ : arrays_)[name.substr(slash + 1)] = ns;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double t0 = throughput_["exp(x)"], l0 = latency_["exp(x)"];
        std::printf("\n| function | throughput ns/call | ratio to exp(x) | latency ns/call | ratio to exp(x) |\n");
        std::printf("|---|---:|---:|---:|---:|\n");
        for (const Entry& e : entries) {
            const double t = throughput_[e.name], l = latency_[e.name];
            std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", e.name, t, t / t0, l, l / l0);
        }
        const double scalar = arrays_["__exp__D, scalar calls"], sleef = arrays_["Sleef_expd4_u10avx2"];
        const auto sleef8 = arrays_.find("Sleef_expd8_u10avx512f");
        // Calibrated after the runs, so that the clock is measured in the state they left it in.
        const double cycles_per_ns = measure_cycles_per_ns();
        std::printf("\n| over 4096 elements | ns/element | cycles/element | ratio to SLEEF u10 AVX2 | ratio to SLEEF "
                    "u10 AVX-512 | speed-up on scalar __exp__D |\n|---|---:|---:|---:|---:|---:|\n");
        for (const ArrayEntry& e : array_entries) {
            const auto found = arrays_.find(e.name);
            if (found == arrays_.end()) {
                std::printf("| %s | skipped: not run on this CPU | | | | |\n", e.name);
                continue;
            }
            const double ns = found->second;
            char to_sleef8[32] = "–";
            if (sleef8 != arrays_.end())
                std::snprintf(to_sleef8, sizeof to_sleef8, "%.2f", ns / sleef8->second);
            std::printf("| %s | %.2f | %.2f | %.2f | %s | %.2f |\n", e.name, ns, ns * cycles_per_ns, ns / sleef,
                        to_sleef8, scalar / ns);
        }
        std::printf("\ncore clock measured in this process (dependent-addition chain): %.2f GHz\n", cycles_per_ns);
    }

private:
    std::map<std::string, double> throughput_, latency_, arrays_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Entry& e : entries) {
        benchmark::RegisterBenchmark((std::string("throughput/") + e.name).c_str(), throughput, e.f)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((std::string("latency/") + e.name).c_str(), latency, e.f)
            ->Unit(benchmark::kNanosecond);
    }
    for (const ArrayEntry& e : array_entries)
        benchmark::RegisterBenchmark((std::string("array/") + e.name).c_str(), array_throughput, &e)
            ->Unit(benchmark::kNanosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    mpfr_free_cache();
    return 0;
}
