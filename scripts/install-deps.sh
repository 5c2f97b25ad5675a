#!/usr/bin/env bash
# Installs what is missing on Debian 12, as root or through sudo, for the groups named:
#
#   scripts/install-deps.sh play      build and run the game (scripts/play.sh)
#   scripts/install-deps.sh test      play, and build and run every test (scripts/test.sh)
#   scripts/install-deps.sh bench     play, and the benchmarks and their measuring tools (bench/run_all.sh)
#   scripts/install-deps.sh windows   the Windows cross build and its libraries (scripts/windows-deps.sh)
#   scripts/install-deps.sh package   play, and the .deb and .tar.gz and their checkers (scripts/build-package.sh)
#   scripts/install-deps.sh web       the browser build, its libraries (scripts/web-deps.sh) and its browser tests
#   scripts/install-deps.sh release   package, windows and web, and what makes and checks the release (scripts/release.sh)
#
# Several groups may be named at once. A package goes in the first group that needs it.
set -euo pipefail

# Building and running the game.
play_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev
  libopenmpt-dev                 # the tune
  libpng-dev
)

# The tests, and the tools they check: the asset makers and the replay runner.
test_packages=(
  libgtest-dev
  clang-format                   # the format check (scripts/check-format.sh)
  libbenchmark-dev               # the benchmark's smoke test
  nlohmann-json3-dev             # the replay runner's JSON
  python3 pcf2bdf xfonts-shinonome  # the font converter, run to check the committed glyph tables
  libx11-dev libxtst-dev xvfb    # the real program in a private X server
  openbox                        # a window manager that carries out fullscreen, for the real-window tests
  weston                         # a Wayland compositor, nested in the test's Xvfb, for the game on SDL's Wayland driver
  libdecor-0-plugin-1-cairo      # the window's title bar under weston, as libdecor's recommends give a desktop
  pulseaudio pulseaudio-utils    # a private sound server whose device is taken away and given back
  debootstrap                    # the Debian 11 roots the Linux .tar.gz is built and played in (scripts/linux-root.sh)
  clang libclang-rt-14-dev       # the fuzz targets (libFuzzer)
  xz-utils                       # the fuzz targets' instrumented libraries, unpacked from Debian's sources
  dpkg-dev file                  # the package test builds the .deb (dpkg-buildflags, dpkg-shlibdeps); dpkg-source
  lintian desktop-file-utils appstream  # and checks it
)

# The benchmarks and what bench/run_all.sh measures with.
bench_packages=(
  libbenchmark-dev
  xvfb
  valgrind hyperfine time
  python3                        # bench/summarise.py
)

# The Windows build (scripts/build-windows.sh): the cross compiler, the tools
# that unpack Debian's library sources, and Wine in a private X display to try
# the program in.
windows_packages=(
  g++-mingw-w64-x86-64-posix cmake make pkg-config
  dpkg-dev xz-utils
  python3                        # the zip's members sorted and dated (cmake/normalize_archive.py)
  wine wine64
  xvfb xauth xdotool imagemagick
)

# The browser build: Debian's emscripten (it brings its clang, lld, binaryen
# and the acorn its optimiser runs on Node), the tools that unpack Debian's
# library sources, Node and npm for the browser tests' driver
# (tests/web/package-lock.json), and Debian's chromium and firefox-esr to run
# them in.
web_packages=(
  emscripten cmake make pkg-config
  dpkg-dev xz-utils bzip2
  python3                        # the site's zip sorted and dated (cmake/normalize_archive.py)
  python3-pil                    # the web app's icons enlarged in sharp pixels (cmake/web/scale_icon.py)
  nodejs
  chromium
  firefox-esr
  pulseaudio                     # a private sound server for Firefox, which has no sound output of its own
  webkit2gtk-driver xvfb         # WebKit's WebDriver server and its MiniBrowser, in a private X server
)
# A Node from elsewhere (nodesource's) carries its own npm and conflicts with Debian's.
if ! command -v npm >/dev/null; then
  web_packages+=(npm)
fi

# The packages (scripts/build-package.sh) and what checks them: the
# program's library needs, the lints, the desktop entry and the AppStream file.
package_packages=(
  dpkg-dev file
  python3                        # the .tar.gz's members sorted and dated (cmake/normalize_archive.py)
  debootstrap                    # the Debian 11 root the .tar.gz is built in (scripts/linux-root.sh)
  lintian desktop-file-utils appstream
)

# The release (scripts/release.sh): the three builds above, git to date the
# packages by the last commit and to clone for the reproducibility test, and
# diffoscope to say why two builds differ.
release_packages=(
  git
  diffoscope-minimal
)

usage() {
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
[ $# -gt 0 ] || usage
packages=()
for group in "$@"; do
  case $group in
    play) packages+=("${play_packages[@]}") ;;
    test) packages+=("${play_packages[@]}" "${test_packages[@]}") ;;
    bench) packages+=("${play_packages[@]}" "${bench_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    package) packages+=("${play_packages[@]}" "${package_packages[@]}") ;;
    web) packages+=("${web_packages[@]}") ;;
    release) packages+=("${play_packages[@]}" "${package_packages[@]}" "${windows_packages[@]}" "${web_packages[@]}"
                        "${release_packages[@]}") ;;
    *) echo "unknown group: $group" >&2; usage ;;
  esac
done

missing=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# shellcheck source=scripts/apt-sources.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-sources.sh"
# On a CI machine, which is thrown away after the run, dpkg writes without a
# sync after every file: a fresh machine's installs took 964 s with the syncs
# and 377 s without. Anywhere else an install stays safe against a crash.
dpkg_options=()
if [ "${CI:-}" = true ]; then
  dpkg_options=(-o Dpkg::Options::=--force-unsafe-io)
fi
# apt's index updated and the packages installed under the apt lock the
# library sets' fetches take too, waiting for dpkg's own lock.
apt_install --no-install-recommends "${dpkg_options[@]}" "${missing[@]}"
