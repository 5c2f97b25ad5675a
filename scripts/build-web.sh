#!/usr/bin/env bash
# Builds the browser game: BUILD_DIR/site/, the whole site (index.html, the
# program as vardomine.js and vardomine.wasm, the data files beside them), and
# BUILD_DIR/vardomine-<version>-web.zip, the same files with index.html at its
# root for a web game host, and the web tests' programs. Installs what is missing, takes the libraries
# from the cache or builds them (scripts/web-deps.sh), then builds the game.
#   scripts/build-web.sh [--no-deps] [BUILD_DIR]     (default: build-web in the clone)
# --no-deps installs nothing first (the release, which installs for every build).
# Serve the site locally with: python3 -m http.server -d build-web/site 8000
set -euo pipefail
umask 022
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/cross-configure.sh
source "$root/scripts/cross-configure.sh"
cross_configure web web emscripten-web.cmake VARDOMINE_WEB_DEPS "$@"
# Everything: the site and its zip, and the programs the web tests and figures run.
cmake --build "$build" -j"$(nproc)"

site="$build/site"
gzipped=0
for file in "$site"/*; do
  gzipped=$((gzipped + $(gzip -9c "$file" | wc -c)))
done
echo "$site ($(du -sb "$site" | cut -f1) bytes, $gzipped gzipped)"
for zip in "$build"/vardomine-*-web.zip; do
  echo "$zip ($(stat -c %s "$zip") bytes)"
done
