#!/usr/bin/env bash
# The toolkit demo in a real window under Xvfb, driven with xdotool: clicks and
# their reported positions, a pixel of the window before and after a click,
# typing into the input line, keys, the full-screen toggle and the close button.
# Usage: window_test.sh TOOLKIT_DEMO X11_PROBE
set -euo pipefail
demo=$1
probe=$2
timeout_s=15

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "window_test: $tool is missing (scripts/deps.sh test installs it)"; exit 1; }
done

source "$(dirname "$0")/../../scripts/lib/xsession.sh"

# Without a display the demo ends at once with exit code 1 and says why.
no_display() {  # REASON ENV-ARGUMENTS...
  local reason=$1 rc=0
  shift
  timeout 20 env "$@" "$demo" >"$work/out" 2>"$work/err" || rc=$?
  [[ $rc == 1 ]] || { echo "window_test: FAILED: exit code $rc with env $*"; cat "$work/err"; exit 1; }
  grep -qF "Error entering graphics mode: Graphics display not available: $reason" "$work/err" ||
    { echo "window_test: FAILED: no reason given with env $*"; cat "$work/err"; exit 1; }
}
no_display "no display to open a window on" -u DISPLAY -u WAYLAND_DISPLAY
no_display 'cannot open the X display ":1023"' -u WAYLAND_DISPLAY DISPLAY=:1023

demo_pid=""
fail() {
  echo "window_test: FAILED: $*"
  echo "--- demo output"; cat "$work/out" 2>/dev/null || true
  echo "--- demo errors"; cat "$work/err" 2>/dev/null || true
  exit 1
}

reported() { grep -qx -- "$1" "$work/out"; }
pixel_is() { [[ "$("$probe" pixel "$win" "$1" "$2")" == "$3" ]]; }
geometry_is() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [[ "${WIDTH}x${HEIGHT}" == "$1" ]]
}
demo_ended() { ! kill -0 "$demo_pid" 2>/dev/null; }

start_xvfb

"$demo" >"$work/out" 2>"$work/err" &
demo_pid=$!
wait_for "the demo to draw its screen" reported ready
wait_for "the demo's window" xdotool search --name '^Tesserak$'
win=$(xdotool search --name '^Tesserak$' | head -1)

# The largest integer scale that fits 1600 x 1200 is 2.
wait_for "a 1280x960 window" geometry_is 1280x960
# Screen pixel (x, y) is window pixel (2x, 2y): the blue top bar and the cyan panel.
wait_for "the top bar to show" pixel_is 600 16 0000aa
pixel_is 1200 60 00aaaa || fail "the fonts panel is not cyan at (600, 30)"

# Window position of screen pixel (x, y), in the middle of its 2 x 2 block.
at() { echo $((2 * $1 + 1)) $((2 * $2 + 1)); }
press_and_release() {
  xdotool mousemove --window "$win" $(at "$1" "$2")
  xdotool mousedown 1
  wait_for "the press at $1 $2" reported "click $1 $2"
  xdotool mouseup 1
}
click() {
  press_and_release "$1" "$2"
  wait_for "the release at $1 $2" reported "release $1 $2"
}

# Option 3's dot is raised (white upper left) until it is chosen.
pixel_is 122 674 ffffff || fail "option 3 does not start raised"
click 80 340
wait_for "option 3 to be chosen" reported "option 3"
wait_for "option 3's dot to be drawn pressed" pixel_is 122 674 000000

# A push button.
click 340 345
wait_for "the OK button" reported "button OK"

# The input line: typed text comes back when Enter ends it.
press_and_release 380 305
xdotool type --delay 20 'Hi 7'
xdotool key Return
wait_for "the typed text" reported "text Hi 7"

# Dead keys compose the accented letters of code page 437 (é is 130, ü 129).
press_and_release 380 305
xdotool key --delay 20 dead_acute e dead_diaeresis u Return
wait_for "the composed letters" env LC_ALL=C grep -aqx -- "text "$'\x82\x81' "$work/out"

