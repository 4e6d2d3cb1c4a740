#!/usr/bin/env bash
# Builds the Release tree and runs the benchmarks: the simulator's instruction rates and, where
# valgrind is installed, its host instructions per simulated instruction on six workloads;
# the plotter's paper with and without a picture file; Lumtrace's tape throughput; and both tape
# tools on a 100 MB random tape.
#   bench/run.sh [--processor] [RUNS]
#     --processor   only the simulator's figures
#     RUNS          timed runs per workload, the median is shown (default 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
processor_only=false
if [[ ${1:-} == --processor ]]; then
    processor_only=true
    shift
fi
runs=${1:-5}
if [[ ! $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/run.sh [--processor] [RUNS]" >&2
    exit 2
fi
targets=(processor_throughput)
$processor_only || targets+=(plot_throughput lumtrace_throughput random_tape)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null
"$build/bench/processor_throughput" "$runs"
$processor_only && exit 0
echo
"$build/bench/plot_throughput" "$runs"
echo
"$build/bench/lumtrace_throughput"
echo
"$build/bench/random_tape"
