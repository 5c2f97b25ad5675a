#!/usr/bin/env python3
"""CPU time and cadence of the game and the bare loop, sleeping and busy, side by side.

  cpu_cadence.py BIN_DIR ASSET_DIR OUT_DIR [RUNS]

Runs, in turn and RUNS times (3 unless given), the bare loop, the game on its
title and the game in play (frame_timer --play 8: Space held through the back
end's held keys), each once with the sleeping wait and once with --busy (the
clock read for the whole wait, as before). Each run is 900 frames; the process's
user+sys time (all its threads, from /proc/PID/stat) is read 3 s and 13 s in,
so start-up and the end are left out, and divided by the wall time between.
The cadence is how far each pacing stamp lies from the one before plus 16,666
us, over the run's frames after its first 60. Needs DISPLAY.
"""
import os
import pathlib
import statistics
import subprocess
import sys
import time

from summarise import PERIOD_US, percentile  # the game's frame period, read from its header
FRAMES = 900
FROM_S, TO_S = 3.0, 13.0
WARM_UP = 60
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def stamps(path):
    values = []
    with open(path) as file:
        for line in file:
            if line[0].isdigit():
                values.append(int(line.strip().split(",")[3]))
    return values[WARM_UP:]


def run(command, out, assets):
    child = subprocess.Popen(command + ["--out", str(out)], cwd=assets, stdout=subprocess.DEVNULL)
    began = time.monotonic()
    time.sleep(FROM_S)
    cpu_from, wall_from = cpu_seconds(child.pid), time.monotonic()
    time.sleep(began + TO_S - time.monotonic())
    cpu_to, wall_to = cpu_seconds(child.pid), time.monotonic()
    if child.wait(timeout=60) != 0:
        sys.exit(f"{command[0]} failed")
    share = (cpu_to - cpu_from) / (wall_to - wall_from)
    stamped = stamps(out)
    distance = [abs(b - a - PERIOD_US) for a, b in zip(stamped, stamped[1:])]
    return share, statistics.median(distance), percentile(distance, 99)


def main():
    bin_dir, assets, out_dir = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    out_dir.mkdir(parents=True, exist_ok=True)
    programs = {
        "bare loop": [str(bin_dir / "bare_loop"), "--frames", str(FRAMES)],
        "game, title": [str(bin_dir / "frame_timer"), "--frames", str(FRAMES)],
        "game, play": [str(bin_dir / "frame_timer"), "--frames", str(FRAMES), "--play", "8"],
    }
    results = {}
    for number in range(1, runs + 1):
        for name, command in programs.items():
            for wait in ("busy", "sleep"):
                extra = ["--busy"] if wait == "busy" else []
                tag = f"{name.replace(', ', '-').replace(' ', '-')}-{wait}-{number}"
                results.setdefault((name, wait), []).append(run(command + extra, out_dir / f"cpu-{tag}.csv", assets))
    print(f"{'':12} {'wait':6} {'CPU, % of a core':>22} {'stamp distance median us':>26} {'p99 us':>18}")
    for (name, wait), values in results.items():
        share = [v[0] * 100 for v in values]
        median = [v[1] for v in values]
        p99 = [v[2] for v in values]
        cells = [f"{statistics.median(x):.1f} [{min(x):.1f}, {max(x):.1f}]" for x in (share, median, p99)]
        print(f"{name:12} {wait:6} {cells[0]:>22} {cells[1]:>26} {cells[2]:>18}")
    sleep = {name: statistics.median(v[0] for v in results[(name, "sleep")]) for name in programs}
    for name in ("game, title", "game, play"):
        print(f"{name}, sleeping: {sleep[name] / sleep['bare loop']:.2f}x the bare loop's CPU")


main()
