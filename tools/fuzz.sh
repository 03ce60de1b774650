#!/usr/bin/env bash
# tools/fuzz.sh - builds the `fuzz` preset (clang, libFuzzer, AddressSanitizer, UBSan) and runs
# each fuzz target in fuzz/ over its seed corpus fuzz/corpus/<target>.
#
#   tools/fuzz.sh                  15 seconds per target (what ./test runs)
#   tools/fuzz.sh --time 600       600 seconds per target
#   tools/fuzz.sh --runs 50000000  that many executions per target
#   tools/fuzz.sh --long           10,000,000 executions per target
#   tools/fuzz.sh [...] first_line_fuzzer -- -use_value_profile=1
#                                  only the named targets; arguments after -- go to libFuzzer
#
# The targets run side by side, each in a temporary copy of its corpus, so the checked-in
# corpus never grows. A crash, a failed property, a leak, a timeout or running out of memory
# fails the run; the input that caused it is kept as build/fuzz/artifacts/<target>-<kind>-<hash>
# (replay it with build/fuzz/fuzz/<target> <file>). Each target's full log is
# build/fuzz/logs/<target>.log; the summary printed here is libFuzzer's last status line and
# final statistics.
set -uo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=15)
targets=()
extra=()
while [[ $# -gt 0 ]]; do
    case $1 in
        --time) limit=(-max_total_time="$2"); shift 2 ;;
        --runs) limit=(-runs="$2"); shift 2 ;;
        --long) limit=(-runs=10000000); shift ;;
        --) shift; extra=("$@"); break ;;
        -h | --help) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 0 ;;
        -*) echo "tools/fuzz.sh: unknown option $1" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
if [[ ${#targets[@]} -eq 0 ]]; then
    for dir in fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

build=build/fuzz
. tools/lib.sh
kordex_generator "$build"
cmake --preset fuzz "${generator[@]}" --log-level=WARNING >/dev/null &&
    cmake --build --preset fuzz -j "$(nproc)" || exit 1

for target in "${targets[@]}"; do
    if [[ ! -x $build/fuzz/$target || ! -d fuzz/corpus/$target ]]; then
        echo "tools/fuzz.sh: no fuzz target $target (or no fuzz/corpus/$target)" >&2
        exit 2
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts" "$build/logs"

pids=()
for target in "${targets[@]}"; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/$target" "${limit[@]}" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "${extra[@]}" "$work/$target" >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=$build/logs/$target.log
    if wait "${pids[$i]}"; then
        echo "--- $target: no crash"
        grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1
        grep -E '^stat::' "$log"
    else
        echo "--- $target: FAILED (log: $log)"
        grep -v '# Uses:' "$log" | tail -n 60
        status=1
    fi
done
exit $status
