#!/usr/bin/env bash
# Reproduces every figure of docs/performance.md.
#
#   bash bench/run_all.sh                 frame, callgrind, whole, startup and pacing
#   bash bench/run_all.sh all             those, then cpu, music and renderers
#   bash bench/run_all.sh frame           the game's work per play frame (Google Benchmark)
#   bash bench/run_all.sh callgrind       instructions per play frame (callgrind, exact)
#   bash bench/run_all.sh whole           whole frame in the real SDL2 back end vs the bare loop
#   bash bench/run_all.sh startup         start-up to the first frame and peak memory vs a bare program
#                                         (STARTUP_PAIRS pairs, 20 unless set), then its phases
#   bash bench/run_all.sh pacing          frame periods over 1,200 frames, other core idle, then busy
#   bash bench/run_all.sh cpu             CPU time per second and cadence (stamps, present entry), sleeping wait
#                                         against busy, game and bare loop (CPU_RUNS rounds, 3 unless set;
#                                         CPU_WAITS=sleep keeps the sleeping wait alone;
#                                         CPU_AGAINST=NAME=BIN_DIR,... plays other builds in the same
#                                         rounds), and what lies between each frame's stamp and its present
#   bash bench/run_all.sh window-instructions
#                                         instructions per play frame of the real game in its window
#                                         (callgrind, within 0.5 %), this build and CPU_AGAINST's side by side
#   bash bench/run_all.sh music           the game in play with and without its tune (what the mixer thread costs)
#   bash bench/run_all.sh renderers       the bare loop on each SDL2 renderer (where present time goes)
#   bash bench/run_all.sh web             the browser build (WEB_BUILD, build-web unless set): bytes, first
#                                         frame (WEB_LOADS loads, 7 unless set), CPU against a bare page,
#                                         and the game's frame as WebAssembly under Node against native
#
# Builds into build-bench/ (BENCH_BUILD overrides), writes raw stamps and
# summaries to build-bench/bench-results/. Runs its own Xvfb. Before each timed
# figure it waits (up to QUIET_WAIT seconds, 600 unless set) for the 1-minute
# load average to fall below 0.3 and writes down what it was.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
OUT=$BUILD/bench-results
BIN=$BUILD/bench
mkdir -p "$OUT"

log() { printf '%s\n' "$*" | tee -a "$OUT/run.log"; }

build() {
  cmake -S "$ROOT" -B "$BUILD" -DVARDOMINE_TOOLS=OFF -DBUILD_TESTING=OFF -DVARDOMINE_BENCHMARKS=ON >/dev/null
  cmake --build "$BUILD" -j2 --target frame_bench frame_timer frame_cost bare_loop startup_launcher vardomine >/dev/null
}

machine() {
  {
    echo "nproc: $(nproc)"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo "kernel: $(uname -r)"
    echo "sdl2: $(dpkg-query -W -f='${Version}' libsdl2-2.0-0 2>/dev/null)"
    echo "mesa: $(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null)"
    echo "xvfb: $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null)"
  } | tee "$OUT/machine.txt"
}

# Waits for a quiet machine; logs the load it starts at.
wait_quiet() {
  local figure=$1 waited=0 load
  while :; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    if awk -v l="$load" 'BEGIN { exit !(l < 0.3) }' || [ "$waited" -ge "${QUIET_WAIT:-600}" ]; then break; fi
    sleep 10
    waited=$((waited + 10))
  done
  log "$figure: load average at start $(cut -d' ' -f1-3 /proc/loadavg) (waited ${waited}s)"
}

