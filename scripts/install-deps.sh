#!/usr/bin/env bash
# Installs what the game, its tools and its tests need on Debian 12, as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
  libpng-dev libmodplug-dev libvorbis-dev
  libx11-dev libxtst-dev
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick
  valgrind hyperfine time
  python3
)

# The Windows build (scripts/build-windows.sh), only when asked for with the
# argument "windows": the cross compiler, the tools that unpack Debian's
# library sources, and Wine in a private X display to try the program in.
windows_packages=(
  g++-mingw-w64-x86-64-posix cmake make pkg-config
  dpkg-dev xz-utils
  wine wine64
  xvfb xauth xdotool imagemagick
)
for group in "$@"; do
  if [ "$group" = windows ]; then
    packages+=("${windows_packages[@]}")
  fi
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_if_needed=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_if_needed[@]}" apt-get update
"${sudo_if_needed[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
