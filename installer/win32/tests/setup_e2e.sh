#!/usr/bin/env bash
# End-to-end check of the real setup.exe under Wine: from the distribution folder (setup.exe
# beside data\) it installs into a game folder with scripts of its own, window by window with
# real clicks from xdotool. The game's uninstall entry in the registry names its folder, and the
# first window's text box must start with it. After the copy the Start menu holds the shortcut
# "Torvane Switcher" to the installed kordex.exe, starting in the game's Mods folder, and the
# switcher started through it finds its files.
#
#   setup_e2e.sh <distribution folder> <wine> [screenshot folder]
#
# WINEPREFIX must name a prefix made already. Exit 77 (skipped) without the X tools.
set -euo pipefail

dist=$(realpath "$1")
wine=$2
shots=${3:-}
failure_shot=setup-failure
window_layout=$dist/../test-tools/window_layout.exe
shell_link_info=$dist/../test-tools/shell_link_info.exe
. "$(dirname "$0")/../../../ui/win32/testing/wine_e2e_lib.sh"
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
# No Mono or Gecko prompts, and no menu entries of Wine's own for the shortcut setup makes.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
game_path=$("$wine" winepath -w "$game" 2>/dev/null | tr -d '\r')
[[ -n $game_path ]] || fail "no Windows path for $game"

# The game's uninstall entry, as its installer writes it (32-bit view), naming the game folder;
# removed again when the test ends, before the Wine server goes.
uninstall_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kordex e2e BF1942'
"$wine" reg add "$uninstall_entry" /v DisplayName /d "Battlefield 1942" /f >/dev/null 2>&1 &&
    "$wine" reg add "$uninstall_entry" /v InstallLocation /d "$game_path\\" /f >/dev/null 2>&1 ||
    fail "the game's uninstall entry could not be written"
trap '"$wine" reg delete "$uninstall_entry" /f >/dev/null 2>&1; cleanup' EXIT
# setup's shortcut, in the Start menu for all users; none there yet.
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
shortcut=$start_menu/Torvane\ Switcher.lnk
rm -f "$shortcut"

(cd "$work/dist" && exec "$wine" "$work/dist/setup.exe") >"$work/setup.log" 2>&1 &
setup_pid=$!
pids+=("$setup_pid")

# Form1: Text1 (120, 600, 5535 x 285) starts with the folder the uninstall entry names; "OK".
wait_for 40 visible '^Form1$' || fail "setup's first window did not appear"
form1=$(visible '^Form1$')
sleep 0.5
# Fpath as laid out in twips: Text1, Command1 "OK", Command2 "Cancel", Command3 "Browse", Label1.
check_layout Form1 "client 6030 1965
104 Edit 120 600 5535 285
101 Button 3840 1560 975 375
102 Button 4920 1560 975 375
103 Button 120 1080 1095 375
107 Static 240 120 3375 255"
# Browse (Command3) opens the folder browser; its Cancel (Command2) closes it.
open_browse() {
    click_control "$form1" 120 1080 1095 375
    wait_for 15 visible '^Browse$' || fail "Browse did not open the folder browser"
    browse=$(visible '^Browse$')
}
close_browse() {
    click_control "$browse" 1200 3000 855 495
    wait_for 10 bash -c "! xdotool search --all --onlyvisible --name '^Browse\$' | grep -q ." ||
        fail "the browser's Cancel did not close it"
}
# Browse as laid out in twips: Drive1, Dir1, Command1 "Ok", Command2 "Cancel", Label1.
open_browse
sleep 0.3
check_layout Browse "client 2430 3495
106 ComboBox 120 2640 2175 315
105 ListBox 120 960 2175 1665
101 Button 120 3000 855 495
102 Button 1200 3000 855 495
107 Static 240 240 2055 615"
# Moved, closed and opened again, it comes back where it was. (At 100, 500 it leaves Form1's
# buttons free.)
xdotool windowmove --sync "$browse" 100 500
wait_for 5 kordex_same_place "$browse" "100 500" ||
    fail "Browse did not move to 100,500: $(kordex_window_place "$browse")"
moved_to=$(kordex_window_place "$browse")
# Browse is modal: while it is shown Form1 is disabled, and a click on its OK (Command1) does
# nothing.
[[ $(state_of Form1 enabled) == 0 ]] || fail "Form1 is enabled while Browse is shown"
click_control "$form1" 3840 1560 975 375
sleep 0.5
[[ -z $(visible '^Copying FIles$') ]] && [[ -n $(visible '^Browse$') ]] ||
    fail "Form1's OK moved on while Browse was shown"
