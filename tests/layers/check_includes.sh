#!/usr/bin/env bash
# Checks that every include of a header of ours names its layer (one include
# root per layer: "codepage/...", "platform/...", "toolkit/...") and goes only
# downwards, as the levels table in docs/architecture.md has it.
#   check_includes.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"

# Where each include spelling's root lies.
root_of() {
  case "$1" in
    tests/* | bench/*) echo "$1" ;;
    *) echo "src/$1" ;;
  esac
}

# What the files of a folder may include, by spelling prefix; "*" is anything.
allowed_for() {
  case "$1" in
    src/about/*) echo "about" ;;
    src/codepage/*) echo "codepage" ;;
    src/palette/*) echo "palette" ;;
    src/fileio/*) echo "fileio" ;;
    src/iconfile/*) echo "iconfile" ;;
    src/platform/sdl/* ) echo "platform palette codepage" ;;
    src/platform/web/*) echo "platform palette codepage" ;;
    src/platform/screenshot.*) echo "platform palette imageio" ;;
    src/platform/*) echo "platform palette" ;;
    src/toolkit/*) echo "toolkit platform palette" ;;
    src/editor/*) echo "editor toolkit platform cli fileio iconfile palette codepage about" ;;
    src/ico2tes/*) echo "ico2tes fileio iconfile palette codepage about" ;;
    src/cli/*) echo "cli fileio iconfile codepage about" ;;
    src/imageio/*) echo "imageio palette" ;;
    src/tes2png/*) echo "tes2png cli fileio iconfile imageio palette codepage" ;;
    src/png2tes/*) echo "png2tes cli imageio fileio iconfile palette codepage" ;;
    src/tes2ico/*) echo "tes2ico cli imageio fileio iconfile palette codepage" ;;
    src/webapp/*) echo "webapp editor toolkit platform cli fileio iconfile palette codepage about" ;;
    src/main/* | tools/* | tests/* | bench/*) echo "*" ;;
    *) echo "" ;;
  esac
}

# The backends' headers belong to the backends, the programs' main files, the
# tools, the tests and the benchmarks: no library above the platform picks
# its backend.
backend_header_allowed() {
  case "$1" in
    src/platform/sdl/* | src/platform/headless/* | src/platform/web/*) return 0 ;;
    src/main/* | tools/* | tests/* | bench/*) return 0 ;;
    *) return 1 ;;
  esac
}

problems=0
report() {
  echo "$1"
  problems=$((problems + 1))
}

files=$(find src tools tests bench \
             \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -not -path 'tests/editor/standins/*' | sort)
for file in $files; do
  allowed=$(allowed_for "$file")
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]+\"([^\"]+)\" ]] || continue
    name=${BASH_REMATCH[1]}
    where="$file:$line_number: \"$name\""
    if [[ "$name" != */* ]]; then
      report "$where: name the header's layer"
      continue
    fi
    if [[ ! -f $(root_of "$name") ]]; then
      report "$where: no such header under its layer's root"
      continue
    fi
    layer=${name%%/*}
    if [[ "$allowed" != "*" && " $allowed " != *" $layer "* ]]; then
      report "$where: ${file%/*}/ may include only ${allowed:-nothing of ours}"
    fi
    case "$name" in
      platform/sdl/* | platform/headless/* | platform/web/web_backend.h)
        backend_header_allowed "$file" || report "$where: a backend is chosen by a program, a test or a benchmark" ;;
    esac
  done < "$file"
done

if [[ $problems -ne 0 ]]; then
  echo "$problems includes break the levels"
  exit 1
fi
echo "every include names its layer and goes downwards ($(echo "$files" | wc -l) files)"
