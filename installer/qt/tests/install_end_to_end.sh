#!/usr/bin/env bash
# Installs the switcher with the real setup program, as a player would, and starts it.
#
#   install_end_to_end.sh <dist folder>
#
# First runs setup from a folder without its data folder: it must say so in a message box,
# show no window and end once the message is dismissed. Then copies the distribution folder
# and a game folder into a temporary folder: the game is in a Wine prefix of its own, named by
# WINEPREFIX, where the base game and RTR have scripts of their own and SW is installed
# without one. It runs setup there under a private X server (Xvfb); the first window's text
# box must start with that game folder, so it presses OK without typing, then Copy and Finish
# with xdotool. Then checks
# the game's Mods folder: the switcher, the readme, the state and settings files are the
# shipped ones byte for byte; both sets of the base game and of RTR are copies of the game's
# own scripts, SW's are the shipped samples; the game's scripts are untouched; and setup wrote
# the switcher's menu entry (a valid desktop entry whose Path= is that Mods folder) into the
# applications folder named by XDG_DATA_HOME. It starts the installed switcher as the menu
# entry says (its Exec= in its Path=): it must keep running (it is a tray program) until it is
# stopped, and on the screen it must ask for the game folder, as it does at its first start,
# then switch to Torvane and back, leaving the game's script as it was. Last, the player edits
# a Torvane script and setup runs again: the edited script stays.
#
# Exits 77 (skipped) when Xvfb, xdotool or desktop-file-validate is not installed.
set -euo pipefail
# kordex_window_named, kordex_click_in: the shared helpers for driving the windows.
. "$(dirname "$0")/../../../tools/lib.sh"

dist=${1:?usage: install_end_to_end.sh <dist folder>}
dist=$(cd "$dist" && pwd)

if [[ ${KORDEX_E2E_INNER:-} != 1 ]]; then
    for tool in xvfb-run Xvfb xdotool desktop-file-validate; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    # A private X server on a free display; the script runs again inside it.
    export KORDEX_E2E_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$dist"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kordex-e2e-XXXXXX")
setup_pid=""
switcher_pid=""
cleanup() {
    local pid
    for pid in $setup_pid $switcher_pid; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}


# Waits up to 10 seconds for a process to end by itself, which it must do with status 0.
wait_for_end() {  # pid, what it is
    local _ status=0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "$2: still running"
    wait "$1" || status=$?
    [[ $status == 0 ]] || fail "$2: ended with status $status"
}

# Started from a folder without its data folder, setup says so and ends before any window.
mkdir "$work/setup-alone"
cp "$dist/setup" "$work/setup-alone/"
(cd "$work/setup-alone" && QT_QPA_PLATFORM=xcb exec ./setup) &
setup_pid=$!
message=$(kordex_window_named "Torvane Switcher Setup")
[[ -z $(xdotool search --name '^Form1$' 2>/dev/null) ]] || fail "Form1 shown without the data folder"
xdotool windowfocus --sync "$message"
xdotool key --clearmodifiers Return
wait_for_end "$setup_pid" "setup without its data folder"
setup_pid=""
[[ ! -e "$work/setup-alone/data" ]] || fail "setup created a data folder"

cp -a "$dist" "$work/setup-folder"
# The game in a Wine prefix, where setup looks for it.
export WINEPREFIX="$work/wine prefix"
game="$WINEPREFIX/drive_c/Program Files (x86)/EA GAMES/Battlefield 1942"

# setup's menu entry for the switcher goes into the test's own applications folder.
export XDG_DATA_HOME="$work/xdg-data"
mods="$game/Mods"
# The game's folders as the game spells them; setup writes "mods" and must find them all.
mkdir -p "$mods/bf1942" "$mods/XPACK1" "$mods/xpack2"
printf 'rem the game'"'"'s own base script\r\nrun x\n' >"$mods/bf1942/init.con"
printf 'rem the game'"'"'s own RTR script\r\n' >"$mods/XPACK1/Init.con"
cp "$mods/bf1942/init.con" "$work/own-bf1942.con"
cp "$mods/XPACK1/Init.con" "$work/own-xpack1.con"

# Runs setup from the folder that holds it and its data folder, installs into the folder its
# text box starts with, the game folder it found, and waits for it to end after Finish.
run_setup() {
    (cd "$work/setup-folder" && QT_QPA_PLATFORM=xcb exec ./setup) &
    setup_pid=$!

    local fpath fcopy ffinish
    fpath=$(kordex_window_named "Form1")
    xdotool windowfocus --sync "$fpath"
    kordex_click_in "$fpath" 3840 1560 975 375             # OK

    fcopy=$(kordex_window_named "Copying FIles")
    kordex_click_in "$fcopy" 1920 600 615 375              # Copy

    ffinish=$(kordex_window_named "Done")
    kordex_click_in "$ffinish" 2880 1080 1095 495          # Finish

    wait_for_end "$setup_pid" "setup after Finish"
    setup_pid=""
}

# The game's own scripts, byte for byte as they were before setup ran.
expect_own_scripts() {  # what happened before
    cmp "$work/own-bf1942.con" "$mods/bf1942/init.con" || fail "$1 changed bf1942\\init.con"
    cmp "$work/own-xpack1.con" "$mods/XPACK1/Init.con" || fail "$1 changed xpack1\\init.con"
    [[ ! -e $mods/xpack2/init.con ]] || fail "$1 made an xpack2\\init.con"
}

