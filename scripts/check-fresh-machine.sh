#!/usr/bin/env bash
# Checks that the library sets pass the first time on a machine whose apt has
# never seen their source entries, as on a fresh Debian 12. Needs root. Not
# part of scripts/test.sh: a cold run builds all four sets (16 min on 8
# busy cores) and reaches Debian's archive.
#
#   scripts/check-fresh-machine.sh apt [CLONE]
#       In a private mount namespace where apt's source entries of ours are
#       hidden (a private copy of /etc/apt/sources.list.d without
#       vardomine-deb-src*.sources), apt's lists are a private copy without
#       any source index, apt's caches and the apt lock are private, and the
#       library cache is an empty folder: CLONE's four library scripts
#       (windows, web, fuzz, linux) start at once, as scripts/test.sh starts
#       them; all must pass. The first to fail ends the others. CLONE is this
#       clone by default; an older tree (git archive into a folder) shows how
#       its scripts fared.
#
#   scripts/check-fresh-machine.sh debootstrap [CLONE]
#       In a minimal Debian 12 root made by debootstrap (one-line
#       /etc/apt/sources.list, no source entries, no index), chrooted with
#       /proc, /sys and /dev bound in: the four sets' source setup and fetch
#       (scripts/apt-sources.sh, as each set's script calls it) start at once,
#       beside scripts/install-deps.sh play; all must pass.
#
# Leaves nothing behind: every mount lives in a namespace that ends with the
# check, and the folders it makes are removed.
set -euo pipefail
mode="${1:-}"
clone="$(realpath "${2:-$(dirname "$0")/..}")"
say() { echo "check-fresh-machine: $*" >&2; }
if [ "$(id -u)" -ne 0 ]; then
  say "needs root (mount namespaces, chroot)"
  exit 2
fi
scratch="$(mktemp -d /var/tmp/vardomine-fresh.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# Starts each command given (one word list each, as a string) in a session of
# its own with its log in $scratch, and waits for all: the first to fail ends
# the others. Prints each one's status and time.
#   run_at_once NAME=COMMAND...
run_at_once() {
  local entry name started=$SECONDS failed=0 pid status
  declare -A pids
  for entry in "$@"; do
    name="${entry%%=*}"
    setsid bash -c "${entry#*=}" >"$scratch/$name.log" 2>&1 &
    pids[$name]=$!
  done
  while [ ${#pids[@]} -gt 0 ]; do
    sleep 1
    for name in "${!pids[@]}"; do
      pid="${pids[$name]}"
      ! kill -0 "$pid" 2>/dev/null || continue
      status=0
      wait "$pid" || status=$?
      unset "pids[$name]"
      say "$name ended with $status after $((SECONDS - started)) s"
      if [ "$status" -ne 0 ]; then
        tail -n 20 "$scratch/$name.log" | sed "s/^/  $name: /" >&2
        [ "$failed" -eq 1 ] || for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
        failed=1
      fi
    done
  done
  return $failed
}

case "$mode" in
  apt)
    export VARDOMINE_CACHE="$scratch/cache"
    mkdir -p "$VARDOMINE_CACHE" "$scratch/sources.list.d" "$scratch/lists" "$scratch/apt-cache/archives/partial"
    find /etc/apt/sources.list.d -maxdepth 1 -type f ! -name 'vardomine-deb-src*' -exec cp -a {} "$scratch/sources.list.d/" \;
    # The binary indexes only: apt has never fetched a source index here.
    find /var/lib/apt/lists -maxdepth 1 -type f ! -name '*_source_Sources*' ! -name lock \
      -exec cp -a {} "$scratch/lists/" \;
    mkdir -p "$scratch/lists/partial"
    export -f run_at_once say
    export scratch clone
    unshare --mount --propagation private -- bash -euc '
      mount --bind "$scratch/sources.list.d" /etc/apt/sources.list.d
      mount --bind "$scratch/lists" /var/lib/apt/lists
      mount --bind "$scratch/apt-cache" /var/cache/apt
      mount -t tmpfs tmpfs "$(readlink -f /var/lock)"
      if ls /etc/apt/sources.list.d/vardomine-deb-src* /var/lib/apt/lists/*_source_Sources* 2>/dev/null; then
        say "the source entries or indexes are still seen (above)"
        exit 1
      fi
      run_at_once windows="bash $clone/scripts/windows-deps.sh" web="bash $clone/scripts/web-deps.sh" \
        fuzz="bash $clone/scripts/fuzz-deps.sh" linux="bash $clone/scripts/linux-deps.sh"
    '
    say "all four library sets passed on a fresh apt state"
    ;;
  debootstrap)
    target="$scratch/root"
    # shellcheck source=scripts/apt-sources.sh
    source "$clone/scripts/apt-sources.sh"
    mirror="$(debian_mirror)"
    started=$SECONDS
    say "making a minimal Debian 12 root in $target from $mirror"
    if ! debootstrap --variant=minbase bookworm "$target" "$mirror" >"$scratch/debootstrap.log" 2>&1; then
      tail -n 30 "$scratch/debootstrap.log" >&2
      exit 1
    fi
    say "the root took $((SECONDS - started)) s; its apt sources:"
    ls "$target/etc/apt/sources.list.d/" >&2
    cat "$target/etc/apt/sources.list" >&2
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    # What each set's script hands the fetch: its pins, and the next release for the Linux set's.
    pins_of() { grep -v '^#' "$clone/scripts/$1" | grep . | sed 's/^/"/; s/$/"/' | tr '\n' ' '; }
    fetch="source /clone/scripts/apt-sources.sh && fetch_debian_sources /cache/sources"
    {
      echo 'set -euo pipefail'
      echo 'scratch=/tmp'
      declare -f run_at_once say
      echo 'run_at_once "$@"'
    } >"$target/run-at-once.sh"
    unshare --mount --propagation private -- bash -euc '
      target="$1" clone="$2"
      shift 2
      mkdir -p "$target/clone" "$target/cache"
      mount --bind "$clone" "$target/clone"
      mount -t proc proc "$target/proc"
      mount --rbind /sys "$target/sys"
      mount --rbind /dev "$target/dev"
      chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
        bash /run-at-once.sh "$@"
    ' check "$target" "$clone" \
      "windows=cd /tmp && bash -euc '$fetch \"\" $(pins_of windows-web-fuzz-libraries.pins)'" \
      "web=cd /tmp && bash -euc '$fetch \"\" $(pins_of windows-web-fuzz-libraries.pins)'" \
      "fuzz=cd /tmp && bash -euc '$fetch \"\" $(pins_of windows-web-fuzz-libraries.pins)'" \
      "linux=cd /tmp && bash -euc '$fetch trixie $(pins_of linux-deps.pins)'" \
      "install-deps=bash /clone/scripts/install-deps.sh play"
    say "the four sets' source setup and fetch passed in a minimal Debian 12 root, beside an install"
    ;;
  *)
    sed -n '2,24s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
