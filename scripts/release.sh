#!/usr/bin/env bash
# Builds the four packages a player downloads, from this clone's last commit,
# into dist/: the .deb, the Linux .tar.gz, the Windows zip and the web zip,
# with dist/SHA256SUMS (check with: cd dist && sha256sum -c SHA256SUMS).
# Each package is built afresh in build-release/{linux,windows,web} by its own
# script, reproducibly: the same commit gives the same bytes from any clone,
# at any time (docs/release.md).
#
#   scripts/release.sh [--allow-dirty] [--no-deps]
#
# A tree with changes not committed is refused, before anything is installed:
# the packages would not be those of any commit. --allow-dirty builds it all
# the same (dated by the last commit); --no-deps installs nothing, for any build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
allow_dirty=no
install_deps=yes
for arg in "$@"; do
  case $arg in
    --allow-dirty) allow_dirty=yes ;;
    --no-deps) install_deps=no ;;
    *) sed -n '9,13s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
done
say() { echo "release: $*"; }
cd "$root"

changes="$(git status --porcelain --untracked-files=normal)"
if [ -n "$changes" ] && [ "$allow_dirty" = no ]; then
  say "the tree has changes not committed; commit them, or give --allow-dirty:" >&2
  echo "$changes" >&2
  exit 1
fi
# The release group holds every build's packages: the builds install nothing themselves.
if [ "$install_deps" = yes ]; then
  "$root/scripts/install-deps.sh" release
fi

# Every time stamp in every package is the last commit's; the rest of the
# environment that could reach the bytes is fixed too.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
version="$(sed -n 's/^project(vardomine VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
say "vardomine $version from $(git rev-parse --short HEAD)${changes:+ and the changes not committed}," \
  "dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"

build="$root/build-release"
dist="$root/dist"
rm -rf "$build" "$dist"
mkdir -p "$build" "$dist"
# Each build's output goes to its log; a failing one shows its end.
run() {
  local name="$1"
  shift
  say "building $name (log: build-release/$name.log)"
  if ! "$@" >"$build/$name.log" 2>&1; then
    tail -n 40 "$build/$name.log" >&2
    say "the $name build failed; its whole log is $build/$name.log" >&2
    exit 1
  fi
}
run linux bash "$root/scripts/build-package.sh" --no-deps "$build/linux"
run windows bash "$root/scripts/build-windows.sh" --no-deps "$build/windows"
run web bash "$root/scripts/build-web.sh" --no-deps "$build/web"

packages=(
  "$build/linux/vardomine_${version}_amd64.deb"
  "$build/linux/vardomine-${version}-linux-x86_64.tar.gz"
  "$build/windows/vardomine-${version}-windows-x86_64.zip"
  "$build/web/vardomine-${version}-web.zip"
)
cp "${packages[@]}" "$dist/"
names=()
for package in "${packages[@]}"; do
  names+=("$(basename "$package")")
done
(cd "$dist" && sha256sum -- "${names[@]}" >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
# Each package names this version wherever it shows one.
python3 "$root/tests/release/check_versions.py" "$root" "$dist"

say "the release, in $dist (built in ${SECONDS} s):"
for name in "${names[@]}" SHA256SUMS; do
  size="$(stat -c %s "$dist/$name")"
  printf '  %-40s %9s bytes (%s)\n' "$name" "$size" "$(numfmt --to=iec-i --suffix=B "$size")"
done
