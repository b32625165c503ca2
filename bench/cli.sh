#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# hollyvane-cli ls on 50,000 entries, beside keepassxc-cli ls on the same entries when
# keepassxc-cli is installed. Both vaults are made from one generated list: hollyvane-cli imports
# it as CSV, keepassxc-cli as KeePass XML. hollyvane-cli is timed on the vault as the import
# makes it (sealed: its key derived with Argon2id at every opening) and in the Windows format.
# Every run includes the start of the process and the reading of the password from a pipe.
# Usage: bench/cli.sh [ENTRIES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
entries=${1:-50000}
runs=${2:-5}

bash bench/build.sh hollyvane-cli
cli=$PWD/build-bench/src/cli/hollyvane-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
master=bench-pass1
awk -v n="$entries" 'BEGIN {
    print "Title,Link,User name,Password,Notes"
    for (i = 0; i < n; i++) printf "Site %06d,https://site%d.example,user%d,pw-%d-secret,note %d\n", i, i, i, i, i
}' >"$work/entries.csv"
printf '%s\n%s\n' "$master" "$master" | "$cli" --profile "$work/hollyvane.ini" import "$work/entries.csv" --format csv

# The median of the runs, in milliseconds.
median() {
    local times=() start end
    for ((r = 0; r < runs; r++)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

ls_hollyvane() { printf '%s\n' "$master" | "$cli" --profile "$work/hollyvane.ini" ls; }
lines=$(ls_hollyvane | wc -l)
[[ $lines == "$entries" ]] || { echo "hollyvane-cli ls listed $lines entries" >&2; exit 1; }
sealed=$(median ls_hollyvane)
echo "hollyvane-cli ls, $entries entries, sealed: $sealed ms (median of $runs)"
printf '%s\n' "$master" | "$cli" --profile "$work/hollyvane.ini" unseal
ours=$(median ls_hollyvane)
echo "hollyvane-cli ls, $entries entries, Windows format: $ours ms (median of $runs)"

if ! command -v keepassxc-cli >/dev/null; then
    echo "keepassxc-cli is not installed: no comparison"
    exit 0
fi
awk -v n="$entries" 'BEGIN {
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KeePassFile><Root><Group><Name>Root</Name>"
    for (i = 0; i < n; i++)
        printf "<Entry><UUID>%s</UUID><String><Key>Title</Key><Value>Site %06d</Value></String>" \
               "<String><Key>URL</Key><Value>https://site%d.example</Value></String>" \
               "<String><Key>UserName</Key><Value>user%d</Value></String>" \
               "<String><Key>Password</Key><Value>pw-%d-secret</Value></String></Entry>\n", \
               sprintf("%022dAA==", i), i, i, i, i
    print "</Group></Root></KeePassFile>"
}' >"$work/entries.xml"
printf '%s\n%s\n' "$master" "$master" | keepassxc-cli import -q -p "$work/entries.xml" "$work/peer.kdbx" >/dev/null
ls_keepassxc() { printf '%s\n' "$master" | keepassxc-cli ls -q -R -f "$work/peer.kdbx"; }
theirs=$(median ls_keepassxc)
echo "keepassxc-cli ls -R -f, $entries entries: $theirs ms (median of $runs)"
for format in sealed ours; do
    awk -v a="$theirs" -v b="${!format}" -v f="$format" \
        'BEGIN { printf "hollyvane-cli (%s) is %.1f times as fast\n", f == "ours" ? "Windows format" : f, a / (b > 0 ? b : 1) }'
done
