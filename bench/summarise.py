#!/usr/bin/env python3
"""Figures from the per-frame stamps that frame_timer and bare_loop write.

  summarise.py frames RUN.csv...        one line per run, then median [min, max] over the runs
  summarise.py startup RESULTS.csv      start-up and peak memory per program, and game/bare pair by pair
  summarise.py phases NAME=FILE...      the --phases lines of repeated start-ups, per program and step
  summarise.py gbench RESULTS.json...   frame benchmark aggregates
  summarise.py between RUN.csv...       what lies between a frame's stamp and its present: the exit
                                        test (stamp to the next loop start) and the frame's own work
                                        (loop start to present entry), median and median change

A run's first 60 frames (the title frame, the first play frames, the music
starting) are left out of the frame figures.
"""
import csv
import json
import pathlib
import re
import statistics
import sys

# The game's frame period, read from where the game declares it.
PERIOD_US = int(re.search(r"kFramePeriodMicroseconds = (\d+);",
                          (pathlib.Path(__file__).resolve().parent.parent / "game" / "game_state.h").read_text())[1])
WARM_UP = 60


def percentile(values, p):
    ordered = sorted(values)
    rank = p / 100 * (len(ordered) - 1)
    low = int(rank)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (rank - low)


def read_run(path):
    header = ""
    rows = []
    with open(path) as file:
        for line in file:
            if line.startswith("#"):
                header = line[1:].strip()
            elif line[0].isdigit():
                rows.append([int(v) for v in line.strip().split(",")])
    return header, rows[WARM_UP:]


def run_figures(rows):
    work = [(r[2] - r[0]) / 1000 for r in rows]
    present = [(r[2] - r[1]) / 1000 for r in rows]
    periods = [(b[2] - a[2]) / 1000 for a, b in zip(rows, rows[1:])]
    distance = [abs(p - PERIOD_US) for p in periods]
    # The loop's own period: from one frame's start (after the pacing wait and
    # the exit test) to the next, which the busy wait holds.
    loop = [(b[0] - a[0]) / 1000 for a, b in zip(rows, rows[1:])]
    loop_distance = [abs(p - PERIOD_US) for p in loop]
    # The pacing stamps themselves (GameState::frameStamp), whole microseconds.
    stamp_distance = [abs(b[3] - a[3] - PERIOD_US) for a, b in zip(rows, rows[1:])]
    return {
        "frames": len(rows),
        "work_us": statistics.median(work),
        "work_p99_us": percentile(work, 99),
        "present_us": statistics.median(present),
        "period_median_us": statistics.median(periods),
        "dist_median_us": statistics.median(distance),
        "dist_p99_us": percentile(distance, 99),
        "dist_max_us": max(distance),
        "late_over_100us": sum(1 for d in distance if d > 100),
        "loop_dist_median_us": statistics.median(loop_distance),
        "loop_dist_p99_us": percentile(loop_distance, 99),
        "loop_dist_max_us": max(loop_distance),
        "stamp_dist_median_us": float(statistics.median(stamp_distance)),
        "stamp_dist_p99_us": float(percentile(stamp_distance, 99)),
        "stamp_dist_max_us": float(max(stamp_distance)),
    }


def spread(values):
    return statistics.median(values), min(values), max(values)


def fmt(values, digits=1):
    m, lo, hi = spread(values)
    return f"{m:.{digits}f} [{lo:.{digits}f}, {hi:.{digits}f}]"


def frames(paths):
    groups = {}
    for path in paths:
        header, rows = read_run(path)
        kind = header.split()[0] if header else path
        renderer = header.split("renderer=")[-1] if "renderer=" in header else "?"
        figures = run_figures(rows)
        groups.setdefault((kind, renderer), []).append(figures)
        print(f"{path}: " + ", ".join(f"{k} {v:.1f}" if isinstance(v, float) else f"{k} {v}"
                                      for k, v in figures.items()))
    print()
    keys = ["work_us", "work_p99_us", "present_us", "period_median_us", "dist_median_us", "dist_p99_us",
            "dist_max_us", "late_over_100us", "loop_dist_median_us", "loop_dist_p99_us", "loop_dist_max_us",
            "stamp_dist_median_us", "stamp_dist_p99_us", "stamp_dist_max_us"]
    for (kind, renderer), runs in groups.items():
        print(f"{kind} ({len(runs)} runs, renderer {renderer}, {runs[0]['frames']} frames each):")
        for key in keys:
            print(f"  {key:20} {fmt([r[key] for r in runs])}")
    games = [runs for (kind, _), runs in groups.items() if kind == "game"]
    bares = [runs for (kind, _), runs in groups.items() if kind == "bare"]
    if len(games) == 1 and len(bares) == 1:
        ratio = [g["work_us"] / b["work_us"] for g, b in zip(games[0], bares[0])]
        print(f"game/bare work ratio, run by run: {fmt(ratio, 3)}")
        medians = statistics.median(g["work_us"] for g in games[0]) / statistics.median(b["work_us"] for b in bares[0])
        print(f"game/bare ratio of the medians: {medians:.3f}")


