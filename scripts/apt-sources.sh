# shellcheck shell=bash
# apt's side of the scripts, sourced by scripts/debian-sources.sh (the library
# sets' fetch), scripts/install-deps.sh and scripts/linux-root.sh. None of it
# decides what a library set holds (the pins and their .dsc sums do), so it is
# kept out of the sets' cache key: editing it rebuilds nothing.
#
# It expects nothing of its callers: each function takes what it needs as its
# arguments, and says what it does as the calling script ("fuzz-deps: ...").
#
# Every apt-get here runs holding one lock of the machine's (flock on
# $apt_lock): the four library sets start at once, and on a machine whose apt
# has never seen the source entries each of them would add them and update
# apt's index, and apt fails at once rather than wait on the lock of its
# lists. Inside the lock, an apt-get update that still finds the lists locked
# (another program's apt) is tried again; dpkg's own lock is waited for by
# apt (DPkg::Lock::Timeout). The machine's apt files are only read: the
# source entries go in files of our own in /etc/apt/sources.list.d/.

apt_lock=/var/lock/vardomine-apt.lock
# Long enough for a cold machine's installs ahead in the queue.
apt_wait=3600
apt_say() { echo "$(basename "$0" .sh): $*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# Runs the command given holding the apt lock, in a subshell: a failure ends
# the subshell, and the caller's set -e ends the script. Not to be nested.
#   with_apt_lock COMMAND...
with_apt_lock() {
  # /var/lock is a link to /run/lock, which a chroot may lack.
  local folder
  folder="$(readlink -f "$(dirname "$apt_lock")")"
  [ -d "$folder" ] || as_root mkdir -p "$folder"
  [ -e "$apt_lock" ] || touch "$apt_lock" 2>/dev/null || as_root touch "$apt_lock"
  (
    # Read only is enough for flock, whoever made the file.
    exec 8<"$apt_lock"
    if ! flock -w "$apt_wait" 8; then
      apt_say "apt's lock $apt_lock was still held after $apt_wait s"
      exit 1
    fi
    "$@"
  )
}

# apt-get update, tried again while another program's apt holds the lists'
# lock. Only inside with_apt_lock.
apt_update() {
  local errors deadline=$((SECONDS + apt_wait))
  errors="$(mktemp)"
  # In apt's own words whatever the machine's language, for the lock's message.
  until as_root env LC_ALL=C apt-get update -q >/dev/null 2>"$errors"; do
    if ! grep -q 'Could not get lock' "$errors" || [ $SECONDS -ge $deadline ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    sleep 5
  done
  grep -v '^W: .*configured multiple times' "$errors" >&2 || true
  rm -f "$errors"
}

# Installs the packages given (the options before them go to apt-get install),
# after updating apt's index.
#   apt_install [OPTION...] PACKAGE...
apt_install() {
  with_apt_lock apt_update_and_install "$@"
}
apt_update_and_install() {
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout="$apt_wait" "$@"
}

# Prints the machine's deb entries of Debian's archive as deb822 stanzas
# (Types, URIs, Suites, Components, Signed-By), read from whichever format its
# apt uses: one-line entries in /etc/apt/sources.list and sources.list.d/*.list,
# deb822 ones in sources.list.d/*.sources.
debian_archive_entries() {
  local one_line=() deb822=() file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && one_line+=("$file")
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && deb822+=("$file")
  done
  {
    [ ${#one_line[@]} -eq 0 ] || awk '
      {
        sub(/#.*/, "")
        if ($1 != "deb") next
        signed = ""
        if (match($0, /\[[^]]*\]/)) {
          options = substr($0, RSTART + 1, RLENGTH - 2)
          $0 = substr($0, 1, RSTART - 1) " " substr($0, RSTART + RLENGTH)
          if (match(options, /signed-by=[^[:space:]]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
        }
        comps = $4
        for (i = 5; i <= NF; i++) comps = comps " " $i
        printf "Types: deb\nURIs: %s\nSuites: %s\nComponents: %s\n", $2, $3, comps
        if (signed != "") printf "Signed-By: %s\n", signed
        print ""
      }
    ' "${one_line[@]}"
    [ ${#deb822[@]} -eq 0 ] || awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled !~ /^no$/) {
          printf "Types: deb\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, comps
          if (signed != "") printf "Signed-By: %s\n", signed
          print ""
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      FNR == 1 { flush() }
      /^#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
      /^Enabled:/ { sub(/^Enabled:[[:space:]]*/, ""); enabled = $0 }
      END { flush() }
    ' "${deb822[@]}"
  } | awk -v RS= -v ORS='\n\n' '/\nURIs: [^\n]*debian\.org\/debian/'
}

# Prints the mirror the machine installs Debian from (not its security
# archive), so that a root made with debootstrap reaches no other host.
debian_mirror() {
  debian_archive_entries | awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }'
}

# The deb-src entries of the files our own: one per deb entry of Debian's
# archive, the same URIs, suites, components and key; with NEXT_RELEASE,
# also the same entries with the machine's codename (bookworm,
# bookworm-security, ...) changed to it. Returns 0 when a file was written.
#   add_deb_src [NEXT_RELEASE]
deb_src_file=/etc/apt/sources.list.d/vardomine-deb-src.sources
add_deb_src() {
  local wanted changed=1 codename next_file
  wanted="$(debian_archive_entries | sed 's/^Types: deb$/Types: deb-src/')"
  if [ -z "$wanted" ]; then
    apt_say "no deb entry of Debian's archive in /etc/apt/sources.list, sources.list.d/*.list or *.sources to take the suites from"
    exit 1
  fi
  if [ "$(cat "$deb_src_file" 2>/dev/null)" != "$wanted" ]; then
    apt_say "adding $deb_src_file"
    printf '%s\n' "$wanted" | as_root tee "$deb_src_file" >/dev/null
    changed=0
  fi
  if [ -n "${1:-}" ]; then
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    next_file="/etc/apt/sources.list.d/vardomine-deb-src-$1.sources"
    wanted="$(sed -E "/^Suites:/ s/(^|[ :])$codename/\\1$1/g" <<<"$wanted")"
    if [ "$(cat "$next_file" 2>/dev/null)" != "$wanted" ]; then
      apt_say "adding $next_file"
      printf '%s\n' "$wanted" | as_root tee "$next_file" >/dev/null
      changed=0
    fi
  fi
  return $changed
}

# Whether apt's index has every PACKAGE=VERSION given.
index_has() {
  local pin
  for pin in "$@"; do
    # Read to the end: grep -q would leave apt-cache on a closed pipe.
    apt-cache showsrc "${pin%%=*}" 2>/dev/null | grep -x "Version: ${pin#*=}" >/dev/null || return 1
  done
}

# Fetches Debian's source packages pinned, each PIN "package version sha256"
# (the sha256 of its .dsc), into FOLDER, and checks each .dsc against its
# pin; apt checks every file against the signed index and skips those already
# there. The source entries and apt's index are set up first where they lack
# them, all under the apt lock, so two sets never fetch into FOLDER at once.
#   fetch_debian_sources FOLDER NEXT_RELEASE PIN...
fetch_debian_sources() {
  with_apt_lock fetch_debian_sources_locked "$@"
}
fetch_debian_sources_locked() {
  local folder="$1" next_release="$2" pin wanted=() package version sha256 dsc
  shift 2
  for pin in "$@"; do
    read -r package version _ <<<"$pin"
    wanted+=("$package=$version")
  done
  if add_deb_src "$next_release" || ! index_has "${wanted[@]}"; then
    apt_say "updating apt's index"
    apt_update
    if ! index_has "${wanted[@]}"; then
      apt_say "a pinned source version is not in apt's index: ${wanted[*]}"
      exit 1
    fi
  fi
  mkdir -p "$folder"
  for pin in "$@"; do
    read -r package version sha256 <<<"$pin"
    (cd "$folder" && apt-get source -q --download-only -o APT::Sandbox::User=root "$package=$version" >/dev/null)
    dsc="$folder/${package}_${version#*:}.dsc"
    if ! grep -qx "Version: $version" "$dsc"; then
      apt_say "$dsc is not version $version"
      exit 1
    fi
    if [ "$(sha256sum <"$dsc" | cut -d' ' -f1)" != "$sha256" ]; then
      apt_say "$dsc has sha256 $(sha256sum <"$dsc" | cut -d' ' -f1), pinned $sha256"
      exit 1
    fi
  done
}
