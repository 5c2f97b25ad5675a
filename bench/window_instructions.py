#!/usr/bin/env python3
"""Instructions per play frame of the real game in its window, build against build.

  window_instructions.py ASSET_DIR OUT_DIR NAME=BIN_DIR...

Runs each build's frame_timer in play (--play 8, the SDL back end under
Xvfb, the window's framebuffer) under callgrind twice, for 300 and for 900
frames, and gives each part's count per frame as the difference of the two
over 600 frames, so start-up and the end fall out. The counts of the frame's
own work do not move with the machine's load (two runs of one build differ
by half a percent at most), so two commits can be compared on a loaded
machine, where CPU time cannot. The wait's clock
reads and the music's mixing follow the wall clock (under callgrind a frame
takes longer), so they are given but say little. Needs DISPLAY.
"""
import pathlib
import re
import subprocess
import sys

SHORT, LONG = 300, 900
# (label, the function's name as callgrind_annotate writes it)
PARTS = [
    ("frame, all but its wait", "RunFrame(GameState&)"),
    ("  present", "PresentFrame()"),
    ("    enlarged copy", "enlarge::Enlarge"),  # Enlarge, or EnlargeRows where a frame sends its changes
    ("    debug layer (time line)", "screen::DrawDebugLayer()"),
    ("  scene", "RunScene(GameState&)"),
    ("  clear", "ClearScreen()"),
    ("  keyboard", "ReadKeyboard(char*)"),
    ("  exit test's pump", "PumpMessages()"),
    ("wait (follows the clock)", "WaitForFrameEnd(GameState&)"),
    ("music's mixing (follows the clock)", "Render(void*, unsigned char*, int)"),
]


def inclusive(out):
    """Each function's inclusive count from the summary of a callgrind file."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", str(out)],
                          capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in text.splitlines():
        match = re.match(r"\s*([\d,]+) \([^)]*\)\s+\S*?:(.*?) \[", line)
        if match:
            counts.setdefault(match[2], int(match[1].replace(",", "")))
    return counts


def count(counts, name):
    # The largest of the functions so named: the outermost.
    return max((value for function, value in counts.items() if name in function), default=0)


def measure(bin_dir, assets, out_dir, tag):
    totals = {}
    for frames in (SHORT, LONG):
        out = out_dir / f"window-instructions-{tag}-{frames}.out"
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        str(bin_dir / "frame_timer"), "--frames", str(frames), "--play", "8"],
                       cwd=assets, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        totals[frames] = inclusive(out)
    per_frame = {}
    for label, name in PARTS:
        per_frame[label] = (count(totals[LONG], name) - count(totals[SHORT], name)) / (LONG - SHORT)
    wait = per_frame["wait (follows the clock)"]
    per_frame["frame, all but its wait"] -= wait
    return per_frame


def main():
    assets, out_dir = (pathlib.Path(a).resolve() for a in sys.argv[1:3])
    builds = [a.split("=", 1) for a in sys.argv[3:]]
    out_dir.mkdir(parents=True, exist_ok=True)
    results = {tag: measure(pathlib.Path(path).resolve(), assets, out_dir, tag) for tag, path in builds}
    print(f"{'instructions per play frame':36} " + " ".join(f"{tag:>14}" for tag, _ in builds))
    for label, _ in PARTS:
        print(f"{label:36} " + " ".join(f"{results[tag][label]:14,.0f}" for tag, _ in builds))


main()
