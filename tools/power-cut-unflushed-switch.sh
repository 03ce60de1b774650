#!/usr/bin/env bash
# tools/power-cut-unflushed-switch.sh - a stand-in for `kordex --switch pure|torvane` that
# switches as a careless program would: it copies the set's scripts over the game's with cp
# and rewrites cons/stat.inf in place, flushing nothing, and answers at once. It ends no
# switch cut short. tools/power-cut-run.sh --self-check runs with it, to show that the run
# catches a switch whose answer does not last.
#
#   cd <game>/Mods && tools/power-cut-unflushed-switch.sh --switch pure|torvane
set -euo pipefail

if [[ $# -ne 2 || $1 != --switch || ($2 != pure && $2 != torvane) ]]; then
    echo "usage: $0 --switch pure|torvane" >&2
    exit 2
fi
mode=0 name=pure copies=(purebf purex1 purex2)
if [[ $2 == torvane ]]; then
    mode=1 name=Torvane copies=(unbf unx1 unx2)
fi
state=$(head -c 3 cons/stat.inf)
if [[ ${state:0:1} == "$mode" ]]; then
    echo "you are already in $name mode"
    exit 0
fi
cp -- "cons/${copies[0]}.con" bf1942/init.con
[[ ${state:1:1} != 1 ]] || cp -- "cons/${copies[1]}.con" xpack1/init.con
[[ ${state:2:1} != 1 ]] || cp -- "cons/${copies[2]}.con" xpack2/init.con
printf '%s\r\n' "$mode${state:1:2}" >cons/stat.inf
