#!/usr/bin/env bash
# Runs the installed thumbnailer's command as a file manager does: the Exec
# line split into words, %i the icon file, %o the image to write, %s the size
# asked. Each thumbnail must be a PNG image that fits the size asked.
# Skips (exit 77) while tes2png has no --size option.
# Usage: check_thumbnailer.sh BUILD_DIR PREFIX SOURCE_DIR
set -euo pipefail
build=$1 prefix=$2 source=$3
. "$(dirname "$0")/lib.sh"
stage_install "$build" "$prefix"

thumbnailer="$root/share/thumbnailers/tesserak.thumbnailer"
grep -qx '\[Thumbnailer Entry\]' "$thumbnailer" || fail "no [Thumbnailer Entry] group"
grep -qx 'MimeType=image/x-tesserak-icon;' "$thumbnailer" || fail "the thumbnailer does not name the icon file type"
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
read -r -a words <<<"$exec_line"
program=${words[0]}
[[ -x $root/bin/$program ]] || fail "the thumbnailer runs $program, which is not installed"
if ! "$root/bin/$program" --help | grep -q -- '--size'; then
  echo "SKIP: the thumbnailer runs '$exec_line', and $program has no --size option yet"
  exit 77
fi

icon="$stage/thumb folder/Mosaic Icon.TES"
mkdir -p "${icon%/*}"
cp "$source/data/icons/tesserak-32.tes" "$icon"
for size in 128 256 512 1024; do
  out="$stage/thumbnail-$size.png"
  command=()
  for word in "${words[@]}"; do
    word=${word//%i/"$icon"}
    word=${word//%o/"$out"}
    command+=("${word//%s/"$size"}")
  done
  (cd / && PATH="$root/bin:$PATH" timeout 10 "${command[@]}") || fail "the thumbnailer failed at size $size"
  info=$(file "$out")
  [[ $info =~ PNG\ image\ data,\ ([0-9]+)\ x\ ([0-9]+), ]] || fail "size $size: $info"
  width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
  # The largest whole scale of the 40 x 40 icon that fits.
  (( width == height && width <= size && width > size - 40 )) || fail "size $size gave $width x $height"
done
echo "thumbnailer ok: $exec_line"
