#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Hollyvane (scripts/build.sh) and its Debian package, hollyvane_<version>_amd64.deb,
# into the current folder, or into the folder given.
# Install it with: sudo apt install ./hollyvane_<version>_amd64.deb
# Usage: scripts/package.sh [output folder]
set -euo pipefail
out=$(realpath -m "${1:-$PWD}")
cd "$(dirname "$0")/.."
build=${HV_BUILD_DIR:-build}

bash scripts/setup.sh
bash scripts/build.sh
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out"
rm -rf "$out/_CPack_Packages"
ls "$out"/hollyvane_*.deb
