#!/usr/bin/env bash
# tools/power-cut-run.sh - cuts the power under the real switcher on a real file system, again
# and again, and checks what the next start makes of the disk each cut leaves.
#
#   sudo tools/power-cut-run.sh [--rounds N] [--fs journal|no-journal|both] [--kordex PROGRAM]
#                               [--keep none|half|mixed] [--max-delay-ms MS] [--seed N]
#                               [--out FOLDER] [--self-check] [--move-disk]
#                               [--plan ANSWERED:between|timed|at-io:N]
#
# Each round makes an ext4 file system (with its journal, or made with -O ^has_journal, where
# a folder's changes may reach the disk in any order) on a loop device over the disk of
# tools/power-cut-disk.c: a FUSE file whose writes stay in a cache in memory until the file
# system flushes the disk's cache. It lays out the demo game there (tools/make-demo-game.sh,
# both expansions ticked, so a switch replaces all three scripts), runs `kordex --switch
# torvane` and `kordex --switch pure` in turn (0 to 7 of them answered), then cuts the power in
# one of three ways, chosen at random: while no switch runs ("between", 0 to MS milliseconds
# after the last answer), 0 to MS milliseconds after the next switch started ("timed", default
# MS 20; a switch takes about 13 ms there), or as the next switch's n-th write or flush (n from
# 1 to 16) reaches the disk ("at-io", which the disk's daemon does itself, to the request). A
# switch that answered before its cut came counts as answered ("timed-after", "at-io-after").
# The cut drops what the disk had cached (--keep half: each cached block is written with a
# chance of one half, as a disk's own cache may have written some; mixed, the default: rounds
# alternate between the two). The disk then takes writes no more, and the file system is taken
# down.
#
# Then the disk as the cut left it is checked, on copies: e2fsck -p, and where it asks for a
# manual check, e2fsck -fy (what they did is recorded and counted; damage they cannot mend, or
# any e2fsck -fn finds after them, fails the round), then the next start: `kordex --switch <set>` in the
# copy's Mods folder, which first ends a switch cut short. Its answer "you are already in ...
# mode" tells the set that recovery left; otherwise the switch asked for the other set, and the
# same is done on a second copy with the other set. Where the answer is "already", the
# recovered disk must hold the three scripts all of that set (byte for byte the demo game's
# copies), stat.inf must name it, with both expansions ticked, the set's copies in cons must be
# unchanged, and no cons\switch.jnl, *.undone, switch.jnl.unknown or staged leftover
# (.<name>.kordex-xxxxxx) may be there. The set must be the one of the last switch answered
# before the cut (the demo's pure set if none was), or that of the switch still running at the
# cut. A copy where a switch followed must hold that set.
#
# The copies are checked on the loop device the disk was on, as a disk comes back under its own
# device number after a power cut; --move-disk checks them on another loop device instead, as
# when the disk comes back under another number (another order of the disks at start-up).
#
# --plan gives every round the same course, to make a failed round again: ANSWERED switches
# answered, then the cut of that kind, N milliseconds after the last answer or into the next
# switch (between, timed), or as the next switch's N-th write or flush reaches the disk (at-io).
#
# --kordex names the program to run (default build/dev/switcher/kordex, built if missing).
# --self-check runs the rounds with tools/power-cut-unflushed-switch.sh instead, a switch that
# copies without flushing, and succeeds only if the run catches it.
#
# Needs root, loop devices and /dev/fuse; installs what it needs otherwise (libfuse3-dev, fuse3,
# e2fsprogs) through tools/lib.sh. Exits 77 with a message where loop devices or FUSE are not
# there, 1 if a round fails (its disk is kept under the out folder, default
# build/power-cut-run), 0 otherwise. Prints one line per round and a summary.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/tools/lib.sh"

