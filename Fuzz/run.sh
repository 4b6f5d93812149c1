#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer; the
# code under test instrumented too) in a build folder of their own, then runs each target for
# SECONDS (default 60), starting from its kept seed corpus Fuzz/corpus/<target>.
#
#   Fuzz/run.sh [SECONDS]
#
# Each target prints how many inputs it ran and how many new corpus entries it kept. The inputs a
# run finds go to <build>/Fuzz/work/<target>; those that add coverage are then merged, the set
# minimised by libFuzzer's merge, into the kept corpus Fuzz/corpus/<target>, to be committed. A
# crash, leak or time-out leaves its input in <build>/Fuzz/artifacts/<target>/ and makes the script
# fail once every target has run.
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_JOBS (build jobs, default 2),
# FUZZ_TARGETS (the targets to run, default all), FUZZ_CC and FUZZ_CXX (default clang-14).
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="${FUZZ_CC:-clang-14}" \
    -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DPERCH_SANITIZE=ON -DPERCH_BUILD_FUZZ=ON -DPERCH_BUILD_TESTS=OFF
cmake --build "$build" --target fuzzers -j"${FUZZ_JOBS:-2}"

status=0
for target in ${FUZZ_TARGETS:-$(cat "$build/Fuzz/fuzzers.txt")}; do
    program="$build/Fuzz/$target"
    corpus="$root/Fuzz/corpus/$target"
    work="$build/Fuzz/work/$target"
    artifacts="$build/Fuzz/artifacts/$target/"
    log="$build/Fuzz/$target.log"
    rm -rf "$work"
    mkdir -p "$work" "$artifacts" "$corpus"
    # fuzz_<area>_<what> takes the dictionary of its area, when there is one.
    area=$(echo "$target" | cut -d_ -f2)
    dictionary="$root/Fuzz/dictionaries/$area.dict"
    set -- -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts"
    if [ -f "$dictionary" ]; then
        set -- "$@" -dict="$dictionary"
    fi
    echo "== $target, ${seconds} s"
    if ! "$program" "$@" -max_total_time="$seconds" -print_final_stats=1 "$work" "$corpus" \
        >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "== $target FAILED: see $artifacts and $log"
        status=1
        continue
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    before=$(find "$corpus" -type f | wc -l)
    "$program" "$@" -merge=1 "$corpus" "$work" >>"$log" 2>&1
    after=$(find "$corpus" -type f | wc -l)
    echo "== $target: ${executions:-?} inputs run, $((after - before)) new corpus entries kept" \
        "($after in Fuzz/corpus/$target)"
done
exit $status
