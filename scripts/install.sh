#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Hollyvane without its tests (in build-run/, or in the folder that HV_RUN_BUILD_DIR
# names) and installs it for the current user: the executable in a folder of its own,
# <prefix>/lib/hollyvane/, where it keeps hollyvane.ini and hollyvane.dat; a link to it in
# <prefix>/bin/; its menu entry and icons under <prefix>/share/.
# Usage: scripts/install.sh [prefix]   (the prefix defaults to ~/.local)
set -euo pipefail
prefix=$(realpath -m "${1:-$HOME/.local}")
cd "$(dirname "$0")/.."
build=${HV_RUN_BUILD_DIR:-build-run}

bash scripts/setup.sh run
HV_BUILD_DIR=$build bash scripts/build.sh -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCH=OFF -DHV_BUILD_FUZZ=OFF
cmake --install "$build" --prefix "$prefix"

app=$prefix/lib/hollyvane
if [[ $(id -u) -eq 0 && $prefix != "$HOME"/* ]]; then
    echo "note: $app belongs to root; Hollyvane run by another user keeps its files in ~/.local/share/hollyvane/." >&2
fi
echo "Installed $app/hollyvane; start it from the application menu (Hollyvane) or as $prefix/bin/hollyvane."
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*) echo "note: $prefix/bin is not on PATH." >&2 ;;
esac
