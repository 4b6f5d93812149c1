#!/bin/sh
# Runs every benchmark program built in BUILD/bench, keeping each one's results as JSON in
# BUILD/bench-results, then prints the gap table (Bench/gap-table.py): each measured path beside
# its floor, their ratio and its goal. Each program starts its own private buses and ends every
# process it starts before it returns.
set -eu
build=${1:-build-bench}
results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
status=0
for program in "$build"/bench/*; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "== $name"
    "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json || status=1
done
echo "== the gap: each path beside its floor"
python3 "$(dirname "$0")/gap-table.py" "$results"
exit $status
