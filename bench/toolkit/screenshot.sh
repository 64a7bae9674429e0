#!/usr/bin/env bash
# Takes docs/screenshots/toolkit-demo.png: the toolkit demo in a window under
# Xvfb at scale 1, after choosing option 2 and typing into the text field.
# Usage: bench/toolkit/screenshot.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench-window}
out=${2:-$root/docs/screenshots/toolkit-demo.png}
"$root/scripts/deps.sh" bench
if [[ ! -x "$build/tools/toolkit_demo" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target toolkit_demo >/dev/null
fi

timeout_s=10
source "$root/scripts/lib/xsession.sh"

start_xvfb 800x600

"$build/tools/toolkit_demo" >"$work/out" 2>&1 &
demo_pid=$!
wait_for "the demo to be ready" grep -qx ready "$work/out"
win=$(xdotool search --name '^Tesserak$' | head -1)
click() {
  xdotool mousemove --window "$win" "$1" "$2" mousedown 1
  wait_for "the click at $1 $2" grep -qx "click $1 $2" "$work/out"
  xdotool mouseup 1
}
click 80 322
wait_for "option 2" grep -qx "option 2" "$work/out"
click 400 305
xdotool type --delay 20 'SMILEY.TES'
xdotool key Return
wait_for "the typed text" grep -qx "text SMILEY.TES" "$work/out"
xdotool mousemove --window "$win" 362 352
sleep 0.3  # one refresh or two, for the pointer's last position
mkdir -p "$(dirname "$out")"
xwd -id "$win" -silent | /usr/bin/convert xwd:- "$out"
echo "wrote $out"