# Cancel (Command2), focused by the mouse without a click, is pressed by Return.
focus_by_mouse "$browse" 1200 3000 855 495
[[ -n $(visible '^Browse$') ]] || fail "the mouse on Cancel closed Browse without a click"
xdotool key Return
wait_for 10 bash -c "! xdotool search --all --onlyvisible --name '^Browse\$' | grep -q ." ||
    fail "Return did not press the focused Cancel"
# Hidden, it gives Form1 back its input, active again.
[[ $(state_of Form1 enabled) == 1 ]] || fail "Form1 stayed disabled after Browse was closed"
wait_for 5 is_active Form1 ||
    fail "Form1 is not active after Browse was closed: $("$wine" "$window_state" Form1)"
echo "Browse modal: Form1 disabled, its OK without effect; enabled and active again after"
open_browse
wait_for 5 kordex_same_place "$browse" "$moved_to" ||
    fail "Browse was at $moved_to when it was closed, opened again at $(kordex_window_place "$browse")"
close_browse
echo "Browse laid out as its table says; moved, closed and opened again: at $moved_to as before"
# Text1 holds the folder the uninstall entry names: OK without typing installs there.
sleep 0.3
shot setup-form1
# OK (Command1), focused by the mouse without a click, is pressed by Return.
focus_by_mouse "$form1" 3840 1560 975 375
[[ -z $(visible '^Copying FIles$') ]] || fail "the mouse on OK moved on without a click"
xdotool key Return
echo "Form1: OK (Return) with the text box as it started, $game_path"

wait_for 15 visible '^Copying FIles$' || fail "the copy window did not follow OK (Return)"
copying=$(visible '^Copying FIles$')
sleep 0.3
# Fcopy as laid out in twips: Label1, Label2 "Copying:", Label3, Command1 "Copy", Command2.
check_layout 'Copying FIles' "client 3360 1050
107 Static 120 120 4455 255
108 Static 120 480 615 255
109 Static 840 480 1095 255
101 Button 1920 600 615 375
102 Button 2640 600 615 375"
shot setup-copy
# It opens with the focus on Copy: Return at once copies.
[[ $(state_of 'Copying FIles' focus) == 101 ]] ||
    fail "Copy has no focus: $("$wine" "$window_state" 'Copying FIles')"
xdotool key Return
wait_for 20 visible '^Done$' || fail "the finish window did not follow Copy (Return)"
done_window=$(visible '^Done$')
sleep 0.3
# Ffinish as laid out in twips: Label1, Label2, Command1 "Finish".
check_layout Done "client 4005 1635
107 Static 240 120 3735 735
108 Static 240 720 3855 735
101 Button 2880 1080 1095 495"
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
# It opens with the focus on Finish: Return at once ends setup.
[[ $(state_of Done focus) == 101 ]] || fail "Finish has no focus: $("$wine" "$window_state" Done)"
xdotool key Return
wait_for 15 bash -c "! kill -0 $setup_pid" || fail "Finish (Return) did not end setup.exe"
echo "Return pressed Copy, which installed the switcher, its files and both sets into the" \
    "folder the registry names, and Finish"

# The Start menu's shortcut: the installed kordex.exe, started in the game's Mods folder.
[[ -f $shortcut ]] || fail "no shortcut $shortcut; shortcuts in the prefix: $(find \
    "$WINEPREFIX/drive_c" -name '*.lnk' 2>/dev/null | tr '\n' ' ')"
link=$("$wine" "$shell_link_info" "$("$wine" winepath -w "$shortcut" 2>/dev/null | tr -d '\r')" |
    tr -d '\r') || fail "shell_link_info.exe could not read $shortcut"
expected_link="target $game_path\\Mods\\kordex.exe
folder $game_path\\Mods"
[[ $(head -n 2 <<<"$link") == "$expected_link" ]] ||
    fail "the shortcut holds:
$link
expected:
$expected_link"
echo "the Start menu's shortcut \"Torvane Switcher\" starts kordex.exe in $game_path\\Mods"

# Started through it from another folder, the switcher finds its files: no game folder is
# stored yet, so it asks for one, and it says nothing of files it cannot find.
(cd "$work" && exec "$wine" start /unix "$shortcut") >"$work/kordex.log" 2>&1 &
pids+=($!)
wait_for 40 visible '^Choose Directory$' || fail "kordex.exe started through the shortcut did not start"
[[ -z $(visible '^Torvane switch$') ]] || fail "kordex.exe started through the shortcut said" \
    "it cannot find its files"
dialog=$(visible '^Choose Directory$')
click_control "$dialog" 1320 3000 975 375
wait_for 15 visible '^TK$' || fail "the installed kordex.exe showed no window after Cancel"
[[ -z $(visible '^Torvane switch$') ]] || fail "the installed kordex.exe showed a message"
echo "kordex.exe started through the shortcut finds its files in the Mods folder"

