#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer; the
# code under test instrumented too) in a build folder of their own, then runs each target for
# SECONDS (default 60), starting from its kept seed corpus Fuzz/corpus/<target>.
#
#   Fuzz/run.sh [SECONDS]
#
# Inputs the fuzzer finds go to <build>/Fuzz/work/<target>, never into the kept corpus. A crash,
# leak or time-out leaves its input in <build>/Fuzz/artifacts/<target>/ and makes the script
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
    work="$build/Fuzz/work/$target"
    artifacts="$build/Fuzz/artifacts/$target/"
    mkdir -p "$work" "$artifacts"
    # fuzz_<area>_<what> takes the dictionary of its area, when there is one.
    area=$(echo "$target" | cut -d_ -f2)
    dictionary="$root/Fuzz/dictionaries/$area.dict"
    set -- -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts"
    if [ -f "$dictionary" ]; then
        set -- "$@" -dict="$dictionary"
    fi
    echo "== $target, ${seconds} s"
    if ! "$build/Fuzz/$target" "$@" "$work" "$root/Fuzz/corpus/$target"; then
        echo "== $target FAILED: see $artifacts"
        status=1
    fi
done
exit $status
