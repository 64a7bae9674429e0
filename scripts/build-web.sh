#!/usr/bin/env bash
# Builds the web edition with emscripten: zlib and libpng for WebAssembly once
# (scripts/build-wasm-deps.sh), then the program and the page.
#   scripts/build-web.sh [BUILD_FOLDER]     (default build/web)
# The site to publish is BUILD_FOLDER/site.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/web}")
"$root/scripts/deps.sh" web
export NODE_PATH=/usr/share/nodejs  # emcc's acorn, among Debian's node modules
"$root/scripts/build-wasm-deps.sh" "$build/wasm-deps"
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DTESSERAK_WASM_DEPS="$build/wasm-deps" \
  -DTESSERAK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tesserak_web
