#!/usr/bin/env bash
# Builds tesserak (in build/editor, apart from the test builds) and runs it;
# arguments go to the editor (an icon file to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build/editor" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=OFF -DTESSERAK_BENCH=OFF >/dev/null
cmake --build "$root/build/editor" -j"$(nproc)" --target tesserak
exec "$root/build/editor/bin/tesserak" "$@"
