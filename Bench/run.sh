#!/bin/sh
# Runs every benchmark program built in BUILD/bench. Each starts its own private buses and ends
# every process it starts before it returns.
set -eu
build=${1:-build-bench}
status=0
for program in "$build"/bench/*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" || status=1
done
exit $status
