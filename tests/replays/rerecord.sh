#!/usr/bin/env bash
# Records the golden replays anew, on purpose, after a change of the game's
# rules or pictures: plays every run of runs.txt (or only the named ones) and
# overwrites its NAME.golden and NAME.FRAME.png. Look at the diff before committing.
#
#   tests/replays/rerecord.sh [-b BUILD_DIR] [NAME...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build"
if [ "${1:-}" = "-b" ]; then
  build="$(cd "$2" && pwd)"
  shift 2
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target replay replay_golden -j2 >/dev/null

recorded=0
while read -r name script seed shots; do
  case "$name" in '' | '#'*) continue ;; esac
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
    continue
  fi
  cmake -DMODE=record -DREPLAY="$build/replay" -DGOLDEN_TOOL="$build/replay_golden" -DDIR="$here" \
        -DASSETS="$root/assets" -DWORK="$build/replays" -DNAME="$name" -DSCRIPT="$script" -DSEED="$seed" \
        -DSHOTS="$(echo $shots | tr ' ' ',')" -P "$here/run_golden.cmake"
  echo "recorded $name: $(sed -n 's/^frames //p' "$here/$name.golden") frames${shots:+, screenshots of frames $shots}"
  recorded=$((recorded + 1))
done < "$here/runs.txt"
if [ "$recorded" -eq 0 ]; then
  echo "no run of runs.txt is called $*" >&2
  exit 1
fi
