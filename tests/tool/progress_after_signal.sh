#!/usr/bin/env bash
# On a terminal, SIGINT during a run: "expd: stopped by SIGINT" is the last thing written,
# on a line of its own; no progress line is drawn after it.  The run is repeated at
# several delays (the bar is redrawn every 200 ms).  script(1) gives the tool a terminal.
#   progress_after_signal.sh EXPD WORK_DIR
set -euo pipefail
tool=$1 work=$2
command -v script > /dev/null || { echo "SKIPPED: script(1) (util-linux) is not installed"; exit 0; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail=0
for delay in 0.9 1.0 1.1 1.2 1.3 1.4; do
  # The tool runs in the foreground of a shell (a background job would ignore SIGINT).
  script -qec "sh -c '(sleep $delay; kill -INT \$\$) & exec \"\$0\" accuracy --samples 1e9 --threads 2 > /dev/null' '$tool'" \
    /dev/null > terminal.txt || true
  text=$(tr -d '\r' < terminal.txt)
  grep -q '\[#*\.*\]' <<< "$text" || { echo "FAIL (after $delay s): no progress line was drawn: $(head -c 300 terminal.txt | od -c | head -5)"; fail=1; }
  after=${text##*expd: stopped by SIGINT}
  if [ "$after" = "$text" ]; then
    echo "FAIL (after $delay s): no 'expd: stopped by SIGINT': $(tail -c 200 terminal.txt | od -c | tail -5)"
    fail=1
  elif [ -n "$after" ]; then
    echo "FAIL (after $delay s): written after the message: $(printf %s "$after" | od -c | head -5)"
    fail=1
  fi
  # The message starts a clean line: the bar before it was erased.
  grep -q $'\e\[Kexpd: stopped by SIGINT' terminal.txt || { echo "FAIL (after $delay s): the bar was not erased before the message"; fail=1; }
done
[ "$fail" -eq 0 ] && echo "6 interrupted runs on a terminal: the message is the last line"
exit "$fail"
