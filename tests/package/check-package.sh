#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a built tree and checks it: its files, its control fields and
# computed dependencies, the stripped and hardened program, the copyright file, the AppStream
# file (appstreamcli --pedantic), the menu entry (desktop-file-validate without a hint), the
# manual pages, no address of a home page the project does not have, and lintian -I --pedantic
# with no error and no hardening or copyright tag.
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
    "-rwxr-xr-x root/root ./usr/bin/hollyvane-cli" \
    "-rw-r--r-- root/root ./usr/lib/x86_64-linux-gnu/hollyvane-cli/hollyvane-cli-clip.so" \
    "-rw-r--r-- root/root ./usr/share/man/man1/hollyvane-cli.1.gz" \
    "-rw-r--r-- root/root ./usr/share/bash-completion/completions/hollyvane-cli" \
    "-rw-r--r-- root/root ./usr/share/applications/hollyvane.desktop" \
    "-rw-r--r-- root/root ./usr/share/metainfo/org.hollyvane.hollyvane.metainfo.xml" \
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/hollyvane.png" \
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/hollyvane.svg" \
    "-rw-r--r-- root/root ./usr/share/man/man1/hollyvane.1.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/hollyvane/copyright" \
    "-rw-r--r-- root/root ./usr/share/doc/hollyvane/changelog.gz"; do
    grep -qxF -- "$entry" "$work/contents" || fail "missing: $entry"
done
! grep -q 'lib/hollyvane' "$work/contents" || fail "the per-user layout is in the package"

dpkg-deb -f "$deb" Package Version Architecture Section Recommends >"$work/fields"
[[ $(cat "$work/fields") == "Package: hollyvane
Version: $version
Architecture: amd64
Section: utils
Recommends: bash-completion, diceware" ]] || fail "control fields: $(cat "$work/fields")"
# The project has no home page: the package names none.
[[ -z $(dpkg-deb -f "$deb" Homepage) ]] || fail "Homepage: $(dpkg-deb -f "$deb" Homepage)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libsodium23 liboath0 libzbar0 libqrencode4 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
for name in hollyvane hollyvane-cli; do
    program=$work/root/usr/bin/$name
    readelf -SW "$program" >"$work/sections"
    for section in .symtab .debug_info .comment; do
        ! grep -qF " $section " "$work/sections" || fail "$name keeps its $section section"
    done
    readelf -hldW "$program" >"$work/elf"
    grep -Eq 'Type: +DYN' "$work/elf" || fail "$name is not a position-independent executable"
    grep -q GNU_RELRO "$work/elf" || fail "$name has no RELRO segment"
    grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' "$work/elf" || fail "$name does not bind at once"
    readelf --dyn-syms -W "$program" >"$work/symbols"
    grep -q __stack_chk_fail "$work/symbols" || fail "$name has no stack protector"
done

copyright=$work/root/usr/share/doc/hollyvane/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "the copyright file does not name GPL-3.0-or-later"
changes=$(zcat "$work/root/usr/share/doc/hollyvane/changelog.gz" | sed -n 1p)
[[ $changes == "hollyvane ($version) unstable; urgency=medium" ]] || fail "the change log begins with $changes"

metainfo=$work/root/usr/share/metainfo/org.hollyvane.hollyvane.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate"
for tag in '<project_license>GPL-3.0-or-later</project_license>' "<release version=\"$version\""; do
    grep -qF -- "$tag" "$metainfo" || fail "the AppStream file lacks $tag"
done
! grep -Eq '<url|<screenshot' "$metainfo" || fail "the AppStream file names an address the project does not have"
hints=$(desktop-file-validate "$work/root/usr/share/applications/hollyvane.desktop" 2>&1) &&
    [[ -z $hints ]] || fail "desktop-file-validate: $hints"
grep -qx 'Exec=hollyvane' "$work/root/usr/share/applications/hollyvane.desktop" || fail "Exec"
man_file=$work/root/usr/share/man/man1/hollyvane.1.gz
man_page=$(zcat "$man_file")
for section in "EXIT STATUS" FILES KEYS ENVIRONMENT SECURITY; do
    grep -qx ".SH $section" <<<"$man_page" || fail "the manual page has no $section"
done
for page in hollyvane hollyvane-cli; do
    ! zgrep -q '^\.UR' "$work/root/usr/share/man/man1/$page.1.gz" || fail "$page.1 names an address"
    man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $man_warnings ]] || fail "man reports on $page.1: $man_warnings"
done
bash -n "$work/root/usr/share/bash-completion/completions/hollyvane-cli" || fail "the completion is not bash"

lintian --no-cfg -I --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
if grep -Eq '^E: |^[EWIPX]: [^ ]+: [^ ]*(hardening|copyright)' "$work/lintian.log"; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors, or hardening or copyright tags"
fi
cat "$work/lintian.log"
echo "package ok"
