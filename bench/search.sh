#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds hv_bench_search (Release, into build-bench/) and times the search over the window's
# list one key at a time, at 10,000 titles (or the sizes in HV_SEARCH_SIZES), three runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/build.sh hv_bench_search
for entries in ${HV_SEARCH_SIZES:-10000}; do
    for run in 1 2 3; do
        build-bench/bench/hv_bench_search "$entries" 2>/dev/null
    done
done
