#!/usr/bin/env bash
# Builds the game for release and packs it: a .deb and a .tar.gz, in the
# build folder given (build-package/ by default). The tests, the tools and
# the benchmarks are left out; Debian's hardening flags go in.
#
#   bash scripts/build-package.sh [--no-deps] [BUILD_FOLDER]
#
# --no-deps installs nothing first (the package test, which has what it needs).
# The .deb is then checked by lintian, desktop-file-validate and appstreamcli.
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

# dpkg's own path mapping would map the folder this runs from, which differs
# from clone to clone: the build maps its own folders (cmake/reproducible.cmake).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
# The modes of the folders CPack makes, whoever runs this.
umask 022
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF -DVARDOMINE_REPRODUCIBLE=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j"$(nproc)" --target package
ls -l "$build"/vardomine*.deb "$build"/vardomine*.tar.gz

# The checkers, each on its own verdict: an error or a warning fails the
# build, and so does anything else a checker prints, unless it is accepted
# below by name with the reason why.
#
# Accepted lintian tags:
#   executable-in-usr-lib  the package is laid out as Debian's games are: the
#                          command in /usr/games, the program it starts in
#                          /usr/lib/games; this experimental tag asks for
#                          /usr/libexec instead.
lintian_accepted=executable-in-usr-lib
debs=("$build"/vardomine_*.deb)
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${debs[0]}" "$unpacked"

echo "desktop-file-validate:"
# It fails only on errors, and prints its warnings and hints: any word fails here.
if ! report="$(desktop-file-validate "$unpacked"/usr/share/applications/*.desktop 2>&1)" || [ -n "$report" ]; then
  echo "$report"
  exit 1
fi

echo "appstreamcli validate:"
# --strict fails on every issue but the pedantic hints, which fail here.
if ! report="$(appstreamcli validate --no-net --strict --pedantic --explain \
  "$unpacked"/usr/share/metainfo/*.metainfo.xml 2>&1)" || grep -q '^P:' <<<"$report"; then
  echo "$report"
  exit 1
fi
echo "$report"

echo "lintian:"
lintian --fail-on error,warning,info,pedantic,experimental --pedantic --info --display-experimental \
  --suppress-tags "$lintian_accepted" "${debs[0]}"
