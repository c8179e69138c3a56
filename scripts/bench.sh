#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks (Google Benchmark), then prints the
# table of ns per call (medians of seven repetitions) and ratios to the platform's exp(x).  Extra arguments go to the
# benchmark binary, e.g. --benchmark_filter=throughput.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh bench
cmake --preset release >/dev/null
cmake --build --preset release --target bench_exp >/dev/null
# Seven repetitions in random order, medians reported: drifts of the clock spread over all.
exec ./build/release/bench/bench_exp --benchmark_min_time=0.1 --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
