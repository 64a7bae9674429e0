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
    about/* | codepage/* | palette/* | pngimage/*) echo "base/$1" ;;
    platform/*) echo "toolkit/$1" ;;
    iconfile/*) echo "editor/$1" ;;
    *) echo "$1" ;;
  esac
}

# What the files of a folder may include, by spelling prefix; "*" is anything.
allowed_for() {
  case "$1" in
    base/about/*) echo "about" ;;
    base/codepage/*) echo "codepage" ;;
    base/palette/*) echo "palette" ;;
    base/pngimage/*) echo "pngimage palette" ;;
    toolkit/platform/sdl_backend.* | toolkit/platform/x11_display.*) echo "platform palette pngimage codepage" ;;
    toolkit/platform/web/*) echo "platform palette codepage" ;;
    toolkit/platform/*) echo "platform palette pngimage" ;;
    toolkit/demo/*) echo "toolkit platform palette pngimage codepage" ;;
    toolkit/*) echo "toolkit platform palette pngimage" ;;
    editor/iconfile/*) echo "iconfile codepage" ;;
    editor/*) echo "editor toolkit platform cli iconfile palette pngimage codepage about" ;;
    converter/*) echo "converter iconfile codepage about" ;;
    cli/*) echo "cli iconfile codepage about" ;;
    imageio/*) echo "imageio iconfile pngimage palette codepage" ;;
    tes2png/*) echo "tes2png cli iconfile pngimage palette codepage" ;;
    png2tes/*) echo "png2tes cli imageio converter iconfile palette codepage" ;;
    tes2ico/*) echo "tes2ico cli imageio converter iconfile palette codepage" ;;
    webapp/*) echo "webapp editor toolkit platform cli iconfile palette codepage tes2png png2tes tes2ico converter imageio pngimage about" ;;
    tests/* | bench/*) echo "*" ;;
    *) echo "" ;;
  esac
}

# The backends' headers belong to the backends, the programs' main files, the
# tests and the benchmarks: no library above the platform picks its backend.
backend_header_allowed() {
  case "$1" in
    toolkit/platform/sdl_backend.* | toolkit/platform/x11_display.* | toolkit/platform/headless_backend.*) return 0 ;;
    toolkit/platform/web/*) return 0 ;;
    editor/main.cpp | webapp/web_main.cpp | toolkit/demo/* | tests/* | bench/*) return 0 ;;
    *) return 1 ;;
  esac
}

problems=0
report() {
  echo "$1"
  problems=$((problems + 1))
}

files=$(find base toolkit editor converter cli imageio tes2png png2tes tes2ico webapp tests bench \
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
      platform/sdl_backend.h | platform/x11_display.h | platform/headless_backend.h | platform/web/web_backend.h)
        backend_header_allowed "$file" || report "$where: a backend is chosen by a program, a test or a benchmark" ;;
    esac
  done < "$file"
done

if [[ $problems -ne 0 ]]; then
  echo "$problems includes break the levels"
  exit 1
fi
echo "every include names its layer and goes downwards ($(echo "$files" | wc -l) files)"
