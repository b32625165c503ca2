#!/usr/bin/env bash
# Installs what is missing, builds Hollyvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/src/app/hollyvane ]; then
    exec build/src/app/hollyvane
fi
echo "Built the core; the desktop program is not part of this build yet."
