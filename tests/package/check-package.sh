#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a built tree and checks it: its files, its control fields and
# computed dependencies, the AppStream file (appstreamcli), the menu entry, the manual page,
# and lintian with no errors.
# Usage: check-package.sh <build folder> <version>
set -euo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/hollyvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/hollyvane_${version}_amd64.deb
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work")"

dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' >"$work/contents"
for entry in \
    "-rwxr-xr-x root/root ./usr/bin/hollyvane" \
    "-rw-r--r-- root/root ./usr/share/applications/hollyvane.desktop" \
    "-rw-r--r-- root/root ./usr/share/metainfo/org.hollyvane.Hollyvane.metainfo.xml" \
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/hollyvane.png" \
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/hollyvane.svg" \
    "-rw-r--r-- root/root ./usr/share/man/man1/hollyvane.1.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/hollyvane/copyright" \
    "-rw-r--r-- root/root ./usr/share/doc/hollyvane/changelog.gz"; do
    grep -qxF -- "$entry" "$work/contents" || fail "missing: $entry"
done
! grep -q 'lib/hollyvane' "$work/contents" || fail "the per-user layout is in the package"

dpkg-deb -f "$deb" Package Version Architecture Section >"$work/fields"
[[ $(cat "$work/fields") == "Package: hollyvane
Version: $version
Architecture: amd64
Section: utils" ]] || fail "control fields: $(cat "$work/fields")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libsodium23 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.hollyvane.Hollyvane.metainfo.xml" ||
    fail "appstreamcli validate"
desktop-file-validate --no-hints "$work/root/usr/share/applications/hollyvane.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=hollyvane' "$work/root/usr/share/applications/hollyvane.desktop" || fail "Exec"
man_page=$(zcat "$work/root/usr/share/man/man1/hollyvane.1.gz")
for section in "EXIT STATUS" FILES KEYS; do
    grep -qx ".SH $section" <<<"$man_page" || fail "the manual page has no $section"
done
[[ -z $(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/hollyvane.1.gz" 2>&1 >/dev/null) ]] ||
    fail "man reports: $(man --warnings -l "$work/root/usr/share/man/man1/hollyvane.1.gz" 2>&1 >/dev/null)"

lintian --no-cfg "$deb" >"$work/lintian.log" 2>&1 || true
if grep -q '^E: ' "$work/lintian.log"; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors"
fi
cat "$work/lintian.log"
echo "package ok"
