#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#
#   bash scripts/test.sh          everything, as CI runs it, in this order: the installs, the
#   format check (scripts/check-format.sh), then the stages
#     native    the optimised build (build/) and its tests
#     sanitize  its tests that run compiled code, under AddressSanitizer and
#               UndefinedBehaviorSanitizer (build-sanitize/)
#     fuzz      a short run of the loaders' fuzz targets (build-fuzz/)
#     linux     the Linux .tar.gz's libraries and program built in a Debian 11 root, the lost
#               sound device tests against its SDL (build-static/), the .tar.gz (build-package/)
#     windows   the Windows build (build-windows/), played under Wine by build/'s windows tests
#     web       the browser build (build-web/), played in chromium, Firefox and WebKit
#     and last the .tar.gz unpacked and played in a minimal Debian 11 root (build/'s
#     linux-archive test).
#   The library sets those need (Windows, browser, fuzz targets, Linux .tar.gz) are built from
#   Debian's sources, or found cached, beside the native stages from the start.
#   bash scripts/test.sh quick    the format check, build/ and every test of it that needs no
#                                 window, browser, Wine, package install or library set (under
#                                 a minute warm)
#   bash scripts/test.sh STAGE    one stage above by name (linux plays its .tar.gz too), with
#                                 what it installs and builds
#
# The long runs have labels of their own: ctest --test-dir build-sanitize --no-tests=error -L soak
# (10,000,000 frames), ctest --test-dir build-fuzz --no-tests=error -L fuzz-long, and the release
# built twice and compared, ctest --test-dir build --no-tests=error -L release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
stage="${1:-all}"
case "$stage" in
  all | quick | native | sanitize | fuzz | linux | windows | web) ;;
  *)
    sed -n '2,27s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac

# The labels of tests that need more than a build and a shell: a window (the
# real program in Xvfb, weston), a sound server, Wine, the installed package,
# a Debian 11 root, a library set built from sources, or a long time. quick
# leaves them out; a new test of that kind carries one of them.
needs_more='real-window|bad-files|sound-server|windows|linux-archive|package|release|soak|fuzz-long'
# sound-server: the lost-device tests, run against the .tar.gz's own SDL (build-static/):
# Debian 12's SDL 2.26 crashes in them (tests/lost_sound_device.cmake).
long_runs='soak|fuzz-long|sound-server|release'
# A build that finds no tests has failed, not passed.
run_tests() { ctest --test-dir "$1" --no-tests=error --output-on-failure "${@:2}"; }
# Given each time, so that nothing cached in a build folder turns tests off,
# nor leaves the Windows tests on in a Linux stage.
everything=(-DBUILD_TESTING=ON -DVARDOMINE_TOOLS=ON -DVARDOMINE_BENCHMARKS=ON -DVARDOMINE_WINDOWS_BUILD=
  -DVARDOMINE_LINUX_ARCHIVE=)

# build/ names the Windows build or the .tar.gz only for the stage that plays
# it; whatever ends the run (a failure, Ctrl-C, a kill), it is put back.
build_lent=no
put_build_back() {
  if [ "$build_lent" = yes ]; then
    cmake -S "$root" -B "$root/build" -DVARDOMINE_WINDOWS_BUILD= -DVARDOMINE_LINUX_ARCHIVE= >/dev/null || true
    build_lent=no
  fi
}

# The library sets built from Debian's sources (each returns at once when
# cached) start as soon as they may, side by side and behind the native
# stages: most of a cold set is configure scripts on one core each, and at a
# lower priority they take only the cores the native builds and tests leave
# free. Each in a session of its own, ended with the script; its log is shown
# once its stage needs it. A new session is a scheduling group of its own
# where the kernel groups them (autogroup), and a group shares the cores
# evenly with every other whatever its members' nice: the group itself is
# niced too, or the four sets would take four fifths of the cores from the
# native stages.
libraries_log="$(mktemp -d)"
declare -A library_set
start_library_sets() {
  local set
  for set in "$@"; do
    setsid -w bash -c '{ echo 10 >/proc/self/autogroup; } 2>/dev/null; exec nice -n 10 bash "$@"' - \
      "$root/scripts/$set-deps.sh" >"$libraries_log/$set.log" 2>&1 &
    library_set[$set]=$!
  done
}
end_run() {
  local pid
  for pid in "${library_set[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -rf "$libraries_log"
  put_build_back
}
trap end_run EXIT
# Ctrl-C or a kill ends the run through the EXIT trap above.
trap 'exit 130' INT
trap 'exit 143' TERM
libraries_ready() {
  local status=0
  wait "${library_set[$1]}" || status=$?
  unset "library_set[$1]"
  cat "$libraries_log/$1.log"
  if [ "$status" -ne 0 ]; then
    echo "test: building the $1 libraries failed (log above)" >&2
    exit "$status"
  fi
}

configure_native() {
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${everything[@]}" -DVARDOMINE_SANITIZE=OFF
}

stage_quick() {
  configure_native
  cmake --build "$root/build" -j"$jobs"
  run_tests "$root/build" -j"$jobs" -LE "$needs_more"
}

