#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# hollyvane-cli check --breached on 1,000 entries against breach lists of 1,000,000 and
# 10,000,000 lines, beside keepassxc-cli analyze --hibp on the same entries and lists when
# keepassxc-cli is installed. The lists have the download's format (SHA-1 ordered by hash,
# HASH:COUNT, CRLF) and hold the hashes of every tenth entry's password among random ones.
# hollyvane-cli runs on the vault in the Windows format and sealed (its key derived with
# Argon2id at every opening). Every run includes the start of the process and the reading of the
# password from standard input (a file). Timed with hyperfine. Not part of CI's quick bench: the
# lists take about 0.7 GB in /tmp.
# Usage: bench/report.sh [ENTRIES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
entries=${1:-1000}
runs=${2:-10}
command -v hyperfine >/dev/null || { echo "hyperfine is missing: run scripts/setup.sh" >&2; exit 1; }

bash bench/build.sh hollyvane-cli
cli=$PWD/build-bench/src/cli/hollyvane-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
master=bench-pass1
password() { printf 'Pw-%06d-rotor-%d' "$1" "$(($1 * 7919 % 10007))"; }
awk -v n="$entries" 'BEGIN {
    print "Title,Link,User name,Password,Notes"
    for (i = 0; i < n; i++) printf "Site %06d,https://site%d.example,user%d,Pw-%06d-rotor-%d,\n", i, i, i, i, i * 7919 % 10007
}' >"$work/entries.csv"
printf '%s\n%s\n' "$master" "$master" | "$cli" --profile "$work/hollyvane.ini" import "$work/entries.csv" --format csv

# A breach list of $1 lines: random hashes spread over the whole range, in order, with the
# hashes of every tenth entry's password merged in.
for ((i = 0; i < entries; i += 10)); do password "$i" | tr -d '\n' | sha1sum | cut -c1-40 | tr a-f A-F; done |
    sort >"$work/breached.txt"
make_list() {
    python3 - "$1" "$work/breached.txt" >"$work/list-$1.txt" <<'EOF'
import random, sys
n = int(sys.argv[1])
known = [line.strip() for line in open(sys.argv[2])]
random.seed(n)
step = (1 << 160) // n
out = sys.stdout
pending = iter(sorted(known))
nxt = next(pending, None)
lines = []
for i in range(n - len(known)):
    h = '%040X' % (i * step + random.randrange(step))
    while nxt is not None and nxt < h:
        lines.append('%s:%d\r\n' % (nxt, 1000 + i))
        nxt = next(pending, None)
    lines.append('%s:%d\r\n' % (h, 1 + i % 97))
    if len(lines) >= 100000:
        out.write(''.join(lines))
        lines = []
while nxt is not None:
    lines.append('%s:7\r\n' % nxt)
    nxt = next(pending, None)
out.write(''.join(lines))
EOF
}
make_list 1000000
make_list 10000000
breached=$(wc -l <"$work/breached.txt")

# The median wall-clock time and the mean processor time (user + system) of the runs, in
# milliseconds, as "WALL CPU". hyperfine runs the command line after two runs that warm the
# caches and takes away its shell's own start, which a timing from the script's shell would add
# to every figure (about 10 to 25 ms here: as much as a short run itself).
measure() {
    hyperfine --style none --warmup 2 --runs "$runs" --ignore-failure --export-json "$work/run.json" "$1" >/dev/null
    python3 - "$work/run.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print("%d %d" % (round(r["median"] * 1000), round((r["user"] + r["system"]) * 1000)))
EOF
}
ms() { awk '{ printf "%s ms wall, %s ms processor", $1, $2 }' <<<"$1"; }

printf '%s\n' "$master" >"$work/master"
ours_line() { echo "'$cli' --profile '$work/hollyvane.ini' $1 <'$work/master'"; }
found=$("$cli" --profile "$work/hollyvane.ini" check --breached "$work/list-1000000.txt" <"$work/master" | grep -c ': breached: ' || true)
[[ $found == "$breached" ]] || { echo "hollyvane-cli check found $found breached, not $breached" >&2; exit 1; }
# The lists are read once before the runs, so every run finds them in the page cache.
cat "$work"/list-*.txt >/dev/null
declare -A ours
ours[sealed,1000000]=$(measure "$(ours_line "check --breached '$work/list-1000000.txt'")")
ours[sealed,10000000]=$(measure "$(ours_line "check --breached '$work/list-10000000.txt'")")
printf '%s\n' "$master" | "$cli" --profile "$work/hollyvane.ini" unseal
ours[windows,1000000]=$(measure "$(ours_line "check --breached '$work/list-1000000.txt'")")
ours[windows,10000000]=$(measure "$(ours_line "check --breached '$work/list-10000000.txt'")")
no_list=$(measure "$(ours_line check)")
open_only=$(measure "$(ours_line info)")
echo "load average at the start of the timing: $(cut -d' ' -f1-3 /proc/loadavg)"
for lines in 1000000 10000000; do
    echo "hollyvane-cli check --breached, $entries entries, $lines lines: sealed $(ms "${ours[sealed,$lines]}")," \
         "Windows format $(ms "${ours[windows,$lines]}") (median of $runs runs)"
done
echo "hollyvane-cli check without a breach list, Windows format: $(ms "$no_list")"
echo "hollyvane-cli info (opening only), Windows format: $(ms "$open_only")"

if ! command -v keepassxc-cli >/dev/null; then
    echo "keepassxc-cli is not installed: no comparison"
    exit 0
fi
awk -v n="$entries" 'BEGIN {
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KeePassFile><Root><Group><Name>Root</Name>"
    for (i = 0; i < n; i++)
        printf "<Entry><UUID>%s</UUID><String><Key>Title</Key><Value>Site %06d</Value></String>" \
               "<String><Key>Password</Key><Value>Pw-%06d-rotor-%d</Value></String></Entry>\n", \
               sprintf("%022dAA==", i), i, i, i * 7919 % 10007
    print "</Group></Root></KeePassFile>"
}' >"$work/entries.xml"
printf '%s\n%s\n' "$master" "$master" | keepassxc-cli import -q -p "$work/entries.xml" "$work/peer.kdbx" >/dev/null
theirs_line() { echo "keepassxc-cli $1 '$work/peer.kdbx' <'$work/master'"; }
theirs_found=$(keepassxc-cli analyze -q --hibp "$work/list-1000000.txt" "$work/peer.kdbx" <"$work/master" | grep -c 'Site ' || true)
[[ $theirs_found == "$breached" ]] || echo "keepassxc-cli analyze reported $theirs_found entries, not $breached" >&2
theirs=$(measure "$(theirs_line "analyze -q --hibp '$work/list-1000000.txt'")")
theirs_10m=$(measure "$(theirs_line "analyze -q --hibp '$work/list-10000000.txt'")")
peer_open=$(measure "$(theirs_line "ls -q")")
echo "keepassxc-cli analyze --hibp, $entries entries: 1000000 lines $(ms "$theirs"); 10000000 lines" \
     "$(ms "$theirs_10m") (median of $runs runs)"
echo "keepassxc-cli ls (opening only): $(ms "$peer_open")"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
for format in sealed windows; do
    awk -v a="$theirs" -v b="${ours[$format,1000000]}" -v f="$format" \
        'BEGIN { split(a, t, " "); split(b, o, " ")
                 printf "1,000,000 lines: hollyvane-cli (%s) takes %.3f of keepassxc-cli'\''s time (wall), %.3f (processor)\n", \
                        f == "windows" ? "Windows format" : f, o[1] / t[1], o[2] / t[2] }'
done
