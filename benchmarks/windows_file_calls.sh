#!/usr/bin/env bash
# benchmarks/windows_file_calls.sh - the file calls kordex.exe makes while it reads its start-up
# files under Wine, and the requests to the Wine server they take, counted from one start traced
# with WINEDEBUG=+file,+server: from its first look-up in the Mods folder until the settings
# file is closed, and from the process's start until Shell_NotifyIconW. Starts it in a demo game
# with a stored folder (as benchmarks/windows_startup.sh does), once untraced so that the lock
# file is there as at any later start, then traced. Needs the mingw build
# (tools/windows-tests.sh) and its Wine prefix. The figures in benchmarks/NOTES.md come from here.
#
#   windows_file_calls.sh [kordex.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
kordex=$(realpath "${1:-build/mingw/switcher/kordex.exe}")
wine=/usr/lib/wine/wine
[[ -x $wine ]] || wine=$(command -v wine)
export WINEPREFIX=${WINEPREFIX:-$repo/build/mingw/wineprefix}
[[ -f $kordex && -f $WINEPREFIX/system.reg ]] ||
    { echo "missing $kordex or $WINEPREFIX: run tools/windows-tests.sh first" >&2; exit 1; }
. benchmarks/wine_demo.sh
start_wine_desktop
export WINEDLLOVERRIDES="mscoree,mshtml="

for run in untraced traced; do
    if [[ $run == traced ]]; then
        export WINEDEBUG=+pid,+file,+server,+systray
    else
        export WINEDEBUG=-all
    fi
    (cd "$mods" && exec "$wine" "$kordex") >/dev/null 2>"$work/$run.log" &
    pid=$!
    if [[ $run == traced ]]; then
        kordex_wait_for 20 grep -q 'Shell_NotifyIconW' "$work/$run.log" ||
            { echo "no tray icon in the trace" >&2; exit 1; }
    else
        sleep 3
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
done

python3 - "$work/traced.log" <<'PYTHON'
import collections, re, sys
lines = open(sys.argv[1], errors="replace").read().splitlines()
traced = re.compile(r"^([0-9a-f]{4}):([0-9a-f]{4}):trace:(\w+):(\w+)")
request = re.compile(r"^([0-9a-f]{4}): (\w+)\(")
pid = next(m.group(1) for m in map(traced.match, lines)
           if m and m.group(4) == "find_drive_rootA" and "kordex" in m.string)
threads = {m.group(2) for m in map(traced.match, lines) if m and m.group(1) == pid}
ours = [i for i, l in enumerate(lines) if l.startswith(pid + ":")]
start = ours[0]
icon = next(i for i in ours if "Shell_NotifyIconW" in lines[i])
first = next(i for i in ours if re.search(r':(FindFirstFileExW|CreateFileW) L"cons', lines[i]))
last_read = max(i for i in ours if i < icon and ":NtReadFile " in lines[i])
closed = next(i for i in range(last_read, icon)
              if lines[i][:4] in threads and lines[i][4:].startswith(": close_handle("))
kinds = ["FindFirstFileExW", "CreateFileW", "GetFileAttributesW", "NtCreateFile",
         "NtQueryDirectoryFile", "NtQueryInformationFile", "NtDeviceIoControlFile", "ReadFile",
         "LockFileEx"]
for name, (a, b) in [("start-up files (first look-up until the settings file is closed)",
                      (first, closed + 1)),
                     ("process start until Shell_NotifyIconW", (start, icon))]:
    calls, requests = collections.Counter(), collections.Counter()
    for l in lines[a:b]:
        m = traced.match(l)
        if m and m.group(1) == pid:
            # A call's line, not the line with its result.
            if not re.search(r" returning |:(NtReadFile|NtQueryDirectoryFile) =>? ", l):
                calls[m.group(4)] += 1
            continue
        m = request.match(l)
        if m and m.group(1) in threads and "() = " not in l:
            requests[m.group(2)] += 1
    print(name)
    print("  calls: " + ", ".join(f"{k} {calls[k]}" for k in kinds if calls[k]))
    print(f"  Wine server requests: {sum(requests.values())}")
    if b - a < icon - start:
        print("    " + ", ".join(f"{k} {n}" for k, n in requests.most_common()))
PYTHON
