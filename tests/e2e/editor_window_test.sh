#!/usr/bin/env bash
# The editor in a real window under Xvfb, driven with xdotool: paint a few
# cells, save them under a typed name, quit; the file holds exactly those
# cells; start the editor on that file and find them in the grid and preview.
# Usage: editor_window_test.sh TESSERAK X11_PROBE TES_DUMP
set -euo pipefail
editor=$1
probe=$2
dump=$3
timeout_s=20

source "$(dirname "$0")/../../scripts/lib/xsession.sh"
editor_pid=""

fail() {
  echo "editor_window_test: FAILED: $*"
  echo "--- editor errors"; cat "$work/err" 2>/dev/null || true
  exit 1
}
editor_ended() { ! kill -0 "$editor_pid" 2>/dev/null; }
# Window position of screen pixel (x, y) at scale 2, in the middle of its block.
at() { echo $((2 * $1 + 1)) $((2 * $2 + 1)); }
shows() { [[ "$("$probe" pixel "$win" $(at "$1" "$2"))" == "$3" ]]; }
click() {
  xdotool mousemove --window "$win" $(at "$1" "$2")
  xdotool mousedown 1  # the mouse driver keeps every button change, however short the press
  xdotool mouseup 1
  # Our pointer is drawn over the picture: park it on the backdrop.
  xdotool mousemove --window "$win" $(at 620 300)
}
start_editor() {
  "$editor" "$@" 2>"$work/err" &
  editor_pid=$!
  wait_for "the editor's window" xdotool search --name '^Tesserak$'
  win=$(xdotool search --name '^Tesserak$' | head -1)
  wait_for "the title bar" shows 300 8 0000aa
}
end_editor() {
  wait_for "the editor to end" editor_ended
  local rc=0
  wait "$editor_pid" || rc=$?
  editor_pid=""
  [[ $rc == 0 ]] || fail "the editor ended with exit code $rc"
}

start_xvfb
cd "$work"

red=aa0000 grey=aaaaaa yellow=ffff55
cell_x() { echo $((182 + 5 * $1)); }
cell_y() { echo $((132 + 5 * $1)); }
cells=("2 3" "10 10" "39 0")

start_editor
click 443 312                                   # swatch 4, red
wait_for "swatch 4 to sink" shows 447 307 000000
for c in "${cells[@]}"; do
  set -- $c
  click "$(cell_x "$1")" "$(cell_y "$2")"
  wait_for "cell $1,$2 in the grid" shows "$(cell_x "$1")" "$(cell_y "$2")" "$red"
  shows $((419 + $1)) $((161 + $2)) "$red" || fail "cell $1,$2 not in the preview"
done
shows "$(cell_x 20)" "$(cell_y 20)" "$grey" || fail "an unpainted cell is not grey"

click 150 40                                    # SAVE: no name yet, so it asks
wait_for "the SAVE frame" shows 130 40 "$yellow"
wait_for "the cursor in the file name bar" shows 167 84 000000
xdotool type --delay 20 'E2E.TES'
xdotool key Return
wait_for "the message box" shows 235 195 aa00aa
wait_for "the file" test -s E2E.TES
xdotool key Escape                              # closes the message; saved, so Esc also quits
end_editor

[[ $(stat -c %s E2E.TES) == 1714 ]] || fail "the file is not 1714 bytes"
expected=$'back 7\n2 3 4\n10 10 4\n39 0 4'
[[ "$("$dump" E2E.TES)" == "$expected" ]] || fail "the file holds: $("$dump" E2E.TES | tr '\n' ' ')"

start_editor E2E.TES
for c in "${cells[@]}"; do
  set -- $c
  wait_for "loaded cell $1,$2" shows "$(cell_x "$1")" "$(cell_y "$2")" "$red"
  shows $((419 + $1)) $((161 + $2)) "$red" || fail "loaded cell $1,$2 not in the preview"
done
shows "$(cell_x 20)" "$(cell_y 20)" "$grey" || fail "an unpainted loaded cell is not grey"
"$probe" close "$win"                           # the close button: Esc, no question
end_editor
echo "editor_window_test: passed"