XVFB_PID=""
BUSY_PID=""
cleanup() {
  if [ -n "$BUSY_PID" ]; then kill "$BUSY_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

start_xvfb() {
  [ -n "$XVFB_PID" ] && return
  local n=80
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
  sleep 0.5
}

# The game and the bare programs run where the game's pictures and tune are.
export SDL_AUDIODRIVER=dummy

figure_frame() {
  wait_quiet frame
  "$BIN/frame_bench" --benchmark_repetitions=10 --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$OUT/frame.json" --benchmark_out_format=json >"$OUT/frame.txt"
  python3 "$ROOT/bench/summarise.py" gbench "$OUT/frame.json" | tee "$OUT/frame-summary.txt"
}

figure_callgrind() {
  : >"$OUT/callgrind-summary.txt"
  for walkers in 1 8; do
    valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind.$walkers.out" --toggle-collect='*CountedFrame*' \
      "$BIN/frame_bench" --count-frames 200 "$walkers" >/dev/null 2>"$OUT/callgrind.$walkers.log"
    local total
    total=$(grep -m1 '^summary:' "$OUT/callgrind.$walkers.out" | awk '{print $2}')
    echo "walkers $walkers: $((total / 200)) instructions per play frame" | tee -a "$OUT/callgrind-summary.txt"
    callgrind_annotate "$OUT/callgrind.$walkers.out" 2>/dev/null |
      awk 'n < 6 && /^ *[0-9,]+ \(/ { print; n++ }' >>"$OUT/callgrind-summary.txt"
  done
}

# Bare loop and game in turn, five runs each, 600 frames a run, 8 walkers.
figure_whole() {
  start_xvfb
  wait_quiet whole
  local files=()
  for run in 1 2 3 4 5; do
    (cd "$ROOT/assets" && "$BIN/bare_loop" --frames 600 --out "$OUT/whole-bare-$run.csv")
    (cd "$ROOT/assets" && "$BIN/frame_timer" --frames 600 --play 8 --out "$OUT/whole-game-$run.csv" >/dev/null)
    files+=("$OUT/whole-bare-$run.csv" "$OUT/whole-game-$run.csv")
  done
  python3 "$ROOT/bench/summarise.py" frames "${files[@]}" | tee "$OUT/whole-summary.txt"
}

# STARTUP_PAIRS pairs (20 unless set), each program started cold by the
# launcher, game then bare, so each pair shares the machine's load of that
# moment; the load before and after. Then where the time goes (--phases, five
# runs of each), hyperfine over the whole run (start to exit) and the real
# game's peak memory on its title.
figure_startup() {
  start_xvfb
  wait_quiet startup
  local pairs=${STARTUP_PAIRS:-20}
  : >"$OUT/startup.csv"
  cd "$ROOT/assets"
  for _ in $(seq 3); do  # warm the file cache
    "$BIN/startup_launcher" warm -- "$BIN/frame_timer" --frames 1 >/dev/null
    "$BIN/startup_launcher" warm -- "$BIN/bare_loop" --startup >/dev/null
  done
  for _ in $(seq "$pairs"); do
    "$BIN/startup_launcher" game -- "$BIN/frame_timer" --frames 1 >>"$OUT/startup.csv"
    "$BIN/startup_launcher" bare -- "$BIN/bare_loop" --startup >>"$OUT/startup.csv"
  done
  log "startup: $pairs pairs done, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 "$ROOT/bench/summarise.py" startup "$OUT/startup.csv" | tee "$OUT/startup-summary.txt"
  : >"$OUT/startup-phases-game.txt"
  : >"$OUT/startup-phases-bare.txt"
  for _ in $(seq 5); do
    "$BIN/frame_timer" --frames 1 --phases 2>>"$OUT/startup-phases-game.txt" >/dev/null
    "$BIN/bare_loop" --startup --phases 2>>"$OUT/startup-phases-bare.txt" >/dev/null
  done
  python3 "$ROOT/bench/summarise.py" phases game="$OUT/startup-phases-game.txt" bare="$OUT/startup-phases-bare.txt" |
    tee -a "$OUT/startup-summary.txt"
  hyperfine -N -w 3 -r 20 --export-json "$OUT/startup-hyperfine.json" \
    -n game "$BIN/frame_timer --frames 1" -n bare "$BIN/bare_loop --startup" | tee -a "$OUT/startup-summary.txt"
  # The shipped program itself, on its title for two seconds, ended by SIGTERM (SDL turns it into a quit).
  for _ in 1 2 3; do
    /usr/bin/time -f 'vardomine peak RSS KiB %M' timeout -s TERM 2 "$BUILD/vardomine" 2>&1 >/dev/null |
      grep 'peak RSS' | tee -a "$OUT/startup-summary.txt" || true
  done
  cd "$ROOT"
}

pacing_runs() {
  local tag=$1 files=()
  for run in 1 2 3; do
    (cd "$ROOT/assets" && "$BIN/bare_loop" --frames 1200 --out "$OUT/pacing-$tag-bare-$run.csv")
    (cd "$ROOT/assets" && "$BIN/frame_timer" --frames 1200 --play 8 --out "$OUT/pacing-$tag-game-$run.csv" >/dev/null)
    files+=("$OUT/pacing-$tag-bare-$run.csv" "$OUT/pacing-$tag-game-$run.csv")
  done
  python3 "$ROOT/bench/summarise.py" frames "${files[@]}" | tee "$OUT/pacing-$tag-summary.txt"
}

figure_pacing() {
  start_xvfb
  wait_quiet pacing-idle
  pacing_runs idle
  wait_quiet pacing-busy
  timeout 600 sh -c 'while :; do :; done' &
  BUSY_PID=$!
  pacing_runs busy
  kill "$BUSY_PID" 2>/dev/null || true
  BUSY_PID=""
}

# The same play with and without the tune: the mixer's thread shares the cores.
figure_music() {
  start_xvfb
  wait_quiet music
  local files=()
  for run in 1 2 3; do
    (cd "$ROOT/assets" && "$BIN/frame_timer" --frames 600 --play 8 --out "$OUT/music-on-$run.csv" >/dev/null)
    (cd "$ROOT/assets" && "$BIN/frame_timer" --frames 600 --play 8 --no-music --out "$OUT/music-off-$run.csv" >/dev/null)
    files+=("$OUT/music-on-$run.csv" "$OUT/music-off-$run.csv")
  done
  python3 "$ROOT/bench/summarise.py" frames "${files[@]}" | tee "$OUT/music-summary.txt"
}

# Where the present time goes: the bare loop on each renderer SDL2 offers here,
# and the OpenGL one with llvmpipe drawing on the calling thread alone.
figure_renderers() {
  start_xvfb
  wait_quiet renderers
  local files=()
  for run in 1 2 3; do
    for renderer in opengl opengles2 software; do
      SDL_RENDER_DRIVER=$renderer "$BIN/bare_loop" --frames 600 --label "bare-$renderer" \
        --out "$OUT/renderer-$renderer-$run.csv"
      files+=("$OUT/renderer-$renderer-$run.csv")
    done
    SDL_RENDER_DRIVER=opengl LP_NUM_THREADS=0 "$BIN/bare_loop" --frames 600 --label "bare-opengl-LP_NUM_THREADS=0" \
      --out "$OUT/renderer-opengl-nothreads-$run.csv"
    files+=("$OUT/renderer-opengl-nothreads-$run.csv")
  done
  python3 "$ROOT/bench/summarise.py" frames "${files[@]}" | tee "$OUT/renderers-summary.txt"
}

# Each program on its own with the sleeping wait and the busy one, in turn (bench/cpu_cadence.py).
figure_cpu() {
  start_xvfb
  wait_quiet cpu
  python3 "$ROOT/bench/cpu_cadence.py" "$BIN" "$ROOT/assets" "$OUT" "${CPU_RUNS:-3}" "${CPU_WAITS:-busy,sleep}" "${CPU_AGAINST:-}" |
    tee "$OUT/cpu-summary.txt"
  python3 "$ROOT/bench/summarise.py" between "$OUT"/cpu-*.csv | tee -a "$OUT/cpu-summary.txt"
  log "cpu: load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
}

# The frame's parts in instructions, which the load does not move: this build
# and each of CPU_AGAINST (NAME=BIN_DIR,...), such as another commit's.
figure_window_instructions() {
  start_xvfb
  local builds=("this=$BIN")
  [ -n "${CPU_AGAINST:-}" ] && IFS=, read -ra others <<<"$CPU_AGAINST" && builds+=("${others[@]}")
  python3 "$ROOT/bench/window_instructions.py" "$ROOT/assets" "$OUT" "${builds[@]}" |
    tee "$OUT/window-instructions-summary.txt"
}

# The browser build in Debian's chromium and firefox-esr (bench/web/run.js),
# then the same frame natively and as WebAssembly, in turn, three times each.
figure_web() {
  local web=${WEB_BUILD:-$ROOT/build-web}
  bash "$ROOT/scripts/build-web.sh" "$web" >/dev/null
  bash "$ROOT/tests/web/setup.sh"
  wait_quiet web
  node "$ROOT/bench/web/run.js" "$web/site" "$web/bench/bare" "${WEB_LOADS:-7}" | tee "$OUT/web-summary.txt"
  wait_quiet web
  node "$ROOT/bench/web/run.js" --engine firefox "$web/site" "$web/bench/bare" "${WEB_LOADS:-7}" |
    tee -a "$OUT/web-summary.txt"
  for run in 1 2 3; do
    (cd "$ROOT/assets" && "$BIN/frame_cost" 20000 8 | sed 's/^/native: /' &&
      node --no-experimental-fetch "$web/bench/frame_cost.js" 20000 8 | sed 's/^/wasm:   /') | tee -a "$OUT/web-summary.txt"
  done
  log "web: load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
}

# All in one function, read whole before it runs: the script may be edited while it runs.
main() {
  "$ROOT/scripts/install-deps.sh" bench
  build
  machine
  local figures=("$@")
  [ ${#figures[@]} -eq 0 ] && figures=(frame callgrind whole startup pacing)
  for figure in "${figures[@]}"; do
    case $figure in
      frame | callgrind | whole | startup | pacing | cpu | music | renderers | web) "figure_$figure" ;;
      window-instructions) figure_window_instructions ;;
      all) for f in frame callgrind whole startup pacing cpu music renderers; do "figure_$f"; done ;;
      *) echo "unknown figure: $figure" >&2; exit 2 ;;
    esac
  done
}

main "$@"; exit
