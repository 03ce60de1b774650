#!/usr/bin/env bash
# kordex.exe's start-up and memory under a warm Wine against a bare Win32 program with one
# window, one word of text in the dialog font and one tray icon built the same way (and, for
# reference, the same program without the text), and each program's size.
#
#   windows_startup.sh <kordex.exe> <bare program> <setup.exe> <wine> [runs] [results.json]
#
# Brings up a desktop of its own (benchmarks/wine_demo.sh). Each program starts in a demo Mods
# folder with a game folder stored, so kordex.exe goes straight to the tray. Measured per start: the wall time from starting the process until its
# icon's window under the notification area is mapped, and the private memory
# (Private_Clean + Private_Dirty of /proc/<pid>/smaps_rollup) after one second of idling. The
# programs take turns; one start of each comes first and is not counted (it warms Wine up).
# Prints the medians, the ratios and the targets (start-up and memory at most 1.2 times the
# bare program's, each .exe at most 1 MB), and writes them to results.json for
# benchmarks/summary.py when it is given.
set -euo pipefail

kordex=$(realpath "$1")
bare=$(realpath "$2")
setup=$(realpath "$3")
wine=$4
runs=${5:-7}
results=${6:-}
. "$(dirname "$0")/wine_demo.sh"
start_wine_desktop || exit 1
"$wineserver" -k 2>/dev/null || true
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The mapped icon window of explorer.exe under the notification area, if any.
mapped_icon() {
    local w
    for w in $(xwininfo -tree -id "$panel" | awk '/"explorer.exe"/ {print $1}'); do
        xwininfo -id "$w" | grep -q 'IsViewable' && return 0
    done
    return 1
}

# One start: prints "<seconds> <private KiB>".
measure() { # <program> [argument]
    local program=$1 started pid seconds private
    shift
    started=$(date +%s%N)
    (cd "$mods" && exec "$wine" "$program" "$@") >/dev/null 2>&1 &
    pid=$!
    until mapped_icon; do
        kill -0 "$pid" 2>/dev/null || { echo "$program ended early" >&2; return 1; }
        sleep 0.01
    done
    seconds=$(( $(date +%s%N) - started ))
    sleep 1
    private=$(awk '/^Private_(Clean|Dirty):/ {sum += $2} END {print sum}' "/proc/$pid/smaps_rollup")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kordex_wait_for 10 bash -c "! xwininfo -tree -id $panel | grep -q explorer.exe" || true
    echo "$seconds $private"
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

measure "$bare" --with-text >/dev/null
measure "$kordex" >/dev/null
: >"$work/kordex.txt"
: >"$work/bare.txt"
: >"$work/no-text.txt"
for ((i = 0; i < runs; i++)); do
    measure "$bare" --with-text >>"$work/bare.txt"
    measure "$kordex" >>"$work/kordex.txt"
    measure "$bare" >>"$work/no-text.txt"
done
k_time=$(cut -d' ' -f1 "$work/kordex.txt" | median)
b_time=$(cut -d' ' -f1 "$work/bare.txt" | median)
n_time=$(cut -d' ' -f1 "$work/no-text.txt" | median)
k_mem=$(cut -d' ' -f2 "$work/kordex.txt" | median)
b_mem=$(cut -d' ' -f2 "$work/bare.txt" | median)
k_size=$(stat -c %s "$kordex")
s_size=$(stat -c %s "$setup")
awk -v kt="$k_time" -v bt="$b_time" -v nt="$n_time" -v km="$k_mem" -v bm="$b_mem" -v ks="$k_size" \
    -v ss="$s_size" -v runs="$runs" 'BEGIN {
    printf "kordex.exe under Wine, medians of %d starts each:\n", runs
    printf "  start-up to a mapped icon  %7.3f s against %7.3f s: %.2fx (target <= 1.2x)\n",
        kt / 1e9, bt / 1e9, kt / bt
    printf "  bare with text against bare without, start-up  %7.3f s against %7.3f s: %.2fx\n",
        bt / 1e9, nt / 1e9, bt / nt
    printf "  private memory             %7d KiB against %7d KiB: %.2fx (target <= 1.2x)\n",
        km, bm, km / bm
    printf "  kordex.exe %d bytes, setup.exe %d bytes (target <= 1 MB = 1048576 each)\n", ks, ss
}'
if [[ -n $results ]]; then
    printf '{"kordex": {"startup_s": %s, "private_kib": %s, "bytes": %s},\n' \
        "$(awk -v t="$k_time" 'BEGIN {print t / 1e9}')" "$k_mem" "$k_size" >"$results"
    printf ' "bare": {"startup_s": %s, "private_kib": %s},\n' \
        "$(awk -v t="$b_time" 'BEGIN {print t / 1e9}')" "$b_mem" >>"$results"
    printf ' "bare_without_text": {"startup_s": %s},\n' \
        "$(awk -v t="$n_time" 'BEGIN {print t / 1e9}')" >>"$results"
    printf ' "setup": {"bytes": %s}, "most_bytes": 1048576}\n' "$s_size" >>"$results"
fi
