#!/usr/bin/env bash
# tools/start-after-setup.sh - many starts of kordex.exe right after an install, under Wine, on
# demand (not part of ./test): the soak switcher/win32/tests/start_after_setup_soak.sh run as
# several jobs at once, each with a copy of the Wine prefix and a headless desktop of its own,
# so that a rare ending shows up in a few minutes.
#
#   tools/start-after-setup.sh [rounds] [seconds watched] [jobs] [results folder]
#
# By default 32 rounds of 45 s in 8 jobs (about 5 minutes). The jobs start the switcher at
# different moments of the Wine server's linger (each job's list of delays is the default
# one turned by a step). Needs the mingw build and its prefix (tools/windows-tests.sh makes
# both). Prints every round's line and the total; the logs stay in the results folder (by
# default a new folder under /tmp). Exit status 0 when every start stayed up with its icon,
# 1 when any ended or lost its icon.
set -uo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-32}
seconds=${2:-45}
jobs=${3:-8}
results=${4:-$(mktemp -d /tmp/kordex-start-after-setup.XXXXXX)}
build=build/mingw
wine=/usr/lib/wine/wine
[[ -x $wine ]] || wine=$(command -v wine || true)
if [[ ! -f $build/dist/setup.exe || ! -f $build/wineprefix/system.reg || -z $wine ]]; then
    echo "No $build/dist or $build/wineprefix: run tools/windows-tests.sh first." >&2
    exit 2
fi
((jobs > rounds)) && jobs=$rounds
mkdir -p "$results"
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$PWD/$build/wineprefix

delays=(0 0.4 0.8 1 1.2 1.6 2 3)
pids=()
for ((job = 0; job < jobs; job++)); do
    # This job's share of the rounds, and the delays turned by its number.
    share=$(((rounds + jobs - 1 - job) / jobs))
    turned="${delays[*]:job % ${#delays[@]}} ${delays[*]:0:job % ${#delays[@]}}"
    KORDEX_SOAK_DELAYS=$turned switcher/win32/tests/start_after_setup_soak.sh "$build/dist" \
        "$wine" "$share" "$seconds" "$results/job-$job" >"$results/job-$job.log" 2>&1 &
    pids+=($!)
    sleep 1 # the desktops' X servers pick their displays one after another
done
failed=0
for job in "${!pids[@]}"; do
    wait "${pids[$job]}" || failed=1
done

starts=0
for ((job = 0; job < jobs; job++)); do
    sed -n "s/^\(round .*\)/job $job, \1/p; s/^\(  .*\)/job $job, \1/p" \
        "$results/job-$job/summary.txt" 2>/dev/null
    starts=$((starts + $(grep -c '^round ' "$results/job-$job/summary.txt" 2>/dev/null)))
done
ended=$(cat "$results"/job-*/summary.txt 2>/dev/null | grep -c '^round .*: \(ended\|no icon\)')
echo "start after setup: $starts starts watched for $seconds s in $jobs jobs, $ended ended or" \
    "lost the icon; logs in $results"
((failed == 0 && starts == rounds))
