# tools/lib.sh - shell functions shared by ./run, ./test, ./bench, the tools and the end-to-end
# tests. Source it: `. "$repo/tools/lib.sh"`. Sourcing it only defines the functions.

desktop_pids=()

# How long the package installs wait for another package manager (apt, unattended-upgrades, a
# software centre) that holds the package lock, in seconds.
kordex_package_lock_timeout=300

# kordex_package_lock_holder: when another process holds one of dpkg's or apt's locks (the
# record locks that dpkg and apt-get take, as /proc/locks lists them; no root needed), prints
# "<name> (process <id>)" and succeeds; fails when none is held.
kordex_package_lock_holder() {
    local lock major minor inode pid name
    for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
        /var/cache/apt/archives/lock; do
        read -r major minor inode < <(stat -c '%Hd %Ld %i' "$lock" 2>/dev/null) || continue
        pid=$(awk -v file="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
            '($2 == "POSIX" || $2 == "OFDLCK") && $6 == file { print $5; exit }' /proc/locks \
            2>/dev/null)
        if [[ -n $pid ]]; then
            name=$(cat "/proc/$pid/comm" 2>/dev/null || echo "a program")
            echo "$name (process $pid)"
            return 0
        fi
    done
    return 1
}

# kordex_wait_for_package_lock: while another package manager holds the package lock, says so
# once and waits, for up to kordex_package_lock_timeout seconds; fails if it is held still.
kordex_wait_for_package_lock() {
    local holder said=0 deadline=$((SECONDS + kordex_package_lock_timeout))
    while holder=$(kordex_package_lock_holder); do
        if ((said == 0)); then
            echo "Waiting for another package manager to finish: $holder holds the package" \
                "lock (waiting up to $kordex_package_lock_timeout s)"
            said=1
        fi
        if ((SECONDS >= deadline)); then
            echo "The package lock is still held by $holder after" \
                "$kordex_package_lock_timeout s; try again when it is done." >&2
            return 1
        fi
        sleep 2
    done
    ((said == 0)) || echo "The package lock is free; going on."
}

# kordex_apt_get <argument>...: apt-get with those arguments, as root or through sudo, without
# questions. It waits for another package manager that holds the package lock rather than
# fail: first until the lock is free, then apt-get itself waits for dpkg's lock
# (DPkg::Lock::Timeout); apt-get update does not wait for its lists' lock, so a run that
# failed because another package manager took a lock meanwhile is made again, twice at most.
kordex_apt_get() {
    local - sudo=() errors status attempt
    set -o pipefail  # apt-get's status through the tee of its messages, in here only
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    errors=$(mktemp)
    for attempt in 1 2 3; do
        kordex_wait_for_package_lock || { rm -f "$errors"; return 100; }
        status=0
        # Its messages go to stderr as ever, and into $errors to be looked at.
        { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get \
            -o DPkg::Lock::Timeout="$kordex_package_lock_timeout" "$@" 2>&1 1>&3 3>&- |
            tee "$errors" >&2 3>&-; } 3>&1 || status=$?
        if [[ $status -ne 100 ]] || ! grep -q 'Could not get lock' "$errors"; then
            break
        fi
        echo "Another package manager took the package lock; trying again (${attempt} of 2)"
    done
    rm -f "$errors"
    return "$status"
}

