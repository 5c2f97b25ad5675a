#!/usr/bin/env bash
# Builds the Windows build's libraries (zlib, libpng, SDL2 and libopenmpt) as
# static mingw-w64 libraries, from Debian's own source packages at the versions
# pinned in scripts/windows-web-fuzz-libraries.pins, libopenmpt patched to
# play XM alone (scripts/patches/).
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
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh" windows "$root/scripts/windows-web-fuzz-libraries.pins"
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

# SDL2 compiled from its source list (sdl2_library) with SDL's own
# include/SDL_config_windows.h, as for the browser: SDL's CMake configure and
# build was the longest step of the set. The drivers are those SDL's
# CMakeLists.txt compiles for Windows with mingw-w64 (and its Visual C project
# lists), without SDL's main: the game's own main() is the program's entry
# (mingw-w64 starts a -mwindows program at main too).
sdl2_folders=(
  core/windows audio/wasapi audio/directsound audio/winmm audio/disk audio/dummy filesystem/windows
  haptic/windows joystick/windows joystick/hidapi joystick/virtual loadso/windows locale/windows
  misc/windows power/windows render/direct3d render/direct3d11 render/direct3d12 render/opengl
  render/opengles2 render/software sensor/windows thread/windows thread/generic/SDL_syscond.c
  timer/windows video/windows video/dummy
)
# What SDL's CMake build compiled with: CMake's Release -O3, and the flags
# SDL's CMakeLists.txt adds for GCC on x86-64 (SDL picks its MMX, SSE and SSE3
# code paths at run time, by what the processor has).
sdl2_flags=(-O3 -DNDEBUG -mmmx -m3dnow -msse -msse2 -msse3 -fno-strict-aliasing -fvisibility=hidden -Wall
  -DSDL_STATIC_LIB)
# The Windows system libraries SDL's CMake build names for mingw-w64.
sdl2_system_libraries=(-lm -luser32 -lgdi32 -lwinmm -limm32 -lole32 -loleaut32 -lversion -luuid -ladvapi32
  -lsetupapi -lshell32 -ldinput8)
build_sdl2() {
  local source config
  source="$(unpack libsdl2)"
  config="$source/include/SDL_config_windows.h"
  # SDL_config_windows.h is written for Visual C without its C library; with
  # mingw-w64 SDL uses the C library and GCC's atomics, as its CMake build
  # found. The Windows 10 SDK version that mingw-w64's winsdkver.h gives would
  # turn on Windows.Gaming.Input pads, whose header mingw-w64 10 does not have
  # (XInput, DirectInput and raw input pads stay).
  sed -i -e 's|^#define SDL_config_h_$|&\n#define HAVE_LIBC 1\n#define HAVE_GCC_ATOMICS 1|' \
    -e '/#define HAVE_WINDOWS_GAMING_INPUT_H /d' "$config"
  if ! grep -q '^#define HAVE_LIBC 1$' "$config" || grep -q 'define HAVE_WINDOWS_GAMING_INPUT_H' "$config"; then
    say "SDL_config_windows.h is not as this script expects"
    exit 1
  fi
  sdl2_library "$source" "$CC" "$AR" "${sdl2_flags[@]}" -idirafter "$source/src/video/khronos" -- "${sdl2_folders[@]}"
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/sdl2.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: sdl2
Description: Simple DirectMedia Layer, static, for Windows
Version: $(pinned_version libsdl2 | sed 's/[+-].*//')
Libs: -L\${libdir} -lmingw32 -mwindows -lSDL2 ${sdl2_system_libraries[*]}
Cflags: -I\${includedir} -I\${includedir}/SDL2
EOF
}

# Without configure's default -g: the program is stripped, so the debugging
# information was only compile time (GCC's code is the same with or without it).
build_libopenmpt() { openmpt_library env env --host=$host CFLAGS=-O2 CXXFLAGS=-O2; }

build zlib build_zlib
build libpng1.6 build_libpng
build libsdl2 build_sdl2
build libopenmpt build_libopenmpt

complete_prefix </dev/null
