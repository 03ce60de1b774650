#!/usr/bin/env bash
# The real kordex switching from the command line in a demo game: no display is needed, since
# it makes no window. Checks the exit status, what it prints and the files.
#
#   command_line_e2e.sh <kordex>
set -euo pipefail
kordex=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/../../../tools/make-demo-game.sh" "$work/game" >/dev/null
mods=$work/game/Mods
fail() { echo "FAILED: $*" >&2; exit 1; }
# run <arguments>...: kordex in Mods without a display; sets status, out and err.
run() {
    status=0
    (cd "$mods" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$kordex" "$@") \
        >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out") err=$(cat "$work/err")
}

run --switch torvane
[[ $status == 0 && -z $out && -z $err ]] || fail "--switch torvane: $status, '$out', '$err'"
cmp -s "$mods/bf1942/init.con" "$mods/cons/unbf.con" || fail "bf1942 was not switched"
[[ $(od -An -c "$mods/cons/stat.inf" | tr -d ' ') == '100\r\n' ]] || fail "state: $(od -c "$mods/cons/stat.inf")"

run --switch Torvane
[[ $status == 0 && $out == "you are already in Torvane mode" ]] || fail "again: $status, '$out'"

run --switch pure
[[ $status == 0 ]] || fail "--switch pure: $status, '$err'"
cmp -s "$mods/bf1942/init.con" "$mods/cons/purebf.con" || fail "bf1942 was not switched back"

# A script changed where the game reads it is kept in its set's copy before a switch, and
# comes back with its set.
printf 'rem changed by the player\r\n' >>"$mods/bf1942/init.con"
cp "$mods/bf1942/init.con" "$work/changed"
cp "$mods/cons/purebf.con" "$work/earlier"
run --switch torvane
kept="Your changed scripts were kept: bf1942/init.con as cons/purebf.con (its earlier copy as cons/purebf.con.before-edit)."
[[ $status == 0 && $out == "$kept" ]] || fail "changed script: $status, '$out', '$err'"
cmp -s "$mods/cons/purebf.con" "$work/changed" || fail "the changed script is not the set's copy"
cmp -s "$mods/cons/purebf.con.before-edit" "$work/earlier" || fail "the earlier copy was not kept"
run --switch pure
[[ $status == 0 && -z $out ]] || fail "back to pure: $status, '$out'"
cmp -s "$mods/bf1942/init.con" "$work/changed" || fail "the changed script did not come back"

run --switch sw
[[ $status == 2 && $err == Usage:* ]] || fail "--switch sw: $status, '$err'"
run --help
[[ $status == 0 && $out == Usage:* ]] || fail "--help: $status, '$out'"

# Outside a Mods folder: a message on the error output and 1.
status=0
(cd "$work" && env -u DISPLAY "$kordex" --switch torvane) >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 && -s $work/err && ! -s $work/out ]] || fail "outside Mods: $status, '$(cat "$work/err")'"
echo "kordex switched from the command line and answered with the right status"
