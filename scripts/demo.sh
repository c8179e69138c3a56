#!/usr/bin/env bash
# The main job: builds everything, evaluates __exp__D on a few inputs and runs an accuracy
# sweep of 10^6 random inputs against MPFR on all cores.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Building the library, the expd tool and the tests (release preset, build/release)"
bash scripts/install-deps.sh build
# The build's own messages (among them which optional parts, such as the benchmarks, are
# left out) go to a log, shown only when the build fails.
mkdir -p build
log=build/demo-build.log
expd=./build/release/tools/expd
if ! { cmake --preset release && cmake --build --preset release; } >"$log" 2>&1 || [ ! -x "$expd" ]; then
  tail -n 40 "$log" >&2
  echo "demo: the build failed or did not make $expd; the whole log is $log" >&2
  exit 1
fi

echo "== e, 1/e, ln2 as head + tail, a tail below ulp(x), the edges of the range"
# -- ends the options: the values may start with '-'.
"$expd" eval -- 1 0   -1 0   0x1.62e42fefa39efp-1 0x1.abc9e3b39803fp-56   700 0x1p-50 \
                709.782712893384 0   -745 0   800 -200   -inf 0   nan 0

echo "== accuracy against MPFR"
"$expd" accuracy --samples 1000000
