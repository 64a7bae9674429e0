#!/usr/bin/env bash
# Builds tesserak and runs it; arguments go to the editor (an icon file to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=OFF -DTESSERAK_BENCH=OFF >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target tesserak
exec "$root/build/release/bin/tesserak" "$@"
