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
# shellcheck source=tests/package/system_layer.sh
source "$here/system_layer.sh"
skip_unless_root
work="$(readlink -f "$1")"
shift
deb="$(the_deb "$work")"
export DEBIAN_FRONTEND=noninteractive

# Where the package puts its files; nothing of it may stay after removal.
# (Bash ignores set -e inside a function called from a test, so these return
# their failures by hand.)
package_folders=(/usr/games /usr/lib/games /usr/share/games /usr/share/doc /usr/share/man/man6
  /usr/share/applications /usr/share/metainfo /usr/share/icons/hicolor)

remove_and_check() {
  purge_vardomine || return 1
  local left
  left="$(find "${package_folders[@]}" -iname '*vardomine*' 2>/dev/null)"
  if [ -n "$left" ]; then
    echo "the package left files behind:" >&2
    echo "$left" >&2
    return 1
  fi
}

install_run_remove() {
  local status=0
  apt-get "${apt_lock_wait[@]}" install -y --no-install-recommends "$deb" || {
    remove_and_check
    return 1
  }
  "$@" || status=$?
  remove_and_check || status=1
  return "$status"
}

if [ -n "${VARDOMINE_PACKAGE_LAYER:-}" ]; then
  # In the namespace: lay the layer, or tell the caller outside that it cannot be.
  lay_system_layer "$VARDOMINE_PACKAGE_LAYER" || exit 90
  # A copy the machine had is taken out of the layer only.
  purge_vardomine
  install_run_remove "$@"
  exit 0
fi

if unshare --mount true 2>/dev/null; then
  layer="$(mktemp -d "$work/layer.XXXXXX")"
  status=0
  VARDOMINE_PACKAGE_LAYER="$layer" unshare --mount --propagation private bash "$0" "$work" "$@" || status=$?
  rmdir "$layer"
  [ "$status" -eq 90 ] || exit "$status"
fi

# No layer here: the machine's own packages, with care. A copy found
# installed is never taken for the test's own, even one a killed run left.
echo "no private layer over the system can be made here: installing for real"
if [ -n "$(vardomine_state)" ]; then
  echo "skipped: VARDOMINE is on this machine ($(vardomine_state) $(dpkg-query -W -f='${Version}' vardomine))," \
    "and the test would remove or replace it"
  exit 77
fi
trap 'purge_vardomine >/dev/null' EXIT
install_run_remove "$@"
