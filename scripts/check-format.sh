#!/usr/bin/env bash
# Fails, naming each file, when a C++ file of the code's folders differs from
# .clang-format. In a git checkout the files are the tracked ones; in a copy
# of the tree without git they are found in the folders. A list that cannot
# be made fails, as does a missing clang-format: nothing checked is no pass.
# Generated tables (*.inc) are left as their tools write them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
folders=(game platform music tools tests bench fuzz)
if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (scripts/install-deps.sh test)" >&2
  exit 1
fi
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
if [ -e .git ] && command -v git >/dev/null; then
  git ls-files -z -- "${folders[@]/%//*}" >"$list"
else
  find "${folders[@]}" -type f -print0 >"$list"
fi
files=()
while IFS= read -r -d '' file; do
  case "$file" in *.cpp | *.h) files+=("$file") ;; esac
done <"$list"
if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ file found in ${folders[*]}" >&2
  exit 1
fi
drifted=()
for file in "${files[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || drifted+=("$file")
done
if [ ${#drifted[@]} -gt 0 ]; then
  printf 'not formatted as .clang-format says (clang-format -i FILE mends it):\n' >&2
  printf '  %s\n' "${drifted[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
