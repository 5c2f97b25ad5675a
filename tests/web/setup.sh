#!/usr/bin/env bash
# Installs the browser tests' driver (puppeteer-core, exactly as
# package-lock.json pins it; it downloads no browser) into tests/web/node_modules,
# unless it is there already from the same lock file.
#   tests/web/setup.sh
# Run scripts/install-deps.sh web first for Node, npm and Debian's chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if ! cmp -s "$here/package-lock.json" "$here/node_modules/.vardomine-lock.json"; then
  npm ci --prefix "$here" --no-audit --no-fund --loglevel=error
  cp "$here/package-lock.json" "$here/node_modules/.vardomine-lock.json"
fi
