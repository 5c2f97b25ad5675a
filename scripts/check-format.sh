#!/usr/bin/env bash
# Fails, naming each file, when a tracked C++ file differs from .clang-format.
# The folders are the code's; generated tables (*.inc) are left as their tools write them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
drifted=()
while IFS= read -r -d '' file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || drifted+=("$file")
done < <(git ls-files -z -- 'game/*' 'platform/*' 'music/*' 'tools/*' 'tests/*' 'bench/*' 'fuzz/*' |
         grep -zE '\.(cpp|h)$')
if [ ${#drifted[@]} -gt 0 ]; then
  printf 'not formatted as .clang-format says (clang-format -i FILE mends it):\n' >&2
  printf '  %s\n' "${drifted[@]}" >&2
  exit 1
fi
echo "format: every file as .clang-format says"
