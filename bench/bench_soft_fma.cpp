// Cost of the kernel's software fused multiply-add beside the C library's fma and the
// x86 FMA instruction; soft_fma_by_integers is the same function without its plain-sum
// path.
//
// Inputs are the kernel's own Horner step p*s + coef (s = r*r, |r| < 0.35) and random
// operands of every magnitude; throughput is independent calls over an array, latency
// feeds each result into the next call's addend.
//   ./build/release/bench/bench_soft_fma --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "soft_fma.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t input_count = 4096;

struct Operands {
    std::vector<double> a, b, c;
};

Operands horner_steps()
{
    Operands o;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> ur(-0.35, 0.35);
    for (std::size_t i = 0; i < input_count; ++i) {
        const double r = ur(rng);
        o.a.push_back(0x1.1566aaf25de2cp-14 + r * 0x1p-20);
        o.b.push_back(r * r);
        o.c.push_back(-0x1.6c16c16bebd93p-9);
    }
    return o;
}

Operands wide_range()
{
    Operands o;
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> um(1.0, 2.0);
    std::uniform_int_distribution<int> ue(-300, 300), ug(-60, 60);
    for (std::size_t i = 0; i < input_count; ++i) {
        const int ea = ue(rng), eb = ue(rng);
        o.a.push_back(std::ldexp(um(rng), ea));
        o.b.push_back(std::ldexp(um(rng), eb));
        o.c.push_back(std::ldexp(-um(rng), ea + eb + ug(rng)));
    }
    return o;
}

const Operands horner = horner_steps();
const Operands wide = wide_range();

double libm_fma(double a, double b, double c) { return std::fma(a, b, c); }  // a call: no -mfma here

#if defined(__x86_64__)
[[gnu::target("fma")]] double instruction_fma(double a, double b, double c)
{
    return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
#endif

using Fma = double (*)(double, double, double);

void throughput(benchmark::State& state, Fma f, const Operands* o)
{
    for (auto _ : state)
        for (std::size_t i = 0; i < input_count; ++i)
            benchmark::DoNotOptimize(f(o->a[i], o->b[i], o->c[i]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

void latency(benchmark::State& state, Fma f, const Operands* o)
{
    double y = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < input_count; ++i)
            y = f(o->a[i], o->b[i], o->c[i] + (y - y));  // y - y is 0, but the call waits for y
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

BENCHMARK_CAPTURE(throughput, soft_fma/horner, expd_detail::soft_fma, &horner);
BENCHMARK_CAPTURE(throughput, soft_fma_by_integers/horner, expd_detail::soft_fma_by_integers, &horner);
BENCHMARK_CAPTURE(throughput, libm_fma/horner, libm_fma, &horner);
BENCHMARK_CAPTURE(throughput, soft_fma/wide, expd_detail::soft_fma, &wide);
BENCHMARK_CAPTURE(throughput, soft_fma_by_integers/wide, expd_detail::soft_fma_by_integers, &wide);
BENCHMARK_CAPTURE(throughput, libm_fma/wide, libm_fma, &wide);
BENCHMARK_CAPTURE(latency, soft_fma/horner, expd_detail::soft_fma, &horner);
BENCHMARK_CAPTURE(latency, soft_fma_by_integers/horner, expd_detail::soft_fma_by_integers, &horner);
BENCHMARK_CAPTURE(latency, libm_fma/horner, libm_fma, &horner);
#if defined(__x86_64__)
BENCHMARK_CAPTURE(throughput, instruction/horner, instruction_fma, &horner);
BENCHMARK_CAPTURE(latency, instruction/horner, instruction_fma, &horner);
#endif

}  // namespace

BENCHMARK_MAIN();
