#!/usr/bin/env bash
# Builds the game for release and packs it: a .deb and a .tar.gz, in the
# build folder given (build-package/ by default). The tests, the tools and
# the benchmarks are left out; Debian's hardening flags go in.
#
#   bash scripts/build-package.sh [--no-deps] [BUILD_FOLDER]
#
# --no-deps installs nothing first (the package test, which has what it needs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
install_deps=yes
if [ "${1:-}" = --no-deps ]; then
  install_deps=no
  shift
fi
build="${1:-$root/build-package}"
if [ "$install_deps" = yes ]; then
  "$root/scripts/install-deps.sh" package
fi

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j"$(nproc)" --target package
ls -l "$build"/vardomine*.deb "$build"/vardomine*.tar.gz
[ "$install_deps" = yes ] || exit 0

# The checkers: any error fails the build, warnings are shown.
debs=("$build"/vardomine_*.deb)
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${debs[0]}" "$unpacked"
echo "desktop-file-validate:"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
echo "appstreamcli validate:"
report="$(appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml || true)"
echo "$report"
if grep -q '^ *E:' <<<"$report"; then
  exit 1
fi
echo "lintian:"
lintian --fail-on error --info --display-experimental "${debs[0]}"
