#!/usr/bin/env bash
# Another package manager holds the dpkg lock for a few seconds, as unattended
# upgrades do: installing the package waits for it rather than failing, and
# then goes through.
#   lock_test.sh PACKAGE_FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/package/system_layer.sh
source "$here/system_layer.sh"
skip_unless_root
work="$(readlink -f "$1")"
hold=5
held="$work/lock-held"
rm -f "$held"
# apt's locks are fcntl locks (flock(1) would not stop it).
python3 - "$hold" "$held" <<'PY' &
import fcntl, os, sys, time
lock = os.open("/var/lib/dpkg/lock-frontend", os.O_RDWR)
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[1]))
PY
holder=$!
trap 'kill "$holder" 2>/dev/null || true; rm -f "$held"' EXIT
for _ in $(seq 100); do
  [ -e "$held" ] && break
  sleep 0.1
done
[ -e "$held" ] || { echo "the lock holder did not take the lock" >&2; exit 1; }

start=$(date +%s)
bash "$here/installed.sh" "$work" test -x /usr/games/vardomine
waited=$(($(date +%s) - start))
echo "installed after waiting ${waited} s for a lock held ${hold} s"
if [ "$waited" -lt $((hold - 1)) ]; then
  echo "the install did not wait for the lock" >&2
  exit 1
fi
