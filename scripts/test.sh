#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in an
# optimised build (build/), once under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/), a short run of the loaders' fuzz targets (build-fuzz/), the Linux
# .tar.gz built in a Debian 11 root and played in a minimal one (build-static/, build-package/), the
# Windows build (build-windows/) under Wine, run by the plain build's tests
# labelled windows, and last the browser build (build-web/) in chromium. The
# libraries those last three build against are built (or found cached) at once,
# beside the native stages.
# The long runs have labels of their own: ctest --test-dir build-sanitize --no-tests=error -L soak
# (10,000,000 frames), ctest --test-dir build-fuzz --no-tests=error -L fuzz-long, and the release
# built twice and compared, ctest --test-dir build --no-tests=error -L release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
# Everything at once, so that the library sets below can start.
"$root/scripts/install-deps.sh" test windows web
# A file that drifts from .clang-format fails here, named, before anything is built.
bash "$root/scripts/check-format.sh"

# The four library sets built from Debian's sources (Windows, browser, fuzz
# targets, the Linux .tar.gz; each returns at once when cached) start now, side by side and
# behind the native stages: most of a cold set is configure scripts on one
# core each, and at a lower priority they take only the cores the native
# builds and tests leave free. Each in a session of its own, ended with the
# script; its log is shown once its stage needs it. A new session is a
# scheduling group of its own where the kernel groups them (autogroup), and
# a group shares the cores evenly with every other whatever its members' nice:
# the group itself is niced too, or the four sets would take four fifths of
# the cores from the native stages.
libraries_log="$(mktemp -d)"
declare -A library_set
for set in windows web fuzz linux; do
  setsid -w bash -c '{ echo 10 >/proc/self/autogroup; } 2>/dev/null; exec nice -n 10 bash "$@"' - \
    "$root/scripts/$set-deps.sh" >"$libraries_log/$set.log" 2>&1 &
  library_set[$set]=$!
done
end_library_sets() {
  local pid
  for pid in "${library_set[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -rf "$libraries_log"
}
trap end_library_sets EXIT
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
# sound-server: the lost-device tests, run below against the .tar.gz's own SDL (build-static/):
# Debian 12's SDL 2.26 crashes in them (tests/lost_sound_device.cmake).
long_runs='soak|fuzz-long|sound-server|release'
# A build that finds no tests has failed, not passed.
run_tests() { ctest --test-dir "$1" --no-tests=error --output-on-failure "${@:2}"; }
# Given each time, so that nothing cached in a build folder turns tests off,
# nor leaves the Windows tests on in a Linux stage.
everything=(-DBUILD_TESTING=ON -DVARDOMINE_TOOLS=ON -DVARDOMINE_BENCHMARKS=ON -DVARDOMINE_WINDOWS_BUILD=
  -DVARDOMINE_LINUX_ARCHIVE=)

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${everything[@]}" -DVARDOMINE_SANITIZE=OFF
cmake --build "$root/build" -j"$jobs"
run_tests "$root/build" -j"$jobs" -LE "$long_runs|windows"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug "${everything[@]}" -DVARDOMINE_SANITIZE=ON
cmake --build "$root/build-sanitize" -j"$jobs"
# The installed-package test builds and installs its own release .deb, so it runs once, above.
run_tests "$root/build-sanitize" -j"$jobs" -LE "$long_runs|package"

libraries_ready fuzz
cmake -S "$root/fuzz" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++
cmake --build "$root/build-fuzz" -j"$jobs"
run_tests "$root/build-fuzz" -LE "$long_runs"

# The Linux .tar.gz for any desktop Linux: its static libraries built in a
# Debian 11 root (both cached outside the clone), the lost sound device tests
# against the SDL it links (build-static/), and the archive (played last, below).
libraries_ready linux
linux_deps="$(bash "$root/scripts/linux-deps.sh" --prefix)"
# A build of other libraries would keep their paths in its cache.
grep -qx "VARDOMINE_LINUX_DEPS:PATH=$linux_deps" "$root/build-static/CMakeCache.txt" 2>/dev/null ||
  rm -rf "$root/build-static"
cmake -S "$root" -B "$root/build-static" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDOMINE_LINUX_DEPS="$linux_deps" \
  -DBUILD_TESTING=ON -DVARDOMINE_TOOLS=OFF -DVARDOMINE_BENCHMARKS=OFF
cmake --build "$root/build-static" -j"$jobs"
run_tests "$root/build-static" -L sound-server
bash "$root/scripts/build-package.sh" --no-deps --tar-gz-only "$root/build-package"

# The Windows program and its zip, cross-built against libraries cached outside
# the clone (built cold the first time; build-windows.sh installs the windows
# group), then played under Wine in Xvfb by the plain build's windows tests.
# build/ names the Windows build only for this stage, and is put back after.
libraries_ready windows
bash "$root/scripts/build-windows.sh" "$root/build-windows"
cmake -S "$root" -B "$root/build" -DVARDOMINE_WINDOWS_BUILD="$root/build-windows" >/dev/null
status=0
cmake --build "$root/build" -j"$jobs" --target windows_game_tests && run_tests "$root/build" -L windows || status=$?
cmake -S "$root" -B "$root/build" -DVARDOMINE_WINDOWS_BUILD= >/dev/null
[ "$status" -eq 0 ] || exit "$status"

# The browser game and its site, built against libraries cached outside the
# clone (build-web.sh installs the web group), then played in Debian's
# chromium by the web build's tests.
libraries_ready web
bash "$root/scripts/build-web.sh" "$root/build-web"
run_tests "$root/build-web" -j"$jobs"

# The Linux .tar.gz made above, unpacked and played in a minimal Debian 11 root
# by the plain build's linux-archive test. build/ names the archive only for
# this stage, and is put back after.
archives=("$root"/build-package/vardomine-*-linux-x86_64.tar.gz)
cmake -S "$root" -B "$root/build" -DVARDOMINE_LINUX_ARCHIVE="${archives[0]}" >/dev/null
status=0
cmake --build "$root/build" -j"$jobs" --target linux_archive_tests && run_tests "$root/build" -L linux-archive || status=$?
cmake -S "$root" -B "$root/build" -DVARDOMINE_LINUX_ARCHIVE= >/dev/null
[ "$status" -eq 0 ] || exit "$status"
