#!/usr/bin/env bash
# End-to-end check of the real switcher in a real notification area: an X server (Xvfb), a
# window manager (openbox, for minimising), an XEmbed notification area (trayer) and a taskbar
# (tint2); the player's clicks are real X events from xdotool.
#
#   tray_e2e.sh <path to kordex>
#
# Exit 77 (skipped) when the X tools are not installed.
set -euo pipefail

kordex=$(realpath "$1")
. "$(dirname "$0")/../../../tools/lib.sh"
kordex_x_test 100 Xvfb openbox trayer tint2 xmessage xdotool xwininfo xdpyinfo xprop

wait_for() { kordex_wait_for "$@"; }

# A Mods folder with the pure set installed and RTR ticked; a game folder is stored, so no
# dialog opens at start-up.
mods=$work/Mods
mkdir -p "$mods/cons" "$mods/bf1942" "$mods/xpack1" "$mods/xpack2"
for script in purebf purex1 purex2 unbf unx1 unx2; do
    printf 'rem %s\r\n' "$script" >"$mods/cons/$script.con"
done
cp "$mods/cons/purebf.con" "$mods/bf1942/init.con"
cp "$mods/cons/purex1.con" "$mods/xpack1/init.con"
printf 'rem original xpack2\r\n' >"$mods/xpack2/init.con" # SW is not ticked: never compared
printf '010\r\n' >"$mods/cons/stat.inf"
printf '%s\r\n' "$work" >"$mods/cons/settings.ini"

# A desktop of its own (tools/lib.sh). Bringing up the server, the window manager and the
# notification area is tried twice, as a loaded machine now and then loses the race between
# them.
trayer_args=(--edge top --align right --widthtype request --height 32 --transparent false
    --tint 0x444444 --SetDockType true)
unset QT_QPA_PLATFORM
if ! kordex_start_desktop "$work" 1024x768x24 "" "${trayer_args[@]}"; then
    kordex_stop_desktop
    sleep 1
    kordex_start_desktop "$work" 1024x768x24 "" "${trayer_args[@]}" ||
        fail "the desktop with a notification area did not start"
fi
tray_window=$(xdotool search --name '^panel$' | head -n 1)

# A taskbar at the bottom that shrinks to its buttons: its width tells how many windows it shows
# (1 pixel for none, 150 for each).
cat >"$work/tint2rc" <<'EOF2'
panel_items = T
panel_size = 100% 30
panel_shrink = 1
panel_position = bottom left horizontal
task_maximum_size = 150 30
task_icon = 0
taskbar_mode = single_desktop
EOF2
tint2 -c "$work/tint2rc" >"$work/tint2.log" 2>&1 &
pids+=($!)
wait_for 10 xdotool search --class tint2 || fail "the taskbar did not start"
taskbar=$(xdotool search --class tint2 | head -n 1)
taskbar_width() { xwininfo -id "$taskbar" | awk '/Width:/ {print $2}'; }
taskbar_shows_buttons() { [ "$(taskbar_width)" -ge "$(($1 * 150))" ] && [ "$(taskbar_width)" -lt "$(($1 * 150 + 150))" ]; }
# The taskbar shows an ordinary window's button.
xmessage -name kordex-taskbar-check "a window with a taskbar button" >"$work/xmessage.log" 2>&1 &
xmessage_pid=$!
pids+=("$xmessage_pid")
wait_for 10 taskbar_shows_buttons 1 || fail "the taskbar shows no button for an ordinary window: $(taskbar_width)"
kill "$xmessage_pid"
wait_for 10 taskbar_shows_buttons 0 || fail "the taskbar kept a closed window's button: $(taskbar_width)"

(cd "$mods" && exec "$kordex") >"$work/kordex.log" 2>&1 &
kordex_pid=$!
pids+=("$kordex_pid")

wait_for 15 xdotool search --onlyvisible --name '^TK$' || fail "the TK window did not appear"
main_window=$(xdotool search --onlyvisible --name '^TK$' | head -n 1)

# Shown for the first time, the window asks for no place: the window manager puts it where it
# puts new windows.
hints=$(xprop -id "$main_window" WM_NORMAL_HINTS)
if grep -q 'specified location' <<<"$hints"; then fail "TK asks for a place when first shown: $hints"; fi
echo "first shown where the window manager puts it"

# With its icon in the notification area, "TK" has no taskbar button.
no_taskbar_button() {
    xprop -id "$main_window" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR &&
        taskbar_shows_buttons 0
}
wait_for 5 no_taskbar_button ||
    fail "TK has a taskbar button: $(xprop -id "$main_window" _NET_WM_STATE), taskbar $(taskbar_width) px"
