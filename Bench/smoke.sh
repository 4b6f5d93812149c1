#!/bin/sh
# Runs one benchmark program as a smoke test: every benchmark once, for a single short iteration,
# rest periods of a second (PERCH_BENCH_SMOKE). Fails when the program fails, when a benchmark it
# lists is missing from its results or reports an error, or when a process it started outlives it.
# Its figures mean nothing; `make bench` gives them.
#
#   Bench/smoke.sh PROGRAM
set -eu

program=$1
results=$(mktemp)
listed=$(mktemp)
trap 'rm -f "$results" "$listed"' EXIT

# Every process the program starts inherits this mark in its environment, unless it clears it.
mark="PERCH_BENCH_SMOKE_RUN=$$-$(date +%s%N)"

"$program" --benchmark_list_tests=true >"$listed"
status=0
env PERCH_BENCH_SMOKE=1 "$mark" "$program" --benchmark_min_time=0 \
    --benchmark_out="$results" --benchmark_out_format=json || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAILED: $program ended with status $status"
    exit 1
fi

while IFS= read -r name; do
    if ! grep -qF "\"name\": \"$name\"," "$results"; then
        echo "FAILED: $name did not run"
        status=1
    fi
done <"$listed"
if grep -q '"error_occurred": true' "$results"; then
    echo "FAILED: a benchmark reported an error:"
    grep '"error_message"' "$results"
    status=1
fi

# The processes left behind: any that still carry the mark.
for environ in /proc/[0-9]*/environ; do
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "$mark"; then
        pid=$(basename "$(dirname "$environ")")
        echo "FAILED: process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) outlived the benchmark"
        kill "$pid" 2>/dev/null || true
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "$(wc -l <"$listed") benchmarks ran"
exit "$status"
