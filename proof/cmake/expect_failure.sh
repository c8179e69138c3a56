#!/usr/bin/env bash
# Runs a command that must fail: a non-zero status, and its error output one line
# matching REGEX (an extended regular expression).  A negative test of the proof,
# whose control is the same command on the real inputs.
#   expect_failure.sh REGEX COMMAND [ARGUMENT]...
set -uo pipefail
[ $# -ge 2 ] || { echo "expect_failure.sh: usage: expect_failure.sh REGEX COMMAND [ARGUMENT]..." >&2; exit 2; }
regex="$1"
shift
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
"$@" > /dev/null 2> "$err"
status=$?
last="$(cat "$err")"
if [ "$status" -eq 0 ]; then
  echo "expect_failure.sh: '$*' passed; it must fail with /$regex/" >&2
  exit 1
fi
if [ "$(wc -l < "$err")" -ne 1 ] || ! grep -Eq -- "$regex" <<<"$last"; then
  echo "expect_failure.sh: '$*' failed (status $status), but not with one line matching /$regex/:" >&2
  cat "$err" >&2
  exit 1
fi
echo "failed as it must (status $status): $last"
