#!/usr/bin/env bash
# End-to-end check of the real setup.exe under Wine: from the distribution folder (setup.exe
# beside data\) it installs into a game folder with scripts of its own, window by window with
# real clicks from xdotool, and the installed kordex.exe then starts in the game's Mods folder.
#
#   setup_e2e.sh <distribution folder> <wine> [screenshot folder]
#
# WINEPREFIX must name a prefix made already. Exit 77 (skipped) without the X tools.
set -euo pipefail

dist=$(realpath "$1")
wine=$2
shots=${3:-}
failure_shot=setup-failure
. "$(dirname "$0")/wine_e2e_lib.sh"
visible() { xdotool search --all --onlyvisible --name "$1" | head -n 1; }
# A click at the centre of a control placed in twips (15 to a pixel) in a window's client area.
click_control() {
    local window=$1 left=$2 top=$3 width=$4 height=$5
    xdotool mousemove --window "$window" $(((left + width / 2) / 15)) $(((top + height / 2) / 15))
    sleep 0.2
    xdotool click 1
}

# A game with scripts of its own and no switcher yet.
game=$work/game
for folder in bf1942 xpack1 xpack2; do
    mkdir -p "$game/Mods/$folder"
    printf 'rem the game'"'"'s own %s\r\n' "$folder" >"$game/Mods/$folder/init.con"
done
cp -r "$dist" "$work/dist"

if ! kordex_start_desktop "$work" 1024x768x24 "" --edge top --align right --widthtype pixel \
    --width 48 --height 32 --transparent false --tint 0x444444 --SetDockType true; then
    kordex_stop_desktop
    sleep 1
    kordex_start_desktop "$work" 1024x768x24 "" --edge top --align right --widthtype pixel \
        --width 48 --height 32 --transparent false --tint 0x444444 --SetDockType true ||
        fail "the desktop did not start"
fi
"$wineserver" -k 2>/dev/null || true
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
game_path=$("$wine" winepath -w "$game" 2>/dev/null | tr -d '\r')
[[ -n $game_path ]] || fail "no Windows path for $game"

(cd "$work/dist" && exec "$wine" "$work/dist/setup.exe") >"$work/setup.log" 2>&1 &
setup_pid=$!
pids+=("$setup_pid")

# Form1: the game folder typed into Text1 (120, 600, 5535 x 285), then "OK".
wait_for 40 visible '^Form1$' || fail "setup's first window did not appear"
form1=$(visible '^Form1$')
sleep 0.5

# Browse (Command3), moved, closed with its Cancel and opened again, comes back where it was.
open_browse() {
    click_control "$form1" 120 1080 1095 375
    wait_for 10 visible '^Browse$' || fail "Browse did not open"
    browse=$(visible '^Browse$')
}
close_browse() {
    click_control "$browse" 1200 3000 855 495
    wait_for 10 bash -c "! xdotool search --all --onlyvisible --name '^Browse\$' | grep -q ." ||
        fail "Cancel did not close Browse"
}
open_browse
xdotool windowmove --sync "$browse" 100 200
wait_for 5 kordex_same_place "$browse" "100 200" ||
    fail "Browse did not move to 100,200: $(kordex_window_place "$browse")"
moved_to=$(kordex_window_place "$browse")
close_browse
open_browse
wait_for 5 kordex_same_place "$browse" "$moved_to" ||
    fail "Browse was at $moved_to when it was closed, opened again at $(kordex_window_place "$browse")"
close_browse
echo "Browse moved, closed and opened again: at $moved_to as before"
click_control "$form1" 120 600 5535 285
xdotool key End shift+Home BackSpace
xdotool type --delay 20 "$game_path"
sleep 0.3
shot setup-form1
click_control "$form1" 3840 1560 975 375
echo "Form1: the game folder $game_path"

wait_for 15 visible '^Copying FIles$' || fail "the copy window did not follow OK"
copying=$(visible '^Copying FIles$')
sleep 0.3
shot setup-copy
click_control "$copying" 1920 600 615 375
wait_for 20 visible '^Done$' || fail "the finish window did not follow Copy"
done_window=$(visible '^Done$')
sleep 0.3
shot setup-done
mods=$game/Mods
cmp -s "$mods/kordex.exe" "$dist/data/kordex.exe" || fail "kordex.exe was not installed"
for set in pure un; do
    cmp -s "$mods/cons/${set}bf.con" "$mods/bf1942/init.con" ||
        fail "cons/${set}bf.con does not start as the game's own script"
done
cmp -s "$mods/cons/stat.inf" "$dist/data/stat.inf" || fail "stat.inf was not installed"
cmp -s "$mods/cons/settings.ini" "$dist/data/settings.ini" || fail "settings.ini was not installed"
[[ -f $mods/readme.txt ]] || fail "the readme was not installed"
click_control "$done_window" 2880 1080 1095 495
wait_for 15 bash -c "! kill -0 $setup_pid" || fail "Finish did not end setup.exe"
echo "Copy installed the switcher, its files and both sets; Finish ended setup"

# The installed switcher starts in the game's Mods folder: no game folder is stored yet.
(cd "$mods" && exec "$wine" "$mods/kordex.exe") >"$work/kordex.log" 2>&1 &
pids+=($!)
wait_for 40 visible '^Choose Directory$' || fail "the installed kordex.exe did not start"
dialog=$(visible '^Choose Directory$')
click_control "$dialog" 1320 3000 975 375
wait_for 15 visible '^TK$' || fail "the installed kordex.exe showed no window after Cancel"
echo "the installed kordex.exe starts in the Mods folder"
