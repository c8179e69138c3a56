#!/bin/sh
# The test programs' launcher under wine64: wine64-run.sh WINESERVER WINE64 PROGRAM [ARGS...]
#
# Without a server running, each wine process starts the prefix's wine server and the
# server stops a few seconds after its last client: with the tests' programs starting and
# ending side by side, a program may start while the server is going away (a test run
# under load once saw a program end at once, without output).  The launcher first asks
# for a server that stays 30 seconds after its last client; if one is running already,
# wineserver says so and exits, and that is fine.
wineserver=$1
wine64=$2
shift 2
"$wineserver" -p30 2>/dev/null
exec "$wine64" "$@"
