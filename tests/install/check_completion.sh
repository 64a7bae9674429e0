#!/usr/bin/env bash
# Loads the installed bash completion as bash-completion does (its main
# script, then the file named after the program) and calls the completion
# functions as bash would, with COMP_WORDS and COMP_CWORD, checking what
# COMPREPLY holds: the options, the values there are to choose, and the
# right kinds of file in a folder of every kind.
# Usage: check_completion.sh BUILD_DIR PREFIX WITH_EDITOR
set -uo pipefail
build=$1 prefix=$2 with_editor=$3
. "$(dirname "$0")/lib.sh"
stage_install "$build" "$prefix"
main=/usr/share/bash-completion/bash_completion
[[ -f $main ]] || fail "bash-completion is not installed (scripts/deps.sh build)"
completions="$root/share/bash-completion/completions"
programs=(ico2tes tes2png png2tes tes2ico)
[[ $with_editor == 1 ]] && programs+=(tesserak)

# bash-completion's own script expects an interactive shell's settings.
. "$main" || fail "loading $main"
set +e
# The words of a command line, the last one being completed; prints what
# COMPREPLY holds, sorted, one line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function
  function=$(complete -p "$1" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  [[ -n $function ]] || fail "no completion function for $1"
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ $got == "$want" ]] || fail "completing '$*': got '$got', want '$want'"
}

folder="$stage/files"
mkdir -p "$folder/sub"
touch "$folder/a.TES" "$folder/b.tes" "$folder/c.png" "$folder/d.PNG" "$folder/e.ico" "$folder/f.txt" "$folder/-g.TES"
cd "$folder" || fail "cd $folder"

for program in "${programs[@]}"; do
  [[ -f $completions/$program ]] || fail "no completion installed as $completions/$program"
  # Loaded by the program's name, as bash-completion's loader does.
  . "$completions/$program" || fail "loading $completions/$program"
done

if [[ $with_editor == 1 ]]; then
  expect "--help --version" tesserak -
  expect "-g.TES a.TES b.tes sub" tesserak ""
  expect "-g.TES" tesserak -- -
fi
expect "--help --version" ico2tes --
expect "e.ico sub" ico2tes ""
expect "" ico2tes e.ico ""

expect "--area --force --help --output-dir --quiet --scale --size --transparent --version" tes2png --
expect "-g.TES a.TES b.tes sub" tes2png ""
expect "-g.TES a.TES b.tes sub" tes2png --scale 2 ""
expect "" tes2png --size ""
expect "16x16 24x24 32x32 40x40" tes2png --area ""
expect "sub" tes2png -o ""
expect "sub" tes2png --output-dir s
expect "--transparent" tes2png --t

expect "--back --dither --fit --force --help --index --output-dir --quiet --scale --version" png2tes --
expect "c.png d.PNG e.ico sub" png2tes ""
expect "0 1 10 11 12 13 14 15 2 3 4 5 6 7 8 9" png2tes --back ""
expect "1 10 11 12 13 14 15" png2tes a.png --back 1
expect "--dither" png2tes a.png --d

expect "--area --classic --force --help --output-dir --quiet --sizes --version" tes2ico --
expect "-g.TES a.TES b.tes sub" tes2ico -f ""
expect "16,24,32,48,256 16,32,48,256" tes2ico --sizes 1
echo "completion ok: ${programs[*]}"
