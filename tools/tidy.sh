#!/usr/bin/env bash
# tools/tidy.sh [build folder [folder ...]] - runs clang-tidy with the checked-in .clang-tidy
# over every source file of the project that the build compiles (only those in the folders
# named, when there are any, such as `tools/tidy.sh build/fuzz fuzz`), several files at a
# time, and fails on any finding (the configuration makes every warning an error).
#
# The build folder (default build/dev) must be configured and built: clang-tidy reads its
# compile_commands.json, and the Qt tests include the moc files generated there. Files
# generated in the build folder are not checked, nor the Windows-only sources, which do not
# compile on Linux.
#
# Environment: CLANG_TIDY (default clang-tidy), JOBS (default: the number of processors).
set -uo pipefail
# A build folder given is taken from where the script was started; the default from the project.
if [[ $# -gt 0 ]]; then
    build=$(realpath -m -- "$1")
    shift
fi
only=("$@")  # folders of the project, relative to it
cd "$(dirname "$0")/.." || exit 1
root=$PWD
build=${build:-build/dev}
clang_tidy=${CLANG_TIDY:-clang-tidy}
jobs=${JOBS:-$(nproc)}

# Windows-only sources, as patterns on the path from the project folder.
windows_only=(
    'files/native_file_system_windows.cpp'
    'files/native_path_windows.cpp'
    'files/tests/native_file_system_windows_test.cpp'
    'files/tests/native_path_windows_test.cpp'
)

if ! command -v "$clang_tidy" >/dev/null; then
    echo "tidy: $clang_tidy not found (Debian package clang-tidy)" >&2
    exit 1
fi
if [[ ! -f $build/compile_commands.json ]]; then
    echo "tidy: no $build/compile_commands.json; configure and build $build first" >&2
    exit 1
fi

# The project's own .cpp files in the compilation database, relative to the project folder.
files=()
while IFS= read -r file; do
    for pattern in "${windows_only[@]}"; do
        # shellcheck disable=SC2053  # the pattern is meant to match as a glob
        [[ $file == $pattern ]] && continue 2
    done
    if [[ ${#only[@]} -gt 0 ]]; then
        for folder in "${only[@]}"; do
            [[ $file == "${folder%/}/"* ]] && files+=("$file")
        done
        continue
    fi
    files+=("$file")
done < <(python3 - "$build/compile_commands.json" "$root" <<'EOF'
import json, os, sys
database, root = sys.argv[1], os.path.realpath(sys.argv[2])
seen = set()
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    parts = relative.split(os.sep)
    if relative.startswith("..") or "build" in parts or relative in seen:
        continue
    seen.add(relative)
    print(relative)
EOF
)
if [[ ${#files[@]} -eq 0 ]]; then
    echo "tidy: no project sources in $build/compile_commands.json" >&2
    exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

echo "clang-tidy $("$clang_tidy" --version | grep -m1 -o 'version [0-9.]*'), ${#files[@]} files, $jobs at a time"
# Each file's output goes to its own log, so the findings of files checked at the same time
# do not mix; a log is kept only when clang-tidy failed on its file. The command xargs runs
# gets clang-tidy, the build folder, the log folder, then the file's number and path.
# shellcheck disable=SC2016  # expanded by the sh that xargs starts, not here
check_one='"$0" -p "$1" --quiet "$4" >"$2/$3.log" 2>&1 && rm -f "$2/$3.log"; exit 0'
for i in "${!files[@]}"; do
    printf '%s\0%s\0' "$((i + 1))" "${files[i]}"
done | xargs -0 -n 2 -P "$jobs" sh -c "$check_one" "$clang_tidy" "$build" "$logs"

failed=0
for ((i = 1; i <= ${#files[@]}; i++)); do
    if [[ -f $logs/$i.log ]]; then
        echo
        echo "--- ${files[i - 1]}"
        grep -v -E '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$' \
            "$logs/$i.log"
        failed=$((failed + 1))
    fi
done

echo
if [[ $failed -ne 0 ]]; then
    echo "tidy: findings in $failed of ${#files[@]} files"
    exit 1
fi
echo "tidy: no findings in ${#files[@]} files"
