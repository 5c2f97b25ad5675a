#!/usr/bin/env bash
# A VARDOMINE the machine had stays as it was. In a throwaway layer of its
# own, this test installs a stand-in "player's copy" of the package, then runs
# installed.sh there:
#   1. as it is: the test's .deb is installed and played in a layer over this
#      one, and the player's copy is still there afterwards;
#   2. where no layer can be made: it skips, and the player's copy stays;
#   3. where no layer can be made and no copy is installed: it installs for
#      real (here, into this test's layer), and a command that fails still
#      leaves nothing behind.
#   keeps_test.sh PACKAGE_FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/package/system_layer.sh
source "$here/system_layer.sh"
skip_unless_root
work="$(readlink -f "$1")"
export DEBIAN_FRONTEND=noninteractive

if [ -z "${VARDOMINE_KEEPS_LAYER:-}" ]; then
  if ! unshare --mount true 2>/dev/null; then
    echo "skipped: no private layer over the system can be made here for the player's copy"
    exit 77
  fi
  layer="$(mktemp -d "$work/layer.XXXXXX")"
  status=0
  VARDOMINE_KEEPS_LAYER="$layer" unshare --mount --propagation private bash "$0" "$work" || status=$?
  rmdir "$layer"
  if [ "$status" -eq 90 ]; then
    echo "skipped: no private layer over the system can be made here for the player's copy"
    exit 77
  fi
  exit "$status"
fi

lay_system_layer "$VARDOMINE_KEEPS_LAYER" || exit 90
purge_vardomine

# The player's copy: a package named vardomine with one file of its own.
players="$VARDOMINE_KEEPS_LAYER/players-copy"
mkdir -p "$players/DEBIAN" "$players/usr/share/games/vardomine"
cat >"$players/DEBIAN/control" <<'EOF'
Package: vardomine
Version: 0.0.1~player
Architecture: all
Maintainer: VARDOMINE tests <tests@localhost>
Description: a copy of VARDOMINE a player had installed
EOF
echo "the player's own" >"$players/usr/share/games/vardomine/players-file"
dpkg-deb --build --root-owner-group "$players" "$VARDOMINE_KEEPS_LAYER/players-copy.deb" >/dev/null
apt-get "${apt_lock_wait[@]}" install -y "$VARDOMINE_KEEPS_LAYER/players-copy.deb" >/dev/null

failures=0
expect_players_copy() {
  if [ "$(installed_vardomine)" != "0.0.1~player" ] ||
    [ ! -e /usr/share/games/vardomine/players-file ]; then
    echo "FAILED ($1): the player's copy is gone or replaced (installed: '$(installed_vardomine)')" >&2
    failures=$((failures + 1))
  fi
}
# installed.sh as a container that forbids mounts would leave it.
no_layers="$VARDOMINE_KEEPS_LAYER/no-layers"
mkdir "$no_layers"
printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' >"$no_layers/unshare"
chmod +x "$no_layers/unshare"
ours="$(dpkg-deb -f "$(the_deb "$work")" Version)"
run_installed() { env -u VARDOMINE_KEEPS_LAYER bash "$here/installed.sh" "$work" "$@"; }

echo "1. with a layer, the player's copy installed:"
status=0
# shellcheck disable=SC2016 # the inner shell expands them
run_installed sh -c 'test "$(dpkg-query -W -f="\${Version}" vardomine)" = "$1"' - "$ours" || status=$?
[ "$status" -eq 0 ] || { echo "FAILED (1): installed.sh ended with $status" >&2; failures=$((failures + 1)); }
expect_players_copy 1

echo "2. without layers, the player's copy installed:"
status=0
PATH="$no_layers:$PATH" run_installed true || status=$?
[ "$status" -eq 77 ] || { echo "FAILED (2): installed.sh ended with $status, not skipped" >&2; failures=$((failures + 1)); }
expect_players_copy 2

echo "3. without layers and without a copy, the command failing:"
purge_vardomine >/dev/null
status=0
PATH="$no_layers:$PATH" run_installed false || status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
  echo "FAILED (3): installed.sh ended with $status for a failing command" >&2
  failures=$((failures + 1))
fi
if [ -n "$(vardomine_state)" ] || [ -e /usr/games/vardomine ]; then
  echo "FAILED (3): the package was left behind" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
