#!/usr/bin/env bash
# The editor in a real window under Xvfb, killed with SIGKILL (as a crash or
# a power loss ends it): the icon painted a few seconds before is in its
# recovery copy, which the next start, in another folder, writes to a
# tesserak-recovered file there and opens. Killed right after a save, it
# leaves nothing to recover.
# Usage: editor_kill_test.sh TESSERAK X11_PROBE TES_DUMP LAYOUT_DUMP
set -euo pipefail
timeout_s=20

test_name=editor_kill_test
source "$(dirname "$0")/editor_lib.sh" "$@"

red=aa0000 yellow=ffff55
copies() { compgen -G "$XDG_STATE_HOME/tesserak/icon-*.TES" || true; }
recovered() { compgen -G 'tesserak-recovered-*.TES' || true; }
# Starts the editor in a fresh folder NAME under $work.
start_in() {
  mkdir "$work/$1"
  cd "$work/$1"
  start_editor
}
paint_red() {  # CELL...
  click $(centre swatch_4)
  for c in "$@"; do
    click $(centre "cell_$c")
    wait_for "cell $c in the grid" shows $(centre "cell_$c") "$red"
  done
}
kill_editor() {
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=""
}

start_xvfb

start_in first
holds() { local copy; copy=$(copies); [[ -n $copy && "$("$dump" "$copy")" == "$1" ]]; }
paint_red 5_5 30_12
wait_for "the recovery copy to hold both cells" holds $'back 7\n5 5 4\n30 12 4'
[[ $(stat -c %a "$XDG_STATE_HOME/tesserak") == 700 ]] || fail "the state folder is not private"
kill_editor
[[ -n $(copies) ]] || fail "the copy went with the editor"

start_in second
file=$(recovered)
[[ $file =~ ^tesserak-recovered-[0-9]{8}-[0-9]{6}\.TES$ ]] || fail "recovered: ${file:-nothing}"
[[ "$("$dump" "$file")" == $'back 7\n5 5 4\n30 12 4' ]] || fail "the recovered file holds: $("$dump" "$file" | tr '\n' ' ')"
grep -qxF "tesserak: recovered unsaved icon saved to $(pwd -P)/$file" "$work/err" || fail "no message naming $file"
wait_for "the recovered icon on the screen" shows $(centre cell_30_12) "$red"
shows $(centre cell_5_5) "$red" || fail "cell 5,5 is not on the screen"
title_is "Tesserak — $file" || fail "the title is: $("$probe" title "$win")"
[[ -z $(copies) ]] || fail "the copy stayed: $(copies)"

# Painted, its copy kept, then saved and killed: nothing to recover.
paint_red 7_7
wait_for "the recovery copy to hold cell 7,7" holds $'back 7\n5 5 4\n7 7 4\n30 12 4'
click $(centre save_as)
wait_for "the SAVE AS frame" shows $(left_edge save_as) "$yellow"
wait_for "the cursor in the file name bar" shows $(inside file_name_input 2 7) 000000
xdotool type --delay 20 'KEPT.TES'
xdotool key Return
wait_for "the message box" shows $(inside message_box 5 15) aa00aa
kill_editor
[[ -s KEPT.TES ]] || fail "nothing saved"
[[ -z $(copies) ]] || fail "a saved icon left its copy: $(copies)"
start_in third
[[ -z $(recovered) ]] || fail "recovered after a save: $(recovered)"
[[ ! -s $work/err ]] || fail "the start after a save printed: $(cat "$work/err")"
"$probe" close "$win"
end_editor
echo "editor_kill_test: passed"
