#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the named targets of the benchmarks' Release build, in build-bench/.
# Usage: bash bench/build.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build-bench "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DHV_BUILD_BENCH=ON -DHV_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target "$@" >/dev/null
