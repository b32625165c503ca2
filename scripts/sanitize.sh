#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the unit and GUI tests there; any sanitizer report fails the run. Extra arguments go
# to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHV_SANITIZE=ON -DHV_BUILD_TESTS=ON >/dev/null
cmake --build build-asan -j2

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Qt leaves nothing behind at exit today. Should a Qt version leak in its own libraries, those
# leaks (and nothing of ours) go into scripts/lsan.supp, which is then used here.
if [[ -f $root/scripts/lsan.supp ]]; then
    export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
fi
ctest --test-dir build-asan -L 'unit|gui' --no-tests=error --output-on-failure -j2 "$@"
