#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks (Release, into build-bench/) and runs hv_bench; every argument goes
# to hv_bench, e.g. --benchmark_filter=CatalogueLoad --benchmark_repetitions=5.
#   --quick   the smallest size once, briefly, the per-value passes sampled (for CI)
set -euo pipefail
cd "$(dirname "$0")/.."

args=()
for arg in "$@"; do
    if [[ $arg == --quick ]]; then
        export HV_BENCH_SAMPLE=50
        args+=(--benchmark_filter=/1000/ --benchmark_min_time=0.01 --benchmark_repetitions=1)
    else
        args+=("$arg")
    fi
done

bash bench/build.sh hv_bench
exec build-bench/bench/hv_bench "${args[@]}"
