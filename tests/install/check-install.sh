#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a built tree into a temporary prefix and checks the layout a desktop expects: the
# executable in <prefix>/lib/hollyvane/, a relative link to it in <prefix>/bin/, the icons,
# and a menu entry that starts the real executable. Then starts the program through the link
# (offscreen) and checks that its profile file is made beside the real executable, not the link:
# the install belongs to the user who runs it (as root, the install is given to "nobody", who
# runs it, since root's files never go beside a program).
# Usage: check-install.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/hollyvane-install.XXXXXX")
pid=
cleanup() {
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }

exe=$prefix/lib/hollyvane/hollyvane
link=$prefix/bin/hollyvane
entry=$prefix/share/applications/hollyvane.desktop
[[ -x $exe && ! -L $exe ]] || fail "no executable at $exe"
[[ -L $link ]] || fail "$link is not a symbolic link"
[[ $(readlink "$link") == ../lib/hollyvane/hollyvane ]] || fail "$link points at $(readlink "$link")"
[[ $(realpath "$link") == "$(realpath "$exe")" ]] || fail "$link does not reach $exe"
cmp -s "$prefix/share/icons/hicolor/256x256/apps/hollyvane.png" "$(dirname "$0")/../../src/app/icons/hollyvane-256.png" ||
    fail "256x256 icon"
cmp -s "$prefix/share/icons/hicolor/scalable/apps/hollyvane.svg" "$(dirname "$0")/../../src/app/icons/hollyvane.svg" ||
    fail "scalable icon"
[[ -f $entry ]] || fail "no menu entry"
grep -qx 'Name=Hollyvane' "$entry" || fail "Name"
grep -qx 'Icon=hollyvane' "$entry" || fail "Icon"
# The path holds a blank, so Exec quotes it.
grep -qxF "Exec=\"$exe\"" "$entry" || fail "Exec is $(grep '^Exec=' "$entry")"
grep -qxF "TryExec=$exe" "$entry" || fail "TryExec is $(grep '^TryExec=' "$entry")"
if command -v desktop-file-validate >/dev/null; then
    hints=$(desktop-file-validate "$entry" 2>&1) && [[ -z $hints ]] || fail "desktop-file-validate: $hints"
fi
grep -qxF "$entry" "$build/install_manifest.txt" || fail "menu entry missing from install_manifest.txt"

# Started through the link from another folder, the program makes hollyvane.ini at once (and
# then waits in its first dialog): beside the real executable.
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    chmod 755 "$work"
    chown -R nobody:nogroup "$prefix"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cd "$work"
"${as_user[@]}" env HOME="$work" QT_QPA_PLATFORM=offscreen "$link" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    [[ -f $prefix/lib/hollyvane/hollyvane.ini ]] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/run.log" >&2; fail "the program ended early"; }
    sleep 0.1
done
[[ -f $prefix/lib/hollyvane/hollyvane.ini ]] || fail "no hollyvane.ini beside the executable"
[[ ! -e $prefix/bin/hollyvane.ini && ! -e $work/hollyvane.ini ]] || fail "hollyvane.ini made beside the link"

# hollyvane-cli beside it, through its own link, on the same files; its manual page and completion.
[[ $(readlink "$prefix/bin/hollyvane-cli") == ../lib/hollyvane/hollyvane-cli ]] || fail "no link to hollyvane-cli"
[[ -f $prefix/lib/hollyvane/hollyvane-cli-clip.so ]] || fail "no clipboard module beside hollyvane-cli"
[[ -f $prefix/share/man/man1/hollyvane-cli.1.gz ]] || fail "no manual page of hollyvane-cli"
[[ -f $prefix/share/bash-completion/completions/hollyvane-cli ]] || fail "no completion of hollyvane-cli"
info=$("${as_user[@]}" env HOME="$work" "$prefix/bin/hollyvane-cli" info </dev/null) || fail "hollyvane-cli info: $info"
grep -qxF "Profile file: $prefix/lib/hollyvane/hollyvane.ini" <<<"$info" || fail "hollyvane-cli info: $info"
echo "install layout ok"
