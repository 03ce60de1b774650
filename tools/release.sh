#!/usr/bin/env bash
# tools/release.sh - builds what is shipped, from the release preset (build/release: Release
# with -O2, hardened, the programs in the distribution stripped): the distribution folder
# build/release/dist, its ZIP and, on Linux, the .deb. Then checks them with
# tools/check-packages.sh and prints where the packages are.
#
# Environment: JOBS, the number of parallel build jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=build/release
generator=()
# A fresh build folder uses Ninja when it is there; an existing one keeps its generator.
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake --preset release "${generator[@]}" --log-level=WARNING
cmake --build --preset release -j "${JOBS:-$(nproc)}"
rm -f "$build"/kordex-*.zip "$build"/kordex_*.deb
(cd "$build" && cpack --config CPackConfig.cmake >cpack.log) || {
    cat "$build/cpack.log" >&2
    exit 1
}
tools/check-packages.sh "$build"
echo
echo "The release:"
ls -l "$build"/kordex-*.zip "$build"/kordex_*.deb 2>/dev/null || ls -l "$build"/kordex-*.zip
