#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in an
# optimised build (build/), once under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/), a short run of the loaders' fuzz targets (build-fuzz/), the
# Windows build (build-windows/) under Wine, run by the plain build's tests
# labelled windows, and last the browser build (build-web/) in chromium.
# The long runs have labels of their own: ctest --test-dir build-sanitize --no-tests=error -L soak
# (10,000,000 frames), ctest --test-dir build-fuzz --no-tests=error -L fuzz-long, and the release
# built twice and compared, ctest --test-dir build --no-tests=error -L release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh" test
# A file that drifts from .clang-format fails here, named, before anything is built.
bash "$root/scripts/check-format.sh"
# sound-server: the lost-device test, until SDL's PulseAudio driver stops crashing in it (tests/CMakeLists.txt).
long_runs='soak|fuzz-long|sound-server|release'
# A build that finds no tests has failed, not passed.
run_tests() { ctest --test-dir "$1" --no-tests=error --output-on-failure "${@:2}"; }
# Given each time, so that nothing cached in a build folder turns tests off,
# nor leaves the Windows tests on in a Linux stage.
everything=(-DBUILD_TESTING=ON -DVARDOMINE_TOOLS=ON -DVARDOMINE_BENCHMARKS=ON -DVARDOMINE_WINDOWS_BUILD=)

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${everything[@]}" -DVARDOMINE_SANITIZE=OFF
cmake --build "$root/build" -j"$jobs"
run_tests "$root/build" -j"$jobs" -LE "$long_runs|windows"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug "${everything[@]}" -DVARDOMINE_SANITIZE=ON
cmake --build "$root/build-sanitize" -j"$jobs"
# The installed-package test builds and installs its own release .deb, so it runs once, above.
run_tests "$root/build-sanitize" -j"$jobs" -LE "$long_runs|package"

cmake -S "$root/fuzz" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++
cmake --build "$root/build-fuzz" -j"$jobs"
run_tests "$root/build-fuzz" -LE "$long_runs"

# The Windows program and its zip, cross-built against libraries cached outside
# the clone (built cold the first time; build-windows.sh installs the windows
# group), then played under Wine in Xvfb by the plain build's windows tests.
# build/ names the Windows build only for this stage, and is put back after.
bash "$root/scripts/build-windows.sh" "$root/build-windows"
cmake -S "$root" -B "$root/build" -DVARDOMINE_WINDOWS_BUILD="$root/build-windows" >/dev/null
status=0
cmake --build "$root/build" -j"$jobs" --target windows_game_tests && run_tests "$root/build" -L windows || status=$?
cmake -S "$root" -B "$root/build" -DVARDOMINE_WINDOWS_BUILD= >/dev/null
[ "$status" -eq 0 ] || exit "$status"

# The browser game and its site, built against libraries cached outside the
# clone (build-web.sh installs the web group), then played in Debian's
# chromium by the web build's tests.
bash "$root/scripts/build-web.sh" "$root/build-web"
run_tests "$root/build-web"