rounds=100
variants=(journal no-journal)
kordex=""
keep=mixed
max_delay_ms=20
seed=$(date +%s)
out=""
self_check=0
move_disk=0
plan=""
while [[ $# -gt 0 ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --fs)
        case $2 in
        journal | no-journal) variants=("$2") ;;
        both) variants=(journal no-journal) ;;
        *) echo "--fs takes journal, no-journal or both" >&2; exit 2 ;;
        esac
        shift 2
        ;;
    --kordex) kordex=$(realpath -- "$2"); shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --max-delay-ms) max_delay_ms=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --out) out=$(realpath -m -- "$2"); shift 2 ;;
    --self-check) self_check=1; shift ;;
    --move-disk) move_disk=1; shift ;;
    --plan) plan=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
    esac
done
[[ $keep == none || $keep == half || $keep == mixed ]] ||
    { echo "--keep takes none, half or mixed" >&2; exit 2; }

# ---- What the run needs ---------------------------------------------------------------------
skip() { echo "skipped: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "the power-cut run needs root (loop devices and mounts)"
[[ -c /dev/fuse ]] || skip "/dev/fuse is not there"
[[ -e /dev/loop-control ]] || modprobe loop 2>/dev/null || true
[[ -e /dev/loop-control ]] || skip "no loop devices (/dev/loop-control is not there)"
kordex_install_packages gcc pkg-config libfuse3-dev fuse3 e2fsprogs mount
grep -qw fuse /proc/filesystems || modprobe fuse 2>/dev/null || true
grep -qw fuse /proc/filesystems || skip "the kernel has no FUSE"

if [[ $self_check -eq 1 ]]; then
    kordex=$repo/tools/power-cut-unflushed-switch.sh
elif [[ -z $kordex ]]; then
    kordex=$repo/build/dev/switcher/kordex
    if [[ ! -x $kordex ]]; then
        (cd "$repo" && cmake --preset dev >/dev/null && cmake --build --preset dev --target kordex)
    fi
fi
[[ -x $kordex ]] || { echo "no program $kordex" >&2; exit 1; }
out=${out:-$repo/build/power-cut-run}
mkdir -p -- "$out"
work=$(mktemp -d /tmp/power-cut-run.XXXXXX)
read -ra fuse_flags < <(pkg-config --cflags --libs fuse3)
gcc -O2 -Wall -Wextra -Werror -o "$work/power-cut-disk" "$repo/tools/power-cut-disk.c" \
    "${fuse_flags[@]}"

# ---- Taking everything down, whatever happens -------------------------------------------------
daemon=""      # the disk's daemon
running=""     # a switch started and not yet waited for
mounts=()      # mount points, innermost last
loops=()       # loop devices
cleanup() {
    local i
    [[ -z $running ]] || { kill -KILL "$running" 2>/dev/null || true; wait "$running" 2>/dev/null || true; }
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    for i in "${loops[@]}"; do losetup -d "$i" 2>/dev/null || true; done
    if [[ -n $daemon ]]; then
        fusermount3 -u "$work/fuse" 2>/dev/null || true
        kill "$daemon" 2>/dev/null || true
        wait "$daemon" 2>/dev/null || true
    fi
    rm -rf -- "$work"
}
trap cleanup EXIT

# Where loop devices or FUSE mounts are refused (a container, say), the run skips.
losetup -f >/dev/null 2>&1 || skip "no loop device can be had (losetup -f fails)"
truncate -s 1M -- "$work/probe.img"
mkdir -p -- "$work/fuse"
"$work/power-cut-disk" "$work/probe.img" "$work/fuse" -f 2>"$work/probe.log" &
daemon=$!
if ! kordex_wait_for 5 test -e "$work/fuse/control"; then
    skip "a FUSE file system cannot be mounted here: $(head -n 1 "$work/probe.log")"
fi
fusermount3 -u "$work/fuse"
wait "$daemon" || true
daemon=""
rm -f -- "$work/probe.img" "$work/probe.log"

# mount_image <image or device> <mount point> [loop device]: mounts it, an image on a loop
# device of its own (the one named, if one is).
mount_image() {
    local device=$1
    if [[ -f $1 ]]; then
        if [[ -n ${3:-} ]]; then
            losetup -- "$3" "$1"
            device=$3
        else
            device=$(losetup -f --show -- "$1")
        fi
        loops+=("$device")
    fi
    mkdir -p -- "$2"
    mount -t ext4 "$device" "$2"
    mounts+=("$2")
}
# another_loop_device <device>: a loop device not in use that is not that one.
another_loop_device() {
    local candidate
    for candidate in /dev/loop[0-9]*; do
        if [[ $candidate != "$1" ]] && ! losetup -- "$candidate" >/dev/null 2>&1; then
            echo "$candidate"
            return 0
        fi
    done
    echo "no loop device free besides $1" >&2
    return 1
}
# unmount_all: unmounts every mount and detaches every loop device of mount_image.
unmount_all() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}"; done
    for i in "${loops[@]}"; do losetup -d "$i"; done
    mounts=()
    loops=()
}

