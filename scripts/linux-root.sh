#!/usr/bin/env bash
# A Debian 11 (bullseye) root filesystem, made once with debootstrap from the
# machine's own Debian archive and kept in the cache, for one of two jobs:
#
#   scripts/linux-root.sh build   the build root of the Linux .tar.gz: its
#                                 compiler and glibc 2.31, and the headers SDL
#                                 is built against (what they name is loaded at
#                                 run time, not linked)
#   scripts/linux-root.sh play    a desktop with nothing of the game's own: the
#                                 minimal base and the X client libraries, no
#                                 SDL2, libopenmpt, libpng or sound library
#
# Prints the root's folder:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/root-<job>-<key>
# keyed by what decides its files: the suite, the variant and the packages.
#
#   scripts/linux-root.sh build --where   only prints where it is (or will be)
#   scripts/linux-root.sh build --run COMMAND...
# runs COMMAND inside the root instead, in the folder it is run from: the cache,
# the clone and the folders named in VARDOMINE_ROOT_BINDS (separated by ':') are
# seen at the same paths inside, so every path stays as it is, and the mounts
# live in a private namespace that ends with the command.
# CFLAGS, CXXFLAGS, LDFLAGS, PKG_CONFIG_PATH and SOURCE_DATE_EPOCH go in.
#
# Needs root (debootstrap, chroot); run scripts/install-deps.sh test first.
set -euo pipefail

job="${1:-}"
suite=bullseye
case "$job" in
  build)
    packages=(
      build-essential cmake pkg-config make
      # What SDL is compiled against and loads at run time (its *-shared options).
      libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev libxxf86vm-dev
      libxkbcommon-dev libwayland-dev wayland-protocols libegl-dev
      libpulse-dev libasound2-dev libpipewire-0.3-dev libudev-dev libdbus-1-dev
    )
    ;;
  play)
    # The X client libraries any desktop has.
    packages=(libx11-6 libxext6 libxrandr2 libxcursor1 libxi6 libxfixes3 libxss1 libxxf86vm1 libxkbcommon0)
    ;;
  *)
    echo "usage: scripts/linux-root.sh build|play" >&2
    exit 2
    ;;
esac

cache="${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}"
clone="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
run_inside() {
  local passed=() name
  for name in CFLAGS CXXFLAGS LDFLAGS PKG_CONFIG_PATH SOURCE_DATE_EPOCH; do
    [ -n "${!name:-}" ] && passed+=("$name=${!name}")
  done
  unshare --mount -- bash -euc '
    target="$1" cache="$2" clone="$3" here="$4" count="$5"
    shift 5
    IFS=: read -r -a binds <<<"${VARDOMINE_ROOT_BINDS:-}"
    for dir in "$cache" "$clone" "${binds[@]}"; do
      [ -n "$dir" ] || continue
      mkdir -p "$target$dir"
      mount --bind "$dir" "$target$dir"
    done
    mount -t proc proc "$target/proc"
    exec chroot "$target" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp LC_ALL=C.UTF-8 "${@:1:$count}" \
      sh -c "cd \"\$0\" && exec \"\$@\"" "$here" "${@:$((count + 1))}"
  ' run_inside "$target" "$cache" "$clone" "$PWD" "${#passed[@]}" "${passed[@]}" "$@"
}
key="$(echo "minbase $suite ${packages[*]}" | sha256sum | cut -c1-16)"
target="$cache/root-$job-$key"
say() { echo "linux-root: $*" >&2; }

if [ "${2:-}" = --where ]; then
  echo "$target"
  exit 0
fi
if [ "${2:-}" = --run ]; then
  shift 2
  [ -f "$target/.complete" ] || "${BASH_SOURCE[0]}" "$job" >/dev/null
  run_inside "$@"
  exit
fi
if [ -f "$target/.complete" ]; then
  echo "$target"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$target.lock"
flock 9
if [ -f "$target/.complete" ]; then
  echo "$target"
  exit 0
fi

# The mirror the machine installs Debian from, so that no other host is
# reached.
# shellcheck source=scripts/apt-sources.sh
source "$clone/scripts/apt-sources.sh"
mirror="$(debian_mirror)"
if [ -z "$mirror" ]; then
  say "no entry of Debian's archive in /etc/apt/sources.list or sources.list.d/ to take the mirror from"
  exit 1
fi
keyring=/usr/share/keyrings/debian-archive-$suite-stable.gpg
rm -rf "$target"
started=$SECONDS
say "making the $job root ($suite) in $target"
# In two stages, so that dpkg in the root writes without a sync after every
# file (force-unsafe-io), as the machine's own installs do on CI: the root
# counts only once it is complete, and the whole of it is synced once before
# it is marked so. The second stage's mounts (/proc) live in a namespace of
# their own.
unsafe_io="$target/etc/dpkg/dpkg.cfg.d/vardomine-unsafe-io"
if ! {
  debootstrap --foreign --variant=minbase --keyring="$keyring" --include="$(
    IFS=,
    echo "${packages[*]}"
  )" "$suite" "$target" "$mirror" &&
    echo force-unsafe-io >"$unsafe_io" &&
    unshare --mount --propagation private -- chroot "$target" /debootstrap/debootstrap --second-stage
} >"$target.log" 2>&1; then
  tail -n 30 "$target.log" >&2
  say "debootstrap failed (log above, whole in $target.log)"
  exit 1
fi
rm -f "$unsafe_io"
# Only the files are wanted: no downloaded packages, no apt lists.
rm -rf "$target"/var/cache/apt/archives/*.deb "$target"/var/lib/apt/lists/*
sync -f "$target"
touch "$target/.complete"
say "the $job root took $((SECONDS - started)) s"
echo "$target"
