#!/usr/bin/env bash
# End-to-end check of the real kordex.exe under Wine in a real notification area: an X server
# (Xvfb), a window manager (openbox) and an XEmbed notification area (trayer), into which
# Wine's explorer.exe docks the program's icon. The player's clicks are real X events from
# xdotool.
#
#   kordex_e2e.sh <kordex.exe> <wine> [screenshot folder]
#
# WINEPREFIX must name a prefix made already (tools/windows-tests.sh makes it once per run).
# With a screenshot folder, the dialog, the window with its icon and the popup menu are saved
# there as PNGs. Exit 77 (skipped) when the X tools are not installed.
set -euo pipefail

kordex=$(realpath "$1")
wine=$2
shots=${3:-}
failure_shot=failure
window_layout=$(dirname "$kordex")/../test-tools/window_layout.exe
. "$(dirname "$0")/../../../ui/win32/testing/wine_e2e_lib.sh"

# The demo game with RTR ticked and no game folder stored: the dialog opens at start-up.
"$(dirname "$0")/../../../tools/make-demo-game.sh" "$work/game" >/dev/null
mods=$work/game/Mods
printf '010\r\n' >"$mods/cons/stat.inf"
cp "$mods/xpack2/init.con" "$work/xpack2.before"

# trayer must have a fixed width: with --widthtype request Wine's icon stays blank and cannot
# be clicked.
trayer_args=(--edge top --align right --widthtype pixel --width 48 --height 32
    --transparent false --tint 0x444444 --SetDockType true)
if ! kordex_start_desktop "$work" 1024x768x24 "" "${trayer_args[@]}"; then
    kordex_stop_desktop
    sleep 1
    kordex_start_desktop "$work" 1024x768x24 "" "${trayer_args[@]}" ||
        fail "the desktop with a notification area did not start"
