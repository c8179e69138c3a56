#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks (Google Benchmark), then prints the
# table of ns per call and ratios to the platform's exp(x).  Extra arguments go to the
# benchmark binary, e.g. --benchmark_filter=throughput.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_exp >/dev/null
color=true; [ -t 1 ] || color=false
exec ./build/release/bench/bench_exp --benchmark_min_time=0.2 --benchmark_color=$color "$@"
