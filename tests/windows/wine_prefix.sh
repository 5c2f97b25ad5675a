#!/usr/bin/env bash
# The Wine prefix every Windows test of a run shares: made once at the start
# (a new prefix takes Wine some seconds), removed at the end.
#   wine_prefix.sh make PREFIX | remove PREFIX
set -euo pipefail
what="$1"
export WINEPREFIX="$2" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers asked for by a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
case $what in
  make)
    command -v wine >/dev/null || { echo "wine is not installed: scripts/install-deps.sh windows" >&2; exit 1; }
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    started=$SECONDS
    # wineboot needs no display; it makes the registry and the system folders.
    DISPLAY= wineboot -i >/dev/null 2>&1
    wineserver -w
    echo "new Wine prefix $WINEPREFIX in $((SECONDS - started)) s"
    ;;
  remove)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
  *) echo "usage: wine_prefix.sh make|remove PREFIX" >&2; exit 2 ;;
esac
