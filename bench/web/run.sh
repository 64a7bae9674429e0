#!/usr/bin/env bash
# The web edition's benchmark beside a bare canvas page, in headless Chromium:
#   bench/web/run.sh [WEB_BUILD]     (default build/web)
# Prints a table of medians (bench/web/bench.js says which).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=$(realpath -m "${1:-$root/build/web}")
"$root/scripts/deps.sh" webtest
command -v npm >/dev/null || "$root/scripts/deps.sh" npm
"$root/scripts/build-web.sh" "$web" >/dev/null 2>&1
source "$root/tests/web/node-modules.sh"
install_node_modules "$web/node"
export TESSERAK_WEB_SITE="$web/site" TESSERAK_CHROMIUM="$(chromium --version 2>/dev/null | awk '{print $2}')"
exec node "$root/bench/web/bench.js"
