# shellcheck shell=bash
# Sourced by the package tests. A throwaway layer over the system, made inside
# a private mount namespace (unshare --mount): /usr, /etc and /var are overlaid
# by a tmpfs, so whatever dpkg does there is gone when the namespace ends, and
# the machine's own packages are never touched. The dpkg and apt locks stay
# the machine's own files: a package manager at work outside is waited for,
# and waits in turn, and the database is never read half written.

# Installing needs root (the CI runs as root); anyone else skips.
skip_unless_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing packages needs root (the CI runs as root)"
    exit 77
  fi
}

# The machine's lock files, as paths under /var.
system_locks=(lib/dpkg/lock-frontend lib/dpkg/lock lib/dpkg/triggers/Lock cache/apt/archives/lock)

# Call inside the namespace: lays the layer over the system, keeping it in
# LAYER (an empty folder). Fails, undoing what it had mounted, when overlays
# cannot be made here.
lay_system_layer() {
  local layer="$1" made=() dir lock
  # Once the layer is made, a later failure unmounts it again.
  undo() {
    local i
    for ((i = ${#made[@]} - 1; i >= 0; i--)); do umount "${made[i]}" 2>/dev/null || true; done
    return 1
  }
  mount -t tmpfs vardomine-layer "$layer" 2>/dev/null || return 1
  made+=("$layer")
  mkdir "$layer/real-var"
  # Recursive, so that in a layer over a layer the locks are still the machine's.
  mount --rbind /var "$layer/real-var" || undo || return 1
  made+=("$layer/real-var")
  for dir in usr etc var; do
    mkdir -p "$layer/$dir/upper" "$layer/$dir/work"
    mount -t overlay vardomine-layer \
      -o "lowerdir=/$dir,upperdir=$layer/$dir/upper,workdir=$layer/$dir/work" "/$dir" 2>/dev/null ||
      undo || return 1
    made+=("/$dir")
  done
  for lock in "${system_locks[@]}"; do
    if [ -e "$layer/real-var/$lock" ]; then
      mount --bind "$layer/real-var/$lock" "/var/$lock" || undo || return 1
      made+=("/var/$lock")
    fi
  done
}

# apt waits this long for a lock another package manager holds, as
# unattended upgrades can for minutes.
apt_lock_wait=(-o DPkg::Lock::Timeout=600)

# The version of vardomine installed, or nothing.
installed_vardomine() {
  dpkg-query -W -f='${Status} ${Version}' vardomine 2>/dev/null | sed -n 's/^install ok installed //p'
}

# What dpkg knows of vardomine: installed, config-files, half-installed ...;
# nothing when it has none.
vardomine_state() {
  local state
  state="$(dpkg-query -W -f='${db:Status-Status}' vardomine 2>/dev/null)" || return 0
  [ "$state" = not-installed ] || echo "$state"
}

# Purges vardomine if dpkg has any of it (apt fails on a name it does not know).
purge_vardomine() {
  [ -z "$(vardomine_state)" ] || apt-get "${apt_lock_wait[@]}" purge -y vardomine
}

# The one vardomine .deb in FOLDER.
the_deb() {
  local debs=("$1"/vardomine_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "expected one vardomine .deb in $1" >&2
    return 1
  fi
  readlink -f "${debs[0]}"
}
