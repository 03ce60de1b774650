#!/usr/bin/env python3
"""Start-up time and memory of kordex against a bare Qt program with a tray icon.

    startup.py --kordex PATH --bare PATH --demo-game SCRIPT --out FILE [--runs N]
               [--memory-runs M]

Runs on the display $DISPLAY, which must have a window manager and the trayer notification area:
./bench brings up a private one (Xvfb, openbox and trayer, with kordex_start_desktop from
tools/lib.sh, as switcher/qt/tests/tray_e2e.sh does). It starts each program N times,
taking turns, in a demo Mods folder (laid out by tools/make-demo-game.sh, with a game
folder stored in settings.ini so kordex starts straight to the tray), with a session bus of
the run's own (a private dbus-daemon, as any desktop has one), and for each start measures:

  startup_s    wall time from starting the process until its icon is embedded and mapped in
               the notification area
  peak_kib     VmHWM from /proc/<pid>/status (the highest resident size), read after the idle
               second below
  private_kib  Private_Clean + Private_Dirty from /proc/<pid>/smaps_rollup after one second of
               idling with the icon shown
  dirty_kib    Private_Dirty alone, at the same moment: the memory the program itself wrote.
               Private_Clean also counts library pages that no other process happens to map,
               so it swings from run to run for the same program; Private_Dirty does not

The memory is read in the first M starts only (all N by default); the others end as soon as
the icon is there, so that many starts, and a start-up median that one slow start does not
move, take little time. The programs are kordex, the bare program, and the bare program with
--with-text (one word of text in its window, to show what drawing any text costs). One start
of each program comes first and is not counted (it fills the caches). The medians and every
sample go to FILE as JSON, under "kordex", "bare" and "bare_text".
"""

import argparse
import ctypes
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

IDLE_SECONDS = 1.0
START_TIMEOUT = 20.0


class X11:
    """Just enough of libX11 to watch the notification area's windows without a helper process
    per look, so the watching costs the programs under test next to nothing."""

    class WindowAttributes(ctypes.Structure):
        _fields_ = [
            ("x", ctypes.c_int), ("y", ctypes.c_int),
            ("width", ctypes.c_int), ("height", ctypes.c_int),
            ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
            ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
            ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
            ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
            ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
            ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
            ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
            ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
            ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
            ("screen", ctypes.c_void_p),
        ]

    IS_VIEWABLE = 2
    ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
            ctypes.POINTER(ctypes.c_uint)]
        self.lib.XGetWindowAttributes.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(X11.WindowAttributes)]
        self.lib.XFree.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window that goes away between two requests is an error to ignore, not a reason to
        # end (libX11's default handler exits).
        self.ignore_errors = X11.ERROR_HANDLER(lambda _display, _event: 0)
        self.lib.XSetErrorHandler(self.ignore_errors)
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")

    def close(self):
        self.lib.XCloseDisplay(self.display)

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        items, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(items), ctypes.byref(count)):
            return []
        found = [items[i] for i in range(count.value)]
        if items:
            self.lib.XFree(items)
        return found

    def attributes(self, window):
        attributes = X11.WindowAttributes()
        if not self.lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes

    def embedded_icons(self, tray):
        """The icon windows the notification area holds: each sits in a socket window of the
        tray (the tray's 1x1 helper windows hold none) and is mapped once it is shown."""
        icons = []
        for socket in self.children(tray):
            for icon in self.children(socket):
                attributes = self.attributes(icon)
                if attributes is not None and attributes.map_state == X11.IS_VIEWABLE:
                    icons.append(icon)
        return icons


def wait_for(seconds, condition, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return False


def succeeds(*command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          env=os.environ).returncode == 0


def notification_area():
    """The window id of trayer's notification area on $DISPLAY."""
    found = subprocess.run(["xdotool", "search", "--name", "^panel$"], capture_output=True,
                           text=True).stdout.split()
    if not found:
        raise RuntimeError(f"no notification area (trayer) on display {os.environ.get('DISPLAY')}")
    return int(found[0])


def lay_out_demo_game(script, work):
    game = os.path.join(work, "game")
    os.mkdir(game)
    mods = subprocess.run([script, game], check=True, capture_output=True,
                          text=True).stdout.strip()
    # A stored game folder: kordex opens no dialog and goes straight to the tray.
    with open(os.path.join(mods, "cons", "settings.ini"), "wb") as settings:
        settings.write(game.encode() + b"\r\n")
    return mods


def memory_of(pid):
    peak = None
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1])
    private = 0
    dirty = 0
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                private += int(line.split()[1])
            if line.startswith("Private_Dirty:"):
                dirty = int(line.split()[1])
    return peak, private, dirty