# ---- The demo game, and what each file holds in each set ------------------------------------
"$repo/tools/make-demo-game.sh" "$work/reference" >/dev/null
ref=$work/reference/Mods
scripts=(bf1942/init.con xpack1/init.con xpack2/init.con)
pure_copies=(cons/purebf.con cons/purex1.con cons/purex2.con)
torvane_copies=(cons/unbf.con cons/unx1.con cons/unx2.con)
state_line() { [[ $1 == pure ]] && printf '011\r\n' || printf '111\r\n'; }
other() { [[ $1 == pure ]] && echo torvane || echo pure; }

# which_set <file> <index>: pure, torvane, missing or other: what the script of that index holds.
which_set() {
    if [[ ! -e $1 ]]; then
        echo missing
    elif cmp -s -- "$1" "$ref/${pure_copies[$2]}"; then
        echo pure
    elif cmp -s -- "$1" "$ref/${torvane_copies[$2]}"; then
        echo torvane
    else
        echo other
    fi
}
# state_set <stat.inf>: pure, torvane, missing or other.
state_set() {
    if [[ ! -e $1 ]]; then
        echo missing
    elif cmp -s -- "$1" <(state_line pure); then
        echo pure
    elif cmp -s -- "$1" <(state_line torvane); then
        echo torvane
    else
        echo "other($(od -An -c -- "$1" | tr -s ' ' | head -c 40))"
    fi
}

# disk_shape <Mods folder>: one word per target (the three scripts, then stat.inf) and what
# of a switch is there: "jnl" (cons/switch.jnl), "staged-jnl" (the journal under its staged
# name), "staged=<n>" (other staged files).
disk_shape() {
    local mods=$1 i shape="" staged
    for i in 0 1 2; do shape+="$(which_set "$mods/${scripts[i]}" "$i") "; done
    shape+="$(state_set "$mods/cons/stat.inf")"
    [[ ! -e $mods/cons/switch.jnl ]] || shape+=" jnl"
    ! compgen -G "$mods/cons/.switch.jnl.kordex-*" >/dev/null || shape+=" staged-jnl"
    staged=$(find "$mods" -name '.*.kordex-*' ! -name '.switch.jnl.kordex-*' | wc -l)
    ((staged == 0)) || shape+=" staged=$staged"
    staged=$(find "$mods/../lost+found" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    ((staged == 0)) || shape+=" lost+found=$staged"
    echo "$shape"
}

# recovered_faults <Mods folder> <set>: prints what is wrong with a disk where the next start
# answered that <set> is installed; nothing when all is well.
recovered_faults() {
    local mods=$1 set=$2 i copies
    for i in 0 1 2; do
        local holds
        holds=$(which_set "$mods/${scripts[i]}" "$i")
        [[ $holds == "$set" ]] || echo "${scripts[i]} holds $holds, not $set"
    done
    local state
    state=$(state_set "$mods/cons/stat.inf")
    [[ $state == "$set" ]] || echo "cons/stat.inf names $state, not $set"
    for copies in "${pure_copies[@]}" "${torvane_copies[@]}"; do
        cmp -s -- "$mods/$copies" "$ref/$copies" || echo "$copies changed"
    done
    [[ ! -e $mods/cons/switch.jnl ]] || echo "cons/switch.jnl is still there"
    find "$mods" \( -name '*.undone*' -o -name 'switch.jnl.unknown*' -o -name '.*.kordex-*' \) \
        -printf '%P is there\n'
}

# normalized <e2fsck line>: the line with its numbers and staged names made general, so that
# the same finding counts as one.
normalized() {
    sed -E 's/kordex-[A-Za-z0-9]{6}/kordex-XXXXXX/g; s/differences:.*Group/differences, Group/;
        s/differences:.*(Fix\? yes)/differences  \1/; s/[0-9]+/N/g' <<<"$1"
}

# ---- One round --------------------------------------------------------------------------
# Counters of the disk's daemon: "counter <name>" prints one.
counter() { awk -v name="$1" '$1 == name { print $2 }' "$work/fuse/control"; }

# exited <pid>: whether the process has ended (waited for already, or a zombie).
exited() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ ${stat:0:1} == Z ]]
}

