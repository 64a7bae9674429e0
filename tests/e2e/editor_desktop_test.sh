#!/usr/bin/env bash
# The editor on a 1366 x 768 display, where no whole scale fills a full
# screen: the window shows the application icon and a title naming the file
# opened from the command line; full screen (Alt+Enter) fills the height with
# the sharp scaled picture, and a click on a cell's edge paints the cell seen
# there; TESSERAK_SCALE=whole keeps full screen at 1x, TESSERAK_SCALE=sharp
# fills a window too.
# Usage: editor_desktop_test.sh TESSERAK X11_PROBE TES_DUMP LAYOUT_DUMP ICON_DESIGN [SCREENSHOT.png]
# With SCREENSHOT.png, the full-screen picture is also written there.
set -euo pipefail
design=$5
screenshot=${6:-}
timeout_s=20

test_name=editor_desktop_test
source "$(dirname "$0")/editor_lib.sh" "$@"

start_xvfb 1366x768
cd "$work"
cp "$design" TESSERAK.TES

# The 16 colours as RRGGBB, by colour number.
colours=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa 555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)
geometry_is() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [[ "${WIDTH}x${HEIGHT}" == "$1" ]]
}
pixel_is() { [[ "$("$probe" pixel "$win" "$1" "$2")" == "$3" ]]; }
# The first window column (row) whose middle lies in screen column (row) N.
first_column() { echo $((picture_box[0] + (2 * $1 * picture_box[2] - 640 + 1279) / 1280)); }
first_row() { echo $((picture_box[1] + (2 * $1 * picture_box[3] - 480 + 959) / 960)); }
click_window() {
  xdotool mousemove --window "$win" "$1" "$2"
  xdotool mousedown 1
  xdotool mouseup 1
  park
}
# Alt+Enter, then the picture laid out at LEFT TOP WIDTH HEIGHT in a window
# of the given size.
toggle_full_screen() {  # WINDOW_SIZE LEFT TOP WIDTH HEIGHT
  park  # keys go to the window under the pointer
  xdotool key alt+Return
  wait_for "a window of $1" geometry_is "$1"
  picture_box=("${@:2}")
}
# A cell's colour in the design: the back colour 7 unless listed.
design_colour() { "$dump" TESSERAK.TES | awk -v x="$1" -v y="$2" '$1 == x && $2 == y { c = $3 } END { print c == "" ? 7 : c }'; }

# 1366 x 768 leaves no room for 2x: a 640 x 480 window.
picture_box=(0 0 640 480)
start_editor TESSERAK.TES
wait_for "the title naming the file" title_is "Tesserak — TESSERAK.TES"
geometry_is 640x480 || fail "the window is not 640x480"

# The icon: 32 x 32, each pixel its cell's colour, the back colour transparent.
expected=$("$dump" TESSERAK.TES | awk -v colours="${colours[*]}" 'BEGIN { split(colours, c, " ") }
  NR > 1 && $1 < 32 && $2 < 32 { printf "%d %d ff%s\n", $1, $2, c[$3 + 1] }')
got=$("$probe" icon "$win")
[[ -n "$expected" && "$got" == "32x32"$'\n'"$expected" ]] ||
  fail "the window's icon is not the design's top-left 32 x 32 cells: $(head -3 <<<"$got" | tr '\n' ' ')..."

# Full screen: 1x would fill 62% of the height, so the picture is sharp scaled
# to 1024 x 768 (1.6 window pixels a screen pixel) at (171, 0).
toggle_full_screen 1366x768 171 0 1024 768
# The title bar's grey top line (screen row 1) is window row 2, its blue below;
# the bottom bar's grey bottom line (row 479) is the last window row.
wait_for "the title bar along the top edge" shows 560 4 0000aa
pixel_is "$(at 560 1 | cut -d' ' -f1)" 2 aaaaaa || fail "the title bar's top line is not window row 2"
shows 600 470 0000aa || fail "the bottom bar is not along the bottom edge"
pixel_is "$(at 600 479 | cut -d' ' -f1)" 767 aaaaaa || fail "the picture does not fill the height"
pixel_is 170 384 000000 || fail "the border left of the picture is not black"
pixel_is 1195 384 000000 || fail "the border right of the picture is not black"
for cell in "0 0" "12 5" "20 20" "31 31" "35 35"; do
  read -r cx cy <<<"$cell"
  shows $(centre "cell_${cx}_${cy}") "${colours[$(design_colour "$cx" "$cy")]}" ||
    fail "cell $cx,$cy does not show the design's colour"
done
if [[ -n $screenshot ]]; then
  xdotool mousemove --window "$win" $(at 430 250)  # the pointer over the work panel
  sleep 0.3  # a refresh or two, for its last position
  xwd -id "$win" -silent | /usr/bin/convert xwd:- "$screenshot"
fi

# Clicks on a cell's first interior column and row, beside the grid lines:
# each paints the cell seen under the pointer, not its neighbour.
red=${colours[4]}
click $(centre swatch_4)  # its one-pixel edges blend at 1.6x: the painted cells tell
read -r x y w h <<<"${box[cell_37_36]}"
click_window "$(first_column $((x + 1)))" "$(at 0 $((y + 2)) | cut -d' ' -f2)"
wait_for "cell 37,36 painted" shows $(centre cell_37_36) "$red"
shows $(centre cell_36_36) "${colours[7]}" || fail "the click left of the line painted cell 36,36"
read -r x y w h <<<"${box[cell_38_37]}"
click_window "$(at $((x + 2)) 0 | cut -d' ' -f1)" "$(first_row $((y + 1)))"
wait_for "cell 38,37 painted" shows $(centre cell_38_37) "$red"
shows $(centre cell_38_36) "${colours[7]}" || fail "the click below the line painted cell 38,36"

toggle_full_screen 640x480 0 0 640 480
park
xdotool key Escape  # loaded, then painted by hand: unsaved work, so it asks
wait_for "the save question" shows $(inside save_icon_question 0 0) ffffff
xdotool key n
end_editor

# TESSERAK_SCALE=whole: full screen at 1x, centred on black.
TESSERAK_SCALE=whole start_editor
toggle_full_screen 1366x768 363 144 640 480
wait_for "the title bar at 1x" shows 560 8 0000aa
pixel_is 250 2 000000 || fail "TESSERAK_SCALE=whole did not keep full screen at 1x"
"$probe" close "$win"
end_editor

# TESSERAK_SCALE=sharp: a window of 960 x 720 shows the picture at 1.5x, not
# at 1x in its middle.
picture_box=(0 0 640 480)
TESSERAK_SCALE=sharp start_editor
xdotool windowmove "$win" 0 0 windowsize "$win" 960 720  # all of it on the display, to be read
wait_for "the window at 960x720" geometry_is 960x720
picture_box=(0 0 960 720)
wait_for "the bottom bar in the window's corner" shows 600 470 0000aa
shows 560 8 0000aa || fail "the title bar is not at the top of the window"
"$probe" close "$win"
end_editor
echo "editor_desktop_test: passed"