echo "no taskbar button while the icon is in the notification area"

# The icon is the window the notification area embedded (its helper windows are 1x1).
icon_window() {
    xwininfo -children -id "$tray_window" | awk '/^ +0x[0-9a-f]+/ && !/ 1x1[+]/ {print $1; exit}'
}
# Looked at anew at each call, for wait_for (a "$(icon_window)" in its arguments would be
# read once, before the first poll).
icon_shown() { [[ -n $(icon_window) ]]; }
icon_gone() { [[ -z $(icon_window) ]]; }
wait_for 10 icon_shown || fail "no icon in the notification area"
icon=$(icon_window)
echo "tray icon: $icon"

click_icon() {
    xdotool mousemove --window "$icon" 8 8
    sleep 0.3
    xdotool click "$1"
    sleep 0.8
}

# Right-clicks the icon and presses <key> in the popup menu until <check> holds within
# <seconds>. On a loaded machine the menu may open after the key press: then it tries again.
choose_from_menu() { # <key> <seconds> <check>...
    local key=$1 seconds=$2
    shift 2
    for attempt in 1 2 3; do
        click_icon 3
        xdotool key "$key"
        wait_for "$seconds" "$@" && return 0
        xdotool key Escape
    done
    return 1
}
# Choose "&Torvane" in the popup menu.
choose_from_menu t 3 grep -q '^110' "$mods/cons/stat.inf" ||
    fail "state file after the switch: $(od -c "$mods/cons/stat.inf")"
[ "$(cat "$mods/bf1942/init.con")" = "$(cat "$mods/cons/unbf.con")" ] || fail "bf1942 was not switched"
[ "$(cat "$mods/xpack1/init.con")" = "$(cat "$mods/cons/unx1.con")" ] || fail "xpack1 was not switched"
grep -q 'original xpack2' "$mods/xpack2/init.con" || fail "xpack2 must stay untouched"
[ "$(od -An -c "$mods/cons/stat.inf" | tr -d ' ')" = '110\r\n' ] || fail "state file is not one CR LF line"
echo "switched to Torvane from the popup menu"

# A second program switches back to the pure set (here kordex itself, from the command line).
# The running switcher follows within a second: its menu offers "&Torvane" again, and the
# switch it makes is not refused.
(cd "$mods" && "$kordex" --switch pure) >"$work/second.log" 2>&1 || fail "kordex --switch pure failed"
[ "$(od -An -c "$mods/cons/stat.inf" | tr -d ' ')" = '010\r\n' ] || fail "state after --switch pure"
sleep 1
choose_from_menu t 3 grep -q '^110' "$mods/cons/stat.inf" ||
    fail "the running switcher did not follow the switch made by another"
echo "followed a switch made by another program, and switched to Torvane again"

# Minimise: the window hides away; a left click on the icon brings it back, where the player
# had moved it.
xdotool windowmove --sync "$main_window" 100 200
moved_to=$(kordex_window_place "$main_window")
xdotool windowminimize "$main_window"
wait_for 5 bash -c "! xdotool search --onlyvisible --name '^TK\$' | grep -q ." || fail "minimised window is still shown"
# Pressing the left button alone does nothing; releasing it restores the window.
xdotool mousemove --window "$icon" 8 8
sleep 0.3
xdotool mousedown 1
sleep 1
if xdotool search --onlyvisible --name '^TK$' | grep -q .; then
    xdotool mouseup 1
    fail "pressing the button on the icon restored the window before the release"
fi
xdotool mouseup 1
wait_for 5 xdotool search --onlyvisible --name '^TK$' || fail "left click did not restore the window"
main_window=$(xdotool search --onlyvisible --name '^TK$' | head -n 1)
wait_for 5 no_taskbar_button || fail "the restored TK has a taskbar button: $(taskbar_width) px"
wait_for 5 kordex_same_place "$main_window" "$moved_to" ||
    fail "TK was at $moved_to before it was minimised, restored at $(kordex_window_place "$main_window"): $(xprop -id "$main_window" WM_NORMAL_HINTS)"
echo "minimised and restored from the icon on the button's release, at $moved_to as before"

# Right-click again and choose "&exit": the process ends and the icon is gone.
choose_from_menu e 5 bash -c "! kill -0 $kordex_pid" || fail "kordex did not end on &exit"
wait "$kordex_pid" || true
wait_for 5 icon_gone || fail "the icon is still in the notification area"
echo "exit removed the icon and ended the program"
