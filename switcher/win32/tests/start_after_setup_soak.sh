#!/usr/bin/env bash
# Soak run of the installed kordex.exe started right after an install, under Wine: a tool for
# chasing a switcher that ends on its own soon after its first start (not part of ./test).
#
#   start_after_setup_soak.sh <distribution folder> <wine> <rounds> <seconds> [results folder]
#
# Each round makes a fresh game with scripts of its own and a fresh Wine server, then installs
# the switcher into it: odd rounds with the real setup.exe, driven window by window with
# xdotool (Form1 "OK", "Copy", "Finish"), even rounds by copying the distribution's data files
# into Mods as setup does. At once the installed kordex.exe is started in Mods: in every third
# round with no game folder stored, so that "Choose Directory" comes first (cancelled), in the
# others with the game folder stored in cons\settings.ini, so that it goes straight to the
# tray. The start follows the install's last program (setup.exe itself in the setup rounds)
# after a delay that changes from round to round (KORDEX_SOAK_DELAYS, seconds, by default
# "0 0.4 0.8 1 1.2 1.6 2 3"), so that it falls at each moment of the Wine server's linger:
# Wine 8 tells its system processes to end about 0.8 s after the last program has ended
# (explorer.exe, which holds the notification area, goes then) and the server itself ends
# about a second later. Then, every second for <seconds>, the process must be alive and its
# icon docked in the notification area; watch.txt in the round's folder has one line a
# second, with the pids of the prefix's wineserver and explorer.exe, and the round's line
# tells which moment the start fell in: "install's server and explorer", "install's server,
# explorer started again" (the server had begun to shut down) or "new server". When the
# process ends, its exit status (from wait, as the wine loader passes it on), the second it
# ended and its stderr are recorded, and the round is run again with
# WINEDEBUG=+seh,+tid,+process for a log of the ending; Wine's crash report (winedbg's
# backtrace, with the crash dialog turned off) lands in that stderr too.
#
# It works on a copy of $WINEPREFIX (made by tools/windows-tests.sh, build/mingw/wineprefix),
# so the tests' own prefix is left as it is. The summary, one line a round, and every log go
# to the results folder (by default a new folder under /tmp), which is kept. Exit status 0
# when every round stayed up, 1 when any ended, 77 without the X tools.
#
# For example, 10 rounds of 45 s (about 10 minutes):
#   WINEPREFIX=$PWD/build/mingw/wineprefix \
#       switcher/win32/tests/start_after_setup_soak.sh build/mingw/dist /usr/lib/wine/wine 10 45
set -uo pipefail

dist=$(realpath "$1")
wine=$2
rounds=$3
seconds=$4
results=${5:-$(mktemp -d /tmp/kordex-soak.XXXXXX)}
mkdir -p "$results"
results=$(realpath "$results")
shots=$results
failure_shot=soak-failure
window_layout=$dist/../test-tools/window_layout.exe
[[ -n ${WINEPREFIX:-} && -f $WINEPREFIX/system.reg ]] ||
    { echo "WINEPREFIX must name a prefix made already" >&2; exit 2; }
source_prefix=$WINEPREFIX
. "$(dirname "$0")/../../../ui/win32/testing/wine_e2e_lib.sh"
# The shared harness gives a test 150 s; a soak runs for as long as its rounds take.
kill "${pids[0]}" 2>/dev/null
pids=()
set +e

export WINEPREFIX=$work/prefix
cp -a "$source_prefix" "$WINEPREFIX" || fail "the prefix could not be copied"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# An unhandled exception is reported on stderr by winedbg, not in a dialog that would keep the
# process alive.
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
"$wineserver" -w

trayer_args=(--edge top --align right --widthtype pixel --width 48 --height 32
    --transparent false --tint 0x444444 --SetDockType true)
kordex_start_desktop "$work" 1024x768x24 "" "${trayer_args[@]}" ||
    fail "the desktop with a notification area did not start"
