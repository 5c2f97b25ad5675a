# Sourced by scripts/windows-deps.sh, scripts/web-deps.sh, scripts/fuzz-deps.sh
# and scripts/linux-deps.sh: Debian's own source packages at the versions
# pinned in scripts/windows-deps.pins (or the script's own pins), fetched,
# checked and unpacked, each library's build run with its output in a log, and
# the CMake step the CMake-built ones share.
# The sourcing script sets $root, $cache and $prefix, and defines say; before
# calling cmake_library it sets $jobs and cmake_common, the options every
# library of its set is configured with (toolchain, build type, prefix).

# A script may set its own pins file first, and may take sources from the
# Debian release after the machine's too (source_next_release=trixie).
pins="${pins:-$root/scripts/windows-deps.pins}"
sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_if_needed=(sudo)
fi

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

# Prints $prefix and ends the script when the libraries are built there
# already. Otherwise takes the prefix's lock (two builds at once would write
# into the same folder: the second waits, then finds the first one's result)
# and makes the scratch folder $work, removed when the script ends.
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
  work="$(mktemp -d "$cache/work.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
}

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
  local changed=1
  if [ "$(cat "$deb_src_file" 2>/dev/null)" != "$wanted" ]; then
    say "adding $deb_src_file"
    printf '%s\n' "$wanted" | "${sudo_if_needed[@]}" tee "$deb_src_file" >/dev/null
    changed=0
  fi
  # The next release's sources from the same archive: the same entries with
  # the machine's codename (bookworm, bookworm-security, ...) changed.
  if [ -n "${source_next_release:-}" ]; then
    local codename next_file
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    next_file="/etc/apt/sources.list.d/vardomine-deb-src-$source_next_release.sources"
    wanted="$(sed -E "/^Suites:/ s/(^|[ :])$codename/\\1$source_next_release/g" <<<"$wanted")"
    if [ "$(cat "$next_file" 2>/dev/null)" != "$wanted" ]; then
      say "adding $next_file"
      printf '%s\n' "$wanted" | "${sudo_if_needed[@]}" tee "$next_file" >/dev/null
      changed=0
    fi
  fi
  return $changed
}

index_has() {
  local package version
  for package in "$@"; do
    version="$(pinned_version "$package")"
    # Read to the end: grep -q would leave apt-cache on a closed pipe.
    apt-cache showsrc "$package" 2>/dev/null | grep -x "Version: $version" >/dev/null || return 1
  done
}

# Fetches the named pinned packages into $cache/sources and checks each .dsc
# against its pin; apt checks each file against the signed index and skips
# files already there.
fetch_sources() {
  if add_deb_src || ! index_has "$@"; then
    say "updating apt's index"
    "${sudo_if_needed[@]}" apt-get update -q >/dev/null
    if ! index_has "$@"; then
      say "a pinned source version is not in apt's index; see scripts/windows-deps.pins"
      exit 1
    fi
  fi
  mkdir -p "$cache/sources"
  local package name version sha256 line dsc
  for package in "$@"; do
    for line in "${pinned[@]}"; do
      read -r name version sha256 <<<"$line"
      [ "$name" = "$package" ] && break
    done
    (cd "$cache/sources" && apt-get source -q --download-only -o APT::Sandbox::User=root "$package=$version" >/dev/null)
    dsc="$cache/sources/${package}_${version#*:}.dsc"
    if ! grep -qx "Version: $version" "$dsc"; then
      say "$dsc is not version $version"
      exit 1
    fi
    if [ "$(sha256sum <"$dsc" | cut -d' ' -f1)" != "$sha256" ]; then
      say "$dsc has sha256 $(sha256sum <"$dsc" | cut -d' ' -f1), pinned $sha256"
      exit 1
    fi
  done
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

# libopenmpt's library alone: no player, examples, tests or documents, and none
# of the optional decoders (the game's tune is an XM module with its samples
# inside); built once, so without the dependency tracking a rebuild would use.
# shellcheck disable=SC2034  # used by the scripts that source this one
libopenmpt_library_only=(
  --disable-dependency-tracking --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile
  --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac
)
