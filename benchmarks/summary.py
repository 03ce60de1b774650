#!/usr/bin/env python3
"""The summary table of ./bench: every figure as a ratio to its baseline from the same run.

    summary.py RESULTS_FOLDER

Reads the Google Benchmark JSON files switch.json, dir_list_box.json and deployment.json
(--benchmark_out), startup.json (startup.py) and windows.json (windows_startup.sh) from
RESULTS_FOLDER. A benchmark that ran with
repetitions counts with its median; times are wall-clock times.
"""

import json
import os
import re
import sys

SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# figure, file, measured benchmark, baseline benchmark, target ratio (None: no target)
SWITCH_FIGURES = [
    ("switch, 1 KB scripts", "switch", "BM_Switch/1KB", "BM_RawCopy/1KB", 2.0),
    ("switch, 1 MB scripts", "switch", "BM_Switch/1MB", "BM_RawCopy/1MB", 1.5),
    ("switch, 100 MB scripts", "switch", "BM_Switch/100MB", "BM_RawCopy/100MB", 2.0),
    ("  switch 1 KB against one flush", "switch", "BM_Switch/1KB", "BM_OneFlush", 2.0),
    ("  switch 1 MB against one flush", "switch", "BM_Switch/1MB", "BM_OneFlush", 2.5),
    ("  switch 1 KB with its clean-up against one flush", "switch", "BM_Switch/1KBWithCleanUp",
     "BM_OneFlush", None),
    ("  the switch's record write against one flush", "switch", "BM_RecordWrite", "BM_OneFlush",
     None),
    ("  flag write (stat.inf replaced) against one flush", "switch", "BM_FlagWrite", "BM_OneFlush",
     1.5),
    ("  copy_file 1 KB against one flush", "switch", "BM_RawCopy/1KB", "BM_OneFlush", None),
    ("  switch 1 KB with its clean-up", "switch", "BM_Switch/1KBWithCleanUp", "BM_RawCopy/1KB",
     None),
    ("  bare durable copy, 1 KB", "switch", "BM_DurableCopy/1KB", "BM_RawCopy/1KB", None),
    ("  bare durable copy, 1 MB", "switch", "BM_DurableCopy/1MB", "BM_RawCopy/1MB", None),
    ("  bare durable copy, 100 MB", "switch", "BM_DurableCopy/100MB", "BM_RawCopy/100MB", None),
]
OTHER_FIGURES = [
    ("dir list, 10,000 subfolders", "dir_list_box", "BM_SetPathToManySubfolders/10000",
     "BM_RawScanAndSort/10000", 2.0),
    ("dir list, 100,000 subfolders", "dir_list_box", "BM_SetPathToManySubfolders/100000",
     "BM_RawScanAndSort/100000", 1.2),
    ("deployment, ten files", "deployment", "BM_DeployFiles", "BM_RawCopyOfTheTenFiles", 6.0),
    ("  bare durable copy, ten files", "deployment", "BM_DurableCopyOfTheTenFiles",
     "BM_RawCopyOfTheTenFiles", None),
    ("  deployment against the bare durable copy", "deployment", "BM_DeployFiles",
     "BM_DurableCopyOfTheTenFiles", None),
]
# figure, program measured, its baseline, key in startup.json, how to show it, target ratio
STARTUP_FIGURES = [
    ("kordex start-up to tray icon", "kordex", "bare_text", "startup_s", "time", 1.05),
    ("kordex idle Private_Dirty", "kordex", "bare_text", "dirty_kib", "memory", 1.1),
    ("kordex idle private (clean + dirty)", "kordex", "bare_text", "private_kib", "memory", None),
    ("kordex peak memory (VmHWM)", "kordex", "bare_text", "peak_kib", "memory", None),
    ("  bare + one label against bare, start-up", "bare_text", "bare", "startup_s", "time",
     None),
]
# figure, program measured, its baseline, key in windows.json, how to show it, target ratio
WINDOWS_FIGURES = [
    ("kordex.exe start-up to tray icon (Wine)", "kordex", "bare", "startup_s", "time", 1.2),
    ("kordex.exe private memory (Wine)", "kordex", "bare", "private_kib", "memory", 1.2),
    ("  bare.exe + one label against bare.exe, start-up", "bare", "bare_without_text",
     "startup_s", "time", None),
]
# figure, program, target ratio to the most bytes a program may have
SIZE_FIGURES = [
    ("kordex.exe size", "kordex", 1.0),
    ("setup.exe size", "setup", 1.0),
]
BASELINES = """baselines, measured in the same run:
  switch      std::filesystem::copy_file over the three scripts + stat.inf rewritten in place,
              with no flush and no way back (bare durable copy: the same four files replaced
              with only the flushes, in plain POSIX calls; one flush: one 4 KB write and one
              fdatasync, the least any switch that lasts through a power cut must wait for)
  kordex      benchmarks/bare_tray_program --with-text: one window with one word of text shown
              + one QSystemTrayIcon shown, started the same way (kordex too keeps its "TK"
              window shown, without a taskbar button); start-up = from starting the process to
              its icon mapped in trayer; memory as Private_Dirty, which is the same from run to
              run for the same program (Private_Clean counts library pages as private whenever
              no other process maps them)
  dir list    directory_iterator over the folder + names sorted on lower-cased keys
  deployment  std::filesystem::copy_file of the same ten files into a fresh Mods folder (bare
              durable copy: the same ten files put in place with only the flushes, in plain
              POSIX calls)
  kordex.exe  benchmarks/bare_win32_tray_program.exe --with-text: one window with one word of
              text in the 8-point dialog font and one tray icon, built as kordex.exe is
              (static, stripped), under the same warm Wine; memory as Private_Clean +
              Private_Dirty of the Wine process
  size        the most bytes each .exe may have, 1 MB (1,048,576 bytes): static, stripped,
              no packer"""


