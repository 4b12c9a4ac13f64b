#!/bin/sh
# Builds the libFuzzer targets with clang and runs each of them, side by side,
# for the given number of seconds (default 60). Each target starts from its
# seed corpus in fuzz/corpus/<target>/; what it finds on the way is kept in the
# build folder. Exits non-zero when a target crashed; the crashing input is
# left in the build folder as crash-*.
#
#   tools/fuzz.sh [seconds]        build folder: $BUILD_FUZZ or build-fuzz/,
#                                  parallel jobs: $JOBS or all processors
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${BUILD_FUZZ:-$here/build-fuzz}
targets="componentdata unpackstream previewserver"

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    # shellcheck disable=SC2086
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" $generator \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOVERLUX_BUILD_FUZZ=ON
fi
for t in $targets; do
    cmake --build "$build" --target "fuzz_$t" -j"${JOBS:-$(nproc)}"
done

status=0
pids=""
for t in $targets; do
    work="$build/fuzz-work/$t"
    mkdir -p "$work/corpus" "$work/tmp"
    (
        cd "$work"
        # The component's temporary files go to a folder of this run's own.
        TMPDIR="$work/tmp" "$build/fuzz/fuzz_$t" \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -dict="$here/fuzz/$t.dict" "$work/corpus" "$here/fuzz/corpus/$t" >"$work/log.txt" 2>&1
    ) &
    pids="$pids $!"
done
for pid in $pids; do
    wait "$pid" || status=1
done

for t in $targets; do
    work="$build/fuzz-work/$t"
    echo "== fuzz_$t =="
    grep -E "^(#[0-9]+ +DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY|crash-|leak-|timeout-|oom-" \
        "$work/log.txt" || true
    echo "corpus: $(ls "$work/corpus" | wc -l) inputs; log: $work/log.txt"
done
exit $status
