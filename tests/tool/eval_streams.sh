#!/usr/bin/env bash
# `expd eval -` answers each line as soon as it is read: with its input still open, the
# answer to the first pair arrives (its output is a pipe, not a terminal).
#   eval_streams.sh EXPD
set -euo pipefail
coproc EXPD { "$1" eval -; }
echo "1 0" >&"${EXPD[1]}"
answer=""
for _ in 1 2 3 4 5 6; do
  IFS= read -r -t 10 line <&"${EXPD[0]}" || { echo "FAIL: no answer within 10 s while the input is open"; exit 1; }
  answer+="$line"$'\n'
done
exec {EXPD[1]}>&-
wait "$EXPD_PID" || true
if [[ "$answer" != *"result   0x1.5bf0a8b14576ap+1"* ]]; then
  echo "FAIL: unexpected answer:"; printf '%s' "$answer"; exit 1
fi
echo "answered before the input ended"
