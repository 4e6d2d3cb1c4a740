#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, FUZZ=ON, in build-fuzz) and runs each for the given
# number of seconds (default 20) on a scratch copy of its corpus, so that the corpus in the
# repository does not grow. Fails if any target finds a crash, a leak, a descriptor left open or
# an input that runs longer than 10 seconds; what it found is kept in build-fuzz/findings/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
seconds=${1:-20}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz.sh [SECONDS PER TARGET]" >&2
    exit 2
fi

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
    -DFUZZ=ON >/dev/null
targets=(simulator_fuzz store_image_fuzz lumtrace_fuzz vellumscan_fuzz)
cmake --build "$build" --target "${targets[@]}" fuzz_input_test -j "$jobs"

# The fuzzers run as whoever runs this script, root in CI: the names a fuzz input gives its
# files must stay confined to the fuzzer's own directory before any fuzzer starts.
"$build/tests/fuzz/fuzz_input_test" --gtest_brief=1

# Longest input per target: a command file with its tape and library; a whole store image
# (8192 pairs need at least 32768 bytes); a name list with its tapes.
declare -A max_len=([simulator_fuzz]=4096 [store_image_fuzz]=49152 [lumtrace_fuzz]=4096
    [vellumscan_fuzz]=4096)

# Leaks count as findings here, whatever the caller's sanitizer settings.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The fuzzers' working directories on a file system in memory where there is one: every input
# writes its files, and making files on a disk's file system costs more than the run itself.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    scratch=$(mktemp -d -p /dev/shm)
else
    scratch=$(mktemp -d)
fi
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "${targets[@]}"; do
    work="$scratch/$target"
    mkdir -p "$work/corpus" "$work/tmp"
    cp "$root/tests/fuzz/corpus/$target/"* "$work/corpus/"
    echo "== $target, ${seconds}s"
    if TMPDIR="$work/tmp" "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -max_len="${max_len[$target]}" -artifact_prefix="$work/" -print_final_stats=1 \
        "$work/corpus" >"$work/log" 2>&1; then
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$work/log" || true
    else
        status=1
        tail -n 60 "$work/log"
        mkdir -p "$build/findings"
        cp "$work/log" "$build/findings/$target.log"
        find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' \) -exec cp {} "$build/findings/" \;
        echo "== $target FAILED: its log and findings are in $build/findings/"
    fi
done
exit $status
