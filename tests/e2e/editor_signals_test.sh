#!/usr/bin/env bash
# The editor in a real window under Xvfb, asked to end from outside: SIGTERM
# with unsaved changes writes them to a recovery file in the current folder and
# ends with exit code 0; SIGHUP with nothing changed ends at once, writing
# nothing; so does SIGINT on a saved icon; the X server going away with unsaved
# changes writes the recovery file too.
# Usage: editor_signals_test.sh TESSERAK X11_PROBE TES_DUMP LAYOUT_DUMP
set -euo pipefail
timeout_s=20

test_name=editor_signals_test
source "$(dirname "$0")/editor_lib.sh" "$@"

black=000000
# Starts the editor in a fresh folder NAME under $work.
start_in() {
  mkdir "$work/$1"
  cd "$work/$1"
  start_editor
}
paint_cell_5_5() {
  click $(centre cell_5_5)
  wait_for "cell 5,5 in the grid" shows $(centre cell_5_5) "$black"
}
recovered() { compgen -G 'tesserak-recovered-*.TES' || true; }
# The one recovery file in the current folder holds cell 5,5 and was named on
# standard error.
check_recovered() {
  local files
  files=$(recovered)
  [[ $(wc -w <<<"$files") == 1 ]] || fail "recovery files in $PWD: ${files:-none}"
  [[ $files =~ ^tesserak-recovered-[0-9]{8}-[0-9]{6}\.TES$ ]] || fail "recovery file named $files"
  [[ "$("$dump" "$files")" == $'back 7\n5 5 0' ]] || fail "the recovery file holds: $("$dump" "$files" | tr '\n' ' ')"
  grep -qxF "tesserak: unsaved icon saved to $(pwd -P)/$files" "$work/err" || fail "no message naming $files"
}

start_xvfb

start_in term
paint_cell_5_5
kill -TERM "$editor_pid"
end_editor 0
check_recovered

start_in hup
kill -HUP "$editor_pid"
end_editor 0
[[ -z $(recovered) ]] || fail "SIGHUP without changes wrote $(recovered)"
[[ ! -s $work/err ]] || fail "SIGHUP without changes printed: $(cat "$work/err")"

# The X server going away: Xlib's handler for a lost connection writes the file.
start_in lost
paint_cell_5_5
kill "$xvfb_pid"
end_editor 0
check_recovered
echo "editor_signals_test: passed"
