#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the program keeps its files. Beside the program only when its folder is one user's own:
# owned by the user who runs it, who is not root, and not writable by its group or others.
# Otherwise (a system-wide install, a shared folder, any program that root runs) in the user's
# data folder: $XDG_DATA_HOME/hollyvane, else ~/.local/share/hollyvane, made 0700 also when it
# existed with another mode. Run as root, the cases of another user run as "nobody" (setpriv).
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
mkdir "$work/home" "$work/app" "$work/shared"
cp "$exe" "$work/app/hollyvane"
cp "$exe" "$work/shared/hollyvane"
chmod 775 "$work/shared" # writable by its group
if [[ $(id -u) -eq 0 ]]; then
    chown nobody:nogroup "$work/home" "$work/shared"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    chmod 555 "$work/app"
    as_user=()
fi

# Starts the program in the folder given, as the user ("user") or as whoever runs the test
# ("self"), with the given environment; waits until its profile file is made in the folder
# expected (then the program waits in its first dialog), and checks that folder and that nothing
# was made beside the program.
check() {
    local expected=$1 app=$2 runner=()
    [[ $3 == user ]] && runner=("${as_user[@]}")
    shift 3
    (cd / && exec "${runner[@]}" env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen "$@" "$app/hollyvane") \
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
    [[ -z $(ls -A "$app" | grep -v '^hollyvane$') ]] || fail "files beside the program: $(ls "$app")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

# A folder the user cannot write, or does not own.
check "$work/home/.local/share/hollyvane" "$work/app" user HOME="$work/home"
[[ $(stat -c %U "$work/home/.local/share/hollyvane") == $(stat -c %U "$work/home") ]] || fail "owner"
# XDG_DATA_HOME, with a data folder that exists readable by all: it is made private.
mkdir -p "$work/home/data/hollyvane"
chmod 755 "$work/home/data/hollyvane"
[[ $(id -u) -ne 0 ]] || chown -R nobody:nogroup "$work/home/data"
check "$work/home/data/hollyvane" "$work/app" user HOME="$work/home" XDG_DATA_HOME="$work/home/data"
# A folder of the user's that its group can write.
rm "$work/home/.local/share/hollyvane/hollyvane.ini"
check "$work/home/.local/share/hollyvane" "$work/shared" user HOME="$work/home"
# Root, in root's own folder (as /usr/bin): root's data folder, never beside the program.
if [[ $(id -u) -eq 0 ]]; then
    mkdir "$work/root" "$work/root-app"
    cp "$exe" "$work/root-app/hollyvane"
    check "$work/root/.local/share/hollyvane" "$work/root-app" self HOME="$work/root"
fi
echo "data folder ok"