# The installed switcher, run as the player (it asks for no elevation), switches to the Torvane
# set setup installed and back to the game's own scripts, byte for byte.
grep -q 'level="asInvoker"' <(strings "$mods/kordex.exe") ||
    fail "the installed kordex.exe asks for elevation"
for set in torvane pure; do
    status=0
    (cd "$mods" && timeout 60 "$wine" "$mods/kordex.exe" /switch "$set") >/dev/null 2>&1 ||
        status=$?
    [[ $status == 0 ]] || fail "kordex.exe /switch $set after setup ended with $status"
    [[ $set == pure ]] && installed=purebf || installed=unbf
    cmp -s "$mods/bf1942/init.con" "$mods/cons/$installed.con" ||
        fail "/switch $set did not install cons/$installed.con"
done
cmp -s "$mods/bf1942/init.con" <(printf 'rem the game'"'"'s own bf1942\r\n') ||
    fail "the switch back did not bring back the game's own script byte for byte"
echo "the installed kordex.exe, as the player, switched to Torvane and back to the game's own"

# setup_again_to_copy <log name>: starts setup.exe again, presses OK on Form1 and Return on
# Copy; its process is $setup_pid.
setup_again_to_copy() {
    (cd "$work/dist" && exec "$wine" "$work/dist/setup.exe") >"$work/$1.log" 2>&1 &
    setup_pid=$!
    pids+=("$setup_pid")
    wait_for 40 visible '^Form1$' || fail "setup's first window did not appear again"
    click_control "$(visible '^Form1$')" 3840 1560 975 375
    wait_for 15 visible '^Copying FIles$' || fail "the copy window did not follow OK"
    xdotool key Return
}

# setup again while the switcher started above runs: Windows keeps a running program from being
# replaced, and the message says how to end it. Once it has ended, Copy again installs.
setup_again_to_copy setup-running
wait_for 20 visible '^Torvane Switcher Setup$' ||
    fail "no message when the running switcher could not be replaced"
message=$(texts_of 'Torvane Switcher Setup')
[[ $message == "Can't copy kordex.exe to "*'\Mods\kordex.exe: '*'. If the switcher is running, right-click its icon in the notification area, choose "exit", then press Copy again' ]] ||
    fail "the message does not say how to end the running switcher: $message"
shot setup-switcher-running
xdotool key Return
wait_for 10 bash -c "! xdotool search --all --onlyvisible --name '^Torvane Switcher Setup\$' | grep -q ." ||
    fail "OK did not close the message"
[[ -n $(visible '^Copying FIles$') ]] || fail "the copy window did not stay for another try"
"$wine" taskkill /f /im kordex.exe >/dev/null 2>&1 || true
wait_for 15 bash -c "! xdotool search --all --onlyvisible --name '^TK\$' | grep -q ." ||
    fail "the switcher started through the shortcut did not end"
click_control "$(visible '^Copying FIles$')" 1920 600 615 375
wait_for 20 visible '^Done$' || fail "Copy again, the switcher ended, did not finish"
xdotool key Return
wait_for 15 bash -c "! kill -0 $setup_pid" || fail "Finish did not end setup.exe"
echo "setup over a running switcher said how to end it, and Copy again installed once it had"

# A switch in the installed folder cut short just before its state file was replaced (the
# base game's script replaced, its record pending; RTR and SW are not ticked), then setup
# again, over it: setup ends that switch before it copies, so the state file it keeps names
# the scripts installed, and nothing is left beside the files.
cut_short=$dist/../test-tools/switch_cut_short.exe
status=0
(cd "$mods" && "$wine" "$cut_short" replace:2) >/dev/null 2>&1 || status=$?
[[ $status == 137 ]] || fail "the switch was not cut short: $status"
[[ -e $mods/cons/switch.rec ]] || fail "the switch cut short left no record"
cmp -s "$mods/bf1942/init.con" "$mods/cons/unbf.con" || fail "the switch cut short replaced nothing"
setup_again_to_copy setup-again
wait_for 20 visible '^Done$' || fail "the copy over a switch cut short did not finish: $(
    xdotool search --all --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ' ')"
xdotool key Return
wait_for 15 bash -c "! kill -0 $setup_pid" || fail "Finish did not end setup.exe"
state=$(od -An -c "$mods/cons/stat.inf" | tr -d ' ')
if [[ $state == 1* ]]; then installed=unbf; else installed=purebf; fi
cmp -s "$mods/bf1942/init.con" "$mods/cons/$installed.con" ||
    fail "the state file ($state) does not name the installed scripts"
[[ ! -e $mods/cons/switch.jnl ]] || fail "the journal is still there after setup"
left=$(cd "$mods" && find cons bf1942 xpack1 xpack2 -name '.*')
[[ -z $left ]] || fail "left beside the files after setup: $left"
echo "setup over a switch cut short ended it first: the state file ($state) names the scripts"
