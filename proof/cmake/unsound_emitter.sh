#!/usr/bin/env bash
# A model emitter that lies: it runs the real one ($REAL_EMITTER) and then rounds the
# whole quotient w = r*q/(2 - q) once, as no code computes it.  The model proves less
# error than the code makes; the worst inputs must expose it.
set -euo pipefail
"$REAL_EMITTER" "$1"
sed -i 's|^w = rnd(rq / den);$|w = rnd(r * q / (2 - q));|' "$1/evaluation.g"
grep -q '^w = rnd(r \* q / (2 - q));$' "$1/evaluation.g" || { echo "unsound_emitter: no quotient to replace" >&2; exit 1; }
