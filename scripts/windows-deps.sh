#!/usr/bin/env bash
# Builds the Windows build's libraries (zlib, libpng, SDL2, libmodplug and
# SDL2_mixer playing modules through modplug only) as static mingw-w64
# libraries, from Debian's own source packages at the versions pinned in
# scripts/windows-deps.pins.
#
# The result lives outside the clone, keyed by the pins file (the versions, and
# a recipe number to raise when this script or the toolchain file builds
# differently), so a second run or a second clone finds it and returns at once:
#   ${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}/mingw-<key>
#
#   scripts/windows-deps.sh           finds or builds the libraries, prints where
#   scripts/windows-deps.sh --prefix  only prints where they are (or will be)
#
# Run scripts/install-deps.sh windows first for the tools it uses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pins="$root/scripts/windows-deps.pins"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cache="${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}"
key="$(sha256sum <"$pins" | cut -c1-16)"
prefix="$cache/mingw-$key"

if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

say() { echo "windows-deps: $*" >&2; }
sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_if_needed=(sudo)
fi

mkdir -p "$cache/sources"
# Two builds at once would write into the same folder; the second waits and
# then finds the first one's result.
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# --- Debian's source index ---------------------------------------------------
# The source packages come from the suites the machine already installs from:
# one deb-src entry per deb entry of Debian's archive, same URIs, suites,
# components and key.
deb_src_file=/etc/apt/sources.list.d/vardomine-deb-src.sources
add_deb_src() {
  local wanted
  wanted="$(awk '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && uris ~ /debian\.org\/debian/) {
        printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", (n++ ? "\n" : ""), uris, suites, comps
        if (signed != "") printf "Signed-By: %s\n", signed
      }
      types = uris = suites = comps = signed = ""
    }
    FNR == 1 { flush() }
    /^#/ { next }
    /^[[:space:]]*$/ { flush(); next }
    /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
    /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
    /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
    /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
    /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
    END { flush() }
  ' /etc/apt/sources.list.d/*.sources)"
  if [ -z "$wanted" ]; then
    say "no deb822 entry of Debian's archive in /etc/apt/sources.list.d/ to take the suites from"
    exit 1
  fi
  if [ "$(cat "$deb_src_file" 2>/dev/null)" != "$wanted" ]; then
    say "adding $deb_src_file"
    printf '%s\n' "$wanted" | "${sudo_if_needed[@]}" tee "$deb_src_file" >/dev/null
    return 0
  fi
  return 1
}

pinned=()
while read -r package version sha256; do
  case "$package" in '' | '#'* | recipe) continue ;; esac
  pinned+=("$package $version $sha256")
done <"$pins"

index_has_pins() {
  local line package version
  for line in "${pinned[@]}"; do
    read -r package version _ <<<"$line"
    # Read to the end: grep -q would leave apt-cache on a closed pipe.
    apt-cache showsrc "$package" 2>/dev/null | grep -x "Version: $version" >/dev/null || return 1
  done
}

if add_deb_src || ! index_has_pins; then
  say "updating apt's index"
  "${sudo_if_needed[@]}" apt-get update -q >/dev/null
  if ! index_has_pins; then
    say "a pinned source version is not in apt's index; see scripts/windows-deps.pins"
    exit 1
  fi
fi

# --- Fetch and check ---------------------------------------------------------
cd "$cache/sources"
for line in "${pinned[@]}"; do
  read -r package version sha256 <<<"$line"
  # apt checks each file against the signed index and skips files already here.
  apt-get source -q --download-only -o APT::Sandbox::User=root "$package=$version" >/dev/null
  dsc="${package}_${version#*:}.dsc"
  if ! grep -qx "Version: $version" "$dsc"; then
    say "$dsc is not version $version"
    exit 1
  fi
  if [ "$(sha256sum <"$dsc" | cut -d' ' -f1)" != "$sha256" ]; then
    say "$dsc has sha256 $(sha256sum <"$dsc" | cut -d' ' -f1), pinned $sha256"
    exit 1
  fi
done

