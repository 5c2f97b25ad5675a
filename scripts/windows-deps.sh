#!/usr/bin/env bash
# Builds the Windows build's libraries (zlib, libpng, SDL2 and libopenmpt) as
# static mingw-w64 libraries, from Debian's own source packages at the versions
# pinned in scripts/windows-deps.pins, libopenmpt patched to play XM alone
# (scripts/patches/).
#
# The result lives outside the clone, keyed by everything that decides it: the
# pins, this script and the one that fetches the sources, the patch, the
# toolchain files, and the Debian versions of the cross compiler, its headers and binutils and
# of CMake (the compiler's own --version says only "12-posix"). A second run or
# a second clone finds it and returns at once; any change to those builds afresh:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/mingw-<key>
#
#   scripts/windows-deps.sh           finds or builds the libraries, prints where
#   scripts/windows-deps.sh --prefix  only prints where they are (or will be)
#
# Run scripts/install-deps.sh windows first for the tools it uses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
set=windows
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
tool_versions() {
  dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake 2>/dev/null || true
}
set_prefix "${1:-}" mingw "$toolchain" "$root/cmake/libraries_prefix.cmake"
claim_prefix zlib libpng1.6 libsdl2 libopenmpt

export CC="$host-gcc-posix" CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib"
cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVARDOMINE_WINDOWS_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

build_zlib() { CHOST=$host zlib_library env env; }

build_libpng() {
  cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
}

build_sdl2() {
  cmake_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
  # The game's own main() is the program's entry (mingw-w64 starts a -mwindows
  # program at main too); SDL's main wrapper would rename it to SDL_main.
  sed -i -e 's/ -Dmain=SDL_main//' -e 's/ -lSDL2main//g' "$prefix/lib/pkgconfig/sdl2.pc"
}

# Without configure's default -g: the program is stripped, so the debugging
# information was only compile time (GCC's code is the same with or without it).
build_libopenmpt() { openmpt_library env env --host=$host CFLAGS=-O2 CXXFLAGS=-O2; }

build zlib build_zlib
build libpng1.6 build_libpng
build libsdl2 build_sdl2
build libopenmpt build_libopenmpt

complete_prefix </dev/null
