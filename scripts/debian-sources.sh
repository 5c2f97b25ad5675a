# shellcheck shell=bash
# Sourced by scripts/windows-deps.sh, scripts/web-deps.sh, scripts/fuzz-deps.sh
# and scripts/linux-deps.sh: each library set's folder in the cache and its
# key, Debian's own source packages at their pinned versions, fetched
# (scripts/apt-sources.sh) and unpacked, each library's build run with its
# output in a log, and the steps the sets share (CMake's, zlib's, SDL2's from
# its source list and libopenmpt's). This file is part of every set's key.
#
#   source scripts/debian-sources.sh SET PINS [NEXT_RELEASE]
# SET names the set (windows, web, fuzz, linux) in what it says; PINS is its
# pins file; NEXT_RELEASE (trixie) lets sources come from the Debian release
# after the machine's too. Of the caller it expects, as named below:
#   tool_versions   a function, before set_prefix: prints the Debian versions
#                   of the set's compilers and of CMake (part of the key)
#   cmake_common    an array, before cmake_library: the options every
#                   CMake-built library of the set is configured with
#                   (toolchain, build type, prefix)

set="$1"
pins="$2"
source_next_release="${3:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VARDOMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardomine}"
say() { echo "$set-deps: $*" >&2; }
# shellcheck source=scripts/apt-sources.sh
source "$root/scripts/apt-sources.sh"

pinned=()
while read -r package version sha256; do
  case "$package" in '' | '#'*) continue ;; esac
  pinned+=("$package $version $sha256")
done <"$pins"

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

# libopenmpt is built from its pinned source with our patch for its version,
# which leaves it playing XM alone (the game's tune is an XM module).
openmpt_patch="$root/scripts/patches/libopenmpt-$(pinned_version libopenmpt | sed 's/-[^-]*$//')-xm-only.patch"

# Sets $prefix, the set's folder in the cache: FOLDER-KEY, the key the sha256
# of the pins, the sourcing script, this one, libopenmpt's patch, the other
# files named (toolchain files, other patches) and what the set's function
# tool_versions prints (the Debian versions of its compilers and of CMake):
# everything that decides what the folder holds.
# With --prefix as OPTION, prints it and ends the script.
#   set_prefix OPTION FOLDER FILE...
set_prefix() {
  local option="$1" folder="$2"
  shift 2
  prefix="$cache/$folder-$({
    cat "$pins" "$0" "$root/scripts/debian-sources.sh" "$openmpt_patch" "$@"
    tool_versions
  } | sha256sum | cut -c1-16)"
  if [ "$option" = --prefix ]; then
    echo "$prefix"
    exit 0
  fi
}

# Prints $prefix and ends the script when the libraries are built there
# already. Otherwise takes the prefix's lock (two builds at once would write
# into the same folder: the second waits, then finds the first one's result),
# fetches the named pinned packages, and makes the scratch folder $work,
# removed when the script ends, and an empty $prefix.
claim_prefix() {
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache"
  exec 9>"$prefix.lock"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  fetch_sources "$@"
  work="$(mktemp -d "$cache/work.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  rm -rf "$prefix"
  mkdir -p "$prefix"
  jobs="$(nproc)"
}

# Marks $prefix complete, with the versions it was built from, and prints it.
# Lines of the set's own (its compiler's version) may come on standard input.
complete_prefix() {
  { sed 's/^/# /' "$pins"; cat; } >"$prefix/versions.txt"
  touch "$prefix/.complete"
  echo "$prefix"
}

# Fetches the named pinned packages into $cache/sources, checked against
# their pins (scripts/apt-sources.sh, outside the key: how apt is reached
# decides nothing of what is built).
fetch_sources() {
  local package line name pins_given=()
  for package in "$@"; do
    for line in "${pinned[@]}"; do
      read -r name _ <<<"$line"
      [ "$name" = "$package" ] && pins_given+=("$line")
    done
  done
  fetch_debian_sources "$cache/sources" "$source_next_release" "${pins_given[@]}"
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

# Unpacks a pinned package that builds with CMake, and configures it (with
# cmake_common and the options given), builds it and installs it into $prefix.
cmake_library() {
  local package="$1" source
  shift
  source="$(unpack "$package")"
  cmake -S "$source" -B "$work/$package-build" "${cmake_common[@]}" "$@"
  cmake --build "$work/$package-build" -j"$jobs"
  cmake --install "$work/$package-build"
}

# zlib's static library into $prefix: its configure and its make, each run
# through the command given (emconfigure, or the build root; env for none).
#   zlib_library CONFIGURE_RUNNER MAKE_RUNNER
zlib_library() {
  cd "$(unpack zlib)"
  "$1" ./configure --static --prefix="$prefix"
  "$2" make -j"$jobs" libz.a
  "$2" make install
}

# SDL2's static library and headers into $prefix (lib/libSDL2.a,
# include/SDL2) from its source list, one compiler call per file, as many at
# once as there are cores, with the configuration header SDL's own
# include/SDL_config.h picks by itself for the platform: SDL's CMake configure
# runs its checks one at a time, minutes whatever the cores. The source's
# headers are installed as compiled, so the caller edits that header first.
# The folders of src/ that SDL's CMakeLists.txt compiles on every platform come
# first; each ENTRY adds a folder's .c files or names one .c file.
#   sdl2_library SOURCE COMPILER ARCHIVER FLAG... -- ENTRY...
sdl2_library() {
  local source="$1" compiler="$2" archiver="$3" flags=() objects="$work/libsdl2-objects" entry
  shift 3
  while [ "$1" != -- ]; do
    flags+=("$1")
    shift
  done
  shift
  (cd "$source/src" && for entry in . atomic audio cpuinfo dynapi events file haptic hidapi joystick libm locale \
    misc power render sensor stdlib thread timer video video/yuv2rgb "$@"; do
    case "$entry" in
      *.c) printf '%s\n' "$entry" ;;
      *) printf '%s\n' "$entry"/*.c ;;
    esac
  done) >"$work/libsdl2-sources"
  mkdir -p "$objects"
  sed 's|/[^/]*$||' "$work/libsdl2-sources" | sort -u | (cd "$objects" && xargs mkdir -p)
  xargs -P "$jobs" -I '{}' "$compiler" "${flags[@]}" -I"$source/include" -c "$source/src/{}" -o "$objects/{}.o" \
    <"$work/libsdl2-sources"
  mkdir -p "$prefix/include/SDL2" "$prefix/lib"
  (cd "$objects" && find . -name '*.o' | LC_ALL=C sort | xargs "$archiver" rcs "$prefix/lib/libSDL2.a")
  cp "$source"/include/*.h "$prefix/include/SDL2/"
}

# libopenmpt's library alone into $prefix, patched to play XM alone: no
# player, examples, tests or documents, and none of the optional decoders (the
# tune has its samples inside); built once, so without the dependency tracking
# a rebuild would use. Its configure and make run through the commands given,
# as zlib's; the options after them go to its configure.
#   openmpt_library CONFIGURE_RUNNER MAKE_RUNNER OPTION...
openmpt_library() {
  local configure="$1" make="$2"
  shift 2
  cd "$(unpack libopenmpt)"
  patch -p1 --quiet <"$openmpt_patch"
  "$configure" ./configure --prefix="$prefix" --enable-static --disable-shared --disable-dependency-tracking \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile --without-portaudio \
    --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac --without-sdl2 "$@"
  "$make" make -j"$jobs"
  "$make" make install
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
