#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running Hollyvane need, builds it without its tests, installs it
# for the current user into ~/.local (scripts/install.sh) and starts the installed program,
# which keeps its files in ~/.local/lib/hollyvane/: removing a build folder leaves them alone.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "$HOME/.local")

bash scripts/install.sh "$prefix"
# Before, this script started the program in build/, which kept its vault there.
old=build/src/app
if [[ -f $old/hollyvane.ini && ! -e $prefix/lib/hollyvane/hollyvane.ini ]]; then
    echo "note: $old/ holds a vault from an earlier scripts/run.sh: move hollyvane.ini and hollyvane.dat" \
        "from there into $prefix/lib/hollyvane/ to keep it; removing build/ deletes it." >&2
fi
exec "$prefix/lib/hollyvane/hollyvane"
