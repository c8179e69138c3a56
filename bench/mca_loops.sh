#!/usr/bin/env bash
# The instruction mix of the batched loops and llvm-mca's predictions for them: the bodies
# of the release build's loops (GCC's -S of src/exp_lanes_avx2.cpp and exp_lanes_avx512.cpp
# with the release preset's flags; bench/loop_body.py), then the vector variants' hot path
# as a caller's loop of independent calls would run it (bench/loop_body.py --call), in cycles per
# element, with LLVM 14's Zen 3, Skylake-SP and Ice Lake server models and LLVM 19's Zen 4
# model.  Run from the source tree after the release preset is configured (cmake --preset
# release).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
[ -f "$build/build.ninja" ] || { echo "mca_loops.sh: configure the release preset first (cmake --preset release)" >&2; exit 2; }
for tool in llvm-mca-14 llvm-mca-19; do
  command -v "$tool" >/dev/null || { echo "mca_loops.sh: $tool missing (scripts/install-deps.sh bench)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for isa in avx2 avx512; do
  command=$(cd "$build" && ninja -t commands "CMakeFiles/expd.dir/src/exp_lanes_$isa.cpp.o" | tail -1)
  command=$(printf '%s' "$command" | sed -E "s/ -MD -MT [^ ]+ -MF [^ ]+//; s| -o [^ ]+| -o $work/$isa.s|; s/ -c / -S -c /")
  (cd "$build" && eval "$command")
done
# name, ISA, function, divisions per body, elements per body
loops=(
  "AVX2 tiles|avx2|_ZN11expd_detail20exp_array_avx2_tilesEmPKdS1_Pd|1|4"
  "AVX2 tiles, general scaling|avx2|_ZN11expd_detail28exp_array_avx2_tiles_generalEmPKdS1_Pd|1|4"
  "AVX2 registers, N = 6|avx2|_ZN11expd_detail26exp_array_avx2_registers_nILi6EEEvmPKdS2_Pd|6|24"
  "AVX2 registers, N = 2|avx2|_ZN11expd_detail26exp_array_avx2_registers_nILi2EEEvmPKdS2_Pd|2|8"
  "AVX-512 tiles|avx512|_ZN11expd_detail22exp_array_avx512_tilesEmPKdS1_Pd|1|8"
  "AVX-512 tiles, general scaling|avx512|_ZN11expd_detail30exp_array_avx512_tiles_generalEmPKdS1_Pd|1|8"
  "AVX-512 registers, N = 3|avx512|_ZN11expd_detail28exp_array_avx512_registers_nILi3EEEvmPKdS2_Pd|3|24"
  "AVX-512 registers, N = 4|avx512|_ZN11expd_detail28exp_array_avx512_registers_nILi4EEEvmPKdS2_Pd|4|32"
)
# The vector variants' hot path (bench/loop_body.py --call): name, ISA, function, register, elements
calls=(
  "_ZGVdN4vv___exp__D, hot path per call|avx2|_ZN11expd_detail14exp_lanes_avx2EDv4_dS0_|ymm|4"
  "_ZGVeN8vv___exp__D, hot path per call|avx512|_ZN11expd_detail16exp_lanes_avx512EDv8_dS0_|zmm|8"
)
predict() {  # tool cpu body elements
  local out
  out=$("$1" -mcpu="$2" -iterations=300 "$3" 2>/dev/null) || { printf 'n/a'; return; }
  awk -v e="$4" '/^Total Cycles:/ { printf "%.2f", $3 / 300 / e }' <<<"$out"
}
for entry in "${loops[@]}"; do
  IFS='|' read -r name isa function divisions elements <<<"$entry"
  python3 bench/loop_body.py "$work/$isa.s" "$function" "$divisions" >"$work/$function.s"
done
echo "| loop | elements per body | instructions | multiply-class | add-class | div | round | integer, bitwise, shuffle | loads | stores | moves, control |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for entry in "${loops[@]}"; do
  IFS='|' read -r name isa function divisions elements <<<"$entry"
  python3 bench/loop_mix.py "$work/$function.s" "$name" "$elements"
done
echo
echo "| loop | instructions | znver3 | skylake-avx512 | icelake-server | znver4 (LLVM 19) |"
echo "|---|---:|---:|---:|---:|---:|"
for entry in "${loops[@]}"; do
  IFS='|' read -r name isa function divisions elements <<<"$entry"
  body="$work/$function.s"
  echo "| $name | $(grep -c . "$body") | $(predict llvm-mca-14 znver3 "$body" "$elements") |" \
       "$(predict llvm-mca-14 skylake-avx512 "$body" "$elements") | $(predict llvm-mca-14 icelake-server "$body" "$elements") |" \
       "$(predict llvm-mca-19 znver4 "$body" "$elements") |"
done
for entry in "${calls[@]}"; do
  IFS='|' read -r name isa function register elements <<<"$entry"
  body="$work/$function.s"
  python3 bench/loop_body.py --call "$work/$isa.s" "$function" "$register" >"$body"
  echo "| $name | $(grep -c . "$body") | $(predict llvm-mca-14 znver3 "$body" "$elements") |" \
       "$(predict llvm-mca-14 skylake-avx512 "$body" "$elements") | $(predict llvm-mca-14 icelake-server "$body" "$elements") |" \
       "$(predict llvm-mca-19 znver4 "$body" "$elements") |"
done