# kordex_install_packages <package>...: installs the Debian packages among those named that are
# missing, with apt-get, as root or through sudo, waiting for another package manager that
# holds the package lock (kordex_apt_get). When every one is installed it does no apt work at
# all.
kordex_install_packages() {
    local missing=() package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || missing+=("$package")
    done
    [[ ${#missing[@]} -ne 0 ]] || return 0

    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null; then
        echo "Missing packages (${missing[*]}); run as root or install sudo." >&2
        return 1
    fi
    kordex_apt_get update -q &&
        kordex_apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# kordex_add_i386_architecture: lets dpkg install i386 packages (wine32, which runs the 32-bit
# Windows programs), as root or through sudo; does nothing when i386 is added already. Waits
# for another package manager that holds the package lock first.
kordex_add_i386_architecture() {
    dpkg --print-foreign-architectures | grep -qx i386 && return 0
    echo "Adding the i386 architecture to dpkg (for wine32)"
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    kordex_wait_for_package_lock || return 1
    "${sudo[@]}" dpkg --add-architecture i386
}

# kordex_generator <build folder>: sets the array `generator` to the CMake arguments for a
# configure of that folder: Ninja for a fresh folder when it is installed; an existing folder
# keeps the generator it was made with.
kordex_generator() {
    generator=()
    if [[ ! -f $1/CMakeCache.txt ]] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
}

# kordex_start_desktop <log folder> <screen WxHxD> <openbox config file or ""> [trayer args...]
# Brings up a desktop of its own for the X tests and screenshots: a private X server (Xvfb, on a
# free display it picks itself, exported as DISPLAY), openbox as the window manager and trayer
# as the notification area, started with the arguments given. Waits until each is ready and
# returns non-zero if one is not; the logs go to <log folder>/{xvfb,openbox,trayer}.log.
# The processes are in the array `desktop_pids`; kordex_stop_desktop ends them.
kordex_start_desktop() {
    local logs=$1 screen=$2 openbox_config=$3
    shift 3
    desktop_pids=()
    rm -f "$logs/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$logs/display" \
        >>"$logs/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    kordex_wait_for 10 grep -q '[0-9]' "$logs/display" || return 1
    export DISPLAY=":$(tr -dc 0-9 <"$logs/display")"
    kordex_wait_for 10 xdpyinfo || return 1

    local openbox=(openbox)
    [[ -z $openbox_config ]] || openbox+=(--config-file "$openbox_config")
    "${openbox[@]}" >>"$logs/openbox.log" 2>&1 &
    desktop_pids+=($!)
    kordex_wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
        return 1

    trayer "$@" >>"$logs/trayer.log" 2>&1 &
    desktop_pids+=($!)
    # Programs add their tray icon only once a notification area is there to take it.
    kordex_wait_for 10 xdotool search --onlyvisible --class trayer
}

# kordex_stop_desktop: ends what kordex_start_desktop started, the notification area first.
kordex_stop_desktop() {
    local i
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        kill "${desktop_pids[i]}" 2>/dev/null || true
        wait "${desktop_pids[i]}" 2>/dev/null || true
    done
    desktop_pids=()
}

# kordex_wait_for <seconds> <command> [args...]: runs the command until it succeeds, for up to
# that many seconds; non-zero if it never did.
kordex_wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

# kordex_x_test <seconds> <tool>...: what an end-to-end test on a desktop of its own starts
# with. Exits 77 (skipped) unless every tool is installed; makes the work folder $work; at the
# end kills the processes in $pids, stops the desktop and removes $work; gives up after
# <seconds>, before the test runner's own time limit, so that the clean-up still runs; and
# defines fail "<why>", which prints the logs in $work and exits 1.
kordex_x_test() {
    local seconds=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    work=$(mktemp -d)
    pids=()
    desktop_pids=()
    fail() {
        echo "FAILED: $*" >&2
        local log
        for log in "$work"/*.log; do echo "--- $log" >&2; cat "$log" >&2; done
        exit 1
    }
    trap kordex_x_test_cleanup EXIT
    trap 'fail "timed out"' TERM
    (sleep "$seconds"; kill -TERM $$) >/dev/null 2>&1 &
    pids+=($!)
}
kordex_x_test_cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    kordex_stop_desktop
    wait 2>/dev/null || true
    rm -rf "$work"
}

# ---- Driving the programs' windows with xdotool, for the end-to-end tests -----------------

# kordex_px <twips>: pixels from twips, as the windows place their controls (15 to the pixel).
kordex_px() { echo $((($1 + 7) / 15)); }

# kordex_middle <left> <top> <width> <height>: the middle of a control given in twips.
kordex_middle() {
    echo "$(($(kordex_px "$1") + $(kordex_px "$3") / 2)) $(($(kordex_px "$2") + $(kordex_px "$4") / 2))"
}

# kordex_window_named <caption>: the visible window with exactly this caption, waiting up to
# 20 seconds for it; prints its id, or says so on stderr and fails.
kordex_window_named() {
    local id
    if ! id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) ||
        [[ -z $id ]]; then
        echo "FAIL: no window \"$1\" appeared" >&2
        return 1
    fi
    echo "$id"
}

# kordex_click_in <window> <left> <top> <width> <height>: a left click in the middle of a control
# given in twips from the window's client area.
kordex_click_in() {
    local window=$1
    shift
    # shellcheck disable=SC2046
    xdotool mousemove --sync --window "$window" $(kordex_middle "$@") click 1
}

# kordex_window_place <window>: where the window's client area is on the screen, as "X Y".
kordex_window_place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        END {print x, y}'
}

# kordex_same_place <window> <"X Y">: whether the window's client area is there, within two
# pixels either way.
kordex_same_place() {
    local now want
    read -ra now <<<"$(kordex_window_place "$1")"
    read -ra want <<<"$2"
    ((${#now[@]} == 2 && ${now[0]} - ${want[0]} <= 2 && ${want[0]} - ${now[0]} <= 2 &&
        ${now[1]} - ${want[1]} <= 2 && ${want[1]} - ${now[1]} <= 2))
}
