#!/usr/bin/env bash
# The release built twice, in two clones at different paths, at different
# times, under a different umask and time zone, must give the same four
# packages byte for byte. Names each package that differs, with diffoscope's
# account of why for the first.
#
#   reproducible.sh SOURCE_DIR WORK_DIR build     the first release (a fixture)
#   reproducible.sh SOURCE_DIR WORK_DIR compare   the second, then the comparison
#
# What is built is the source tree as it is now, changes not committed
# included: a commit of it made aside (dated as HEAD, no branch moved), so a
# test run before committing tests what will be committed.
set -euo pipefail
source_dir="$1"
work="$2"
step="$3"
first="$work/one/vardomine"
second="$work/second-clone/at/another/depth/vardomine"

# The tree as a commit of its own, leaving the real index and refs alone
# (HEAD itself when nothing has changed).
snapshot() {
  if [ -z "$(git -C "$source_dir" status --porcelain --untracked-files=normal)" ]; then
    git -C "$source_dir" rev-parse HEAD
    return
  fi
  local index="$work/snapshot.index" tree
  GIT_INDEX_FILE="$index" git -C "$source_dir" add -A
  tree="$(GIT_INDEX_FILE="$index" git -C "$source_dir" write-tree)"
  rm -f "$index"
  GIT_COMMITTER_DATE="$(git -C "$source_dir" log -1 --format=%cI)" \
    GIT_AUTHOR_DATE="$(git -C "$source_dir" log -1 --format=%aI)" \
    git -C "$source_dir" commit-tree "$tree" -p HEAD -m "release test: the tree as it is"
}

clone_at() {
  local commit="$1" dir="$2"
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  git clone -q --no-checkout "$source_dir" "$dir"
  git -C "$dir" fetch -q "$source_dir" "$commit"
  git -C "$dir" checkout -q --detach "$commit"
}

case $step in
  build)
    rm -rf "$work"
    mkdir -p "$work"
    commit="$(snapshot)"
    echo "$commit" >"$work/commit"
    clone_at "$commit" "$first"
    bash "$first/scripts/release.sh" --no-deps
    ;;
  compare)
    commit="$(cat "$work/commit")"
    # Cloned and built under another umask (so the sources are mode 600) and
    # time zone than the first: the packages must not care.
    (umask 077 && clone_at "$commit" "$second" && TZ=Pacific/Kiritimati bash "$second/scripts/release.sh" --no-deps)
    status=0
    # The packages first, so that diffoscope explains one of them, then their sums.
    for package in "$first"/dist/vardomine* "$first/dist/SHA256SUMS"; do
      name="$(basename "$package")"
      if cmp -s "$package" "$second/dist/$name"; then
        echo "reproducible: $name the same ($(sha256sum <"$package" | cut -c1-16)…)"
        continue
      fi
      echo "reproducible: $name differs between $first and $second" >&2
      # Why, for the first that differs.
      if [ "$status" -eq 0 ] && [ -e "$second/dist/$name" ]; then
        diffoscope --text - "$package" "$second/dist/$name" | head -n 80 >&2 || true
      fi
      status=1
    done
    if ! diff -r -q "$first/dist" "$second/dist" >/dev/null; then
      status=1
    fi
    exit "$status"
    ;;
  *)
    echo "reproducible.sh: unknown step $step" >&2
    exit 2
    ;;
esac
