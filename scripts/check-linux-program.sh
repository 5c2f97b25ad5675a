#!/usr/bin/env bash
# Checks that the .tar.gz's program needs nothing from the system but glibc,
# and no glibc newer than the one the README promises:
#
#   bash scripts/check-linux-program.sh PROGRAM
#
# Its needed libraries (readelf -d) must all be glibc's own, and the highest
# GLIBC_ symbol version it asks for must be at most glibc_needed.
set -euo pipefail
# Debian 11's glibc, the build root's (scripts/linux-root.sh).
glibc_needed=2.31
program="$1"

needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
others="$(grep -Evx 'lib(c\.so\.6|m\.so\.6|dl\.so\.2|pthread\.so\.0|rt\.so\.1)|ld-linux-x86-64\.so\.2' <<<"$needed" || true)"
if [ -n "$others" ]; then
  echo "check-linux-program: $program needs libraries that are not glibc's: $(tr '\n' ' ' <<<"$others")" >&2
  exit 1
fi
highest="$(readelf --dyn-syms --wide "$program" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)"
if [ "$(printf '%s\n%s\n' "$highest" "$glibc_needed" | sort -V | tail -n 1)" != "$glibc_needed" ]; then
  echo "check-linux-program: $program asks for GLIBC_$highest, newer than the $glibc_needed promised" >&2
  exit 1
fi
echo "$program needs $(tr '\n' ' ' <<<"$needed")and glibc $highest at most (promised: $glibc_needed)"
