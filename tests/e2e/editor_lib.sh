# Sourced by the editor's window tests after they set editor (the program),
# probe (x11_probe) and test_name: the Xvfb session of scripts/lib/xsession.sh
# and what every such test does with the editor's window.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xsession.sh"
editor_pid=""
win=""

fail() {
  echo "$test_name: FAILED: $*"
  echo "--- editor errors"; cat "$work/err" 2>/dev/null || true
  exit 1
}
editor_ended() { ! kill -0 "$editor_pid" 2>/dev/null; }
# Window position of screen pixel (x, y) at scale 2, in the middle of its block.
at() { echo $((2 * $1 + 1)) $((2 * $2 + 1)); }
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
# Starts the editor in the current folder, its errors into $work/err.
start_editor() {
  "$editor" "$@" 2>"$work/err" &
  editor_pid=$!
  wait_for "the editor's window" xdotool search --name '^Tesserak$'
  win=$(xdotool search --name '^Tesserak$' | head -1)
  wait_for "the title bar" shows 300 8 0000aa
}
# Waits for the editor to end and checks its exit code (default 0).
end_editor() {
  wait_for "the editor to end" editor_ended
  local rc=0
  wait "$editor_pid" || rc=$?
  editor_pid=""
  [[ $rc == "${1:-0}" ]] || fail "the editor ended with exit code $rc"
}