# Keys in the main loop: Up is 0 and 72, Ctrl+B is 2.
xdotool key Up ctrl+b
wait_for "the key codes" grep -qz $'key 0\nkey 72\nkey 2\n' "$work/out"

# A fast drag: every position the window system reported reaches the program,
# in order, none merged into the next.
xdotool mousemove --window "$win" $(at 500 400) mousedown 1
wait_for "the press at 500 400" reported "click 500 400"
drag=(500 410 505 420 510 430 515 440 520 450 525 455 530 445 535 435)
moves=()
for ((i = 2; i < ${#drag[@]}; i += 2)); do moves+=(mousemove --window "$win" $(at "${drag[i]}" "${drag[i + 1]}")); done
xdotool mousemove --window "$win" $(at 500 410) "${moves[@]}" mouseup 1
wait_for "the release after the drag" reported "release 535 435"
expected=""
for ((i = 0; i < ${#drag[@]}; i += 2)); do expected+="drag ${drag[i]} ${drag[i + 1]}"$'\n'; done
got=$(sed -n '/^click 500 400$/,/^release 535 435$/p' "$work/out" | grep '^drag ' || true)
[[ "$got"$'\n' == "$expected" ]] || fail "the drag was seen as: $(echo $got)"

# A drag that leaves the window: its position stops at the screen's edge, the
# release outside the window ends it, and the next click is an ordinary one.
xdotool mousemove --window "$win" $(at 600 420) mousedown 1
wait_for "the press at 600 420" reported "click 600 420"
xdotool mousemove --window "$win" $(at 620 420) mousemove --window "$win" $((1280 + 30)) $(at 0 420 | cut -d' ' -f2)
wait_for "the drag to the window's edge" reported "drag 639 420"
xdotool mouseup 1
wait_for "the release outside the window" reported "release 639 420"
click 580 440
wait_for "the release after a click" reported "release 580 440"

# A resized window keeps an integer scale, centred on black: 1000 x 800 is 1x at (180, 160).
xdotool windowsize "$win" 1000 800
wait_for "the window at 1000x800" geometry_is 1000x800
wait_for "the picture at 1x, centred" pixel_is $((180 + 600)) $((160 + 8)) 0000aa
pixel_is 90 80 000000 || fail "the border of a resized window is not black"
xdotool mousemove --window "$win" $((180 + 20)) $((160 + 10)) mousedown 1
wait_for "the press at 1x" reported "click 20 10"
xdotool mouseup 1
xdotool windowsize "$win" 1280 960
wait_for "the window at 1280x960" geometry_is 1280x960

# Alt+Enter fills the display and is no key for the program; positions still
# map. At 2x the picture would fill 80% of the height, so it is sharp scaled to
# the whole 1600 x 1200, 2.5 window pixels a screen pixel.
keys_before=$(grep -c '^key ' "$work/out")
xdotool key alt+Return
wait_for "full screen" geometry_is 1600x1200
wait_for "the picture filling the full screen" pixel_is 1501 76 00aaaa  # screen pixel (600, 30)
pixel_is 1576 1176 0000aa || fail "the bottom bar is not at the full screen's corner"  # (630, 470)
xdotool mousemove --window "$win" 51 26  # its middle is in screen pixel (20, 10)
xdotool mousedown 1
wait_for "the press in full screen" reported "click 20 10"
xdotool mouseup 1
wait_for "the release in full screen" reported "release 20 10"
xdotool key alt+Return
wait_for "the window size back" geometry_is 1280x960
[[ $(grep -c '^key ' "$work/out") == "$keys_before" ]] || fail "Alt+Enter reached the program"

# The close button ends the demo as Esc does, with exit code 0.
"$probe" close "$win"
wait_for "the demo to end" demo_ended
rc=0
wait "$demo_pid" || rc=$?
demo_pid=""
[[ $rc == 0 ]] || fail "the demo ended with exit code $rc"
reported "key 27" || fail "closing the window gave no Esc"
reported bye || fail "the demo did not say bye"
echo "window_test: passed"
