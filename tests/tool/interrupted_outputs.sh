#!/usr/bin/env bash
# A file that existed, written in place and then interrupted, is left empty: 0 bytes, and
# no hole of NUL bytes with rows after it (rows written after the cleanup emptied it would
# make one).  Each way of naming the file (its own name, a symbolic link, a name of
# NAME_MAX bytes) is stopped by SIGTERM and by SIGINT at two delays; sizes are read as
# bytes, not as text.
#   interrupted_outputs.sh EXPD WORK_DIR
set -euo pipefail
tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
long=$(printf 'n%.0s' $(seq 251)).csv
fail=0 runs=0
for how in own symbolic long; do
  for signal in TERM INT; do
    for delay in 1 1.7; do
      rm -rf run && mkdir run && cd run
      case $how in
      own) name=a.csv target=a.csv ;;
      symbolic) name=a.csv target=data.csv && ln -s data.csv a.csv ;;
      long) name=$long target=$long ;;
      esac
      echo old > "$target"
      status=0
      timeout -s "$signal" "$delay" "$tool" accuracy --samples 1e9 --threads 2 --csv "$name" > /dev/null 2> err.txt ||
        status=$?
      runs=$((runs + 1))
      bytes=$(stat -c %s "$target")
      what="$how name, SIG$signal after $delay s"
      [ "$status" -eq 124 ] || { echo "FAIL ($what): exit status $status, expected 124 (timeout)"; fail=1; }
      grep -qx "expd: stopped by SIG$signal" err.txt || { echo "FAIL ($what): stderr: $(head -c 200 err.txt)"; fail=1; }
      [ "$bytes" -eq 0 ] || { echo "FAIL ($what): the file holds $bytes bytes, expected 0"; fail=1; }
      [ "$how" != symbolic ] || [ -L a.csv ] || { echo "FAIL ($what): a.csv is no longer a symbolic link"; fail=1; }
      left=$(ls -A | grep -v -x -F -e "$target" -e a.csv -e err.txt || true)
      [ -z "$left" ] || { echo "FAIL ($what): left behind: $left"; fail=1; }
      cd ..
    done
  done
done
[ "$fail" -eq 0 ] && echo "$runs interrupted runs: every existing output left empty (0 bytes)"
exit "$fail"
