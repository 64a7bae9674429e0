#!/usr/bin/env bash
# The editor in a real window under Xvfb, driven with xdotool: paint a few
# cells, save them under a typed name, quit; the file holds exactly those
# cells; start the editor on that file and find them in the grid and preview.
# The drawn pointer leaves and enters with the real one; taps answer the save
# question.
# Usage: editor_window_test.sh TESSERAK X11_PROBE TES_DUMP LAYOUT_DUMP
set -euo pipefail
timeout_s=20

test_name=editor_window_test
source "$(dirname "$0")/editor_lib.sh" "$@"

start_xvfb
cd "$work"

red=aa0000 grey=aaaaaa yellow=ffff55
cells=("2_3" "10_10" "39_0")
# The input line's cursor: an underscore under its first character.
cursor() { inside file_name_input 2 7; }

start_editor
title_is Tesserak || fail "the title without a file is: $("$probe" title "$win")"

# The drawn pointer goes with the real one out of the window (it is smaller
# than the screen) and comes back where the real one enters.
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y: the window on the screen
on_screen() { echo $((X + 2 * $1 + 1)) $((Y + 2 * $2 + 1)); }
picture_is() { [[ "$("$probe" sum "$win")" == "$1" ]]; }
xdotool mousemove 5 5                           # above and left of the window
wait_for "no pointer at the picture's corner" shows 6 8 0000aa  # the arrow's white fill, if drawn
picture=$("$probe" sum "$win")
xdotool mousemove $(on_screen 480 240)
wait_for "the pointer where it entered" shows 482 245 ffffff
shows 480 240 000000 || fail "the pointer's outline is not drawn"
xdotool mousemove $((X + 1280 + 40)) $((Y + 500))  # right of the window
wait_for "the picture without the pointer" picture_is "$picture"
xdotool mousemove $(on_screen 540 370)
wait_for "the pointer where it entered again" shows 542 375 ffffff
shows 482 245 "$grey" || fail "the pointer is still drawn where it left"

click $(centre swatch_4)                        # red
wait_for "swatch 4 to sink" shows $(top_edge swatch_4) 000000
for c in "${cells[@]}"; do
  click $(centre "cell_$c")
  wait_for "cell $c in the grid" shows $(centre "cell_$c") "$red"
  shows $(centre "preview_$c") "$red" || fail "cell $c not in the preview"
done
shows $(centre cell_20_20) "$grey" || fail "an unpainted cell is not grey"

click $(centre save)                            # no name yet, so it asks
wait_for "the SAVE frame" shows $(left_edge save) "$yellow"
wait_for "the cursor in the file name bar" shows $(cursor) 000000
xdotool type --delay 20 'E2E.TES'
xdotool key Return
wait_for "the message box" shows $(inside message_box 5 15) aa00aa
wait_for "the file" test -s E2E.TES
wait_for "the title to name the file saved" title_is "Tesserak — E2E.TES"
xdotool key Escape                              # closes the message; saved, so Esc also quits
end_editor

[[ $(stat -c %s E2E.TES) == 1714 ]] || fail "the file is not 1714 bytes"
expected=$'back 7\n2 3 4\n10 10 4\n39 0 4'
[[ "$("$dump" E2E.TES)" == "$expected" ]] || fail "the file holds: $("$dump" E2E.TES | tr '\n' ' ')"

mkdir sub
mv E2E.TES sub/
start_editor sub/E2E.TES
wait_for "the title to name the file opened" title_is "Tesserak — E2E.TES"  # its base name
for c in "${cells[@]}"; do
  wait_for "loaded cell $c" shows $(centre "cell_$c") "$red"
  shows $(centre "preview_$c") "$red" || fail "loaded cell $c not in the preview"
done
shows $(centre cell_20_20) "$grey" || fail "an unpainted loaded cell is not grey"
"$probe" close "$win"                           # the close button: Esc, no question
end_editor

# The save question answers a tap, whose press and release arrive together:
# on No, and on Yes below its lit row (y 233).
for answer in No Yes; do
  start_editor
  click $(centre cell_5_5)
  wait_for "cell 5,5 in the grid" shows $(centre cell_5_5) 000000
  xdotool key Escape
  wait_for "the save question" shows $(inside save_icon_question 0 0) ffffff
  if [[ $answer == No ]]; then
    tap $(centre save_icon_no)
  else
    tap $(inside save_icon_yes 20 23)           # below its lit row
    wait_for "the cursor in the file name bar" shows $(cursor) 000000
    xdotool type --delay 20 'TAP.TES'
    xdotool key Return
    wait_for "the file" test -s TAP.TES
    wait_for "the message box" shows $(inside message_box 5 15) aa00aa
    xdotool key Escape
  fi
  end_editor
done
[[ "$("$dump" TAP.TES)" == $'back 7\n5 5 0' ]] || fail "the tapped Yes saved: $("$dump" TAP.TES | tr '\n' ' ')"

# Started under a pointer that rests over the new window (at 2x, where the last
# one was): the drawn pointer is where the real one is, and a click without a
# move paints the cell under it.
# The X server resets when its last client leaves, and the pointer goes back to
# the middle of the screen: a client stays while the editor starts.
read -r px py < <(centre cell_20_20)
read -r rx ry < <(on_screen "$px" "$py")
xdotool mousemove "$rx" "$ry" sleep 60 &
holder=$!
wait_for "the pointer over the place of the window" eval '[[ "$(xdotool getmouselocation)" == "x:$rx y:$ry "* ]]'
start_editor
kill "$holder"
wait_for "the drawn pointer's tip under the real one" shows "$px" "$py" 000000
shows $((px + 1)) $((py + 3)) ffffff || fail "the drawn pointer's fill is not beside its tip"
xdotool mousedown 1
xdotool mouseup 1
wait_for "cell 20,20 painted by a click without a move" shows $(centre preview_20_20) 000000
xdotool key Escape
wait_for "the save question" shows $(inside save_icon_question 0 0) ffffff
xdotool key n
end_editor
echo "editor_window_test: passed"
