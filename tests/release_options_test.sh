#!/usr/bin/env bash
# scripts/release.sh's options and the build scripts' --no-deps, in seconds:
# the scripts run in a scratch clone of their own where installing, the
# libraries and the builds are stand-ins that only write down how they were
# called.
#
#   release_options_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A clean clone: the real scripts under test, stand-ins for what they call.
tree="$scratch/tree"
calls="$scratch/calls"
mkdir -p "$tree/scripts"
cp "$source_dir/CMakeLists.txt" "$source_dir/.gitignore" "$tree/"
for script in release.sh build-windows.sh build-web.sh cross-configure.sh build-package.sh; do
  cp "$source_dir/scripts/$script" "$tree/scripts/"
done
stand_in() {  # NAME EXIT_STATUS: writes its name and arguments to the calls file
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\nexit %s\n' "$1" "$calls" "$2" >"$tree/scripts/$1"
  chmod +x "$tree/scripts/$1"
}
stand_in install-deps.sh 0
# The libraries' scripts stop the build scripts once past the install.
stand_in windows-deps.sh 1
stand_in web-deps.sh 1
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=t -c user.email=t@example.org commit -q -m tree

# The release with its three builds as stand-ins too, in a copy of the tree.
releasing="$scratch/releasing"
cp -a "$tree" "$releasing"
for script in build-windows.sh build-web.sh build-package.sh; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n' "$script" "$calls" >"$releasing/scripts/$script"
done
git -C "$releasing" -c user.name=t -c user.email=t@example.org commit -q -am "builds stood in for"

# Runs a script (its status ignored) and compares the calls it made, in
# order and without their folder arguments, with the expected ones.
expect_calls() {  # WHAT EXPECTED COMMAND...
  local what="$1" expected="$2"
  shift 2
  : >"$calls"
  "$@" >"$scratch/out" 2>&1 || true
  local made
  made="$(sed 's| /[^ ]*||g; s/ *$//' "$calls")"
  [ "$made" = "$expected" ] || fail "$what: called
$made
instead of
$expected
and said: $(cat "$scratch/out")"
}

expect_calls "release.sh in a clean tree" "install-deps.sh release
build-package.sh --no-deps
build-windows.sh --no-deps
build-web.sh --no-deps" bash "$releasing/scripts/release.sh"
expect_calls "release.sh --no-deps" "build-package.sh --no-deps
build-windows.sh --no-deps
build-web.sh --no-deps" bash "$releasing/scripts/release.sh" --no-deps

# A change not committed: refused before anything is installed.
echo change >"$releasing/untracked.txt"
expect_calls "release.sh in a tree with a change" "" bash "$releasing/scripts/release.sh"
grep -q "the tree has changes not committed" "$scratch/out" || fail "release.sh does not say why it refuses: $(cat "$scratch/out")"
expect_calls "release.sh --allow-dirty --no-deps" "build-package.sh --no-deps
build-windows.sh --no-deps
build-web.sh --no-deps" bash "$releasing/scripts/release.sh" --allow-dirty --no-deps

# Each build script installs its own group, unless told not to.
for build in windows web; do
  expect_calls "build-$build.sh" "install-deps.sh $build
$build-deps.sh" bash "$tree/scripts/build-$build.sh" "$scratch/build-$build"
  expect_calls "build-$build.sh --no-deps" "$build-deps.sh" bash "$tree/scripts/build-$build.sh" --no-deps "$scratch/build-$build"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "release.sh and the build scripts install only when asked, and only in a clean tree (unless allowed)"
