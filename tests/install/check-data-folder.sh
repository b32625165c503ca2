#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A program in a folder its user cannot write (as in a system-wide install) keeps its files in
# the user's data folder: $XDG_DATA_HOME/hollyvane, else ~/.local/share/hollyvane, made 0700.
# Root writes everywhere, so as root the program runs as the user "nobody" (setpriv); as any
# other user it runs as that user from a folder made read-only.
# Usage: check-data-folder.sh <executable>
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/hollyvane-data.XXXXXX")
pid=
cleanup() {
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

chmod 755 "$work"
mkdir "$work/app" "$work/home"
cp "$exe" "$work/app/hollyvane"
if [[ $(id -u) -eq 0 ]]; then
    chown nobody:nogroup "$work/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    chmod 555 "$work/app"
    as_user=()
fi

# Starts the program with the given environment, waits until its profile file is made in the
# folder expected (then the program waits in its first dialog), and checks the folder.
check() {
    local expected=$1
    shift
    (cd / && exec "${as_user[@]}" env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen "$@" "$work/app/hollyvane") \
        >"$work/run.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [[ -f $expected/hollyvane.ini && -f $expected/hollyvane.lock ]] && break
        kill -0 "$pid" 2>/dev/null || { cat "$work/run.log" >&2; fail "the program ended early"; }
        sleep 0.1
    done
    [[ -f $expected/hollyvane.ini ]] || { cat "$work/run.log" >&2; fail "no hollyvane.ini in $expected"; }
    [[ -f $expected/hollyvane.lock ]] || fail "no hollyvane.lock in $expected"
    [[ $(stat -c %a "$expected") == 700 ]] || fail "$expected has mode $(stat -c %a "$expected")"
    [[ $(stat -c %U "$expected") == $(stat -c %U "$work/home") ]] || fail "$expected belongs to $(stat -c %U "$expected")"
    [[ -z $(ls -A "$work/app" | grep -v '^hollyvane$') ]] || fail "files beside the program: $(ls "$work/app")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

check "$work/home/.local/share/hollyvane" HOME="$work/home"
check "$work/home/data/hollyvane" HOME="$work/home" XDG_DATA_HOME="$work/home/data"
echo "data folder ok"
