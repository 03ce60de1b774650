# ui/win32/testing/wine_e2e_lib.sh - what the end-to-end tests of the Windows programs share:
# the X tools they need (exit 77 without them), the Wine server, a work folder, clean-up, a
# time limit of 150 s, fail() with a screenshot and the logs, wait_for(), shot(), check_layout(),
# state_of(), focus_by_mouse() and same_as_alone(). Sourced after setting `wine` (the wine
# program), `shots` (a screenshot folder or empty), `failure_shot` (the screenshot's name on
# failure) and `window_layout` (the test program window_layout.exe, built into
# <build>/test-tools beside window_state.exe and controls_alone.exe).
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

window_state=$(dirname "$window_layout")/window_state.exe
controls_alone=$(dirname "$window_layout")/controls_alone.exe
# state_of <caption> <fact>: one fact of the shown window as window_state.exe prints it
# ("enabled", "active", "foreground", "focus", "client"), or nothing when there is no such window.
state_of() {
    "$wine" "$window_state" "$1" 2>/dev/null | tr -d '\r' | awk -v fact="$2" '
        $1 == fact { $1 = ""; sub(/^ /, ""); print; exit }'
}
# Whether the shown window of that caption is the active one, looked at anew at each call, for
# wait_for (a "$(state_of ...)" in its arguments would be read once, before the first poll).
is_active() { [[ $(state_of "$1" active) == 1 ]]; }
# The texts of the static controls of a shown window that show one, a line each (a message
# box's message).
texts_of() {
    "$wine" "$window_state" "$1" 2>/dev/null | tr -d '\r' |
        awk '$1 == "text" && NF > 2 { $1 = $2 = ""; sub(/^  /, ""); print }'
}
# The place of a control on the screen in pixels, "<left> <top> <width> <height>", by its id.
control_place() {
    "$wine" "$window_state" "$1" 2>/dev/null | tr -d '\r' |
        awk -v id="$2" '$1 == "control" && $2 == id { print $3, $4, $5, $6; exit }'
}
# focus_by_mouse <X window> <left> <top> <width> <height>: gives the control placed there in
# twips (15 to a pixel) the keyboard focus the way the player's mouse does without a click: the
# button goes down on it, and comes up at the client area's top left corner, outside it.
focus_by_mouse() {
    local window=$1 left=$2 top=$3 width=$4 height=$5
    xdotool mousemove --window "$window" $(((left + width / 2) / 15)) $(((top + height / 2) / 15))
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    xdotool mousemove --window "$window" 2 2
    sleep 0.2
    xdotool mouseup 1
    sleep 0.2
}
# The colours of a strip of pixels of the screenshot $work/screen.png, one a line, left to right
# and top down: screen_pixels <left> <top> <width> <height>.
screen_pixels() {
    convert "$work/screen.png" -crop "$3x$4+$1+$2" +repage txt:- | awk 'NR > 1 {
        match($0, /#[0-9A-Fa-f]+/); print substr($0, RSTART, RLENGTH) }'
}
# same_as_alone <caption> <id>:<kind>:<text>...: each control of the shown window, named by its
# control id, must show its first column of pixels (a label) or its first row (a check box or
# option button, "checkbox" or "option", unchecked) as the same control drawn alone does
# (controls_alone.exe, at the control's size), so that no control it overlaps by a pixel, as the
# layout places them, paints over its first letter or the top of its glyph.
same_as_alone() {
    local caption=$1 ids=() kinds=() texts=() alone_args=() control id kind text place at
    local left top width height alone_left alone_top in_window drawn_alone edge
    shift
    for control in "$@"; do
        IFS=: read -r id kind text <<<"$control"
        place=$(control_place "$caption" "$id")
        [[ -n $place ]] || fail "\"$caption\" has no control $id"
        read -r _ _ width height <<<"$place"
        alone_args+=("$kind" "$((width * 15))" "$((height * 15))" "$text")
        ids+=("$id") kinds+=("$kind") texts+=("$text")
    done
    "$wine" "$controls_alone" "${alone_args[@]}" >"$work/controls_alone.log" 2>&1 &
    local alone_pid=$!
    pids+=("$alone_pid")
    local shown="xdotool search --all --onlyvisible --name '^controls alone\$' | grep -q ."
    wait_for 20 bash -c "$shown" || fail "controls_alone.exe showed no window"
    sleep 0.5
    import -window root "$work/screen.png"
    for at in "${!ids[@]}"; do
        read -r left top width height <<<"$(control_place "$caption" "${ids[$at]}")"
        read -r alone_left alone_top _ _ <<<"$(control_place 'controls alone' "$((at + 1))")"
        if [[ ${kinds[$at]} == label ]]; then width=1; else height=1; fi
        in_window=$(screen_pixels "$left" "$top" "$width" "$height")
        drawn_alone=$(screen_pixels "$alone_left" "$alone_top" "$width" "$height")
        edge=row
        [[ ${kinds[$at]} == label ]] && edge=column
        [[ -n $in_window && $in_window == "$drawn_alone" ]] || fail "the first $edge of the" \
            "${kinds[$at]} ${ids[$at]} \"${texts[$at]}\" in \"$caption\" is not as drawn alone:
$(diff <(echo "$drawn_alone") <(echo "$in_window"))"
    done
    kill "$alone_pid" 2>/dev/null || true
    wait_for 10 bash -c "! $shown" || fail "controls_alone.exe did not end"
    echo "\"$caption\": each control's first column or row as drawn alone ($*)"
}
