#!/usr/bin/env bash
# SIGINT while gnuplot draws: expd exits with the SIGINT status, gnuplot is gone and its
# scratch directory too.  A stand-in gnuplot passes the start-up check, then records its
# process id and sleeps where the real one would draw.
#   interrupted_plot.sh EXPD WORK_DIR
set -euo pipefail
set -m  # a background job keeps SIGINT (without job control the shell would ignore it there)
tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work/bin" "$work/tmp"
cat > "$work/bin/gnuplot" <<'SCRIPT'
#!/bin/sh
grep -q "set output" "$2" || exit 0
echo $$ > "$(dirname "$0")/gnuplot.pid"
exec sleep 60
SCRIPT
chmod +x "$work/bin/gnuplot"
cd "$work"
PATH="$work/bin:$PATH" TMPDIR="$work/tmp" "$tool" accuracy --samples 2000 --search-steps=50 --threads 2 \
  --plot out.png > stdout.txt 2> stderr.txt &
expd_pid=$!
for _ in $(seq 200); do [ -s bin/gnuplot.pid ] && break; sleep 0.1; done
[ -s bin/gnuplot.pid ] || { echo "FAIL: gnuplot was never started"; kill "$expd_pid"; exit 1; }
kill -INT "$expd_pid"
status=0
wait "$expd_pid" || status=$?
gnuplot_pid=$(cat bin/gnuplot.pid)
fail=0
[ "$status" -eq 130 ] || { echo "FAIL: exit status $status, expected 130 (SIGINT)"; fail=1; }
if kill -0 "$gnuplot_pid" 2>/dev/null; then echo "FAIL: gnuplot ($gnuplot_pid) still runs"; kill "$gnuplot_pid"; fail=1; fi
left=$(ls -A tmp)
[ -z "$left" ] || { echo "FAIL: left in TMPDIR: $left"; fail=1; }
[ ! -e out.png ] || { echo "FAIL: out.png written"; fail=1; }
leftover=$(ls -A | grep -v -x -e bin -e tmp -e stdout.txt -e stderr.txt || true)
[ -z "$leftover" ] || { echo "FAIL: left in the working directory: $leftover"; fail=1; }
grep -qx "expd: stopped by SIGINT" stderr.txt || { echo "FAIL: stderr: $(cat stderr.txt)"; fail=1; }
[ "$fail" -eq 0 ] && echo "interrupted plot: status 130, gnuplot killed, nothing left"
exit "$fail"
