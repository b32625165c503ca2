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
# The program on X11 (the end-to-end tests, or build-asan/src/app/hollyvane with these options)
# ends with leaks in libdbus (Qt's D-Bus thread) and fontconfig, none of them ours; they would
# turn every clean exit into exit code 1. scripts/lsan.supp suppresses exactly those two
# libraries, so any other leak, ours above all, still fails the run.
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
ctest --test-dir build-asan -L 'unit|gui' --no-tests=error --output-on-failure -j2 "$@"
