#!/usr/bin/env bash
# Builds the Linux .tar.gz's libraries (zlib, libpng, SDL2 and libopenmpt) as
# static libraries, from Debian's own source packages at the versions pinned
# in scripts/linux-deps.pins, inside a Debian 11 build root
# (scripts/linux-root.sh build): a program linked against them needs glibc
# 2.31 or later and nothing else at load time. SDL is built with its *-shared
# options, so X11, Wayland, PulseAudio, PipeWire and ALSA are loaded when it
# starts, where they are, and a machine without one of them still starts;
# libopenmpt is patched to play XM alone (scripts/patches/).
#
# The result lives outside the clone, keyed by the pins, this script, the one
# that fetches the sources, the patches and the build root (its folder's name
# holds the key of what it is made of):
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/linux-<key>
#
#   scripts/linux-deps.sh           finds or builds the libraries, prints where
#   scripts/linux-deps.sh --prefix  only prints where they are (or will be)
#
# Needs root (debootstrap, chroot); run scripts/install-deps.sh test first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# SDL 2.32 and libopenmpt 0.7 are Debian 13's (trixie).
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh" linux "$root/scripts/linux-deps.pins" trixie
patches=("$root/scripts/patches/libsdl2-pulseaudio-no-default-sink.patch")
# The build root's folder's name holds the key of what it is made of.
tool_versions() { basename "$("$root/scripts/linux-root.sh" build --where)"; }
set_prefix "${1:-}" linux "${patches[@]}"
claim_prefix zlib libpng1.6 libsdl2 libopenmpt

"$root/scripts/linux-root.sh" build >/dev/null
in_root() { "$root/scripts/linux-root.sh" build --run "$@"; }
# cmake_library (scripts/debian-sources.sh) unpacks on this machine and
# builds in the root.
cmake() { in_root cmake "$@"; }

cmake_common=(-G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_PREFIX_PATH="$prefix")
export CFLAGS="-O2 -fPIC" CXXFLAGS="-O2 -fPIC" PKG_CONFIG_PATH="$prefix/lib/pkgconfig"

build_zlib() { zlib_library in_root in_root; }

build_libpng() {
  cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# Every back end that needs a system library is loaded at run time (*_SHARED);
# those a game has no use for are left out.
sdl_options=(
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL_RPATH=OFF
  -DSDL_X11=ON -DSDL_X11_SHARED=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR=OFF
  -DSDL_PULSEAUDIO=ON -DSDL_PULSEAUDIO_SHARED=ON -DSDL_PIPEWIRE=ON -DSDL_PIPEWIRE_SHARED=ON
  -DSDL_ALSA=ON -DSDL_ALSA_SHARED=ON
  -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_NAS=OFF -DSDL_ESD=OFF -DSDL_ARTS=OFF -DSDL_FUSIONSOUND=OFF
  -DSDL_LIBSAMPLERATE=OFF -DSDL_KMSDRM=OFF -DSDL_DIRECTFB=OFF -DSDL_RPI=OFF -DSDL_HIDAPI_LIBUSB=OFF -DSDL_IBUS=OFF
)
build_sdl2() {
  local source
  source="$(unpack libsdl2)"
  local patch
  for patch in "${patches[@]}"; do
    patch -d "$source" -p1 --quiet <"$patch"
  done
  cmake -S "$source" -B "$work/libsdl2-build" "${cmake_common[@]}" "${sdl_options[@]}"
  cmake --build "$work/libsdl2-build" -j"$jobs"
  cmake --install "$work/libsdl2-build"
  # What SDL loads at run time must not be linked: only glibc's own parts.
  if grep -E '^Libs' "$prefix/lib/pkgconfig/sdl2.pc" | grep -Eo -- '-l[^ ]+' | grep -Evx -- '-l(SDL2|m|dl|pthread|rt|c)'; then
    say "SDL's pkg-config file links more than glibc (above)"
    exit 1
  fi
}

build_libopenmpt() { openmpt_library in_root in_root; }

build zlib build_zlib
build libpng1.6 build_libpng
build libsdl2 build_sdl2
build libopenmpt build_libopenmpt

complete_prefix </dev/null
