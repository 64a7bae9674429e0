#!/usr/bin/env bash
# Runs the scripted editor session (tests/tools/editor_session.cpp) on the
# headless backend: it paints the application icons in the real editor and
# saves them into data/icons/ (application and file type icons), and pictures the editor's screen for the README
# (docs/screenshots/editor.png) and at start-up (docs/screenshots/startup.png). Then tes2png draws the README's icon picture
# (docs/screenshots/app-icon.png). Run it after a change to the editor's look
# or to the icon designs, and commit what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
build=$root/build/screenshots
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=ON -DTESSERAK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target editor_session tes2png >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs/screenshots" "$root/data/icons"
"$build/tests/tools/editor_session" "$work" "$root/docs/screenshots/editor.png" "$root/docs/screenshots/startup.png"
cp "$work"/*.tes "$root/data/icons/"
"$build/tes2png/tes2png" "$root/data/icons/tesserak-32.tes" "$root/docs/screenshots/app-icon.png" \
  --area 32x32 --scale 4 --transparent
git -C "$root" status --short -- data/icons docs/screenshots
