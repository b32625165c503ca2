#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that Hollyvane needs, when any is missing. Quiet when everything
# is there. "run" installs only what building and running it need (scripts/run.sh and
# scripts/install.sh); without it, also what its tests, benchmarks and package need.
# Usage: scripts/setup.sh [run]
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins qt6-wayland weston libsodium-dev libzxcvbn-dev
    liboath-dev libzbar-dev libqrencode-dev
    libxdo-dev libxcb1-dev libxcb-keysyms1-dev libx11-dev libxtst-dev libxkbcommon-dev
    fonts-wine fonts-dejavu-core diceware
)
if [[ ${1:-} != run ]]; then
    packages+=(
        xvfb xauth openbox xdotool wmctrl x11-utils x11-xkb-utils xclip imagemagick desktop-file-utils
        clang libclang-rt-14-dev libbenchmark-dev hyperfine
        dbus-daemon python3-nacl
        orca speech-dispatcher at-spi2-core
        dpkg-dev lintian appstream
        keepassxc qrencode wl-clipboard
        syncthing curl
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
