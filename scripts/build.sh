#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (tests included), or into the folder that HV_BUILD_DIR
# names. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j2
