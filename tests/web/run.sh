#!/usr/bin/env bash
# The browser tests: the web edition in Debian's headless chromium, driven by
# playwright-core from the committed lockfile, compared with the native
# programs of a release build.
#   tests/web/run.sh NATIVE_BUILD WEB_BUILD
# NATIVE_BUILD has session_replay and the tools built; the web edition is built
# into WEB_BUILD (its zlib and libpng once).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "${1:?usage: run.sh NATIVE_BUILD WEB_BUILD}")
web=$(realpath -m "${2:?usage: run.sh NATIVE_BUILD WEB_BUILD}")
"$root/scripts/deps.sh" webtest
command -v npm >/dev/null || "$root/scripts/deps.sh" npm
"$root/scripts/build-web.sh" "$web"

# playwright-core as the lockfile pins it; it brings no browser of its own.
node_dir="$web/node"
mkdir -p "$node_dir"
if ! cmp -s "$root/tests/web/package-lock.json" "$node_dir/package-lock.json" || [[ ! -d "$node_dir/node_modules" ]]; then
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi

export TESSERAK_NATIVE="$native" TESSERAK_WEB_SITE="$web/webapp/site" TESSERAK_WEB_OUT="$web/test-output"
export NODE_PATH="$node_dir/node_modules"
# Each test file starts its own browser; two at a time keep a small machine responsive.
exec node --test --test-concurrency=2 "$root"/tests/web/*.test.js