class SessionBus:
    """A private dbus-daemon for the run, as every desktop session has one."""

    def __init__(self, process, address):
        self.process = process
        self.address = address

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def start_session_bus(environment):
    """Starts a session bus of the run's own; its address is in .address."""
    process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    address = process.stdout.readline().strip()
    if not address:
        process.kill()
        raise RuntimeError("dbus-daemon printed no address")
    return SessionBus(process, address)


def measure_once(x11, tray, command, mods, environment, log, with_memory):
    program = " ".join(command)
    if x11.embedded_icons(tray):
        raise RuntimeError("an icon from an earlier start is still in the notification area")
    started = time.perf_counter()
    process = subprocess.Popen(command, cwd=mods, env=environment, stdout=log,
                               stderr=subprocess.STDOUT)
    try:
        while not x11.embedded_icons(tray):
            if process.poll() is not None:
                raise RuntimeError(f"{program} ended with {process.returncode} before its icon")
            if time.perf_counter() - started > START_TIMEOUT:
                raise RuntimeError(f"no icon from {program} within {START_TIMEOUT} s")
            time.sleep(0.001)
        startup = time.perf_counter() - started
        sample = {"startup_s": startup}
        if with_memory:
            time.sleep(IDLE_SECONDS)
            peak, private, dirty = memory_of(process.pid)
            sample.update({"peak_kib": peak, "private_kib": private, "dirty_kib": dirty})
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if not wait_for(10, lambda: not x11.embedded_icons(tray), step=0.01):
        raise RuntimeError(f"the icon of {program} stayed after it ended")
    return sample


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kordex", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--demo-game", required=True, help="tools/make-demo-game.sh")
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--memory-runs", type=int, default=None)
    arguments = parser.parse_args()
    memory_runs = arguments.runs if arguments.memory_runs is None else arguments.memory_runs

    bare = os.path.realpath(arguments.bare)
    # bare_text: the bare program with one word of text in its window, to show what text costs.
    programs = {"kordex": [os.path.realpath(arguments.kordex)],
                "bare": [bare],
                "bare_text": [bare, "--with-text"]}
    with tempfile.TemporaryDirectory(prefix="kordex-startup-") as work:
        mods = lay_out_demo_game(os.path.realpath(arguments.demo_game), work)
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        os.environ.pop("QT_QPA_PLATFORM", None)
        bus = None
        try:
            tray = notification_area()
            # Both programs get the same session, as on any desktop: a session bus of the
            # run's own (without one, each would start a bus of its own at every start) with
            # no notification watcher on it, so Qt uses the XEmbed notification area.
            environment = {key: value for key, value in os.environ.items()
                           if not key.startswith(("DBUS_", "QT_"))}
            environment["XDG_RUNTIME_DIR"] = runtime
            bus = start_session_bus(environment)
            environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address
            x11 = X11(os.environ["DISPLAY"])
            # A program file written a moment ago (by the build) still has dirty pages in the
            # page cache, and /proc counts its mapped pages as the program's Private_Dirty
            # until they are written out: nothing the program itself wrote.
            os.sync()
            samples = {name: [] for name in programs}
            with open(os.path.join(work, "programs.log"), "ab") as log:
                for run in range(arguments.runs + 1):
                    for name, command in programs.items():
                        sample = measure_once(x11, tray, command, mods, environment, log,
                                              run <= memory_runs)
                        if run > 0:
                            samples[name].append(sample)
            x11.close()
        except Exception as error:
            print(f"startup.py: {error}", file=sys.stderr)
            for name in sorted(os.listdir(work)):
                if name.endswith(".log"):
                    with open(os.path.join(work, name), errors="replace") as log:
                        print(f"--- {name}\n{log.read()}", file=sys.stderr)
            return 1
        finally:
            if bus is not None:
                bus.stop()

    result = {}
    for name, runs in samples.items():
        keys = dict.fromkeys(key for run in runs for key in run)
        result[name] = {key: statistics.median(run[key] for run in runs if key in run)
                        for key in keys}
        result[name]["samples"] = runs
        print(f"{name:>9}: start-up {result[name]['startup_s'] * 1000:.1f} ms (median of "
              f"{len(runs)}), peak {result[name]['peak_kib']:.0f} KiB, idle private "
              f"{result[name]['private_kib']:.0f} KiB (median of {min(memory_runs, len(runs))})")
    with open(arguments.out, "w") as out:
        json.dump(result, out, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
