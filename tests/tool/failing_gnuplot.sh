#!/bin/sh
# A stand-in gnuplot that passes the start-up check, then fails drawing with a message
# that names its files by their full (private) paths, as gnuplot's warnings do.
grep -q "set output" "$2" || exit 0
echo "\"$2\" line 3: warning: Skipping data file $4 with no valid points" >&2
echo "\"$2\" line 9: cannot open $3" >&2
exit 1
