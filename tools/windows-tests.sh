#!/usr/bin/env bash
# tools/windows-tests.sh - builds the file layer, both cores and their test programs for
# 32-bit Windows (i686) with MinGW-w64 (the `mingw` CMake preset, no Qt) and runs every test
# program under Wine.
#
# Installs what is missing first (the MinGW-w64 compilers, 32-bit Wine, GoogleTest's sources;
# wine32 is an i386 package, so the i386 architecture is added to dpkg first), and only then
# runs apt-get. The build also compiles the programs' resource files
# (switcher/win32/kordex.rc, installer/win32/setup.rc) with windres, for the test of the resources. The Wine prefix lives in
# build/mingw/wineprefix and is made once. Prints one line per test program and exits
# non-zero if any test failed. A second run rebuilds only what changed. Then the end-to-end
# distribution folder build/mingw/dist (setup.exe beside data\) is checked and packed as a ZIP,
# the size of each program is checked (at most 1 MB, check_program_sizes),
# and the end-to-end tests run the real kordex.exe and setup.exe under Wine on a headless
# desktop (switcher/win32/tests/kordex_e2e.sh, installer/win32/tests/setup_e2e.sh), in the same prefix, with screenshots in
# build/mingw/test-logs/end-to-end.
#
#   tools/windows-tests.sh          build, then run every suite and the end-to-end tests
#   tools/windows-tests.sh --show   build, then show the programs under Wine instead (./run
#                                   --windows): on the display in build/demo-game/Mods, or
#                                   without one both end-to-end runs on a headless desktop, with
#                                   screenshots in build/screenshots/windows
#   tools/windows-tests.sh --bench [results.json]
#                                   build, then benchmarks/windows_startup.sh (./bench), its
#                                   figures also into results.json
set -uo pipefail
cd "$(dirname "$0")/.."
show=0
bench=0
bench_results=
[[ ${1:-} == --show ]] && show=1
[[ ${1:-} == --bench ]] && bench=1 && bench_results=${2:-}
display=${DISPLAY:-}

build=build/mingw
started=$SECONDS

# ---- Packages ----
packages=(
    g++-mingw-w64-i686-posix    # the cross compilers (the -posix ones have std::thread)
    binutils-mingw-w64-i686     # windres, for the programs' resource files
    wine                        # wine and its loader
    wine32:i386                 # runs 32-bit programs
    googletest                  # GoogleTest's sources, built for Windows with the tests
    cmake
    xvfb openbox trayer xdotool x11-utils imagemagick  # the end-to-end tests' desktop
    fonts-liberation            # the sans-serif face Wine draws "MS Shell Dlg" in, without
                                # Windows' fonts (windows_dialog_font_tests checks that texts fit)
)
. tools/lib.sh
kordex_add_i386_architecture || exit 1
kordex_install_packages "${packages[@]}" || exit 1

wine=/usr/lib/wine/wine
if [[ ! -x $wine ]]; then
    wine=$(command -v wine || true)
fi
if [[ -z $wine || ! -x $wine ]]; then
    echo "No wine program found (looked in /usr/lib/wine and on PATH)." >&2
    exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || true)

