#!/usr/bin/env bash
# Runs the installed desktop entry's command as a file manager does, from /,
# with a stand-in for the editor that writes down its working folder and its
# arguments: opening a file starts the editor in the folder that holds it.
# Usage: check_desktop_open.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1 prefix=$2
. "$(dirname "$0")/lib.sh"
stage_install "$build" "$prefix"
stage=$(cd -P "$stage" && pwd)  # the editor's folders are told as the kernel knows them
root=$stage$prefix

exec_line=$(sed -n 's/^Exec=//p' "$root/share/applications/tesserak.desktop")
[[ $exec_line == *' %f' && $exec_line != '"'* ]] || fail "unexpected Exec line: $exec_line"
program=$stage${exec_line% %f}
[[ -x $program ]] || fail "$program is not installed"

report="$stage/editor-ran"
cat >"$root/bin/tesserak" <<STANDIN
#!/bin/sh
{ pwd; printf '%s\n' "\$#" "\$@"; } >"$report"
STANDIN

# open [FILE]: runs the command from / as the desktop does, with %f expanded
# to FILE or to nothing, and prints the editor's folder and arguments.
open() {
  rm -f "$report"
  (cd "${from:-/}" && timeout 10 "$program" "$@") || fail "the command failed on: $*"
  [[ -f $report ]] || fail "the editor did not run for: $*"
  cat "$report"
}
expect() {  # expect FILE FOLDER ARGUMENT: the editor ran in FOLDER on ARGUMENT
  local got
  got=$(open "$1")
  [[ $got == "$(printf '%s\n1\n%s' "$2" "$3")" ]] || fail "opening '$1' from ${from:-/} gave: $got"
}

files="$stage/My Icons"
mkdir -p "$files/-dash folder" "$files/with
newline" "$files/-"
touch "$files/Red Plus.TES" "$files/-dash folder/-x.tes" "$files/with
newline/a.tes" "$files/-/b.tes" "$stage/top.tes"
# FILE                                     editor's folder             argument
expect "$files/Red Plus.TES"               "$files"                    "Red Plus.TES"
expect "$files/-dash folder/-x.tes"        "$files/-dash folder"       "./-x.tes"
expect "$files/with
newline/a.tes"                             "$files/with
newline"                                   "a.tes"
expect "$stage/top.tes"                    "$stage"                    "top.tes"
# Relative names, as a launcher in a folder might give them.
from=$files
expect "Red Plus.TES"                      "$files"                    "Red Plus.TES"
expect "-dash folder/-x.tes"               "$files/-dash folder"       "./-x.tes"
expect "-/b.tes"                           "$files/-"                  "b.tes"
from=/
# A folder through a link and "..": the kernel's meaning, not the text's.
mkdir -p "$files/other/real"
touch "$files/other/x.TES" "$files/x.TES"
ln -s other/real "$files/link"
expect "$files/link/../x.TES"              "$files/other"              "x.TES"
# No file: the editor starts where the desktop started it, with no argument.
got=$(open)
[[ $got == "$(printf '/\n0')" ]] || fail "no file gave: $got"
# A folder that cannot be entered: the editor gets the name as it was.
got=$(open "$stage/missing/x.tes")
[[ $got == "$(printf '/\n1\n%s' "$stage/missing/x.tes")" ]] || fail "a missing folder gave: $got"
echo "desktop command ok: $exec_line"
