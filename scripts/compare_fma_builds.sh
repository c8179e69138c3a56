#!/usr/bin/env bash
# Per call of __exp__D: each x86 preset's default library beside the same preset
# configured with -mfma, on this CPU (which must have FMA).  One timing program
# (scripts/time_exp_call.c) per target, linked with each library; the two are run
# alternately, ROUNDS times each, and the medians of their medians are printed.  With
# --array first, nanoseconds per element of __exp__D_array instead.
#
# Usage: bash scripts/compare_fma_builds.sh [--array] [ROUNDS] [PRESET...]   (default 7; i686 musl mingw)
set -euo pipefail
cd "$(dirname "$0")/.."

entry=""
if [ "${1:-}" = --array ]; then
  entry=array
  shift
fi
rounds=${1:-7}
shift || true
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(i686 musl mingw)
case $rounds in '' | *[!0-9]* | 0) echo "compare_fma_builds.sh: ROUNDS must be a positive integer" >&2; exit 2 ;; esac

# The program that runs a target's executable on this machine, as its toolchain file says.
runner() {  # <preset> <build dir>
  case $1 in
    i686) echo "/usr/i686-linux-gnu/lib/ld-linux.so.2 --inhibit-cache --library-path /usr/i686-linux-gnu/lib" ;;
    musl) echo "" ;;
    mingw) echo "env WINEPREFIX=$2/wineprefix WINEDEBUG=-all DISPLAY= /usr/lib/wine/wine64" ;;
    *) echo "compare_fma_builds.sh: no runner known for preset '$1'" >&2; return 2 ;;
  esac
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

configure_and_build() {  # <preset> <build dir> [cmake options...]
  local preset=$1 dir=$2
  shift 2
  cmake --preset "$preset" -B "$dir" -DBUILD_TESTING=OFF -DEXPD_BUILD_TOOLS=OFF -DEXPD_BUILD_BENCHMARKS=OFF \
    -DEXPD_INSTALL=OFF "$@" >/dev/null
  cmake --build "$dir" --target expd -j4 >/dev/null
}

printf '%-8s %16s %16s %10s\n' preset "default, ns" "-mfma, ns" ratio
[ -z "$entry" ] || echo "(per element of __exp__D_array)"
for preset in "${presets[@]}"; do
  base=build/fma-comparison/$preset
  configure_and_build "$preset" "$base/default"
  configure_and_build "$preset" "$base/mfma" -DCMAKE_C_FLAGS=-mfma -DCMAKE_CXX_FLAGS=-mfma
  cc=$(sed -n 's/^set(CMAKE_C_COMPILER "\(.*\)")$/\1/p' "$base"/default/CMakeFiles/*/CMakeCCompiler.cmake)
  [ -n "$cc" ] || { echo "compare_fma_builds.sh: no C compiler found in $base/default" >&2; exit 1; }
  link_static=""
  [ "$preset" = i686 ] || link_static=-static
  "$cc" -O2 -std=c99 -Iinclude -c scripts/time_exp_call.c -o "$base/time_exp_call.o"
  for v in default mfma; do
    "$cc" $link_static "$base/time_exp_call.o" "$base/$v/libexpd.a" -lm -o "$base/time_$v.exe"
  done
  run=$(runner "$preset" "$PWD/$base")
  : >"$base/default.txt"
  : >"$base/mfma.txt"
  for ((r = 0; r < rounds; ++r)); do
    for v in default mfma; do
      $run "$base/time_$v.exe" 21 $entry | tr -d '\r' >>"$base/$v.txt"
    done
  done
  d=$(median <"$base/default.txt")
  m=$(median <"$base/mfma.txt")
  printf '%-8s %16s %16s %10s\n' "$preset" "$d" "$m" "$(awk -v d="$d" -v m="$m" 'BEGIN { printf "%.2f", d / m }')"
done
