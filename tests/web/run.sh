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

source "$root/tests/web/node-modules.sh"
install_node_modules "$web/node"

export TESSERAK_NATIVE="$native" TESSERAK_WEB_SITE="$web/site" TESSERAK_WEB_OUT="$web/test-output"
# Each test file starts its own browser; two at a time keep a small machine responsive.
# TESSERAK_WEB_TESTS: only these test files.
# shellcheck disable=SC2086
exec node --test --test-concurrency=2 ${TESSERAK_WEB_TESTS:-"$root"/tests/web/*.test.js}
