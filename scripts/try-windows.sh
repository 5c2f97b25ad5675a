#!/usr/bin/env bash
# Tries the Windows game under Wine in a private X display, with a Wine prefix
# of its own that is thrown away afterwards: starts vardomine.exe in assets/,
# waits for its window, saves a screenshot of it once the title's white texts
# are on it, checks that a second copy ends at once with -1 (255 as Wine hands
# it on), then holds Esc and checks that the game ends with 0.
#   scripts/try-windows.sh [EXE] [SCREENSHOT]
# defaults: build-windows/vardomine.exe, build-windows/windows-title.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$(realpath "${1:-$root/build-windows/vardomine.exe}")"
shot="$(realpath -m "${2:-$root/build-windows/windows-title.png}")"

if [ -z "${VARDOMINE_TRY_IN_XVFB:-}" ]; then
  VARDOMINE_TRY_IN_XVFB=1 exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$exe" "$shot"
fi

say() { echo "try-windows: $*" >&2; }
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers asked for by a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

started=$SECONDS
wineboot -i >/dev/null 2>&1
wineserver -w
say "new Wine prefix in $((SECONDS - started)) s"

cd "$root/assets"
wine "$exe" >/dev/null 2>&1 &
game=$!

window=""
for _ in $(seq 1 120); do
  window="$(xdotool search --onlyvisible --name '^VARDOMINE$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  kill -0 "$game" 2>/dev/null || { say "the game ended before its window appeared"; exit 1; }
  sleep 0.5
done
[ -n "$window" ] || { say "no window titled VARDOMINE within 60 s"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true

# The picture is drawn in a child window: a capture of the top-level window
# comes out black, so the root window is cut at the window's place instead.
# The window shows before its first frame; the title is there once some pixel
# is white (every text is white, the title's background black).
eval "$(xdotool getwindowgeometry --shell "$window")"
white=0
for _ in $(seq 1 60); do
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
  white="$(convert "$shot" -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:)"
  [ "$white" -gt 0 ] && break
  sleep 0.5
done
say "window ${WIDTH}x${HEIGHT} at ${X},${Y}; screenshot in $shot, $white white pixels"
[ "$white" -gt 0 ] || { say "no white text on the window within 30 s"; exit 1; }

second=0
timeout 60 wine "$exe" >/dev/null 2>&1 || second=$?
if [ "$second" -ne 255 ]; then
  say "a second copy ended with $second, not 255 (-1)"
  exit 1
fi
say "a second copy ended at once with -1"

xdotool windowfocus "$window" 2>/dev/null || true
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape
for _ in $(seq 1 40); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$game" 2>/dev/null; then
  say "the game still runs 20 s after Esc"
  exit 1
fi
status=0
wait "$game" || status=$?
game=""
if [ "$status" -ne 0 ]; then
  say "the game ended with $status after Esc, not 0"
  exit 1
fi
say "Esc ended the game with 0"