declare -A tally    # "<variant> <what>" -> how many rounds (or lines of e2fsck) had it
failures=()         # "<variant> round <n>: <why>"
seq=0               # switches started, over the whole run

# run_round <variant> <round> <pristine image>: one round, its lines appended to $log.
run_round() {
    local variant=$1 round=$2 pristine=$3
    local dir=$work/round image=$work/round/disk.img
    rm -rf -- "$dir"
    mkdir -p -- "$dir" "$work/fuse"
    cp --sparse=always -- "$pristine" "$image"

    "$work/power-cut-disk" "$image" "$work/fuse" -f 2>>"$dir/daemon.log" &
    daemon=$!
    kordex_wait_for 10 test -e "$work/fuse/control" || { echo "the disk did not come up" >&2; return 1; }
    local device
    device=$(losetup -f --show -- "$work/fuse/disk")
    loops+=("$device")
    mount_image "$device" "$work/mnt"
    if ((round == 1)); then
        # The run means something only if the file system's flushes reach the disk's daemon.
        local before
        before=$(counter fsyncs)
        echo probe >"$work/mnt/flush-probe"
        sync -- "$work/mnt/flush-probe"
        rm -- "$work/mnt/flush-probe"
        if (($(counter fsyncs) == before)); then
            echo "an fsync on the file system did not reach the disk: the loop device passes" \
                "no flushes on, so the run would prove nothing" >&2
            exit 1
        fi
    fi

    # The switches answered before the cut, then the cut: between two switches ("between"), a
    # number of milliseconds after a switch started ("timed"), or as a given write or flush of
    # a switch reaches the disk ("at-io"). A timed switch that ended before the cut is an
    # answered one ("timed-after"), as is an at-io switch that ended before its write came
    # ("at-io-after", cut then).
    local answered=$((RANDOM % 8)) kind delay_ms=$((RANDOM % (max_delay_ms + 1)))
    local events=$((RANDOM % 16 + 1))
    kind=$(echo between timed at-io | cut -d' ' -f$((RANDOM % 3 + 1)))
    local last=pure set=torvane i status message why=()
    local round_keep=$keep
    [[ $keep != mixed ]] || { ((round % 2 == 0)) && round_keep=none || round_keep=half; }
    if [[ -n $plan ]]; then
        IFS=: read -r answered kind events <<<"$plan"
        delay_ms=$events
    fi
    local keep_words=""
    [[ $round_keep == none ]] || keep_words=" keep=0.5 seed=$((seed * 1000 + round))"
    for ((i = 0; i < answered; i++)); do
        seq=$((seq + 1))
        status=0
        message=$(cd "$work/mnt/Mods" && "$kordex" --switch "$set" 2>&1) || status=$?
        echo "$variant round $round switch $seq $set: exit $status: ${message:-(no message)}" >>"$log"
        if [[ $status -ne 0 ]]; then
            why+=("switch $seq to $set answered $status before any cut: $message")
            break
        fi
        last=$set
        set=$(other "$set")
    done
    local in_flight="" fsyncs_before
    fsyncs_before=$(counter fsyncs)
    seq=$((seq + 1))
    case $kind in
    between)
        sleep "$(printf '0.%03d' "$delay_ms")"
        echo "cut$keep_words" >"$work/fuse/control"
        ;;
    timed)
        (cd "$work/mnt/Mods" && exec "$kordex" --switch "$set") >"$dir/in-flight.out" 2>&1 &
        running=$!
        sleep "$(printf '0.%03d' "$delay_ms")"
        # A switch ended before the cut has had every flush it made reach the disk.
        ! exited "$running" || kind=timed-after
        echo "cut$keep_words" >"$work/fuse/control"
        kill -KILL "$running" 2>/dev/null || true
        status=0
        { wait "$running"; } 2>/dev/null || status=$?
        running=""
        message=$(cat "$dir/in-flight.out")
        ;;
    at-io)
        echo "arm events=$events$keep_words" >"$work/fuse/control"
        status=0
        message=$(cd "$work/mnt/Mods" && "$kordex" --switch "$set" 2>&1) || status=$?
        if [[ $(counter cut) != 1 ]]; then
            kind=at-io-after
            echo "cut$keep_words" >"$work/fuse/control"
        fi
        ;;
    esac
    local fsyncs_at_cut kept dropped image_at_cut
    fsyncs_at_cut=$(counter fsyncs)
    kept=$(counter kept)
    dropped=$(counter dropped)
    image_at_cut=$(cksum <"$image")
    case $kind in
    between) seq=$((seq - 1)) ;;
    timed-after | at-io-after)
        echo "$variant round $round switch $seq $set: exit $status before the cut:" \
            "${message:-(no message)}" >>"$log"
        [[ $status -eq 0 ]] || why+=("switch $seq to $set answered $status before the cut: $message")
        last=$set
        ;;
    *)
        local when="$delay_ms ms into it"
        [[ $kind == timed ]] || when="as its write or flush number $events came"
        echo "$variant round $round switch $seq $set: cut $when," \
            "after $((fsyncs_at_cut - fsyncs_before)) disk flushes" >>"$log"
        in_flight=$set
        ;;
    esac
    unmount_all
    fusermount3 -u "$work/fuse"
    wait "$daemon" || true
    daemon=""
    [[ $(cksum <"$image") == "$image_at_cut" ]] ||
        why+=("the disk's image changed after the cut: the disk's daemon is at fault")

    # What the cut left, through e2fsck first.
    cp --sparse=always -- "$image" "$dir/a.img"
    local fsck_status=0 fsck_out fsck_what faults
    fsck_out=$(e2fsck -p "$dir/a.img" 2>&1) || fsck_status=$?
    # What e2fsck found, without the lines every unclean file system gives.
    faults=$(grep -v -e ': clean, ' -e ': recovering journal$' -e 'check forced\.$' \
        -e ': [0-9]*/[0-9]* files ' -e '^$' <<<"$fsck_out" | sed "s|^$dir/a.img: *||" || true)
    if ((fsck_status >= 4)); then
        # As the system's start asks: "run fsck manually", answering yes to every question.
        local manual_status=0 manual_out
        manual_out=$(e2fsck -fy "$dir/a.img" 2>&1) || manual_status=$?
        fsck_what="-p could not mend; -fy gave $manual_status"
        ((manual_status < 4)) || fsck_what="not mended (e2fsck -p: $fsck_status, -fy: $manual_status)"
        # Its questions, each with the finding it is about, one a line.
        local questions question
        questions=$(awk '/^Fix\? yes$/ { print previous "  Fix? yes"; next }
            /\? yes$/ { print } NF { previous = $0 }' <<<"$manual_out")
        faults+=$'\n'"e2fsck -fy:"$'\n'"$questions"
        while IFS= read -r question; do
            [[ -n $question ]] || continue
            question=$(normalized "$question")
            tally["$variant e2fsck -fy: $question"]=$((${tally["$variant e2fsck -fy: $question"]:-0} + 1))
        done <<<"$questions"
        fsck_status=$manual_status
    elif [[ -n $faults ]] || ((fsck_status != 0)); then
        fsck_what="mended"
        local fault_line
        while IFS= read -r fault_line; do
            [[ -n $fault_line && $fault_line != FIXED. && $fault_line != Restarting* ]] || continue
            fault_line=$(normalized "$fault_line")
            tally["$variant e2fsck found: $fault_line"]=$((${tally["$variant e2fsck found: $fault_line"]:-0} + 1))
        done <<<"$faults"
    elif grep -q ': recovering journal$' <<<"$fsck_out"; then
        fsck_what="journal replayed"
    elif grep -q 'check forced\.$' <<<"$fsck_out"; then
        fsck_what="full check, nothing to mend"
    else
        fsck_what="clean"
    fi
    tally["$variant e2fsck: $fsck_what"]=$((${tally["$variant e2fsck: $fsck_what"]:-0} + 1))
    {
        echo "$variant round $round cut ($kind, keep $round_keep, dropped $dropped blocks," \
            "kept $kept): e2fsck -p $fsck_status, $fsck_what"
        [[ -z $faults ]] || printf '    %s\n' "$faults"
    } >>"$log"
    if ((fsck_status >= 4)); then
        why+=("e2fsck could not mend the file system")
    else
        local check_status=0 check_out
        check_out=$(e2fsck -fn "$dir/a.img" 2>&1) || check_status=$?
        ((check_status == 0)) || why+=("e2fsck -fn still finds faults after e2fsck -p")
        [[ $check_status -eq 0 ]] || sed 's/^/    /' <<<"$check_out" >>"$log"
    fi

    local shape=""
    if ((${#why[@]} == 0)); then
        # The disk comes back as it would after the cut: the same device, so the same device
        # number in every file's identity (see --move-disk).
        local same_device=$device
        ((move_disk == 0)) || same_device=$(another_loop_device "$device")
        cp --sparse=always -- "$dir/a.img" "$dir/b.img"
        mount_image "$dir/a.img" "$dir/a" "$same_device"
        shape=$(disk_shape "$dir/a/Mods")
        local recovered="" first=$last try copy answer
        for try in "$first" "$(other "$first")"; do
            copy=$dir/a
            if [[ $try != "$first" ]]; then
                unmount_all
                mount_image "$dir/b.img" "$dir/b" "$same_device"
                copy=$dir/b
            fi
            status=0
            answer=$(cd "$copy/Mods" && "$kordex" --switch "$try" 2>&1) || status=$?
            echo "$variant round $round next start, --switch $try: exit $status:" \
                "${answer:-(no message)}" >>"$log"
            if [[ $status -ne 0 ]]; then
                why+=("the next start's --switch $try answered $status: $answer")
                break
            fi
            if [[ $answer == "you are already in $( [[ $try == pure ]] && echo pure || echo Torvane) mode" ]]; then
                recovered=$try
                local fault
                while IFS= read -r fault; do
                    [[ -z $fault ]] || why+=("after recovery: $fault")
                done < <(recovered_faults "$copy/Mods" "$try")
                break
            fi
            # A switch was made after the recovery: it must have made its set whole.
            while IFS= read -r fault; do
                [[ -z $fault ]] || why+=("after recovery and a switch to $try: $fault")
            done < <(recovered_faults "$copy/Mods" "$try")
        done
        if [[ -z $recovered ]] && ((${#why[@]} == 0)); then
            why+=("the next start answered 'already' for neither set")
        elif [[ -n $recovered && $recovered != "$last" && $recovered != "$in_flight" ]]; then
            why+=("recovered $recovered: the switch to $last answered before the cut was lost")
        fi
        if [[ -n $recovered ]]; then
            local source="the last answered switch's set"
            [[ $recovered == "$last" ]] || source="the set of the switch cut short"
            [[ $recovered == "$last" || $recovered == "$in_flight" ]] || source="a lost switch's set"
            tally["$variant recovered ($kind): $source"]=$((${tally["$variant recovered ($kind): $source"]:-0} + 1))
        fi
        unmount_all
    fi
    tally["$variant cut $kind"]=$((${tally["$variant cut $kind"]:-0} + 1))
    if [[ -n $shape ]]; then
        # In words of the switches: "last" is the set of the last switch answered before the
        # cut, "next" that of the switch cut short; a set named is neither.
        local words=() w
        read -ra words <<<"$shape"
        for w in 0 1 2 3; do
            [[ ${words[w]} != "$last" ]] || words[w]=last
            [[ -z $in_flight || ${words[w]} != "$in_flight" ]] || words[w]=next
        done
        shape="${words[*]}"
        tally["$variant disk at the cut ($kind): $shape"]=$((${tally["$variant disk at the cut ($kind): $shape"]:-0} + 1))
    fi
    echo "$variant round $round disk at the cut (scripts, stat.inf, what of a switch): $shape" >>"$log"

    local verdict=ok
    if ((${#why[@]} > 0)); then
        verdict=FAILED
        local kept_dir=$out/failures/$variant-round-$round
        mkdir -p -- "$kept_dir"
        cp --sparse=always -- "$image" "$kept_dir/disk-at-the-cut.img"
        cp -- "$dir/daemon.log" "$kept_dir/" 2>/dev/null || true
        grep -- "^$variant round $round " "$log" >"$kept_dir/log.txt" || true
        local reason
        for reason in "${why[@]}"; do
            failures+=("$variant round $round: $reason (disk kept: $kept_dir/disk-at-the-cut.img)")
            echo "    FAULT: $reason" >>"$log"
        done
    fi
    local moment="$delay_ms ms"
    [[ $kind != at-io* ]] || moment="event $events"
    printf '%s round %d: %d answered, cut %s (%s, keep %s, %d blocks lost); e2fsck: %s; at the cut: %s; %s\n' \
        "$variant" "$round" "$answered" "$kind" "$moment" "$round_keep" "$dropped" "$fsck_what" \
        "${shape:-?}" "$verdict"
    ((${#why[@]} == 0))
}

# make_pristine <variant> <image>: an ext4 file system with the demo game, both expansions
# ticked, the pure set installed, and the lock file the switcher makes at its first start.
make_pristine() {
    local options=(-q -F -E nodiscard)
    [[ $1 == journal ]] || options+=(-O ^has_journal)
    truncate -s 64M -- "$2"
    mkfs.ext4 "${options[@]}" -- "$2"
    mount_image "$2" "$work/setup"
    "$repo/tools/make-demo-game.sh" "$work/setup" >/dev/null
    printf '011\r\n' >"$work/setup/Mods/cons/stat.inf"
    # As a game folder after the switcher's first start: cons\switch.lck is there.
    (cd "$work/setup/Mods" && "$kordex" --switch pure >/dev/null)
    unmount_all
}

RANDOM=$seed
log=$out/power-cut-run.log
: >"$log"
echo "power-cut run: $rounds rounds on each of ${variants[*]}, program $kordex, seed $seed," \
    "cuts up to $max_delay_ms ms into a switch, keep $keep; log: $log"
start=$SECONDS
for variant in "${variants[@]}"; do
    make_pristine "$variant" "$work/pristine-$variant.img"
    for ((round = 1; round <= rounds; round++)); do
        run_round "$variant" "$round" "$work/pristine-$variant.img" || true
        tally["$variant rounds"]=$((${tally["$variant rounds"]:-0} + 1))
    done
done

echo
echo "=== summary ($((SECONDS - start)) s, seed $seed)"
for variant in "${variants[@]}"; do
    while IFS= read -r what; do
        [[ $what == "$variant "* ]] || continue
        printf '  %-90s %d\n' "$what" "${tally[$what]}"
    done < <(printf '%s\n' "${!tally[@]}" | sort)
done
echo "  failures: ${#failures[@]}"
for reason in "${failures[@]}"; do echo "    $reason"; done

if [[ $self_check -eq 1 ]]; then
    if ((${#failures[@]} > 0)); then
        echo "self-check: the run caught the switch that does not flush"
        exit 0
    fi
    echo "self-check FAILED: the switch that does not flush passed every round" >&2
    exit 1
fi
((${#failures[@]} == 0))
