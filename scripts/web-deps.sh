#!/usr/bin/env bash
# Builds the browser build's libraries (zlib, libpng, SDL2, and libopenmpt
# patched to play XM alone, scripts/patches/) as static WebAssembly libraries with
# Debian's emscripten, from Debian's own source packages at the versions pinned
# in scripts/windows-web-fuzz-libraries.pins (the one list of library
# versions, shared with the Windows build and the fuzz targets).
#
# The result lives outside the clone, keyed by everything that decides it (the
# pins, this script and the one it sources, the patch, the toolchain files, and the Debian
# versions of emscripten, of the clang, lld and LLVM it compiles with and of
# CMake), so a second run or a second clone finds it and returns at once:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/web-<key>
# with include/ (SDL's headers in include/SDL2), lib/*.a and lib/pkgconfig.
#
#   scripts/web-deps.sh           finds or builds the libraries, prints where
#   scripts/web-deps.sh --prefix  only prints where they are (or will be)
#
# Run scripts/install-deps.sh web first for the tools it uses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh" web "$root/scripts/windows-web-fuzz-libraries.pins"
toolchain="$root/cmake/emscripten-web.cmake"
emscripten_version="$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || true)"
tool_versions() {
  echo "emscripten ${emscripten_version:-none}"
  dpkg-query -W -f='${Package} ${Version}\n' clang-14 lld-14 llvm-14 cmake 2>/dev/null || true
}
set_prefix "${1:-}" web "$toolchain" "$root/cmake/libraries_prefix.cmake" "$root"/cmake/web/em*

if [ -z "$emscripten_version" ]; then
  say "Debian's emscripten is not installed: run scripts/install-deps.sh web"
  exit 1
fi
claim_prefix zlib libpng1.6 libsdl2 libopenmpt

# em++ finds Debian's acorn; configure scripts run their test programs under a
# Node whose own fetch would take the .wasm file's path for a URL. emcc, em++,
# emar, emconfigure and emmake run on Debian's own Python, never on a shim that
# a version manager put first on the PATH (a second a call).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_OPTIONS=--no-experimental-fetch
export EMSDK_PYTHON=/usr/bin/python3
# Configure scripts see the web libraries only, never the machine's own.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=
# Every library optimised for size and compiled for link-time optimisation:
# the program's link optimises them with the game and drops what the game
# does not call (docs/performance.md has each step's bytes). The tune's
# samples are the same, mixed 7 % slower: still 30 times faster than it plays.
size_flags=(-Oz -flto)
cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVARDOMINE_WEB_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_C_FLAGS_RELEASE=${size_flags[*]} -DNDEBUG")

build_zlib() { CFLAGS="${size_flags[*]}" zlib_library emconfigure emmake; }

# No SSE: the x86 that emscripten names itself is not one.
build_libpng() {
  cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# SDL2 compiled from its source list (sdl2_library) with SDL's own
# configuration for emscripten (include/SDL_config_emscripten.h), as
# emscripten's own port builds it: SDL's CMake configure would run its checks
# one at a time through emcc. The drivers are those that header names.
sdl2_folders=(
  audio/emscripten audio/disk audio/dummy filesystem/emscripten haptic/dummy joystick/emscripten
  loadso/dlopen locale/emscripten misc/emscripten power/emscripten
  sensor/dummy thread/generic timer/unix video/emscripten
)
# Smaller, for the page's download (docs/performance.md has each step's
# bytes): the game writes its screen into the window's framebuffer, which SDL
# copies into the canvas, so SDL has no renderer at all (SDL_RENDER_DISABLED:
# render/SDL_render.c stays for the calls SDL's video code and the game's
# window make, and SDL_CreateRenderer fails), no OpenGL ES, GL context or EGL
# (nor emscripten's WebGL library with them), and SDL's lean build
# (SDL_internal.h): no YUV, run-length colour keys, nor any of the palette,
# alpha, converting or generated blitters. A surface blit still works, through
# SDL's per-pixel one; the game makes none.
sdl2_flags=("${size_flags[@]}" -DNDEBUG -fno-strict-aliasing -Wall -DSDL_LEAN_AND_MEAN=1 -DSDL_RENDER_DISABLED=1)
build_sdl2() {
  local source
  source="$(unpack libsdl2)"
  sed -i -e '/#define SDL_VIDEO_RENDER_OGL_ES2 /d' -e '/#define SDL_VIDEO_OPENGL_ES2 /d' \
    -e '/#define SDL_VIDEO_OPENGL_EGL /d' "$source/include/SDL_config_emscripten.h"
  if grep -q 'define SDL_VIDEO_\(RENDER_OGL\|OPENGL\)' "$source/include/SDL_config_emscripten.h"; then
    say "SDL_config_emscripten.h still names OpenGL"
    exit 1
  fi
  sdl2_library "$source" emcc emar "${sdl2_flags[@]}" -- "${sdl2_folders[@]}"
}

# libopenmpt reports a file it cannot load by throwing, so its exceptions are
# WebAssembly's own (every browser of the last few years has them):
# emscripten's older JavaScript exceptions wrap each call that may throw and
# made the program 5 % larger. The program that links it says
# -fwasm-exceptions too. Its config.sub predates wasm32, so it is configured
# as for the build machine and emconfigure hands it emscripten's tools.
build_libopenmpt() {
  openmpt_library emconfigure emmake CFLAGS="${size_flags[*]}" CXXFLAGS="${size_flags[*]} -fwasm-exceptions"
}

build zlib build_zlib
build libpng1.6 build_libpng
build libsdl2 build_sdl2
build libopenmpt build_libopenmpt

echo "# emscripten $emscripten_version" | complete_prefix
