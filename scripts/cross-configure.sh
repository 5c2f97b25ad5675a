# shellcheck shell=bash
# Sourced by scripts/build-web.sh and scripts/build-windows.sh, after their
# set -euo pipefail and umask: takes their options, [--no-deps] [BUILD_DIR]
# (--no-deps installs nothing first: the release installs for every build),
# installs the scripts/install-deps.sh group named, finds or builds the
# libraries with scripts/NAME-deps.sh and configures $build (BUILD_DIR, by
# default build-NAME in the clone) with the toolchain file against them.
#   cross_configure NAME GROUP TOOLCHAIN LIBRARIES_VARIABLE "$@"
cross_configure() {
  local name="$1" group="$2" toolchain="$3" variable="$4" install_deps=yes prefix
  shift 4
  if [ "${1:-}" = --no-deps ]; then
    install_deps=no
    shift
  fi
  build="${1:-$root/build-$name}"
  if [ "$install_deps" = yes ]; then
    "$root/scripts/install-deps.sh" "$group"
  fi
  prefix="$("$root/scripts/$name-deps.sh")"
  # A folder configured against other libraries (their key has changed since)
  # is configured afresh: CMake's cache keeps the paths that pkg-config and
  # find_package found in the old folder, and the program would link those.
  local fresh=()
  if [ -f "$build/CMakeCache.txt" ] && ! grep -Eqx "$variable:[A-Z]+=$prefix" "$build/CMakeCache.txt"; then
    fresh=(--fresh)
  fi
  cmake "${fresh[@]}" -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" -D"$variable=$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DVARDOMINE_REPRODUCIBLE=ON >/dev/null
}
