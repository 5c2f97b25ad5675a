#!/usr/bin/env bash
# Builds the libraries the fuzz targets drive (zlib and libpng for the
# pictures, libopenmpt for the tune) from Debian's own source packages at the
# versions pinned in scripts/windows-deps.pins, with clang and the fuzzer's
# instrumentation and sanitizers, so that libFuzzer can steer into them.
#
# The result lives outside the clone, keyed by everything that decides it: the
# pins, this script and the one that fetches the sources, clang's version and
# the Debian versions of clang and CMake.
# A second run or a second clone finds it and returns at once:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/fuzz-<key>
#
#   scripts/fuzz-deps.sh     finds or builds the libraries, prints where
#
# fuzz/CMakeLists.txt runs it; run scripts/install-deps.sh test first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}"
# The same flags as the fuzz targets' own (fuzz/CMakeLists.txt), less the
# fuzzer's main, which only the targets link.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
key="$({
  cat "$root/scripts/windows-deps.pins" "${BASH_SOURCE[0]}" "$root/scripts/debian-sources.sh"
  clang --version 2>/dev/null | head -n 1 || true
  dpkg-query -W -f='${Package} ${Version}\n' clang-14 cmake 2>/dev/null || true
} | sha256sum | cut -c1-16)"
prefix="$cache/fuzz-$key"

say() { echo "fuzz-deps: $*" >&2; }
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh"
claim_prefix
fetch_sources zlib libpng1.6 libopenmpt

rm -rf "$prefix"
mkdir -p "$prefix"
jobs="$(nproc)"
export CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="-fsanitize=address,undefined"
# Build type None: the flags above alone, none of CMake's own on top.
cmake_common=(-DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX="$prefix")

build_zlib() {
  cd "$(unpack zlib)"
  ./configure --static --prefix="$prefix"
  make -j"$jobs" libz.a
  make install
}

build_libpng() {
  cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# The library alone, as in the Windows build.
build_libopenmpt() {
  cd "$(unpack libopenmpt)"
  ./configure --prefix="$prefix" --enable-static --disable-shared "${libopenmpt_library_only[@]}"
  make -j"$jobs"
  make install
}

build zlib build_zlib
build libpng1.6 build_libpng
build libopenmpt build_libopenmpt

sed 's/^/# /' "$root/scripts/windows-deps.pins" >"$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
