#!/usr/bin/env bash
# Where the windows of setup and of the switcher appear, on a desktop with a window manager
# (Xvfb and openbox, tools/lib.sh), clicked with xdotool:
#
#   window_places_e2e.sh <dist folder>
#
# - shown for the first time, setup's Form1 and Browse and the switcher's "Choose Directory"
#   ask for no place (WM_NORMAL_HINTS holds no "specified location"): the window manager puts
#   them where it puts new windows, and Browse is not centred over Form1;
# - Browse moved to 100,200, closed with Cancel and opened again comes back there, and once
#   more without being moved (no creep by a title bar);
# - "Choose Directory" moved, hidden by Cancel and opened again from the "&Setup" menu comes
#   back where it was.
# The switcher's window minimised into the tray and restored is checked by
# switcher/qt/tests/tray_e2e.sh.
#
# Exit 77 (skipped) when the X tools are not installed.
set -euo pipefail
. "$(dirname "$0")/../../../tools/lib.sh"
dist=$(cd "${1:?usage: window_places_e2e.sh <dist folder>}" && pwd)
kordex_x_test 100 Xvfb openbox trayer xdotool xwininfo xdpyinfo xprop

# asks_for_no_place <window> <what it is>: fails if the window asked for a place of its own.
asks_for_no_place() {
    local hints
    hints=$(xprop -id "$1" WM_NORMAL_HINTS)
    if grep -q 'specified location' <<<"$hints"; then fail "$2 asks for a place: $hints"; fi
}

# comes_back <window> <"X Y"> <what happened>: waits for the window to be at that place.
comes_back() {
    kordex_wait_for 5 kordex_same_place "$1" "$2" ||
        fail "$3: at $(kordex_window_place "$1") instead of $2: $(xprop -id "$1" WM_NORMAL_HINTS)"
}

# gone <caption>: waits until no window with this caption is shown.
gone() {
    kordex_wait_for 5 bash -c "! xdotool search --onlyvisible --name '^$1\$' | grep -q ." ||
        fail "\"$1\" is still shown"
}

unset QT_QPA_PLATFORM
if ! kordex_start_desktop "$work" 1024x768x24 "" --edge top --align right --height 24; then
    kordex_stop_desktop
    sleep 1
    kordex_start_desktop "$work" 1024x768x24 "" --edge top --align right --height 24 ||
        fail "the desktop did not start"
fi

# setup: Form1, then Browse (Command3) three times, closed each time by its Cancel (Command2).
cp -a "$dist" "$work/dist"
(cd "$work/dist" && exec ./setup) >"$work/setup.log" 2>&1 &
pids+=($!)
form1=$(kordex_window_named Form1) || fail "Form1 did not appear"
asks_for_no_place "$form1" "Form1 shown for the first time"
open_browse() {
    kordex_click_in "$form1" 120 1080 1095 375
    browse=$(kordex_window_named Browse) || fail "Browse did not open"
}
open_browse
asks_for_no_place "$browse" "Browse opened for the first time"
xdotool windowmove --sync "$browse" 100 200
moved_to=$(kordex_window_place "$browse")
kordex_click_in "$browse" 1200 3000 855 495
gone Browse
open_browse
comes_back "$browse" "$moved_to" "Browse moved, closed and opened again"
kordex_click_in "$browse" 1200 3000 855 495
gone Browse
open_browse
comes_back "$browse" "$moved_to" "Browse opened a third time"
echo "setup: Form1 and Browse placed by the window manager; Browse comes back at $moved_to"

# The switcher, at its first start in the demo game: "Choose Directory" opens, and "Cancel"
# (Command2) hides it. "&Setup", the first entry of TK's menu bar, opens it again.
"$(dirname "$0")/../../../tools/make-demo-game.sh" "$work/game" >/dev/null
(cd "$work/game/Mods" && exec "$work/dist/data/kordex") >"$work/kordex.log" 2>&1 &
pids+=($!)
dialog=$(kordex_window_named "Choose Directory") || fail "Choose Directory did not open"
asks_for_no_place "$dialog" "Choose Directory shown for the first time"
xdotool windowmove --sync "$dialog" 100 200
moved_to=$(kordex_window_place "$dialog")
kordex_click_in "$dialog" 1320 3000 975 375
gone "Choose Directory"
main=$(kordex_window_named TK) || fail "TK did not appear"
asks_for_no_place "$main" "TK shown for the first time"
xdotool mousemove --sync --window "$main" 20 8 click 1
dialog=$(kordex_window_named "Choose Directory") || fail "&Setup did not open Choose Directory"
comes_back "$dialog" "$moved_to" "Choose Directory moved, hidden and opened again"
echo "kordex: Choose Directory and TK placed by the window manager; the dialog comes back at $moved_to"