run_setup

# The layout the switcher expects: the sets start as the game's own scripts where it has them.
switcher=kordex
[[ -e "$dist/data/kordex.exe" ]] && switcher=kordex.exe
for file in purebf.con unbf.con; do
    cmp "$work/own-bf1942.con" "$mods/cons/$file" || fail "cons/$file is not the game's base script"
done
for file in purex1.con unx1.con; do
    cmp "$work/own-xpack1.con" "$mods/cons/$file" || fail "cons/$file is not the game's RTR script"
done
for file in purex2.con unx2.con settings.ini stat.inf; do
    cmp "$dist/data/$file" "$mods/cons/$file" || fail "cons/$file was not installed"
done
cmp "$dist/data/readme.txt" "$mods/readme.txt" || fail "readme.txt was not installed"
cmp "$dist/data/$switcher" "$mods/$switcher" || fail "$switcher was not installed"
[[ -x "$mods/$switcher" ]] || fail "$switcher is not executable"
[[ $(ls "$game") == Mods ]] || fail "setup created a second mods folder: $(ls "$game")"
cons_files=$(find "$mods/cons" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | paste -sd ' ')
# switch.lck: the lock that keeps a running switcher out while setup copies.
[[ $cons_files == "purebf.con purex1.con purex2.con settings.ini stat.inf switch.lck unbf.con unx1.con unx2.con" ]] ||
    fail "cons holds other files: $cons_files"
expect_own_scripts "setup"

# The switcher's menu entry: valid, and starting the installed switcher in the Mods folder.
entry="$XDG_DATA_HOME/applications/kordex.desktop"
[[ -f $entry ]] || fail "setup wrote no menu entry $entry"
desktop-file-validate "$entry" || fail "the menu entry is not a valid desktop entry"
entry_value() { sed -n "s/^$1=//p" "$entry"; }
[[ $(entry_value Path) == "$mods" ]] || fail "the menu entry's Path= is $(entry_value Path)"
# Exec= is the program in double quotes; this game folder needs no escapes within them.
exec_line=$(entry_value Exec)
[[ $exec_line == "\"$mods/$switcher\"" ]] || fail "the menu entry's Exec= is $exec_line"
menu_folder=$(entry_value Path)
menu_program=${exec_line:1:-1}

# The installed switcher, started as the menu starts it, keeps running until it is stopped.
status=0
(cd "$menu_folder" && QT_QPA_PLATFORM=offscreen timeout 5 "$menu_program") || status=$?
[[ $status == 124 ]] || fail "the installed switcher ended by itself with status $status"

# Waits up to 10 seconds for the state file to hold this line.
wait_for_state() {  # line, what happened
    local _
    for _ in $(seq 50); do
        printf '%s\r\n' "$1" | cmp -s - "$mods/cons/stat.inf" && return
        sleep 0.2
    done
    fail "state file after $2: $(od -c "$mods/cons/stat.inf")"
}

# On the screen it finds its files there and, as no game folder is stored yet, asks for it.
# "Ok" stores the folder the dialog stands at; then a switch from the option buttons: Tab from
# RTR to SW to the pure option, the arrow key down turns on the Torvane option, and up turns
# the pure one on again.
(cd "$menu_folder" && QT_QPA_PLATFORM=xcb exec "$menu_program") &
switcher_pid=$!
dialog=$(kordex_window_named "Choose Directory")
kordex_click_in "$dialog" 120 3000 975 375                 # Ok
main=$(kordex_window_named "TK")
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers Tab Tab Down
wait_for_state 100 "the switch to Torvane"
expect_own_scripts "the switch to Torvane before the Torvane set was edited"
xdotool key --clearmodifiers Up
wait_for_state 000 "the switch back to pure"
expect_own_scripts "the switch back to pure"
printf '%s\r\n' "$mods" | cmp - "$mods/cons/settings.ini" ||
    fail "settings file after Ok: $(od -c "$mods/cons/settings.ini")"
kill "$switcher_pid"
wait "$switcher_pid" 2>/dev/null || true
switcher_pid=""

# The player puts a Torvane script in place and installs again: it stays, as do the state
# and settings files; the switcher and the readme are the shipped ones again.
printf 'rem the player'"'"'s Torvane script\r\n' >"$mods/cons/unbf.con"
cp "$mods/cons/unbf.con" "$work/edited-unbf.con"
printf 'an older switcher\n' >"$work/older-switcher"
mv "$work/older-switcher" "$mods/$switcher"
run_setup
cmp "$work/edited-unbf.con" "$mods/cons/unbf.con" || fail "setup replaced the edited cons/unbf.con"
cmp "$work/own-bf1942.con" "$mods/cons/purebf.con" || fail "setup replaced cons/purebf.con"
printf '%s\r\n' "$mods" | cmp - "$mods/cons/settings.ini" || fail "setup replaced settings.ini"
printf '000\r\n' | cmp - "$mods/cons/stat.inf" || fail "setup replaced stat.inf"
cmp "$dist/data/$switcher" "$mods/$switcher" || fail "setup did not replace $switcher"
expect_own_scripts "installing again"

echo "PASS: setup installed the switcher into $mods, the sets started as the game's own" \
    "scripts, it switches there and back, and installing again keeps the edited set"