fi
panel=$(xdotool search --name '^panel$' | head -n 1)
# A Wine server of this display's own: Wine's explorer.exe, which holds the icons, starts on it.
"$wineserver" -k 2>/dev/null || true
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Shown windows by caption. (xdotool search matches one pattern; with several conditions, such
# as --onlyvisible and --name, it needs --all.)
visible() { xdotool search --all --onlyvisible --name "$1" | head -n 1; }
# The icon's X window belongs to explorer.exe, under the notification area, not to kordex.exe.
icon_window() { xwininfo -tree -id "$panel" | awk '/"explorer.exe"/ {print $1; exit}'; }
# Whether the icon is in the notification area, or gone, looked at anew at each call: wait_for
# polls these (a "$(icon_window)" in its arguments would be read once, before the first poll).
icon_shown() { [[ -n $(icon_window) ]]; }
icon_gone() { [[ -z $(icon_window) ]]; }
# The popup menu: the program's one visible window without a caption.
popup_window() {
    local w
    for w in $(xdotool search --all --onlyvisible --classname '^kordex[.]exe$'); do
        [[ -z $(xdotool getwindowname "$w") ]] && { echo "$w"; return 0; }
    done
    return 1
}
click_icon() {
    xdotool mousemove --window "$icon" 10 12
    sleep 0.3
    xdotool click "$1"
}
# Clicks on a popup menu's entries always reach it; keys only with focus. Entry 1 is the set
# offered, the last one "&exit".
choose_from_menu() {
    local entry=$1 menu height y
    for attempt in 1 2 3; do
        click_icon 3
        if wait_for 5 popup_window; then
            menu=$(popup_window)
            height=$(xwininfo -id "$menu" | awk '/Height:/ {print $2}')
            if [[ $entry == first ]]; then y=10; else y=$((height - 10)); fi
            [[ -n $2 ]] && shot "$2"
            xdotool mousemove --window "$menu" 30 "$y" click 1
            return 0
        fi
        xdotool key Escape
    done
    fail "the popup menu did not open"
}

(cd "$mods" && exec "$wine" "$kordex") >"$work/kordex.log" 2>&1 &
kordex_pid=$!
pids+=("$kordex_pid")

# The first and last row of pixels of the directory list's selected entry, in the dialog's
# client area: the longest run of one colour other than the list's white down its column x = 27
# (Dir1: 360, 720, 1935 x 1890 twips, at 15 twips a pixel: x 24 to 152, y 48 to 173).
selected_row() {
    import -window "$dialog" "$work/dialog.png"
    convert "$work/dialog.png" -crop 1x126+27+48 txt:- | awk 'NR > 1 {
        split($1, at, /[,:]/)
        match($0, /#[0-9A-Fa-f]+/)
        colour = substr($0, RSTART, RLENGTH)
        if (colour == previous) { run++ } else { run = 1; start = at[2] }
        if (colour != "#FFFFFF" && run > best) { best = run; first = start; last = at[2] }
        previous = colour
    } END { if (best > 4) print first + 48, last + 48 }'
}

# "Choose Directory": its lists stand at the working folder, Mods. A double click on the entry
# above it enters the game's own folder, and Ok stores that.
wait_for 20 visible '^Choose Directory$' || fail "the Choose Directory dialog did not appear"
dialog=$(visible '^Choose Directory$')
sleep 0.5
shot choose-directory
# Form2 as laid out in twips: Drive1, Dir1, Command1 "Ok", Command2 "Cancel", Label1.
check_layout 'Choose Directory' "client 2700 3390
102 ComboBox 600 2640 1455 315
101 ListBox 360 720 1935 1890
103 Button 120 3000 975 375
104 Button 1320 3000 975 375
105 Static 120 0 2415 615"
read -r first last <<<"$(selected_row)"
[[ -n ${last:-} ]] || fail "the directory list shows no selected entry"
row_height=$((last - first + 1))
xdotool mousemove --window "$dialog" 60 $((first - row_height / 2)) click --repeat 2 --delay 100 1
sleep 0.5
# A click alone would only select the entry; the folder is entered only if Ok stores it.
# Command1 "Ok" (120, 3000, 975 x 375 twips), focused by the mouse without a click, is pressed
# by Return.
focus_by_mouse "$dialog" 120 3000 975 375
[[ -n $(visible '^Choose Directory$') ]] || fail "the mouse on Ok closed the dialog without a click"
xdotool key Return
wait_for 10 grep -q 'game.$' "$mods/cons/settings.ini" ||
    fail "Ok did not store the folder entered: $(od -c "$mods/cons/settings.ini" | head -n 3)"
[[ $(tail -c 7 "$mods/cons/settings.ini" | od -An -c | tr -d ' ') == '\game\r\n' ]] ||
    fail "settings.ini is not the game folder as one CR LF line"
[[ $(grep -c . "$mods/cons/settings.ini") -eq 1 ]] || fail "settings.ini holds more than one line"
echo "a double click entered the game folder in the directory list, and Ok (Return) stored it"

wait_for 15 visible '^TK$' || fail "the TK window did not appear"
main_window=$(visible '^TK$')
wait_for 15 icon_shown || fail "no icon in the notification area"
icon=$(icon_window)
sleep 0.5
shot kordex
echo "window and tray icon: $main_window, $icon"
# Shown, TK is the active window with the keyboard on Check1 (RTR): Space unticks it and ticks
# it again.
wait_for 5 is_active TK ||
    fail "TK is not active: $("$wine" "$window_state" TK)"
[[ $(state_of TK focus) == 103 ]] || fail "Check1 has no focus: $("$wine" "$window_state" TK)"
xdotool key space
wait_for 10 grep -q '^000' "$mods/cons/stat.inf" ||
    fail "Space did not untick Check1: $(od -c "$mods/cons/stat.inf")"
xdotool key space
wait_for 10 grep -q '^010' "$mods/cons/stat.inf" ||
    fail "Space did not tick Check1 again: $(od -c "$mods/cons/stat.inf")"
echo "TK shown active, the keyboard on Check1: Space unticked RTR and ticked it again"
# Each glyph-wide option button and check box reaches one pixel into its label, and the upper
# one of each column one pixel into the one below: each label's first column and the lower
# ones' first row show as drawn alone (Check3 and Option2 are unticked now).
same_as_alone TK 107:label:Pure 108:label:Torvane 105:label:RTR 106:label:SW \
    104:checkbox: 102:option:
# form1 as laid out in twips, below its menu bar: Check1, Check3, Option1, Option2, then the
# labels "Pure" (Label3), "Torvane" (Label4), "RTR" (Label1) and "SW" (Label2).
check_layout TK "client 1770 585
103 Button 1080 0 255 255
104 Button 1080 240 255 195
101 Button 0 0 255 255
102 Button 0 240 255 195
107 Static 240 0 615 255
108 Static 240 240 735 255
105 Static 1320 0 615 255
106 Static 1320 240 495 255"

# form1 offers no maximise: Wine's Motif hints for it carry neither the maximise function (0x10)
# nor its button (0x40), while resizing (0x2), minimising (0x8, button 0x20) and closing (0x20)
# are there. (openbox puts a maximise button on every resizable window all the same: it leaves
# the buttons of Motif hints aside on purpose.)
hints=$(xprop -id "$main_window" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS([A-Z_]*) = //p')
IFS=', ' read -r hint_flags functions decorations _ <<<"$hints"
[[ -n $hint_flags ]] || fail "the TK window has no _MOTIF_WM_HINTS"
((hint_flags & 3)) || fail "_MOTIF_WM_HINTS names neither functions nor buttons: $hints"
((functions & 0x10 || decorations & 0x40)) && fail "the TK window offers maximise: $hints"
((functions & 0x2 && functions & 0x8 && functions & 0x20 && decorations & 0x20)) ||
    fail "the TK window cannot be resized, minimised and closed: $hints"
echo "no maximise: _MOTIF_WM_HINTS $hints"

# Mouse moves over the window (here over the labels, below the menu bar), with the left button
# up and held, arrive as the callback's own message 512: they must not be taken for clicks on
# the icon.
xdotool mousemove --window "$main_window" 60 40 mousemove --window "$main_window" 30 45
xdotool mousedown 1 mousemove --window "$main_window" 50 45 mousemove --window "$main_window" 35 50 mouseup 1
sleep 0.5
popup_window >/dev/null && fail "a mouse move over the window opened the popup menu"
[[ -n $(visible '^TK$') ]] || fail "a mouse move over the window hid it"
echo "mouse moves over the window are not clicks on the icon"

choose_from_menu first tray-menu
wait_for 10 grep -q '^110' "$mods/cons/stat.inf" ||
    fail "state file after the switch: $(od -c "$mods/cons/stat.inf")"
[[ $(od -An -c "$mods/cons/stat.inf" | tr -d ' ') == '110\r\n' ]] || fail "state file is not one CR LF line"
cmp -s "$mods/bf1942/init.con" "$mods/cons/unbf.con" || fail "bf1942 was not switched"
cmp -s "$mods/xpack1/init.con" "$mods/cons/unx1.con" || fail "xpack1 was not switched"
cmp -s "$mods/xpack2/init.con" "$work/xpack2.before" || fail "xpack2 must stay untouched"
echo "switched to Torvane from the popup menu"

# A second program switches back to the pure set (here kordex.exe itself, from the command
# line). The running one follows within a second: its menu offers "&Torvane" again, and the
# switch it makes is not refused.
(cd "$mods" && "$wine" "$kordex" /switch pure) >"$work/second.log" 2>&1 ||
    fail "kordex.exe /switch pure failed: $(cat "$work/second.log")"
[[ $(od -An -c "$mods/cons/stat.inf" | tr -d ' ') == '010\r\n' ]] || fail "state after /switch pure"
sleep 1
choose_from_menu first ""
wait_for 10 grep -q '^110' "$mods/cons/stat.inf" ||
    fail "the running kordex.exe did not follow the switch made by another"
echo "followed a switch made by another program, and switched to Torvane again"

# Explorer restarts: its new notification area holds no icon until the program adds it again
# on the message "TaskbarCreated". The icon that comes back is the one clicked from here on.
restart=$(dirname "$kordex")/../test-tools/notification_area_restart.exe
"$wine" "$restart" empty || fail "the icon could not be taken out of the notification area"
wait_for 10 icon_gone || fail "the icon stayed in the notification area"
"$wine" "$restart" announce || fail "TaskbarCreated could not be sent"
wait_for 10 icon_shown || fail "TaskbarCreated did not bring the icon back"
icon=$(icon_window)
echo "TaskbarCreated added the icon again: $icon"

# Minimising hides the window; a left click on the icon brings it back, where the player had
# moved it.
echo "TK first shown with $(xprop -id "$main_window" WM_NORMAL_HINTS | tr -s '\n\t' '  ')"
xdotool windowmove --sync "$main_window" 100 200
wait_for 5 kordex_same_place "$main_window" "100 200" ||
    fail "TK did not move to 100,200: $(kordex_window_place "$main_window")"
moved_to=$(kordex_window_place "$main_window")
xdotool windowminimize "$main_window"
wait_for 10 bash -c "! xdotool search --all --onlyvisible --name '^TK\$' | grep -q ." ||
    fail "the minimised window is still shown"
click_icon 1
wait_for 10 visible '^TK$' || fail "a left click on the icon did not restore the window"
main_window=$(visible '^TK$')
wait_for 5 kordex_same_place "$main_window" "$moved_to" ||
    fail "TK was at $moved_to before it was minimised, restored at $(kordex_window_place "$main_window")"
echo "minimised, hidden, and restored by a left click on the icon, at $moved_to as before"
# Restored, it is active again with the keyboard on Check1: Space unticks RTR.
wait_for 5 is_active TK ||
    fail "TK is not active: $("$wine" "$window_state" TK)"
[[ $(state_of TK focus) == 103 ]] || fail "Check1 has no focus: $("$wine" "$window_state" TK)"
xdotool key space
wait_for 10 grep -q '^100' "$mods/cons/stat.inf" ||
    fail "Space did not untick Check1 after the restore: $(od -c "$mods/cons/stat.inf")"
echo "restored active, the keyboard on Check1: Space unticked RTR"

choose_from_menu last ""
wait_for 15 bash -c "! kill -0 $kordex_pid" || fail "kordex.exe did not end on &exit"
wait "$kordex_pid" || true
wait_for 10 icon_gone || fail "the icon is still in the notification area"
echo "&exit removed the icon and ended the program"

# Started outside a Mods folder: the message, then the end, without a window.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$wine" "$kordex") >"$work/outside.log" 2>&1 &
outside_pid=$!
pids+=("$outside_pid")
wait_for 30 visible '^Torvane switch$' || fail "no message when started outside Mods"
message=$(visible '^Torvane switch$')
[[ -z $(visible '^TK$') ]] || fail "the TK window appeared outside Mods"
sleep 0.5
shot not-in-mods
# Its one button, "OK", is centred at the bottom.
eval "$(xdotool getwindowgeometry --shell "$message")"
xdotool mousemove --window "$message" $((WIDTH / 2)) $((HEIGHT - 20)) click 1
wait_for 15 bash -c "! kill -0 $outside_pid" || fail "kordex.exe did not end after the message"
echo "started outside Mods: the message, then the end"

# From the command line, as a shortcut "kordex.exe /switch pure" starts it in Mods: the menu's
# switch without a window or an icon, ending with 0 when the set is installed. The Torvane set
# is installed since the menu's switches above.
run_switch() { # <arguments>...: kordex.exe in Mods, in the background; its pid in switch_pid
    (cd "$mods" && exec "$wine" "$kordex" "$@") >"$work/switch.log" 2>&1 &
    switch_pid=$!
    pids+=("$switch_pid")
}
# Its status, in switch_status, once it has ended; its message first, when it shows one,
# answered with Return.
end_switch() { # <message expected: yes or no> <what was asked>
    if [[ $1 == yes ]]; then
        wait_for 30 visible '^Torvane switch$' || fail "kordex.exe $2 showed no message"
        xdotool windowactivate --sync "$(visible '^Torvane switch$')" key Return
    fi
    wait_for 30 bash -c "! kill -0 $switch_pid" || fail "kordex.exe $2 did not end"
    switch_status=0
    wait "$switch_pid" || switch_status=$?
}
run_switch /switch pure
end_switch no "/switch pure"
[[ $switch_status == 0 ]] || fail "/switch pure ended with $switch_status"
[[ -z $(visible '^TK$') && -z $(icon_window) ]] || fail "/switch pure showed a window or an icon"
# RTR was unticked after the restore above: its script stays as it is.
[[ $(od -An -c "$mods/cons/stat.inf" | tr -d ' ') == '000\r\n' ]] ||
    fail "state file after /switch pure: $(od -c "$mods/cons/stat.inf")"
cmp -s "$mods/bf1942/init.con" "$mods/cons/purebf.con" || fail "/switch pure left bf1942"
cmp -s "$mods/xpack1/init.con" "$mods/cons/unx1.con" || fail "/switch pure changed the unticked xpack1"
run_switch --switch PURE
end_switch yes "--switch PURE"
[[ $switch_status == 0 ]] || fail "an installed set ended with $switch_status"
run_switch /switch sw
end_switch yes "/switch sw"
[[ $switch_status == 2 ]] || fail "an unknown set ended with $switch_status"
[[ $(od -An -c "$mods/cons/stat.inf" | tr -d ' ') == '000\r\n' ]] || fail "a refused switch changed the state"
echo "switched from the command line without a window; an installed set and an unknown one said so"

# A script changed where the game reads it: the switch keeps it in its set's copy and says so;
# the switch back brings it back.
printf 'rem changed by the player\r\n' >>"$mods/bf1942/init.con"
cp "$mods/bf1942/init.con" "$work/changed"
cp "$mods/cons/purebf.con" "$work/earlier"
run_switch /switch torvane
wait_for 30 visible '^Torvane switch$' || fail "/switch torvane with a changed script said nothing"
shot kept-changed-script
end_switch yes "/switch torvane with a changed script"
[[ $switch_status == 0 ]] || fail "/switch torvane with a changed script ended with $switch_status"
cmp -s "$mods/cons/purebf.con" "$work/changed" || fail "the changed script is not the pure copy"
cmp -s "$mods/cons/purebf.con.before-edit" "$work/earlier" || fail "the earlier copy was not kept"
cmp -s "$mods/bf1942/init.con" "$mods/cons/unbf.con" || fail "bf1942 was not switched"
run_switch /switch pure
end_switch no "/switch pure after keeping"
cmp -s "$mods/bf1942/init.con" "$work/changed" || fail "the changed script did not come back"
echo "a changed script was kept, named in a message and brought back"

# A switch cut short at one of its file calls (before its record, with its record on the disk
# and nothing replaced, before its first script is replaced, half-way through the scripts, and
# with every file replaced but the folders not flushed), then the real kordex.exe: its switch
# first ends the one cut short, so the files end up as one set, named by the state file, with
# nothing left beside them.
cut_short=$(dirname "$kordex")/../test-tools/switch_cut_short.exe
for call in 10 18 20 22 24; do
    "$(dirname "$0")/../../../tools/make-demo-game.sh" "$work/cut$call" >/dev/null
    mods=$work/cut$call/Mods
    printf '011\r\n' >"$mods/cons/stat.inf"
    status=0
    (cd "$mods" && "$wine" "$cut_short" "$call") >/dev/null 2>&1 || status=$?
    [[ $status == 137 ]] || fail "the switch was not cut short at its call $call: $status"
    run_switch /switch pure
    # Already pure when the switch was undone, switched back when it was finished.
    wait_for 30 bash -c "! kill -0 $switch_pid || [[ -n \$(xdotool search --all --onlyvisible \
        --name '^Torvane switch\$' | head -n 1) ]]" || fail "/switch pure after call $call hung"
    if kill -0 "$switch_pid" 2>/dev/null; then
        end_switch yes "/switch pure after a switch cut short at call $call"
    else
        end_switch no "/switch pure after a switch cut short at call $call"
    fi
    [[ $switch_status == 0 ]] || fail "/switch pure after call $call ended with $switch_status"
    [[ $(od -An -c "$mods/cons/stat.inf" | tr -d ' ') == '011\r\n' ]] ||
        fail "state file after call $call: $(od -c "$mods/cons/stat.inf")"
    for pair in bf1942:purebf xpack1:purex1 xpack2:purex2; do
        cmp -s "$mods/${pair%%:*}/init.con" "$mods/cons/${pair#*:}.con" ||
            fail "${pair%%:*} is not the pure set's after call $call"
    done
    [[ ! -e $mods/cons/switch.jnl ]] || fail "the journal of call $call is still there"
    left=$(cd "$mods" && find cons bf1942 xpack1 xpack2 -name '.*')
    [[ -z $left ]] || fail "left beside the files after call $call: $left"
done
echo "a switch cut short at each of 5 calls was ended by the next kordex.exe, one set in place"

# Explorer ends (under Wine nothing starts another or sends "TaskbarCreated"): the icon goes
# with it, and the window hidden into the tray comes back, restored, where the player can end
# it. Last, as the programs started after it would have no notification area.
"$(dirname "$0")/../../../tools/make-demo-game.sh" "$work/shell" >/dev/null
printf 'C:\\BF\r\n' >"$work/shell/Mods/cons/settings.ini"
(cd "$work/shell/Mods" && exec "$wine" "$kordex") >"$work/shell.log" 2>&1 &
kordex_pid=$!
pids+=("$kordex_pid")
wait_for 30 visible '^TK$' || fail "kordex.exe with a game folder stored showed no window"
wait_for 15 icon_shown || fail "no icon in the notification area"
xdotool windowminimize "$(visible '^TK$')"
wait_for 10 bash -c "! xdotool search --all --onlyvisible --name '^TK\$' | grep -q ." ||
    fail "the minimised window is still shown"
explorer=
for pid in $(pgrep -f 'explorer[.]exe'); do
    { tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null &&
        explorer+=" $pid"
done
[[ -n $explorer ]] || fail "no explorer.exe runs in $WINEPREFIX"
kill -KILL $explorer
wait_for 10 icon_gone || fail "the icon outlived explorer.exe"
wait_for 10 visible '^TK$' ||
    fail "the window hidden into the tray did not come back when explorer.exe ended"
xdotool windowactivate --sync "$(visible '^TK$')" key --clearmodifiers alt+F4
wait_for 15 bash -c "! kill -0 $kordex_pid" || fail "kordex.exe did not end on its close box"
status=0
wait "$kordex_pid" || status=$?
[[ $status == 0 ]] || fail "kordex.exe ended with $status on its close box"
echo "explorer.exe ended: the window hidden into the tray came back, and its close box ended it"
