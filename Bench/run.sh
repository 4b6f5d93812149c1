#!/bin/sh
# Runs every benchmark program built in BUILD/bench, each under a private session bus.
set -eu
build=${1:-build-bench}
status=0
for program in "$build"/bench/*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    dbus-run-session -- "$program" || status=1
done
exit $status
