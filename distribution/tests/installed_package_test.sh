#!/usr/bin/env bash
# Installs the .deb on this machine with dpkg -i and uses it as a new player would:
#
#   installed_package_test.sh <kordex_*.deb>
#
# Checks the installer's menu entry with desktop-file-validate, then, under a private X
# server (Xvfb) and with a fresh home folder, starts the installer as that menu entry does
# (kordex-setup, found on PATH) from a folder that is not the installer's: it must reach its
# first window "Form1". There it installs into a game folder (OK, Copy, Finish) and checks the
# installed switcher and its menu entry (valid, Path= the game's Mods folder, its icon
# installed by the package). Last it starts the switcher as that entry does, from yet another
# folder: it must find its files and ask for the game folder. Afterwards the package is
# removed again, unless it was installed before the test.
#
# Needs root (or sudo without a password). Exits 77 (skipped) without them or without Xvfb,
# xdotool or desktop-file-validate. One run at a time on the machine (flock).
set -euo pipefail
# kordex_window_named, kordex_click_in: the shared helpers for driving the windows.
. "$(dirname "$0")/../../tools/lib.sh"

deb=$(realpath -- "${1:?usage: installed_package_test.sh <kordex_*.deb>}")

if [[ ${KORDEX_PACKAGE_TEST_INNER:-} != 1 ]]; then
    for tool in xvfb-run Xvfb xdotool desktop-file-validate dpkg flock; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! sudo -n true 2>/dev/null; then
            echo "SKIP: installing a package needs root or sudo without a password"
            exit 77
        fi
        sudo=(sudo -n)
    fi
    export KORDEX_PACKAGE_TEST_INNER=1 KORDEX_SUDO="${sudo[*]}"
    # Several work trees may test at once; the package is installed by one at a time.
    exec flock "${TMPDIR:-/tmp}/kordex-installed-package-test.lock" \
        xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$deb"
fi

read -r -a sudo <<<"${KORDEX_SUDO:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/kordex-package-XXXXXX")
pids=()
installed_before=$(dpkg-query -W -f='${Status}' kordex 2>/dev/null || true)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# dpkg, tried again while another process (apt, another dpkg) holds its lock.
dpkg_retrying() {
    local attempt
    for attempt in $(seq 60); do
        if "${sudo[@]}" dpkg "$@" 2>"$work/dpkg.err"; then
            return 0
        fi
        grep -q 'lock' "$work/dpkg.err" || break
        echo "dpkg is locked by another process; trying again ($attempt)"
        sleep 5
    done
    cat "$work/dpkg.err" >&2
    return 1
}

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    if [[ $installed_before != "install ok installed" ]]; then
        dpkg_retrying --remove kordex >/dev/null || echo "could not remove the package kordex" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

entry_value() { sed -n "s/^$2=//p" "$1"; }

# ---- Install the package as a new user would
dpkg_retrying --install "$deb" >/dev/null || fail "dpkg -i $(basename "$deb")"
[[ $(command -v kordex-setup) == /usr/bin/kordex-setup ]] || fail "kordex-setup is not on PATH"
menu=/usr/share/applications/kordex-setup.desktop
desktop-file-validate "$menu" || fail "$menu is not a valid desktop entry"
[[ -f /usr/share/icons/hicolor/32x32/apps/$(entry_value "$menu" Icon).png ]] ||
    fail "the installer's menu entry names an icon the package does not install"
read -r -a setup_command <<<"$(entry_value "$menu" Exec)"

# A player with a fresh home folder, and a game under Wine's usual prefix there.
export HOME="$work/home"
unset XDG_DATA_HOME
game="$HOME/.wine/drive_c/Program Files/EA GAMES/Battlefield 1942"
mkdir -p "$game/Mods/bf1942" "$work/somewhere else"
printf 'the game'"'"'s own script\r\n' >"$game/Mods/bf1942/init.con"

# ---- The installer, started as its menu entry starts it, from another folder
(cd "$work/somewhere else" && QT_QPA_PLATFORM=xcb exec "${setup_command[@]}") &
pids+=($!)
fpath=$(kordex_window_named "Form1")
[[ -z $(xdotool search --name '^Torvane Switcher Setup$' 2>/dev/null) ]] ||
    fail "setup started through the launcher could not find its data folder"
xdotool windowfocus --sync "$fpath"
kordex_click_in "$fpath" 120 600 5535 285 # Text1
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 5 "$game"
kordex_click_in "$fpath" 3840 1560 975 375 # OK
kordex_click_in "$(kordex_window_named "Copying FIles")" 1920 600 615 375 # Copy
kordex_click_in "$(kordex_window_named "Done")" 2880 1080 1095 495 # Finish
for _ in $(seq 100); do
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
done
wait "${pids[0]}" || fail "setup ended with status $?"
pids=()

mods="$game/Mods"
cmp /usr/lib/kordex/data/kordex "$mods/kordex" || fail "the switcher was not installed"
cmp /usr/lib/kordex/data/stat.inf "$mods/cons/stat.inf" || fail "cons/stat.inf was not installed"

# ---- The switcher's menu entry, written by the installation
entry="$HOME/.local/share/applications/kordex.desktop"
[[ -f $entry ]] || fail "setup wrote no menu entry for the switcher"
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
[[ $(entry_value "$entry" Path) == "$mods" ]] || fail "Path= is $(entry_value "$entry" Path)"
exec_line=$(entry_value "$entry" Exec)
[[ $exec_line == "\"$mods/kordex\"" ]] || fail "Exec= is $exec_line"
[[ -f /usr/share/icons/hicolor/32x32/apps/$(entry_value "$entry" Icon).png ]] ||
    fail "the switcher's menu entry names an icon the package does not install"

# ---- The switcher, started as its menu entry starts it: in Path=, whatever the folder before
(cd "$work/somewhere else" && cd "$(entry_value "$entry" Path)" &&
    QT_QPA_PLATFORM=xcb exec "${exec_line:1:-1}") &
pids+=($!)
kordex_window_named "Choose Directory" >/dev/null
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
pids=()

echo "PASS: the .deb installs, its launcher starts setup from $work/somewhere else, and the"
echo "      switcher's menu entry starts it in $mods"
