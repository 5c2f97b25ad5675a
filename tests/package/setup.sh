#!/usr/bin/env bash
# Builds the .deb for release in BUILD_FOLDER and installs it, for the
# installed-game test. Installing a package needs root; anyone else skips.
#   setup.sh BUILD_FOLDER
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the .deb needs root (the CI runs as root)"
  exit 77
fi
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
bash "$root/scripts/build-package.sh" --no-deps "$build"
debs=("$build"/vardomine_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one vardomine .deb in $build" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# A copy left by an earlier run has the same version, and apt would keep it.
if dpkg-query -W -f='${Status}' vardomine 2>/dev/null | grep -q "install ok installed"; then
  dpkg --purge vardomine
fi
apt-get install -y --no-install-recommends "${debs[0]}"