panel=$(xdotool search --name '^panel$' | head -n 1)
visible() { xdotool search --all --onlyvisible --name "$1" | head -n 1; }
# The icon's X window belongs to explorer.exe, under the notification area.
icon_window() { xwininfo -tree -id "$panel" 2>/dev/null | awk '/"explorer.exe"/ {print $1; exit}'; }
icon_docked() { [[ -n $(icon_window) ]]; }
# The pids of this prefix's processes whose command line matches, by the WINEPREFIX they run
# with (each soak has a prefix of its own, and others may run beside it).
prefix_pids() {
    local pid found=
    for pid in $(pgrep -f "$1"); do
        { tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null &&
            found+="$pid "
    done
    echo "${found% }"
}
click_control() {
    local window=$1 left=$2 top=$3 width=$4 height=$5
    xdotool mousemove --window "$window" $(((left + width / 2) / 15)) $(((top + height / 2) / 15))
    sleep 0.2
    xdotool click 1
}
log() { echo "$*" | tee -a "$results/summary.txt"; }
uninstall_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kordex soak BF1942'

# install_with_setup <game> <its Windows path>: the real setup.exe from a copy of the
# distribution folder, with the game's uninstall entry naming the folder, so that Form1's OK
# installs there. setup.exe is the last program to end (the entry is removed after the round).
install_with_setup() {
    local game=$1 game_path=$2 setup_pid
    "$wine" reg add "$uninstall_entry" /v DisplayName /d "Battlefield 1942" /f >/dev/null 2>&1
    "$wine" reg add "$uninstall_entry" /v InstallLocation /d "$game_path\\" /f >/dev/null 2>&1
    rm -rf "$work/dist" && cp -r "$dist" "$work/dist"
    (cd "$work/dist" && exec "$wine" "$work/dist/setup.exe") >"$round_dir/setup.log" 2>&1 &
    setup_pid=$!
    wait_for 40 visible '^Form1$' || return 1
    sleep 0.5
    click_control "$(visible '^Form1$')" 3840 1560 975 375
    wait_for 15 visible '^Copying FIles$' || return 1
    sleep 0.3
    xdotool key Return
    wait_for 20 visible '^Done$' || return 1
    sleep 0.3
    xdotool key Return
    wait_for 15 bash -c "! kill -0 $setup_pid" || return 1
    wait "$setup_pid"
    cmp -s "$game/Mods/kordex.exe" "$dist/data/kordex.exe"
}

# install_by_copy <game>: what setup's copy leaves in Mods, without setup.
install_by_copy() {
    local mods=$1/Mods set
    mkdir -p "$mods/cons"
    cp "$dist/data/kordex.exe" "$dist/data/readme.txt" "$mods/"
    cp "$dist/data"/*.con "$dist/data/stat.inf" "$dist/data/settings.ini" "$mods/cons/"
    for set in pure un; do cp "$mods/bf1942/init.con" "$mods/cons/${set}bf.con"; done
}

# run_round <round> <how: setup|copy> <first start: tray|dialog> <WINEDEBUG>: one install and,
# $delay seconds after it, one watched start; prints "up", "ended <second> status <status>",
# "no icon <second>", "install failed" or "no start".
run_round() {
    local round=$1 how=$2 first=$3 debug=$4 game kordex_pid status second tag=
    [[ $debug == -all ]] || tag=-debug
    : "${delay:=0}"
    round_dir=$results/round-$round$tag
    mkdir -p "$round_dir"
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w 2>/dev/null
    game=$work/game-$round$tag
    rm -rf "$game"
    for folder in bf1942 xpack1 xpack2; do
        mkdir -p "$game/Mods/$folder"
        printf 'rem the game'"'"'s own %s\r\n' "$folder" >"$game/Mods/$folder/init.con"
    done
    local game_path
    game_path=$("$wine" winepath -w "$game" 2>/dev/null | tr -d '\r')
    if [[ $how == setup ]]; then
        install_with_setup "$game" "$game_path" || { import -window root "$round_dir/setup.png"
            echo "install failed"; return; }
    else
        install_by_copy "$game"
    fi
    [[ $first == dialog ]] || printf '%s\r\n' "$game_path" >"$game/Mods/cons/settings.ini"
    # The Wine server lingers once its last program has ended (setup.exe, or the winepath
    # above), and then shuts down: the start comes at a different moment of that each round.
    local install_server install_explorer
    install_server=$(prefix_pids wineserver)
    install_explorer=$(prefix_pids explorer.exe)
    sleep "$delay"
    local started=$SECONDS
    (cd "$game/Mods" && WINEDEBUG=$debug exec "$wine" kordex.exe) >"$round_dir/kordex.out" \
        2>"$round_dir/kordex.err" &
    kordex_pid=$!
    if [[ $first == dialog ]]; then
        if ! wait_for 40 visible '^Choose Directory$'; then
            kill -0 "$kordex_pid" 2>/dev/null || { wait "$kordex_pid"; echo "ended" \
                "$((SECONDS - started)) status $? before its dialog"; return; }
            echo "no start"; kill "$kordex_pid"; return
        fi
        click_control "$(visible '^Choose Directory$')" 1320 3000 975 375
    fi
    wait_for 40 icon_docked || {
        kill -0 "$kordex_pid" 2>/dev/null || { wait "$kordex_pid"; echo "ended" \
            "$((SECONDS - started)) status $? before its icon"; return; }
        import -window root "$round_dir/no-icon.png"
        echo "no start"; kill "$kordex_pid"; return; }
    # Which moment of the install's server the start fell in.
    local server explorer moment="new server"
    server=$(prefix_pids wineserver)
    explorer=$(prefix_pids explorer.exe)
    if [[ -n $install_server && $server == "$install_server" ]]; then
        moment="install's server, explorer started anew"
        [[ -z $install_explorer ]] && moment="install's server, explorer started"
        [[ -n $install_explorer && $explorer == "$install_explorer" ]] &&
            moment="install's server and explorer"
    fi
    echo "$moment" >"$round_dir/moment"
    local watch_from=$SECONDS
    while ((SECONDS - watch_from < seconds)); do
        sleep 1
        second=$((SECONDS - started))
        echo "$second alive $(kill -0 "$kordex_pid" 2>/dev/null && echo 1 || echo 0) icon" \
            "$(icon_docked && echo 1 || echo 0) wineserver $(prefix_pids wineserver)" \
            "explorer $(prefix_pids explorer.exe)" >>"$round_dir/watch.txt"
        if ! kill -0 "$kordex_pid" 2>/dev/null; then
            wait "$kordex_pid"
            status=$?
            import -window root "$round_dir/ended.png"
            echo "ended $second status $status"
            return
        fi
        if ! icon_docked; then
            import -window root "$round_dir/no-icon.png"
            echo "no icon $second (process alive)"
            kill "$kordex_pid"
            return
        fi
    done
    # Still up: ended by the player's way out, the close box (WM_CLOSE), so that its status is
    # seen too.
    local main_window
    main_window=$(visible '^TK$')
    [[ -z $main_window ]] || xdotool windowactivate --sync "$main_window" key --clearmodifiers \
        alt+F4 2>/dev/null
    if wait_for 10 bash -c "! kill -0 $kordex_pid"; then
        wait "$kordex_pid"
        echo "up, closed: status $?"
    else
        kill "$kordex_pid" 2>/dev/null
        wait "$kordex_pid" 2>/dev/null
        echo "up, did not end on its close box"
    fi
}

log "soak: $rounds rounds of $seconds s, $(date -u +%FT%TZ), $("$wine" --version), $results"
ended=0
# Seconds between the install's end and the switcher's start, round by round: at once, and
# through the Wine server's linger after its last program (about 2 s under Wine 8).
read -r -a delays <<<"${KORDEX_SOAK_DELAYS:-0 0.4 0.8 1 1.2 1.6 2 3}"
for ((round = 1; round <= rounds; round++)); do
    how=copy first=tray
    ((round % 2 == 1)) && how=setup
    ((round % 3 == 0)) && first=dialog
    delay=${delays[(round - 1) % ${#delays[@]}]}
    outcome=$(run_round "$round" "$how" "$first" -all)
    moment=$(cat "$results/round-$round/moment" 2>/dev/null)
    log "round $round ($how, $first, start ${delay} s after, ${moment:-moment unknown}): $outcome"
    if [[ $outcome == ended* || $outcome == "no icon"* ]]; then
        ended=$((ended + 1))
        log "  stderr: $(tail -n 5 "$results/round-$round/kordex.err" | tr '\n' '|')"
        again=$(run_round "$round" "$how" "$first" +seh,+tid,+process)
        log "  again with +seh,+tid,+process: $again (log $results/round-$round-debug/kordex.err)"
    fi
done
log "soak: $ended of $rounds rounds ended or lost the icon"
"$wineserver" -k 2>/dev/null
((ended == 0))
