#!/usr/bin/env bash
# Builds the game for release and packs it: a .deb and a .tar.gz, in the
# build folder given (build-package/ by default). The tests, the tools and
# the benchmarks are left out; Debian's hardening flags go in.
#
#   bash scripts/build-package.sh [BUILD_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"
"$root/scripts/install-deps.sh" package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j"$(nproc)" --target package
ls -l "$build"/vardomine*.deb "$build"/vardomine*.tar.gz
