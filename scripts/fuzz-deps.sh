#!/usr/bin/env bash
# Builds the libraries the fuzz targets drive (zlib and libpng for the
# pictures, libopenmpt for the tune) from Debian's own source packages at the
# versions pinned in scripts/windows-web-fuzz-libraries.pins, with clang and
# the fuzzer's instrumentation and sanitizers, so that libFuzzer can steer
# into them;
# libopenmpt patched to play XM alone, as the game's other builds have it.
#
# The result lives outside the clone, keyed by everything that decides it: the
# pins, this script and the one that fetches the sources, the patch, clang's
# version and the Debian versions of clang and CMake.
# A second run or a second clone finds it and returns at once:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/fuzz-<key>
#
#   scripts/fuzz-deps.sh           finds or builds the libraries, prints where
#   scripts/fuzz-deps.sh --prefix  only prints where they are (or will be)
#
# fuzz/CMakeLists.txt runs it; run scripts/install-deps.sh test first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh" fuzz "$root/scripts/windows-web-fuzz-libraries.pins"
# The same flags as the fuzz targets' own (fuzz/CMakeLists.txt), less the
# fuzzer's main, which only the targets link.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
tool_versions() {
  clang --version 2>/dev/null | head -n 1 || true
  dpkg-query -W -f='${Package} ${Version}\n' clang-14 cmake 2>/dev/null || true
}
set_prefix "${1:-}" fuzz
claim_prefix zlib libpng1.6 libopenmpt

export CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="-fsanitize=address,undefined"
# Build type None: the flags above alone, none of CMake's own on top.
cmake_common=(-DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX="$prefix")

build_zlib() { zlib_library env env; }

build_libpng() {
  cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libopenmpt() { openmpt_library env env; }

build zlib build_zlib
build libpng1.6 build_libpng
build libopenmpt build_libopenmpt

complete_prefix </dev/null
