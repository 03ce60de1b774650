#!/usr/bin/env bash
# benchmarks/trace.sh - the system calls of one switch (1 KB scripts) and of one deployment,
# traced with strace -f: how many of each kind the change makes before the player has the
# answer (and, for a switch, in the clean-up after it), and in order the calls that wait for
# the disk or put files in place. Needs the bench build (./bench, or
# cmake --preset bench && cmake --build --preset bench) and strace. The figures in
# benchmarks/NOTES.md come from here.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
program=$repo/build/bench/benchmarks/one_change
data=$repo/build/bench/dist/data
for needed in "$program" "$data/stat.inf"; do
    [[ -e $needed ]] || { echo "missing $needed: build the bench preset first" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }

mkdir -p build/bench/tmp
work=$(mktemp -d "$repo/build/bench/tmp/trace.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The calls between the markers one_change writes, summed up by summarise() below.
summarise() { # <strace output>
    python3 - "$1" <<'PYTHON'
import re, sys
call = re.compile(r"^(\d+)\s+(\w+)\(")
shown = {"sync_file_range", "fdatasync", "fsync", "rename", "renameat2", "unlink", "unlinkat",
         "link", "mkdir"}
section, counts, order, main = None, {}, [], None
def finish():
    if section is None or not counts or counts == {"exit_group": 1}:
        return
    total = sum(counts.values())
    print(f"  {section}: {total} calls")
    print("    " + ", ".join(f"{n} {name}" for name, n in
                             sorted(counts.items(), key=lambda item: (-item[1], item[0]))))
    print("    in order, the flushes and the changes to the folders:")
    runs = []
    for name, thread in order:
        if runs and runs[-1][0] == name:
            runs[-1][1] += 1
            runs[-1][2].add(thread)
        else:
            runs.append([name, 1, {thread}])
    for name, n, threads in runs:
        if threads == {main}:
            on = ""
        elif len(threads) == 1:
            on = " on another thread"
        else:
            on = f" at once on {len(threads)} threads"
        print(f"      {n} x {name}{on}")
for line in open(sys.argv[1]):
    if "resumed>" in line:
        continue
    match = call.match(line)
    if not match:
        continue
    pid, name = match.group(1), match.group(2)
    if name == "write" and re.search(r'write\(1, "(start|answer|cleaned up)\\n"', line):
        marker = re.search(r'"([a-z ]+)\\n"', line).group(1)
        main = pid
        finish()
        section = {"start": "before the answer", "answer": "after the answer (the clean-up)",
                   "cleaned up": None}[marker]
        counts, order = {}, []
        continue
    if section is None:
        continue
    counts[name] = counts.get(name, 0) + 1
    if name in shown:
        order.append((name, pid))
finish()
PYTHON
}

echo "=== one switch to the unpure set, 1 KB scripts, both expansions ticked"
mods=$work/switch/Mods
mkdir -p "$mods/cons" "$mods/bf1942" "$mods/xpack1" "$mods/xpack2"
kilobyte=$(head -c 1024 /dev/zero | tr '\0' x)
for script in purebf purex1 purex2 unbf unx1 unx2; do printf %s "$kilobyte" >"$mods/cons/$script.con"; done
for game in bf1942 xpack1 xpack2; do printf %s "$kilobyte" >"$mods/$game/init.con"; done
printf '011\r\n' >"$mods/cons/stat.inf"
(cd "$mods" && sync && strace -f -qq -o "$work/switch.trace" "$program" switch >/dev/null)
summarise "$work/switch.trace"

echo
echo "=== one deployment of the ten files into a game with an empty Mods folder"
installer=$work/deploy
mkdir -p "$installer/game/Mods"
cp -r "$data" "$installer/data"
(cd "$installer" && sync && strace -f -qq -o "$work/deploy.trace" "$program" deploy game >/dev/null)
summarise "$work/deploy.trace"
