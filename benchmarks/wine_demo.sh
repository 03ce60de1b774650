# benchmarks/wine_demo.sh - what the benchmarks of kordex.exe under Wine share. Sourced after
# setting `wine` (the wine program). Gives `wineserver` beside it, a work folder `work` that is
# removed at exit with the desktop and the Wine server, a demo game in $work/game whose Mods
# folder `mods` has a game folder stored (so kordex.exe goes straight to the tray), and
# start_wine_desktop: a desktop of its own (Xvfb, openbox, trayer with a fixed width, as Wine
# needs) with the notification area's window in `panel`.
. "$(dirname "${BASH_SOURCE[0]}")/../tools/lib.sh"
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

work=$(mktemp -d)
desktop_pids=()
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    kordex_stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT

"$(dirname "${BASH_SOURCE[0]}")/../tools/make-demo-game.sh" "$work/game" >/dev/null
mods=$work/game/Mods
printf 'C:\\Games\\Battlefield 1942\r\n' >"$mods/cons/settings.ini"

start_wine_desktop() {
    start_once() {
        kordex_start_desktop "$work" 1024x768x24 "" --edge top --align right --widthtype pixel \
            --width 48 --height 32 --transparent false --tint 0x444444 --SetDockType true &&
            panel=$(xdotool search --name '^panel$' | head -n 1) && [[ -n $panel ]]
    }
    # Once in a while the X server picks a display that goes away before the window manager is
    # up: a second try gets another.
    if ! start_once && ! { kordex_stop_desktop; start_once; }; then
        echo "The desktop for kordex.exe did not start:" >&2
        cat "$work"/*.log >&2
        return 1
    fi
}
