#!/usr/bin/env bash
# Lays out a stand-in game folder for trying kordex without the game:
#
#   <folder>/Mods/bf1942/init.con    the demo game's own scripts (base game and
#   <folder>/Mods/xpack1/init.con    both expansions), which a switch overwrites
#   <folder>/Mods/xpack2/init.con
#   <folder>/Mods/cons/              the pure set as setup makes it (copies of the
#                                    game's own scripts), the Torvane set from the
#                                    samples in samples/, the state file stat.inf
#                                    ("000": pure set installed, RTR and SW not ticked)
#                                    and settings.ini (one empty line: no game folder
#                                    chosen yet)
#
# kordex runs with <folder>/Mods as its working directory. Re-running the script resets
# the demo: <folder>/Mods is removed and laid out afresh.
set -euo pipefail

if [[ $# -ne 1 || -z $1 ]]; then
    echo "usage: $0 <folder>" >&2
    exit 2
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
mods="$1/Mods"

rm -rf -- "$mods"
mkdir -p -- "$mods/bf1942" "$mods/xpack1" "$mods/xpack2" "$mods/cons"

# Writes its arguments as lines ended by CR LF, as the game's text files are.
crlf_lines() {
    printf '%s\r\n' "$@"
}

write_init() { # <mod folder> <what it is>
    crlf_lines \
        "rem kordex DEMO GAME - original init.con of the $2 ($1)." \
        "rem Written by tools/make-demo-game.sh as the demo game's own script; it is" \
        "rem not the game's real script. A switch in kordex copies a set's script over" \
        "rem this file; run tools/make-demo-game.sh again to get it back." \
        >"$mods/$1/init.con"
}

write_init bf1942 "base game"
write_init xpack1 "first expansion, RTR"
write_init xpack2 "second expansion, SW"

# The pure set is what the game runs, as setup makes it.
cp -- "$mods/bf1942/init.con" "$mods/cons/purebf.con"
cp -- "$mods/xpack1/init.con" "$mods/cons/purex1.con"
cp -- "$mods/xpack2/init.con" "$mods/cons/purex2.con"
for script in unbf unx1 unx2; do
    cp -- "$repo/samples/$script.con" "$mods/cons/$script.con"
done
printf '000\r\n' >"$mods/cons/stat.inf"
printf '\r\n' >"$mods/cons/settings.ini"

echo "$mods"
