#!/usr/bin/env bash
# Builds the Release tree and runs the benchmarks: the simulator's instruction rate on its
# workloads, Lumtrace's tape throughput, and both tape tools on a 100 MB random tape.
#   bench/run.sh [RUNS]     RUNS: runs per workload, the median is shown (default 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target processor_throughput lumtrace_throughput random_tape -j "$(nproc)" >/dev/null
"$build/bench/processor_throughput" "${1:-5}"
echo
"$build/bench/lumtrace_throughput"
echo
"$build/bench/random_tape"
