#!/usr/bin/env bash
# Instructions per call on 32-bit PowerPC, counted under qemu-ppc: every instruction is
# its own translation block (-singlestep) and each execution is logged (-d exec,nochain)
# with the symbol it belongs to.  The driver (count_instructions.c, linked statically
# against the library so that the log names the kernel's symbols) runs N and 2N calls;
# the difference divided by N removes the program's start and exit.
#   ppc_instructions_per_call.sh <driver> <N> [<most>]
# With <most>, exits 1 when __exp__D's own instructions per call exceed it.
set -euo pipefail

driver=$1 n=$2 most=${3:-}
[[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "ppc_instructions_per_call.sh: N must be a positive integer, not '$n'" >&2; exit 2; }
[[ -z "$most" || "$most" =~ ^[0-9]+$ ]] || { echo "ppc_instructions_per_call.sh: the most must be an integer, not '$most'" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions executed: all of them, and those in the kernel's own symbols.
trace() {  # <function> <calls>; prints "<total> <own>"
  qemu-ppc -L /usr/powerpc-linux-gnu -singlestep -d exec,nochain -D "$out/log" "$driver" "$1" "$2"
  awk '/^Trace / { total++; if ($NF ~ /^(__exp__D|_ZN11expd_detail|expd_detail::)/) own++ }
       END { printf "%d %d\n", total, own }' "$out/log"
}
per_call() { awk -v a="$1" -v b="$2" -v n="$n" 'BEGIN { printf "%.1f", (b - a) / n }'; }

read -r exp_d_total_1 exp_d_own_1 < <(trace exp_d "$n")
read -r exp_d_total_2 exp_d_own_2 < <(trace exp_d $((2 * n)))
read -r scalb_total_1 _ < <(trace scalb "$n")
read -r scalb_total_2 _ < <(trace scalb $((2 * n)))
read -r exp_total_1 _ < <(trace exp "$n")
read -r exp_total_2 _ < <(trace exp $((2 * n)))
[ "$exp_d_own_2" -gt "$exp_d_own_1" ] || { echo "ppc_instructions_per_call.sh: no instruction of __exp__D in the log" >&2; exit 1; }

own=$(per_call "$exp_d_own_1" "$exp_d_own_2")
echo "instructions per call on powerpc-linux-gnu (qemu-ppc -singlestep -d exec,nochain; $((2 * n)) calls minus $n)"
printf '  %-48s %s\n' "__exp__D's own instructions" "$own"
printf '  %-48s %s\n' "__exp__D call, with scalb and the driver's loop" "$(per_call "$exp_d_total_1" "$exp_d_total_2")"
printf '  %-48s %s\n' "scalb call, with the driver's loop" "$(per_call "$scalb_total_1" "$scalb_total_2")"
printf '  %-48s %s\n' "exp(x) call, with the driver's loop" "$(per_call "$exp_total_1" "$exp_total_2")"
if [ -n "$most" ] && awk -v own="$own" -v most="$most" 'BEGIN { exit !(own > most) }'; then
  echo "ppc_instructions_per_call.sh: __exp__D's own instructions per call, $own, exceed $most" >&2
  exit 1
fi
