#!/usr/bin/env bash
# Installs the .deb, runs a command with it installed, then removes it and
# checks that it leaves nothing behind; ends with the command's status.
#
#   installed.sh PACKAGE_FOLDER COMMAND [ARG...]   (the folder holds the .deb)
#
# The package goes into a throwaway layer over the system (system_layer.sh),
# so a VARDOMINE the machine had is neither removed nor replaced, and nothing
# is left if the run fails or is killed. Where no layer can be made (a
# container that forbids mounts) the package is installed for real, but only
# when no VARDOMINE is installed already, and it is removed on the way out.
# Installing needs root; anyone else skips.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/system_layer.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the .deb needs root (the CI runs as root)"
  exit 77
fi
work="$(readlink -f "$1")"
shift
deb="$(the_deb "$work")"
export DEBIAN_FRONTEND=noninteractive

# Where the package puts its files; nothing of it may stay after removal.
package_folders=(/usr/games /usr/lib/games /usr/share/games /usr/share/doc /usr/share/man/man6
  /usr/share/applications /usr/share/metainfo /usr/share/icons/hicolor)

remove_and_check() {
  apt-get "${apt_lock_wait[@]}" purge -y vardomine
  local left
  left="$(find "${package_folders[@]}" -iname '*vardomine*' 2>/dev/null)"
  if [ -n "$left" ]; then
    echo "the package left files behind:" >&2
    echo "$left" >&2
    return 1
  fi
}

install_run_remove() {
  apt-get "${apt_lock_wait[@]}" install -y --no-install-recommends "$deb"
  local status=0
  "$@" || status=$?
  remove_and_check || status=1
  return "$status"
}

if [ -n "${VARDOMINE_PACKAGE_LAYER:-}" ]; then
  # In the namespace: lay the layer, or tell the caller outside that it cannot be.
  lay_system_layer "$VARDOMINE_PACKAGE_LAYER" || exit 90
  # A copy the machine had is taken out of the layer only.
  if [ -n "$(installed_vardomine)" ]; then
    apt-get "${apt_lock_wait[@]}" purge -y vardomine
  fi
  status=0
  install_run_remove "$@" || status=$?
  exit "$status"
fi

if unshare --mount true 2>/dev/null; then
  layer="$(mktemp -d "$work/layer.XXXXXX")"
  status=0
  VARDOMINE_PACKAGE_LAYER="$layer" unshare --mount --propagation private bash "$0" "$work" "$@" || status=$?
  rmdir "$layer"
  [ "$status" -eq 90 ] || exit "$status"
fi

# No layer here: the machine's own packages, with care.
echo "no private layer over the system can be made here: installing for real"
# Made before installing and removed after removing, so that a copy a killed
# run left behind is known as the test's own.
marker="$work/installed-for-real"
installed="$(installed_vardomine)"
if [ -n "$installed" ] && [ ! -e "$marker" ]; then
  echo "skipped: VARDOMINE $installed is installed on this machine, and the test would replace it"
  exit 77
fi
touch "$marker"
trap 'apt-get "${apt_lock_wait[@]}" purge -y vardomine >/dev/null && rm -f "$marker"' EXIT
if [ -n "$installed" ]; then
  apt-get "${apt_lock_wait[@]}" purge -y vardomine
fi
install_run_remove "$@"
