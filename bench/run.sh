#!/usr/bin/env bash
# Builds the Release tree and runs the benchmarks: the simulator's instruction rates and, where
# valgrind is installed, its host instructions per simulated instruction on six workloads;
# the plotter's paper with and without a picture file; Lumtrace's tape throughput; and both tape
# tools on a 100 MB random tape.
#   bench/run.sh [--processor | --web] [RUNS]
#     --processor   only the simulator's figures
#     --web         only the alu workload, in the web page in headless Chromium (built into
#                   build-web) against the native program
#     RUNS          timed runs per workload, the median is shown (default 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
processor_only=false
web=false
if [[ ${1:-} == --processor ]]; then
    processor_only=true
    shift
elif [[ ${1:-} == --web ]]; then
    web=true
    shift
fi
runs=${1:-5}
if [[ ! $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/run.sh [--processor | --web] [RUNS]" >&2
    exit 2
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
if $web; then
    cmake --build "$build" --target processor_throughput -j "$(nproc)" >/dev/null
    bash "$root/scripts/web.sh" --build-only >/dev/null
    [[ -d "$root/tests/web/node_modules" ]] ||
        (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
    exec node "$root/bench/web_throughput.mjs" "$build/bench/processor_throughput" \
        "$build/simulator/Quenmark-NT" "$runs" alu
fi
targets=(processor_throughput)
$processor_only || targets+=(plot_throughput lumtrace_throughput random_tape)
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null
"$build/bench/processor_throughput" "$runs"
$processor_only && exit 0
echo
"$build/bench/plot_throughput" "$runs"
echo
"$build/bench/lumtrace_throughput"
echo
"$build/bench/random_tape"
