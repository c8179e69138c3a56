#!/usr/bin/env bash
# Runs the reduction's binary64 test with the hypotheses the proof gives the model: for
# each class of src/exp_error_bounds.h, prove.sh --reduction-bounds to nearest and in a
# directed mode (reduction.sollya has one form for the three), written to a file that the
# test reads (EXPD_REDUCTION_BOUNDS) and checks against every run of k.
#   reduction_with_bounds.sh TEST PROVE BOUNDS_HEADER [prove.sh options]...
set -euo pipefail
[ $# -ge 3 ] || { echo "reduction_with_bounds.sh: usage: reduction_with_bounds.sh TEST PROVE BOUNDS_HEADER [OPTION]..." >&2; exit 2; }
test_program="$1" prove="$2" header="$3"
shift 3
bounds="$(mktemp)"
trap 'rm -f "$bounds"' EXIT
classes=$(sed -n 's/^[ \t]*{[ \t]*\([^, \t]*\)[ \t]*,.*},.*$/\1/p' "$header")
[ -n "$classes" ] || { echo "reduction_with_bounds.sh: no {tail_max, ...} entries in $header" >&2; exit 1; }
for tail in $classes; do
  for mode in nearest upward; do
    line=$(bash "$prove" "$@" --rounding "$mode" --reduction-bounds "$tail")
    echo "$mode $tail $line" >> "$bounds"
    [ "$mode" = upward ] && { echo "downward $tail $line"; echo "toward_zero $tail $line"; } >> "$bounds"
  done
done
EXPD_REDUCTION_BOUNDS="$bounds" "$test_program"
