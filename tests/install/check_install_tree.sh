#!/usr/bin/env bash
# Installs the build into a staging folder and checks what lands there: every
# file, the desktop entry, the MIME package (and that it recognises icon files
# by name and by content), the manual pages and the installed programs.
# Usage: check_install_tree.sh BUILD_DIR PREFIX WITH_EDITOR SOURCE_DIR
set -euo pipefail
build=$1 prefix=$2 with_editor=$3 source=$4
stage=$(mktemp -d "${TMPDIR:-/tmp}/tesserak-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" >/dev/null
root="$stage$prefix"

expected=(bin/ico2tes bin/tes2png share/man/man1/ico2tes.1.gz share/man/man1/tes2png.1.gz
          share/mime/packages/tesserak.xml share/doc/tesserak/README.md share/doc/tesserak/file-format.md)
if [[ $with_editor == 1 ]]; then
  expected+=(bin/tesserak share/man/man1/tesserak.1.gz share/applications/tesserak.desktop)
  for size in 16 32 48 128; do expected+=("share/icons/hicolor/${size}x${size}/apps/tesserak.png"); done
fi
for file in "${expected[@]}"; do [[ -f $root/$file ]] || fail "missing $prefix/$file"; done
for program in "$root"/bin/*; do [[ -x $program ]] || fail "$program is not executable"; done
# Nothing was written outside the prefix, and no desktop caches went into the stage.
[[ $(find "$stage" -mindepth 1 -maxdepth 1 | wc -l) == 1 ]] || fail "files outside $prefix: $(ls "$stage")"
[[ ! -e $root/share/mime/mime.cache ]] || fail "a staged install updated the MIME database"

# The installed programs run.
"$root/bin/tes2png" --version | grep -q '^tes2png (Tesserak) ' || fail "tes2png --version"
"$root/bin/tes2png" "$source/data/icons/tesserak-32.tes" "$stage/icon.png" --scale 2 || fail "installed tes2png"
file "$stage/icon.png" | grep -q 'PNG image data, 80 x 80' || fail "tes2png wrote $(file "$stage/icon.png")"
set +e
"$root/bin/ico2tes" >"$stage/usage.txt"
code=$?
set -e
[[ $code == 255 ]] || fail "ico2tes without arguments ended with $code"
grep -q '^Usage: ico2tes filename.ICO \[Icon Index\]$' "$stage/usage.txt" || fail "ico2tes usage text"

# Manual pages: well-formed man(7) without a single warning.
for page in "$root"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -t -man -ww -z -K utf8 2>&1)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done

# The MIME package: well-formed XML that the database tool accepts.
xmllint --noout "$root/share/mime/packages/tesserak.xml" || fail "MIME package is not well-formed XML"
mime="$stage/mime-db/mime"
mkdir -p "$mime/packages"
cp "$root/share/mime/packages/tesserak.xml" "$mime/packages/"
export XDG_DATA_HOME="$stage/none" XDG_DATA_DIRS="$stage/mime-db:/usr/share"
errors=$(update-mime-database "$mime" 2>&1)
[[ -z $errors ]] || fail "update-mime-database: $errors"
# Recognised by signature line (any name) and by extension (either case).
samples="$stage/samples"
mkdir -p "$samples"
cp "$source/data/icons/tesserak-16.tes" "$samples/UPPER.TES"
cp "$source/data/icons/tesserak-16.tes" "$samples/lower.tes"
cp "$source/data/icons/tesserak-16.tes" "$samples/no-extension"
printf 'Qorvin'"'"'s ICON FILE FORMAT VER 1\r\n' >"$samples/version1"
printf 'just some text\n' >"$samples/plain"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'; }
for sample in UPPER.TES lower.tes no-extension version1; do
  type=$(type_of "$samples/$sample")
  [[ $type == image/x-tesserak-icon ]] || fail "$sample is seen as '$type'"
done
[[ $(type_of "$samples/plain") != image/x-tesserak-icon ]] || fail "a text file is taken for an icon file"

if [[ $with_editor == 1 ]]; then
  entry="$root/share/applications/tesserak.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  grep -qx 'Exec=tesserak %f' "$entry" || fail "the entry does not pass the file to open"
  grep -qx 'MimeType=image/x-tesserak-icon;' "$entry" || fail "the entry does not name the icon file type"
  grep -qx 'Icon=tesserak' "$entry" || fail "the entry's icon"
  for size in 16 32 48 128; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/tesserak.png"
    file "$png" | grep -q "PNG image data, $size x $size, 4-bit colormap" || fail "$(file "$png")"
  done
fi
echo "install tree ok: ${#expected[@]} files"
