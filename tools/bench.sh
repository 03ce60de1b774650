#!/usr/bin/env bash
# Builds the dev preset's benchmarks and runs them side by side in one run:
#   switcher_core_bench     one all-or-nothing switch against an unsafe in-place copy
#   platform_widgets_bench  filling the directory list with 10,000 subfolders
# Extra arguments go to each benchmark (e.g. --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target switcher_core_bench platform_widgets_bench -- -j"$(nproc)" >/dev/null
export QT_QPA_PLATFORM=offscreen
for bench in build/dev/switcher/core/switcher_core_bench build/dev/platform/widgets/platform_widgets_bench; do
    echo "== $(basename "$bench")"
    "$bench" "$@"
done
