#!/usr/bin/env bash
# Builds the browser build's libraries (zlib, libpng, SDL2, and libopenmpt
# playing modules with nothing else) as static WebAssembly libraries with
# Debian's emscripten, from Debian's own source packages at the versions pinned
# in scripts/windows-deps.pins (the one list of library versions, shared with
# the Windows build and the fuzz targets).
#
# The result lives outside the clone, keyed by everything that decides it (the
# pins, this script and the one it sources, the toolchain, emscripten's
# version), so a second run or a second clone finds it and returns at once:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/web-<key>
# with include/, lib/*.a, lib/cmake/SDL2 (SDL2_DIR) and lib/pkgconfig.
#
#   scripts/web-deps.sh           finds or builds the libraries, prints where
#   scripts/web-deps.sh --prefix  only prints where they are (or will be)
#
# Run scripts/install-deps.sh web first for the tools it uses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}"
toolchain="$root/cmake/emscripten-web.cmake"
emscripten_version="$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || true)"
key="$({
  cat "$root/scripts/windows-deps.pins" "${BASH_SOURCE[0]}" "$root/scripts/debian-sources.sh" "$toolchain" \
    "$root"/cmake/web/em*
  echo "emscripten ${emscripten_version:-none}"
} | sha256sum | cut -c1-16)"
prefix="$cache/web-$key"
if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi

say() { echo "web-deps: $*" >&2; }
if [ -z "$emscripten_version" ]; then
  say "Debian's emscripten is not installed: run scripts/install-deps.sh web"
  exit 1
fi
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh"
claim_prefix
fetch_sources zlib libpng1.6 libsdl2 libopenmpt

rm -rf "$prefix"
mkdir -p "$prefix"
jobs="$(nproc)"
# em++ finds Debian's acorn; configure scripts run their test programs under a
# Node whose own fetch would take the .wasm file's path for a URL.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_OPTIONS=--no-experimental-fetch
# Configure scripts see the web libraries only, never the machine's own.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=
cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVARDOMINE_WEB_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

build_zlib() {
  cd "$(unpack zlib)"
  emconfigure ./configure --static --prefix="$prefix"
  emmake make -j"$jobs" libz.a
  emmake make install
}

# No SSE: the x86 that emscripten names itself is not one.
build_libpng() {
  cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_sdl2() {
  cmake_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
}

# The library alone, as in the Windows build, and no reverb (the smallest that
# plays XM). libopenmpt reports a file it cannot load by throwing, so its
# exceptions are WebAssembly's own (every browser of the last few years has
# them): emscripten's older JavaScript exceptions wrap each call that may
# throw and made the program 5 % larger. The program that links it says
# -fwasm-exceptions too. Its
# config.sub predates wasm32, so it is configured as for the build machine and
# emconfigure hands it emscripten's tools.
build_libopenmpt() {
  cd "$(unpack libopenmpt)"
  emconfigure ./configure --prefix="$prefix" --enable-static --disable-shared "${libopenmpt_library_only[@]}" \
    --without-sdl2 CFLAGS="-Os" CXXFLAGS="-Os -fwasm-exceptions -DNO_REVERB"
  emmake make -j"$jobs"
  emmake make install
}

build zlib build_zlib
build libpng1.6 build_libpng
build libsdl2 build_sdl2
build libopenmpt build_libopenmpt

{
  sed 's/^/# /' "$root/scripts/windows-deps.pins"
  echo "# emscripten $emscripten_version"
} >"$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
