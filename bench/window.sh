#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds hv_bench_window (Release, into build-bench/) and measures the window at 10,000 and
# 100,000 entries, three runs each, and the empty window's footprint (0 entries). With
# HV_WINDOW_SEALED=1 the profile files are sealed (the unlock then includes Argon2id).
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/build.sh hv_bench_window
bench=build-bench/bench/hv_bench_window
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entries in ${HV_WINDOW_SIZES:-0 10000 100000}; do
    sealed=()
    [[ ${HV_WINDOW_SEALED:-0} == 1 ]] && sealed=(sealed)
    "$bench" generate "$entries" "$work" "${sealed[@]}"
    for run in 1 2 3; do
        "$bench" measure "$work" 2>/dev/null
        "$bench" generate "$entries" "$work" "${sealed[@]}" # the save added an entry: start again from the same file
    done
done
