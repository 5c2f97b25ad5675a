#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it with its data files as the working directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" --target vardomine -j"$(nproc)"
cd "$root/assets"
exec "$root/build/vardomine"