def quartiles(values):
    """Median, interquartile range and [min, max]."""
    return (f"{statistics.median(values):.3f} (IQR {percentile(values, 25):.3f}-{percentile(values, 75):.3f}, "
            f"min-max {min(values):.3f}-{max(values):.3f})")


def startup(path):
    groups = {}
    with open(path) as file:
        for row in csv.reader(file):
            label, start_us, exit_us, rss_kb = row[:4]
            cpu_us = float(row[4]) if len(row) > 4 else float("nan")
            groups.setdefault(label, []).append((float(start_us), float(exit_us), int(rss_kb), cpu_us))
    for label, runs in groups.items():
        print(f"{label} ({len(runs)} runs): start to first frame us {fmt([r[0] for r in runs])}, "
              f"start to exit us {fmt([r[1] for r in runs])}, peak RSS KiB {fmt([r[2] for r in runs], 0)}, "
              f"CPU time to exit us {fmt([r[3] for r in runs], 0)}")
    if "game" in groups and "bare" in groups:
        # The launcher runs them in turn, game then bare: each game run is
        # set against the bare run beside it, so a load that comes and goes
        # touches both halves of a pair alike.
        pairs = list(zip(groups["game"], groups["bare"]))
        print(f"pairs: {len(pairs)}")
        print(f"game/bare start-up ratio, pair by pair: {quartiles([g[0] / b[0] for g, b in pairs])}")
        print(f"game/bare CPU time ratio, pair by pair: {quartiles([g[3] / b[3] for g, b in pairs])}")
        print(f"game/bare peak RSS ratio, pair by pair: {quartiles([g[2] / b[2] for g, b in pairs])}")


def phases(args):
    steps = {}
    for arg in args:
        program, path = arg.split("=", 1)
        with open(path) as file:
            for line in file:
                found = re.match(r"phase (.+?)\s+([\d.]+) ms", line)
                if found:
                    steps.setdefault(program, {}).setdefault(found[1], []).append(float(found[2]))
    for program, named in steps.items():
        print(f"{program}:")
        for name, values in named.items():
            print(f"  {name:30} {fmt(values, 3)} ms over {len(values)} runs")


def gbench(paths):
    rows = {}
    repetitions = "?"
    for path in paths:
        with open(path) as file:
            data = json.load(file)
        for b in data["benchmarks"]:
            repetitions = b.get("repetitions", repetitions)
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") in ("median", "min", "max"):
                rows.setdefault(b["run_name"], {})[b["aggregate_name"]] = b["real_time"]
    print(f"{'benchmark':32} median ns [min, max] over {repetitions} repetitions")
    for name, agg in sorted(rows.items()):
        print(f"{name:32} {agg['median']:.0f} [{agg['min']:.0f}, {agg['max']:.0f}]")


def between(paths):
    def steadiness(values):
        return statistics.median(abs(b - a) for a, b in zip(values, values[1:]))

    print(f"{'run':34} {'exit test us':>13} {'its change':>11} {'work us':>9} {'its change':>11}")
    for path in paths:
        rows = read_run(path)[1]  # loop start ns, present entered ns, present left ns, stamp us, ...
        exit_test = [r[0] / 1000 - r[3] for r in rows]
        work = [(r[1] - r[0]) / 1000 for r in rows]
        print(f"{pathlib.Path(path).name:34} {statistics.median(exit_test):13.1f} {steadiness(exit_test):11.1f} "
              f"{statistics.median(work):9.1f} {steadiness(work):11.1f}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    {"frames": frames, "startup": lambda a: startup(a[0]), "phases": phases, "gbench": gbench,
     "between": between}[
        sys.argv[1]](sys.argv[2:])
