#!/usr/bin/env bash
# Builds the game for release and packs it, in the build folder given
# (build-package/ by default): a .deb linked against Debian 12's own shared
# libraries, and a .tar.gz for any desktop Linux, built in a Debian 11 root
# against static libraries (scripts/linux-deps.sh) so that it needs glibc 2.31
# or later and nothing else (build-package/static/ holds that build). The
# tests, the tools and the benchmarks are left out; Debian's hardening flags
# go into both.
#
#   bash scripts/build-package.sh [--no-deps] [--deb-only | --tar-gz-only] [BUILD_FOLDER]
#
# --no-deps installs nothing first (the package test, which has what it needs);
# --deb-only and --tar-gz-only make the one package alone. The .deb is then checked by lintian,
# desktop-file-validate and appstreamcli; the .tar.gz's program by what it needs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
install_deps=yes
deb=yes
tar_gz=yes
while [ "${1:-}" = --no-deps ] || [ "${1:-}" = --deb-only ] || [ "${1:-}" = --tar-gz-only ]; do
  case "$1" in
    --no-deps) install_deps=no ;;
    --deb-only) tar_gz=no ;;
    --tar-gz-only) deb=no ;;
  esac
  shift
done
build="$(realpath -m "${1:-$root/build-package}")"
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
if [ "$deb" = yes ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF -DVARDOMINE_REPRODUCIBLE=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
  cmake --build "$build" -j"$(nproc)" --target package
  ls -l "$build"/vardomine*.deb
fi

if [ "$tar_gz" = yes ]; then
  # The same sources and flags, compiled, linked and packed in the build root.
  prefix="$("$root/scripts/linux-deps.sh")"
  static="$build/static"
  # A build of other libraries would keep their paths in its cache.
  grep -qx "VARDOMINE_LINUX_DEPS:PATH=$prefix" "$static/CMakeCache.txt" 2>/dev/null || rm -rf "$static"
  mkdir -p "$build"
  in_root() { VARDOMINE_ROOT_BINDS="$build" "$root/scripts/linux-root.sh" build --run "$@"; }
  in_root cmake -S "$root" -B "$static" -DCMAKE_BUILD_TYPE=Release -DVARDOMINE_LINUX_DEPS="$prefix" \
    -DBUILD_TESTING=OFF -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF -DVARDOMINE_REPRODUCIBLE=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
  in_root cmake --build "$static" -j"$(nproc)" --target vardomine vardomine_package_docs >/dev/null
  bash "$root/scripts/check-linux-program.sh" "$static/vardomine"
  # The root's CPack packs (this machine's would build the root's tree
  # again); it dates every entry by the commit, then the members are sorted
  # here as cmake/cpack_post_build.cmake does for the .deb's build (the root's
  # CMake runs no post-build scripts).
  export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
  (cd "$static" && in_root cpack -G TGZ -B "$build" >/dev/null)
  python3 "$root/cmake/normalize_archive.py" --source-dir "$root" "$build"/vardomine-*-linux-*.tar.gz
  rm -rf "$build/_CPack_Packages"
  ls -l "$build"/vardomine*.tar.gz
fi

[ "$deb" = yes ] || exit 0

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