# --- Build -------------------------------------------------------------------
work="$(mktemp -d "$cache/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
jobs="$(nproc)"
host=x86_64-w64-mingw32
export CC="$host-gcc-posix" CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib"
cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVARDOMINE_WINDOWS_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

pinned_version() {
  local line name version
  for line in "${pinned[@]}"; do
    read -r name version _ <<<"$line"
    if [ "$name" = "$1" ]; then
      echo "$version"
      return 0
    fi
  done
  return 1
}

# Unpacks a pinned package into $work (dpkg-source checks the files against the
# .dsc and applies Debian's patches) and prints the source folder.
unpack() {
  local package="$1" version
  version="$(pinned_version "$package")"
  dpkg-source -x "$cache/sources/${package}_${version#*:}.dsc" "$work/$package" >"$work/$package.unpack.log" 2>&1 ||
    { cat "$work/$package.unpack.log" >&2; exit 1; }
  echo "$work/$package"
}

# Runs one library's build steps with their output in a log, shown on failure.
build() {
  local package="$1"
  shift
  local started=$SECONDS
  # Run apart and waited for: inside an "if" the steps would lose set -e.
  "$@" >"$work/$package.log" 2>&1 &
  if ! wait $!; then
    tail -n 40 "$work/$package.log" >&2
    say "building $package failed (log above)"
    exit 1
  fi
  say "$package built in $((SECONDS - started)) s"
}

build_zlib() {
  local source
  source="$(unpack zlib)"
  cd "$source"
  CHOST=$host ./configure --static --prefix="$prefix"
  make -j"$jobs" libz.a
  make install
}

# Unpacks a pinned package that builds with CMake, and configures (with the
# options given), builds and installs it for Windows.
cmake_package() {
  local package="$1" source
  shift
  source="$(unpack "$package")"
  cmake -S "$source" -B "$work/$package-build" "${cmake_common[@]}" "$@"
  cmake --build "$work/$package-build" -j"$jobs"
  cmake --install "$work/$package-build"
}

build_libpng() {
  cmake_package libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
}

build_sdl2() {
  cmake_package libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
  # The game's own main() is the program's entry (mingw-w64 starts a -mwindows
  # program at main too); SDL's main wrapper would rename it to SDL_main.
  sed -i -e 's/ -Dmain=SDL_main//' -e 's/ -lSDL2main//g' "$prefix/lib/pkgconfig/sdl2.pc"
}

build_libmodplug() {
  local source
  source="$(unpack libmodplug)"
  cd "$source"
  ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared
  make -j"$jobs"
  make install
  # Users of a static libmodplug on Windows must say so, or its header asks
  # for the functions from a DLL.
  sed -i 's|^Cflags: .*|& -DMODPLUG_STATIC|' "$prefix/lib/pkgconfig/libmodplug.pc"
}

build_sdl2_mixer() {
  cmake_package libsdl2-mixer \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_MOD=ON -DSDL2MIXER_MOD_MODPLUG=ON -DSDL2MIXER_MOD_MODPLUG_SHARED=OFF -DSDL2MIXER_MOD_XMP=OFF \
    -Dmodplug_COMPILE_OPTIONS=-DMODPLUG_STATIC \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF
  # SDL2_mixer writes a pkg-config file only for a shared build; this one says
  # what the static library needs.
  local upstream
  upstream="$(pinned_version libsdl2-mixer)"
  upstream="${upstream%%+*}"
  cat >"$prefix/lib/pkgconfig/SDL2_mixer.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SDL2_mixer
Description: mixer library for Simple DirectMedia Layer (static, modules through libmodplug)
Version: $upstream
Requires: sdl2
Requires.private: libmodplug
Libs: -L\${libdir} -lSDL2_mixer
Cflags: -I\${includedir}/SDL2
EOF
}

build zlib build_zlib
build libpng1.6 build_libpng
build libsdl2 build_sdl2
build libmodplug build_libmodplug
build libsdl2-mixer build_sdl2_mixer

sed 's/^/# /' "$pins" >"$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
