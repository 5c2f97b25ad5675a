#!/usr/bin/env bash
# Removes the package the installed-game test put in, and what it leaves.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: removing the package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' vardomine 2>/dev/null | grep -q "install ok installed"; then
  dpkg --purge vardomine
fi
if [ -e /usr/games/vardomine ] || [ -e /usr/share/games/vardomine ]; then
  echo "the package left files behind" >&2
  exit 1
fi
