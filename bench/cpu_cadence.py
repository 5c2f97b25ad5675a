#!/usr/bin/env python3
"""CPU time and cadence of the game and the bare loop, sleeping and busy, side by side.

  cpu_cadence.py BIN_DIR ASSET_DIR OUT_DIR [RUNS] [WAITS] [NAME=BIN_DIR,...]

Runs, in turn and RUNS times (3 unless given), the bare loop, the game on its
title and the game in play (frame_timer --play 8: Space held through the back
end's held keys), each once with the sleeping wait and once with --busy (the
clock read for the whole wait, as before); WAITS ("busy,sleep" unless given)
may keep one of the two. Other builds of the game (NAME=BIN_DIR, each a
build's bench folder, such as another commit's) play in the same rounds, right
after this one's, so each is set beside the same bare loop and the same load.
Each run is 900 frames; the process's
user+sys time (all its threads, from /proc/PID/stat) is read 3 s and 13 s in,
so start-up and the end are left out, and divided by the wall time between.
The cadence is how far each pacing stamp lies from the one before plus 16,666
us, and the same for the entry to each present (what the window is handed),
over the run's frames after its first 60. Needs DISPLAY.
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


def column(path, index, scale=1):
    values = []
    with open(path) as file:
        for line in file:
            if line[0].isdigit():
                values.append(int(line.strip().split(",")[index]) / scale)
    return values[WARM_UP:]


def cadence(values):
    distance = [abs(b - a - PERIOD_US) for a, b in zip(values, values[1:])]
    return statistics.median(distance), percentile(distance, 99)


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
    return (share, *cadence(column(out, 3)), *cadence(column(out, 1, 1000)))


def main():
    bin_dir, assets, out_dir = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    waits = sys.argv[5].split(",") if len(sys.argv) > 5 and sys.argv[5] else ["busy", "sleep"]
    others = [a.split("=", 1) for a in sys.argv[6].split(",")] if len(sys.argv) > 6 and sys.argv[6] else []
    out_dir.mkdir(parents=True, exist_ok=True)
    programs = {
        "bare loop": [str(bin_dir / "bare_loop"), "--frames", str(FRAMES)],
        "game, title": [str(bin_dir / "frame_timer"), "--frames", str(FRAMES)],
        "game, play": [str(bin_dir / "frame_timer"), "--frames", str(FRAMES), "--play", "8"],
    }
    for name, other in others:
        programs[f"{name}, play"] = [str(pathlib.Path(other).resolve() / "frame_timer"), "--frames", str(FRAMES),
                                     "--play", "8"]
    results = {}
    for number in range(1, runs + 1):
        for name, command in programs.items():
            for wait in waits:
                extra = ["--busy"] if wait == "busy" else []
                tag = f"{name.replace(', ', '-').replace(' ', '-')}-{wait}-{number}"
                results.setdefault((name, wait), []).append(run(command + extra, out_dir / f"cpu-{tag}.csv", assets))
    heads = ["CPU, % of a core", "stamps: median us", "p99 us", "present entry: median us", "p99 us"]
    print(f"{'':12} {'wait':6} " + " ".join(f"{h:>26}" for h in heads))
    for (name, wait), values in results.items():
        columns = [[v[i] * (100 if i == 0 else 1) for v in values] for i in range(5)]
        cells = [f"{statistics.median(x):.1f} [{min(x):.1f}, {max(x):.1f}]" for x in columns]
        print(f"{name:12} {wait:6} " + " ".join(f"{c:>26}" for c in cells))
    for wait in waits:
        bare = results[("bare loop", wait)]
        for name in [n for n in programs if n != "bare loop"]:
            game = results[(name, wait)]
            cpu = statistics.median(v[0] for v in game) / statistics.median(v[0] for v in bare)
            # Run by run against the bare loop of the same round: present entry's median and p99.
            median = [g[3] - b[3] for g, b in zip(game, bare)]
            p99 = [g[4] - b[4] for g, b in zip(game, bare)]
            print(f"{name}, {wait}: {cpu:.2f}x the bare loop's CPU; present entry against the bare loop, "
                  f"median {statistics.median(median):+.1f} us [{min(median):+.1f}, {max(median):+.1f}], "
                  f"p99 {statistics.median(p99):+.1f} us [{min(p99):+.1f}, {max(p99):+.1f}]")


main()
