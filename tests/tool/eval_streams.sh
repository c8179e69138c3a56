#!/usr/bin/env bash
# `expd eval -` answers each line as soon as it is read: with its input still open, the
# answer to the first pair arrives (its output is a pipe, not a terminal).  The tool reads
# and writes through two FIFOs, which this script holds open itself, so nothing depends on
# when the shell reaps the tool.
#   eval_streams.sh EXPD
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/in" "$dir/out"
"$1" eval - < "$dir/in" > "$dir/out" &
pid=$!
exec {to}> "$dir/in" {from}< "$dir/out"
echo "1 0" >&"$to"
answer=""
for _ in 1 2 3 4 5 6; do
  IFS= read -r -t 10 line <&"$from" || { echo "FAIL: no answer within 10 s while the input is open"; kill "$pid"; exit 1; }
  answer+="$line"$'\n'
done
exec {to}>&-
wait "$pid" || true
if [[ "$answer" != *"result   0x1.5bf0a8b14576ap+1"* ]]; then
  echo "FAIL: unexpected answer:"; printf '%s' "$answer"; exit 1
fi
echo "answered before the input ended"
