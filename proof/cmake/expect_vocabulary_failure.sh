#!/usr/bin/env bash
# Runs the vocabularies' test of a record-test build whose VOCABULARY has a step unfused:
# it must fail, on a step that the vocabulary no longer rounds once.  Where this CPU
# cannot run the vocabulary the test skips it, and so does this.
#   expect_vocabulary_failure.sh PROGRAM VOCABULARY
set -uo pipefail
[ $# -eq 2 ] || { echo "expect_vocabulary_failure.sh: usage: expect_vocabulary_failure.sh PROGRAM VOCABULARY" >&2; exit 2; }
out="$("$1" --gtest_filter="StepsRecord/EveryVocabulary.*/$2" 2>&1)"
status=$?
if grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "skipped: this CPU does not run the $2 vocabulary"
  exit 0
fi
if [ "$status" -ne 0 ] && grep -q ', rounded once ' <<<"$out"; then
  grep -m 3 ', rounded once ' <<<"$out"
  echo "the $2 vocabulary with a step unfused fails, as it must"
  exit 0
fi
echo "$out"
echo "expect_vocabulary_failure.sh: the $2 vocabulary with a step unfused passed (status $status); it must fail" >&2
exit 1
