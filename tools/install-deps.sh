#!/usr/bin/env bash
# Installs the Debian 12 packages that ./run, ./test and tools/release.sh need, if any are
# missing. While another package manager holds the package lock (apt, unattended-upgrades, a
# software centre), it says so and waits for it, up to 5 minutes, rather than fail.
# When everything is installed already it does no apt work at all.
set -euo pipefail

packages=(
    build-essential   # compiler, make
    cmake             # 3.25 in Debian 12
    ninja-build       # faster builds; cmake falls back to make without it
    qt6-base-dev      # Qt 6 Widgets (and the ICO image plugin)
    libgtest-dev      # GoogleTest
    libgmock-dev      # GoogleMock
    libbenchmark-dev  # Google Benchmark
    clang-format      # the formatting check in ./test
    clang-tidy        # the static analysis in ./test (tools/tidy.sh)
    clang             # clang 14: the fuzz preset (tools/fuzz.sh)
    libclang-rt-14-dev # libFuzzer and the sanitizer run-times for clang
    xvfb              # headless X server for ./run without a display, and the X tests
    xauth
    openbox           # a window manager on that server: window frames, minimising
    trayer            # a notification area for the headless X server
    xdotool           # waiting for windows, pressing buttons
    x11-utils         # xdpyinfo, xwininfo
    imagemagick       # import: screenshots
    python3           # ./bench's start-up measurement and summary, the icon check
    dbus-daemon       # a session bus of its own for ./bench's start-up measurement
    dpkg-dev          # dpkg-shlibdeps: the .deb's dependencies (tools/release.sh)
    file              # CPack finds the programs to give dpkg-shlibdeps with it
    lintian           # the check of the .deb (tools/check-packages.sh)
    desktop-file-utils # desktop-file-validate: the menu entries
    util-linux        # flock: one installed-package test at a time
    tint2             # a taskbar for the tray end-to-end test
    libxcb1-dev       # the taskbar state of a window on X11 (ui/qt)
    fonts-liberation  # Liberation Sans: a scalable face with the metrics of the twips layout
)

. "$(dirname "$0")/lib.sh"
kordex_install_packages "${packages[@]}"
