#!/usr/bin/env bash
# Builds the .deb for release in BUILD_FOLDER, and checks it with lintian,
# desktop-file-validate and appstreamcli, for the package tests.
#   setup.sh BUILD_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
bash "$root/scripts/build-package.sh" --no-deps --deb-only "$build"
source "$root/tests/package/system_layer.sh"
the_deb "$build"
