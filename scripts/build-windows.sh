#!/usr/bin/env bash
# Cross-builds the Windows game, build-windows/vardomine.exe: one statically
# linked program that needs no DLL beyond Windows' own, and the zip players
# unpack, build-windows/vardomine-<version>-windows-x86_64.zip (the program,
# its data files, README-windows.txt and the licences). Installs what is
# missing, takes the libraries from the cache or builds them
# (scripts/windows-deps.sh), then builds the game. Safe to run again: a second
# run only rebuilds what changed.
#   scripts/build-windows.sh [--no-deps] [BUILD_DIR]     (default: build-windows in the clone)
# --no-deps installs nothing first (the release, which installs for every build).
set -euo pipefail
umask 022
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/cross-configure.sh
source "$root/scripts/cross-configure.sh"
cross_configure windows windows mingw-w64-x86_64.cmake VARDOMINE_WINDOWS_DEPS "$@"
cmake --build "$build" --target vardomine -j"$(nproc)"

# Only Windows' own DLLs may be named here; a library's DLL would mean a
# dynamic link slipped in.
exe="$build/vardomine.exe"
allowed='^(KERNEL32|USER32|GDI32|WINMM|IMM32|OLE32|OLEAUT32|SHELL32|SETUPAPI|VERSION|ADVAPI32|msvcrt)\.dll$'
dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')"
unexpected="$(grep -Eiv "$allowed" <<<"$dlls" || true)"
if [ -n "$unexpected" ]; then
  echo "build-windows: $exe needs DLLs that Windows does not ship: $unexpected" >&2
  exit 1
fi
echo "$exe ($(stat -c %s "$exe") bytes; imports $(tr '\n' ' ' <<<"$dlls"))"

# The zip: CPack's ZIP generator over the build's install rules (cmake/packaging.cmake).
cmake --build "$build" --target package >/dev/null
for zip in "$build"/vardomine-*-windows-x86_64.zip; do
  echo "$zip ($(stat -c %s "$zip") bytes)"
done
