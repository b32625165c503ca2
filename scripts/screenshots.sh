#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots, docs/password-dialog.png, docs/main-window.png, docs/menu.png,
# docs/generated-password.png, docs/search.png and docs/unlock-dialog.png, from the
# built program (build/src/app/hollyvane, or under HV_BUILD_DIR; built with scripts/build.sh
# when missing) on a virtual X display with a window manager: a copy of the program in a
# temporary folder, a new password, a few made-up entries, one of them picked. Every process
# it starts ends with it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exe=${HV_BUILD_DIR:-build}/src/app/hollyvane
[[ -x $exe ]] || bash scripts/build.sh
for tool in Xvfb openbox setxkbmap xdotool wmctrl import xprop xwininfo qrencode display; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

password=maple8harbor-cobalt-tide # typed twice into the masked boxes of the new password

work=$(mktemp -d "${TMPDIR:-/tmp}/hollyvane-shots.XXXXXX")
xvfb='' wm='' app=''
stop() {
    local pid
    for pid in $app $wm $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT

# A free display: the server picks the number and writes it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config # the window's own settings: none yet
mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_DATA_HOME=$work/data # the copy's files, wherever its folder sends them
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A layout with é and è (on AltGr): xdotool loses a character the layout lacks.
setxkbmap -layout us -variant altgr-intl
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# The id of the visible window with exactly this caption.
wait_window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "no window \"$1\"" >&2
    return 1
}

# A window with its frame: the client area's place on the screen (xwininfo; xdotool counts the
# frame twice) widened by the frame extents that the window manager reports.
shoot() {
    local id=$1 out=$2 x y w h left=0 right=0 top=0 bottom=0
    x=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p')
    h=$(xwininfo -id "$id" | sed -n 's/^ *Height: *//p')
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,) || true
    import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" +repage "$out"
}

click() { # window, x, y in its client area
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.2
}
type_text() {
    # Typed fast, a character on AltGr may reach the window before the AltGr key does.
    local delay=15
    [[ $1 == *[![:ascii:]]* ]] && delay=150
    xdotool type --delay "$delay" -- "$1"
}

cp "$exe" "$work/hollyvane"
(cd "$work" && exec ./hollyvane >"$work/hollyvane.log" 2>&1) &
app=$!

# No password yet: set one.
id=$(wait_window Warning)
xdotool windowactivate --sync "$id"
sleep 0.3
xdotool key Return
id=$(wait_window "Enter New Password")
xdotool windowactivate --sync "$id"
type_text "$password" # the focus starts in the first box; Tab goes on to Repeat
xdotool key Tab
type_text "$password"
sleep 1 # the strength bar follows on the dialog's next tick
mkdir -p docs
xdotool mousemove 1023 767
shoot "$id" docs/password-dialog.png
xdotool key Return

# A few made-up entries. Ctrl+N starts a new entry in the title; Alt+L, Alt+N and Alt+P go to
# the link, the user name and the password, a click to the notes; Ctrl+S saves.
main=$(wait_window Hollyvane)
xdotool windowactivate --sync "$main"
sleep 0.5
entries=(
    "Example Bank|https://bank.example.com|jane.doe|rain-Velvet7|Card ends in 0000\nPIN is not stored here"
    "Example Mail|https://mail.example.com|jane.doe@example.com|tulip-Orbit-42|"
    "Forum at example.org|https://forum.example.org|jdoe_sample|n0t-a-real-pass|Nickname: Sample Jane"
    "Example Shop|https://shop.example.net|jane.doe|paper-Kite-9|Order history only"
    "Library card 14|https://library.example.org|jd-reader|cedar-Lamp-3|"
    "Library card 105|https://branch.library.example.org|jd-reader2|maple-Drum-8|"
    "Cloud storage, family plan|https://cloud.example.com|jane.doe@example.com|quartz-Ferry-5|"
    "Café Crème loyalty card|https://cafe.example.com|janed|olive-Tide-6|"
)
for entry in "${entries[@]}"; do
    IFS='|' read -r title link name pass notes <<<"$entry"
    xdotool key ctrl+n
    type_text "$title"
    for field in "alt+l|$link" "alt+n|$name" "alt+p|$pass"; do
        xdotool key "${field%%|*}"
        type_text "${field#*|}"
    done
    click "$main" 440 220 # the notes
    first=1
    while IFS= read -r line; do
        ((first)) || xdotool key Return
        first=0
        [[ -z $line ]] || type_text "$line"
    done < <(printf '%b\n' "$notes")
    xdotool key ctrl+s
    sleep 0.2
done

# Pick the first entry of the list, then take the window away from the mouse.
click "$main" 100 33
xdotool mousemove 1023 767
sleep 0.5
shoot "$main" docs/main-window.png

# The menu at the top right (F10): every command with its key.
xdotool key F10
sleep 0.5
shoot "$main" docs/menu.png
xdotool key Escape

# The die beside the eye puts a new password into the field and shows it.
click "$main" 532 154
xdotool mousemove 1023 767
sleep 0.5
shoot "$main" docs/generated-password.png
xdotool key ctrl+s # kept, so that Enter in the search below loads its entry without a question
sleep 0.3

# A larger window with a search in use: the list shows the titles with every word typed.
xdotool windowsize "$main" 820 560
sleep 0.5
xdotool key ctrl+f
type_text "card"
sleep 0.3
xdotool key Return
xdotool mousemove 1023 767
sleep 0.5
shoot "$main" docs/search.png

# The café's key as a QR code on the screen, as its site shows it, read with Ctrl+Shift+Q: the
# picked entry (the search's first, Café Crème loyalty card) gains the key's line in its notes,
# and its code shows under the password.
qrencode -s 3 -o "$work/key.png" "otpauth://totp/Cafe%20Creme:janed?secret=JBSWY3DPEHPK3PXP&issuer=Cafe%20Creme"
xdotool windowmove "$main" 0 0 # the QR code in the corner, clear of the window on top
display -title "Key to scan" -geometry +860+600 "$work/key.png" &
viewer=$!
wait_window "Key to scan" >/dev/null
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key ctrl+shift+q
kill "$viewer"
wait "$viewer" 2>/dev/null || true
xdotool mousemove 1023 767
sleep 0.5
shoot "$main" docs/one-time-code.png

# Close the window the way its close box does (the entry saved first, so that nothing asks);
# the program ends with 0.
xdotool key ctrl+s
sleep 0.3
close_main() {
    wmctrl -i -c "$main" || true
    for _ in $(seq 50); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
}
close_main

# The next start asks for the password, naming the vault it opens.
(cd "$work" && exec ./hollyvane >>"$work/hollyvane.log" 2>&1) &
app=$!
id=$(wait_window "Enter Password")
xdotool windowactivate --sync "$id"
type_text "$password"
sleep 0.6 # the box turns green on the dialog's next tick
xdotool mousemove 1023 767
shoot "$id" docs/unlock-dialog.png
xdotool key Return
main=$(wait_window Hollyvane)
close_main
echo "Wrote $root/docs/password-dialog.png, $root/docs/main-window.png, $root/docs/menu.png," \
    "$root/docs/generated-password.png, $root/docs/search.png, $root/docs/one-time-code.png and" \
    "$root/docs/unlock-dialog.png"
