#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, hollyvane_<version>_amd64.deb, into the current folder or into the
# folder given: a release build (hardened, without tests or benchmarks) in build-package/, or
# in the folder that HV_PACKAGE_BUILD_DIR names, then cpack. Extra arguments go to cmake.
# Install it with: sudo apt install ./hollyvane_<version>_amd64.deb
# Usage: scripts/package.sh [output folder [cmake arguments...]]
set -euo pipefail
out=$(realpath -m "${1:-$PWD}")
shift || true
cd "$(dirname "$0")/.."
build=${HV_PACKAGE_BUILD_DIR:-build-package}

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCH=OFF \
    -DHV_BUILD_FUZZ=OFF -DHV_SANITIZE=OFF "$@" >/dev/null
cmake --build "$build" -j2
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out"
rm -rf "$out/_CPack_Packages"
ls "$out"/hollyvane_*.deb
