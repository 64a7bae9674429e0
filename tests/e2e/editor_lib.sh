# Sourced by the editor's window tests, with their arguments TESSERAK
# X11_PROBE TES_DUMP LAYOUT_DUMP, after they set test_name: the Xvfb session of
# scripts/lib/xsession.sh, the editor's named screen boxes and what every such
# test does with the editor's window.
editor=$1
probe=$2
dump=$3
layout_dump=$4
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xsession.sh"
editor_pid=""
# Recovery copies in a state folder of the test's own: no other test's
# editor, nor the user's, takes them or leaves any here.
export XDG_STATE_HOME=$work/state
win=""

# The named boxes of the editor's layout: box[NAME]="x y w h", read once.
declare -A box
while read -r name geometry; do box[$name]=$geometry; done < <("$layout_dump")
[[ -n ${box[grid]:-} ]] || { echo "$test_name: no layout from $layout_dump"; exit 1; }
# Points of a named box: its middle, the middle of its top edge and of its
# left edge, and the point DX, DY in from its top left corner.
centre() { local x y w h; read -r x y w h <<<"${box[$1]:?no box $1}"; echo $((x + w / 2)) $((y + h / 2)); }
top_edge() { local x y w h; read -r x y w h <<<"${box[$1]:?no box $1}"; echo $((x + w / 2)) "$y"; }
left_edge() { local x y w h; read -r x y w h <<<"${box[$1]:?no box $1}"; echo "$x" $((y + h / 2)); }
inside() { local x y w h; read -r x y w h <<<"${box[$1]:?no box $1}"; echo $((x + $2)) $((y + $3)); }

fail() {
  echo "$test_name: FAILED: $*"
  echo "--- editor errors"; cat "$work/err" 2>/dev/null || true
  echo "--- Xvfb's log"; cat "$work/xvfb.log" 2>/dev/null || true
  exit 1
}
editor_ended() { ! kill -0 "$editor_pid" 2>/dev/null; }
# Where the picture lies in the window: its left, top, width and height
# (default: at 2x, filling a 1280 x 960 window).
picture_box=(0 0 1280 960)
# The window position whose middle lies nearest the middle of screen pixel (x, y).
at() { echo $((picture_box[0] + (2 * $1 + 1) * picture_box[2] / 1280)) $((picture_box[1] + (2 * $2 + 1) * picture_box[3] / 960)); }
shows() { [[ "$("$probe" pixel "$win" $(at "$1" "$2"))" == "$3" ]]; }
# Our pointer is drawn over the picture: park it on the backdrop.
park() { xdotool mousemove --window "$win" $(at 620 300); }
click() {
  xdotool mousemove --window "$win" $(at "$1" "$2")
  xdotool mousedown 1  # the mouse driver keeps every button change, however short the press
  xdotool mouseup 1
  park
}
# A press and a release sent together, as touchpads and remote desktops do.
tap() {
  xdotool mousemove --window "$win" $(at "$1" "$2")
  xdotool mousedown 1 mouseup 1
  park
}
# The window's title is exactly TEXT.
title_is() { [[ "$("$probe" title "$win")" == "$1" ]]; }
# Starts the editor in the current folder, its errors into $work/err.
start_editor() {
  "$editor" "$@" 2>"$work/err" &
  editor_pid=$!
  wait_for "the editor's window" xdotool search --name '^Tesserak'
  win=$(xdotool search --name '^Tesserak' | head -1)
  wait_for "the title bar" shows $(centre title_bar) 0000aa
}
# Waits for the editor to end and checks its exit code (default 0).
end_editor() {
  wait_for "the editor to end" editor_ended
  local rc=0
  wait "$editor_pid" || rc=$?
  editor_pid=""
  [[ $rc == "${1:-0}" ]] || fail "the editor ended with exit code $rc"
}