def benchmark_times(path):
    """Wall time in seconds of each benchmark in a Google Benchmark JSON file: the median when
    it ran with repetitions, else its one run. Names lose the '/iterations:N' part."""
    with open(path) as results:
        entries = json.load(results)["benchmarks"]
    times, medians = {}, {}
    for entry in entries:
        name = re.sub(r"/(iterations|min_time|repeats):[^/]*", "", entry["run_name"])
        if entry.get("error_occurred"):
            raise RuntimeError(f"{name}: {entry.get('error_message')}")
        seconds = entry["real_time"] * SECONDS_PER_UNIT[entry["time_unit"]]
        if entry["run_type"] == "aggregate":
            if entry["aggregate_name"] == "median":
                medians[name] = seconds
        else:
            times[name] = seconds
    times.update(medians)
    return times


def show_time(seconds):
    if seconds >= 1.0:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def show_memory(kib):
    return f"{kib / 1024:.1f} MiB"


def row(figure, measured, baseline, ratio, target):
    if target is None:
        return [figure, measured, baseline, f"{ratio:.2f}x", "(no target)", ""]
    return [figure, measured, baseline, f"{ratio:.2f}x", f"<= {target:g}x",
            "ok" if ratio <= target else "MISSED"]


def timed_rows(folder, figures, loaded):
    rows = []
    for figure, source, measured, baseline, target in figures:
        if source not in loaded:
            loaded[source] = benchmark_times(os.path.join(folder, source + ".json"))
        times = loaded[source]
        rows.append(row(figure, show_time(times[measured]), show_time(times[baseline]),
                        times[measured] / times[baseline], target))
    return rows


def startup_rows(folder):
    with open(os.path.join(folder, "startup.json")) as results:
        startup = json.load(results)
    rows = []
    for figure, program, baseline, key, kind, target in STARTUP_FIGURES:
        show = show_time if kind == "time" else show_memory
        measured, against = startup[program][key], startup[baseline][key]
        rows.append(row(figure, show(measured), show(against), measured / against, target))
    return rows


def show_bytes(count):
    return f"{count:,} B"


def windows_rows(folder):
    path = os.path.join(folder, "windows.json")
    if not os.path.exists(path):
        return []
    with open(path) as results:
        windows = json.load(results)
    rows = []
    for figure, program, baseline, key, kind, target in WINDOWS_FIGURES:
        show = show_time if kind == "time" else show_memory
        if baseline not in windows:
            continue
        measured, against = windows[program][key], windows[baseline][key]
        rows.append(row(figure, show(measured), show(against), measured / against, target))
    most = windows["most_bytes"]
    for figure, program, target in SIZE_FIGURES:
        size = windows[program]["bytes"]
        rows.append(row(figure, show_bytes(size), show_bytes(most) + " (1 MB)", size / most,
                        target))
    return rows


def main():
    folder = sys.argv[1]
    loaded = {}
    rows = (timed_rows(folder, SWITCH_FIGURES, loaded) + startup_rows(folder) +
            timed_rows(folder, OTHER_FIGURES, loaded) + windows_rows(folder))

    header = ["figure", "measured", "baseline", "ratio", "target", ""]
    widths = [max(len(line[i]) for line in rows + [header]) for i in range(len(header))]
    for line in [header, ["-" * width for width in widths]] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
    missed = sum(1 for line in rows if line[-1] == "MISSED")
    print(f"\n{len(rows)} figures, {missed} missed their target (ratio = measured / baseline).")
    if not os.path.exists(os.path.join(folder, "windows.json")):
        print("The Windows figures were not measured (no windows.json).")
    print(BASELINES)
    return 0


if __name__ == "__main__":
    sys.exit(main())