stage_native() {
  configure_native
  cmake --build "$root/build" -j"$jobs"
  run_tests "$root/build" -j"$jobs" -LE "$long_runs|windows"
}

# What the sanitizers can find: every test that runs compiled code of ours.
# Left out: the benchmarks (their one test plays frames the game's tests
# play), the tests labelled script (Python, shell and file comparisons), and
# the installed-package test, which builds and installs its own release .deb
# and so runs once, in native.
stage_sanitize() {
  cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug "${everything[@]}" -DVARDOMINE_SANITIZE=ON \
    -DVARDOMINE_BENCHMARKS=OFF
  cmake --build "$root/build-sanitize" -j"$jobs"
  run_tests "$root/build-sanitize" -j"$jobs" -LE "$long_runs|package|script"
}

stage_fuzz() {
  libraries_ready fuzz
  cmake -S "$root/fuzz" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++
  cmake --build "$root/build-fuzz" -j"$jobs"
  run_tests "$root/build-fuzz" -LE "$long_runs"
}

# The Linux .tar.gz for any desktop Linux: its static libraries built in a
# Debian 11 root (both cached outside the clone), the lost sound device tests
# against the SDL it links (build-static/), and the archive.
stage_linux() {
  libraries_ready linux
  local linux_deps
  linux_deps="$(bash "$root/scripts/linux-deps.sh" --prefix)"
  # A build of other libraries would keep their paths in its cache.
  grep -qx "VARDOMINE_LINUX_DEPS:PATH=$linux_deps" "$root/build-static/CMakeCache.txt" 2>/dev/null ||
    rm -rf "$root/build-static"
  cmake -S "$root" -B "$root/build-static" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDOMINE_LINUX_DEPS="$linux_deps" \
    -DBUILD_TESTING=ON -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF
  cmake --build "$root/build-static" -j"$jobs"
  run_tests "$root/build-static" -L sound-server
  bash "$root/scripts/build-package.sh" --no-deps --tar-gz-only "$root/build-package"
}

# The Windows program and its zip, cross-built against libraries cached
# outside the clone (build-windows.sh installs the windows group), then
# played under Wine in Xvfb by build/'s windows tests.
stage_windows() {
  libraries_ready windows
  bash "$root/scripts/build-windows.sh" "$root/build-windows"
  [ -f "$root/build/CMakeCache.txt" ] || configure_native
  build_lent=yes
  cmake -S "$root" -B "$root/build" -DVARDOMINE_WINDOWS_BUILD="$root/build-windows" >/dev/null
  cmake --build "$root/build" -j"$jobs" --target windows_game_tests
  run_tests "$root/build" -L windows
  put_build_back
}

# The browser game and its site, built against libraries cached outside the
# clone (build-web.sh installs the web group), then played in Debian's
# chromium, Firefox and WebKit by the web build's tests.
stage_web() {
  libraries_ready web
  bash "$root/scripts/build-web.sh" "$root/build-web"
  run_tests "$root/build-web" -j"$jobs"
}

# The .tar.gz made by the linux stage, unpacked and played in a minimal
# Debian 11 root by build/'s linux-archive test.
play_linux_archive() {
  local archives=("$root"/build-package/vardomine-*-linux-x86_64.tar.gz)
  [ -f "$root/build/CMakeCache.txt" ] || configure_native
  build_lent=yes
  cmake -S "$root" -B "$root/build" -DVARDOMINE_LINUX_ARCHIVE="${archives[0]}" >/dev/null
  cmake --build "$root/build" -j"$jobs" --target linux_archive_tests
  run_tests "$root/build" -L linux-archive
  put_build_back
}

format_check() {
  # A file that drifts from .clang-format fails here, named, before anything is built.
  bash "$root/scripts/check-format.sh"
}

# Each step's time and the run's, for the stage-by-stage figures in docs/performance.md.
timed() {
  local started=$SECONDS
  "$@"
  echo "test: ${1##*/} passed in $((SECONDS - started)) s, $SECONDS s into the run" >&2
}

case "$stage" in
  all)
    # Everything at once, so that the library sets can start.
    timed "$root/scripts/install-deps.sh" test windows web
    format_check
    start_library_sets windows web fuzz linux
    timed stage_native
    timed stage_sanitize
    timed stage_fuzz
    timed stage_linux
    timed stage_windows
    timed stage_web
    timed play_linux_archive
    ;;
  quick)
    "$root/scripts/install-deps.sh" test
    format_check
    timed stage_quick
    ;;
  native | sanitize)
    "$root/scripts/install-deps.sh" test
    "stage_$stage"
    ;;
  fuzz | linux)
    "$root/scripts/install-deps.sh" test
    start_library_sets "$stage"
    "stage_$stage"
    [ "$stage" != linux ] || play_linux_archive
    ;;
  windows | web)
    "$root/scripts/install-deps.sh" test "$stage"
    start_library_sets "$stage"
    "stage_$stage"
    ;;
esac
