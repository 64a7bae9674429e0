#!/usr/bin/env bash
# Runs the scripted editor session (tools/editor_session.cpp) on the
# headless backend: it paints the application icons in the real editor and
# saves them into data/icons/ (application and file type icons), and pictures the editor's screen for the README
# (docs/screenshots/editor.png) and at start-up (docs/screenshots/startup.png). Then tes2png draws the README's icon picture
# (docs/screenshots/app-icon.png), and png2tes converts a desktop theme icon
# plain and dithered for the README's before/after picture
# (docs/screenshots/icon-in.png). Last, the window test on a 1366 x 768 display
# takes the editor in full screen, sharp scaled
# (docs/screenshots/fullscreen-1366x768.png), and the browser tests' session
# takes the web edition's page (docs/screenshots/web.png). Run it after a change to the
# editor's look, to the icon designs, to png2tes or to the scaling, and commit
# what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test screenshots
build=$root/build/screenshots
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=ON -DTESSERAK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" \
  --target editor_session tes2png png2tes picture_row tesserak x11_probe tes_dump layout_dump session_replay >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs/screenshots" "$root/data/icons"
"$build/tools/editor_session" "$work" "$root/docs/screenshots/editor.png" "$root/docs/screenshots/startup.png"
cp "$work"/*.tes "$root/data/icons/"
"$build/bin/tes2png" "$root/data/icons/tesserak-32.tes" "$root/docs/screenshots/app-icon.png" \
  --area 32x32 --scale 4 --transparent
# A real 32 x 32 PNG icon, enlarged 8 times, beside its conversions.
icon=/usr/share/icons/Adwaita/32x32/mimetypes/x-office-calendar.png
"$build/bin/png2tes" "$icon" "$work/plain.TES"
"$build/bin/png2tes" "$icon" "$work/dither.TES" --dither
for kind in plain dither; do
  "$build/bin/tes2png" "$work/$kind.TES" "$work/$kind.png" --area 32x32 --scale 8 --transparent
done
"$build/tools/picture_row" "$root/docs/screenshots/icon-in.png" "$icon:8" "$work/plain.png" "$work/dither.png"
bash "$root/tests/e2e/editor_desktop_test.sh" "$build/bin/tesserak" "$build/tests/e2e/x11_probe" \
  "$build/tools/tes_dump" "$build/tools/layout_dump" "$root/data/icons/tesserak-32.tes" \
  "$root/docs/screenshots/fullscreen-1366x768.png"
TESSERAK_WEB_TESTS="$root/tests/web/session.test.js" "$root/tests/web/run.sh" "$build" "$root/build/web" >/dev/null
cp "$root/build/web/test-output/web-page.png" "$root/docs/screenshots/web.png"
git -C "$root" status --short -- data/icons docs/screenshots
