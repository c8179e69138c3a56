#!/bin/sh
# The test programs' launcher under wine64: wine64-run.sh WINESERVER WINE64 PROGRAM [ARGS...]
#
# Without a server running, each wine process starts the prefix's wine server and the
# server stops a few seconds after its last client: with the tests' programs starting and
# ending side by side, a program may start while the server is going away (a test run
# under load once saw a program end at once, without output).  The launcher first asks
# for a server that stays 30 seconds after its last client; if one is running already,
# wineserver says so and exits, and that is fine.  A new server also gets the prefix's own
# processes started at once, by wineboot, with no pipe of the caller: started by the
# test's program instead, they would hold its output open until the server ends.  A lock
# makes the programs that start meanwhile wait for wineboot (flock -o: the lock is not
# handed down to the server or the prefix's processes).
wineserver=$1
wine64=$2
shift 2
mkdir -p "$WINEPREFIX"
flock -o "$WINEPREFIX/.launch-lock" sh -c 'if "$1" -p30; then "$2" wineboot; fi' sh "$wineserver" "$wine64" \
    </dev/null >/dev/null 2>&1
exec "$wine64" "$@"