# ---- Build ----
t0=$SECONDS
# A build folder configured for another target (the earlier 64-bit one) is configured afresh.
if [[ -f $build/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*i686-w64-mingw32' \
    "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
kordex_generator "$build"
if ! cmake --preset mingw "${generator[@]}" --log-level=WARNING ||
    ! cmake --build --preset mingw -j "$((jobs = $(nproc), jobs < 8 ? jobs : 8))"; then
    echo "=== Windows build (MinGW-w64): FAILED"
    exit 1
fi
echo "=== Windows build (MinGW-w64): done ($((SECONDS - t0)) s)"

# ---- Wine ----
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEPREFIX=$PWD/$build/wineprefix
# No Mono or Gecko installer prompts, and no menu entries of Wine's own for the shortcuts the
# programs under test save.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A prefix that the earlier 64-bit build made before 32-bit Wine was installed runs no 32-bit
# program (its syswow64 holds no kernel32.dll): it is this script's own, so it is made afresh.
if [[ -f $WINEPREFIX/system.reg ]] && grep -q '^#arch=win64' "$WINEPREFIX/system.reg" &&
    [[ ! -f $WINEPREFIX/drive_c/windows/syswow64/kernel32.dll ]]; then
    rm -rf "$WINEPREFIX"
fi
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    t0=$SECONDS
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >"$build/wineboot.log" 2>&1
    [[ -n $wineserver ]] && "$wineserver" -w
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        echo "=== Wine prefix: FAILED (see $build/wineboot.log)"
        exit 1
    fi
    echo "=== Wine prefix made in $WINEPREFIX ($((SECONDS - t0)) s)"
fi
# The test programs share one Wine server, started here and kept until they are done: without
# it each program's server lingers a moment after the program ends, and the next program can
# reach it while it shuts down and fail before its first line.
stop_wineserver() { [[ -z $wineserver ]] || "$wineserver" -k 2>/dev/null || true; }
trap stop_wineserver EXIT
start_wineserver() {
    [[ -z $wineserver ]] && return
    "$wineserver" -w 2>/dev/null || true
    "$wineserver" -p
}

if [[ $bench -eq 1 ]]; then
    benchmarks/windows_startup.sh "$build/switcher/kordex.exe" \
        "$build/benchmarks/bare_win32_tray_program.exe" "$build/installer/setup.exe" "$wine" 15 \
        "$bench_results"
    exit
fi
if [[ $show -eq 1 ]]; then
    kordex=$PWD/$build/switcher/kordex.exe
    if [[ -n $display ]]; then
        [[ -d build/demo-game/Mods/cons ]] || tools/make-demo-game.sh build/demo-game >/dev/null
        # A prefix of its own, a copy of the tests' one: a test run ends every program in its
        # prefix (wineserver -k, taskkill), which would end the switcher shown here too.
        demo_prefix=$PWD/$build/wineprefix-demo
        [[ -f $demo_prefix/system.reg ]] || cp -a "$WINEPREFIX" "$demo_prefix"
        export WINEPREFIX=$demo_prefix
        export DISPLAY=$display
        cd build/demo-game/Mods && "$wine" "$kordex"
        exit
    fi
    mkdir -p build/screenshots/windows
    switcher/win32/tests/kordex_e2e.sh "$kordex" "$wine" build/screenshots/windows || exit 1
    installer/win32/tests/setup_e2e.sh "$build/dist" "$wine" build/screenshots/windows || exit 1
    echo "Screenshots: $(ls build/screenshots/windows/*.png | tr '\n' ' ')"
    exit 0
fi

# ---- Tests ----
logs=$build/test-logs
mkdir -p "$logs"
mapfile -t programs < <(find "$build" -name '*_tests.exe' -not -path "$build/googletest/*" \
    -not -path "$build/wineprefix/*" | sort)
if [[ ${#programs[@]} -eq 0 ]]; then
    echo "No test programs were built in $build." >&2
    exit 1
fi

failed_suites=()
total_passed=0
total_failed=0
start_wineserver
for program in "${programs[@]}"; do
    name=$(basename "$program" .exe)
    log=$logs/$name.log
    t0=$SECONDS
    timeout 600 "$wine" "$program" --gtest_color=no >"$log" 2>&1
    status=$?
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -n 1)
    failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' "$log" |
        tail -n 1)
    skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' "$log" |
        tail -n 1)
    passed=${passed:-0} failed=${failed:-0} skipped=${skipped:-0}
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    summary="$passed passed, $failed failed"
    [[ $skipped -ne 0 ]] && summary+=", $skipped skipped"
    if [[ $status -eq 0 && $failed -eq 0 && $passed -gt 0 ]]; then
        echo "=== Windows suite $name: $summary ($((SECONDS - t0)) s)"
    else
        echo "=== Windows suite $name: FAILED, $summary, exit status $status ($((SECONDS - t0)) s)"
        if [[ $failed -eq 0 ]]; then
            # It ended before any test failed: its last lines tell why.
            tail -n 15 "$log" | cut -c1-400
        else
            grep -E '^\[  FAILED  \]|Failure$|^Expected|Which is|^  Actual' "$log" |
                cut -c1-400 | head -n 80
        fi
        echo "    (whole output: $log)"
        failed_suites+=("$name")
        [[ $failed -eq 0 ]] && total_failed=$((total_failed + 1))
    fi
done

# ---- End to end: the real programs under Wine on a desktop of their own ----
stop_wineserver
e2e_logs=$logs/end-to-end
mkdir -p "$e2e_logs"
# The distribution folder's check and its ZIP, then each program end to end.
t0=$SECONDS
if cmake --build "$build" --target check_distribution >"$logs/distribution.log" 2>&1 &&
    (cd "$build" && cpack -G ZIP) >>"$logs/distribution.log" 2>&1; then
    echo "=== Windows distribution: $(ls "$build"/kordex-*-win32.zip) ($((SECONDS - t0)) s)"
    total_passed=$((total_passed + 1))
else
    echo "=== Windows distribution: FAILED (see $logs/distribution.log)"
    tail -n 20 "$logs/distribution.log"
    failed_suites+=(distribution)
    total_failed=$((total_failed + 1))
fi
# Each program a single file of at most 1 MB.
if cmake --build "$build" --target check_program_sizes >"$logs/program_sizes.log" 2>&1; then
    echo "=== Windows program sizes: $(sed -n 's/^-- \(.*\) (at most.*/\1/p' \
        "$logs/program_sizes.log" | paste -sd ',' | sed 's/,/, /g') (at most 1 MB each)"
    total_passed=$((total_passed + 1))
else
    echo "=== Windows program sizes: FAILED"
    grep -E '^-- |Larger' "$logs/program_sizes.log"
    failed_suites+=(program_sizes)
    total_failed=$((total_failed + 1))
fi
for check in kordex setup; do
    t0=$SECONDS
    log=$logs/${check}_e2e.log
    if [[ $check == kordex ]]; then
        script=switcher/win32/tests/kordex_e2e.sh
        under_test=$build/switcher/kordex.exe
    else
        script=installer/win32/tests/setup_e2e.sh
        under_test=$build/dist
    fi
    "$script" "$under_test" "$wine" "$e2e_logs" >"$log" 2>&1
    status=$?
    if [[ $status -eq 0 ]]; then
        echo "=== Windows end-to-end $check.exe: passed ($((SECONDS - t0)) s)"
        total_passed=$((total_passed + 1))
    elif [[ $status -eq 77 ]]; then
        echo "=== Windows end-to-end $check.exe: skipped, $(tail -n 1 "$log")"
    else
        echo "=== Windows end-to-end $check.exe: FAILED ($((SECONDS - t0)) s)"
        head -n 60 "$log"
        echo "    (whole output: $log; screenshots in $e2e_logs)"
        failed_suites+=("${check}_e2e")
        total_failed=$((total_failed + 1))
    fi
done

echo "Windows tests under Wine: $total_passed passed, $total_failed failed" \
    "($((SECONDS - started)) s in all)"
[[ ${#failed_suites[@]} -eq 0 ]]
