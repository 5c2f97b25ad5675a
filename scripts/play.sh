#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it with its data files as the working directory.
# Builds in build-play/, apart from the test builds, and only the game: no tests, tools or benchmarks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" play
cmake -S "$root" -B "$root/build-play" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-play" --target vardomine -j"$(nproc)"
cd "$root/assets"
exec "$root/build-play/vardomine"
