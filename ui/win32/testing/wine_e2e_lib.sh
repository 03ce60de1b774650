# ui/win32/testing/wine_e2e_lib.sh - what the end-to-end tests of the Windows programs share:
# the X tools they need (exit 77 without them), the Wine server, a work folder, clean-up, a
# time limit of 150 s, fail() with a screenshot and the logs, wait_for(), shot() and
# check_layout(). Sourced after setting `wine` (the wine program), `shots` (a screenshot folder
# or empty), `failure_shot` (the screenshot's name on failure) and `window_layout` (the test
# program window_layout.exe, built into <build>/test-tools).
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/lib.sh"
for tool in Xvfb openbox trayer xdotool xwininfo xdpyinfo xprop import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

work=$(mktemp -d)
pids=()
desktop_pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    "$wineserver" -k 2>/dev/null || true
    kordex_stop_desktop
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "timed out"' TERM
( sleep 150; kill -TERM $$ ) >/dev/null 2>&1 &
pids+=($!)

fail() {
    echo "FAILED: $*" >&2
    import -window root "$work/failure.png" 2>/dev/null && [[ -n $shots ]] &&
        cp "$work/failure.png" "$shots/$failure_shot.png"
    for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 40 "$log" >&2; done
    exit 1
}
wait_for() { kordex_wait_for "$@"; }
shot() { [[ -z $shots ]] || import -window root "$shots/$1.png"; }
# check_layout <caption> <expected>: the shown window's client area and controls, in twips, as
# window_layout.exe prints them (a line "client <width> <height>", then one per control in the
# order they were made: "<id> <class> <left> <top> <width> <height>"), must be the expected
# lines, which the tests write down from the windows' layout tables.
check_layout() {
    local caption=$1 expected=$2 actual
    actual=$("$wine" "$window_layout" "$caption" | tr -d '\r') ||
        fail "window_layout.exe found no shown window \"$caption\""
    [[ $actual == "$expected" ]] ||
        fail "the controls of \"$caption\" are not where its layout table puts them:
$(diff <(echo "$expected") <(echo "$actual"))"
    echo "\"$caption\": the client area and every control where its layout table puts them"
}
