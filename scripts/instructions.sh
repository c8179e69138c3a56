#!/usr/bin/env bash
# Instructions per call under valgrind's callgrind, over one fixed workload: __exp__D
# (inclusive, and without its scalb call), scalb alone and the platform's exp.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh bench
cmake --preset release >/dev/null
cmake --build --preset release --target count_instructions >/dev/null
bin=./build/release/bench/count_instructions
n=100000
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Inclusive instruction count of the functions whose callgrind name matches a regex.
inclusive() {  # <callgrind file> <awk regex on the name part>
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v re="$2" '{ name = $0; sub(/^[ 0-9,]+\([ 0-9.%]+\) +/, "", name); sub(/ \[.*$/, "", name);
                      sub(/^[^:]*:/, "", name) } name ~ re && !found { gsub(",", "", $1); found = $1 } END { print found }'
}
per_call() { awk -v c="$1" -v n="$n" 'BEGIN { printf "%.1f", c / n }'; }

for fn in exp_d scalb exp; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$fn.out" "$bin" "$fn" "$n" >/dev/null 2>&1
done
kernel=$(inclusive "$out/exp_d.out" '^(expd_detail::exp_(hardware_fma|portable)\(double, double\)|__exp__D)$')
inner_scalb=$(inclusive "$out/exp_d.out" '^scalb$')
scalb=$(inclusive "$out/scalb.out" '^scalb$')
exp=$(inclusive "$out/exp.out" '^(exp|__exp)(@.*)?$')
for v in kernel inner_scalb scalb exp; do
  [ -n "${!v}" ] || { echo "instructions.sh: no callgrind count for $v" >&2; exit 1; }
done

echo "instructions per call (valgrind --tool=callgrind, $n calls, x over [-700, 700], small tails)"
printf '  %-36s %s\n' "__exp__D, with its scalb call" "$(per_call "$kernel")"
printf '  %-36s %s\n' "  of which scalb" "$(per_call "$inner_scalb")"
printf '  %-36s %s\n' "  __exp__D's own instructions" "$(per_call $((kernel - inner_scalb)))"
printf '  %-36s %s\n' "scalb alone" "$(per_call "$scalb")"
printf '  %-36s %s\n' "exp(x), the platform's" "$(per_call "$exp")"
