#!/usr/bin/env bash
# Unpacks the Linux .tar.gz into a temporary folder, makes (or finds) the
# minimal Debian 11 root (scripts/linux-root.sh play), checks the program's
# needs (scripts/check-linux-program.sh), and runs the archive test with both.
#
#   archive.sh ARCHIVE TEST_PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
clone="$(cd "$here/../.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the root is made with debootstrap and entered with chroot, which need root"
  exit 77
fi
archive="$1"
test_program="$2"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
tar -xzf "$archive" -C "$unpacked"
top=("$unpacked"/*)
bash "$clone/scripts/check-linux-program.sh" "${top[0]}/usr/lib/games/vardomine/vardomine"
VARDOMINE_PLAY_ROOT="$("$clone/scripts/linux-root.sh" play)" VARDOMINE_UNPACKED_ARCHIVE="${top[0]}" "$test_program"
