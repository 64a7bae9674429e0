#!/usr/bin/env bash
# Installs the build into a staging folder and checks what lands there: every
# file, the icons, the desktop entry and AppStream data, the MIME package (and
# that it recognises icon files by name and by content and gives them their
# icon), the manual pages, the documents and the installed programs.
# Usage: check_install_tree.sh BUILD_DIR PREFIX WITH_EDITOR SOURCE_DIR
set -euo pipefail
build=$1 prefix=$2 with_editor=$3 source=$4
. "$(dirname "$0")/lib.sh"
stage_install "$build" "$prefix"

expected=(bin/ico2tes bin/tes2png bin/png2tes bin/tes2ico share/man/man1/ico2tes.1.gz share/man/man1/tes2png.1.gz
          share/man/man1/png2tes.1.gz share/man/man1/tes2ico.1.gz
          share/mime/packages/tesserak.xml share/thumbnailers/tesserak.thumbnailer
          share/doc/tesserak/README.md share/doc/tesserak/file-format.md
          share/doc/tesserak/copyright share/doc/tesserak/changelog.gz
          share/bash-completion/completions/ico2tes share/bash-completion/completions/tes2png
          share/bash-completion/completions/png2tes share/bash-completion/completions/tes2ico)
icons=()
for size in "${icon_sizes[@]}"; do icons+=("share/icons/hicolor/${size}x${size}/mimetypes/image-x-tesserak-icon.png"); done
if [[ $with_editor == 1 ]]; then
  expected+=(bin/tesserak share/man/man1/tesserak.1.gz share/applications/tesserak.desktop
             libexec/tesserak/open share/metainfo/example.tesserak.tesserak.metainfo.xml
             share/bash-completion/completions/tesserak)
  for size in "${icon_sizes[@]}"; do icons+=("share/icons/hicolor/${size}x${size}/apps/tesserak.png"); done
fi
expected+=("${icons[@]}")
for file in "${expected[@]}"; do [[ -f $root/$file ]] || fail "missing $prefix/$file"; done
# Each icon is as large as its folder says: a palette image with a transparent colour.
for icon in "${icons[@]}"; do
  size=${icon#share/icons/hicolor/}
  size=${size%%x*}
  file "$root/$icon" | grep -q "PNG image data, $size x $size, 4-bit colormap" || fail "$(file "$root/$icon")"
  grep -q tRNS "$root/$icon" || fail "$icon has no transparent colour"
done
for program in "$root"/bin/*; do [[ -x $program ]] || fail "$program is not executable"; done
# Every program's completion is the one script, which bash reads without complaint.
for completion in "$root"/share/bash-completion/completions/*; do
  cmp -s "$completion" "$source/data/completion/tesserak.bash" || fail "$completion is not data/completion/tesserak.bash"
  [[ ! -x $completion ]] || fail "$completion is executable"
  bash -n "$completion" || fail "$completion: bash -n"
done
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
# The way out and back in: tes2ico, then png2tes on the Windows icon.
"$root/bin/tes2ico" "$source/data/icons/tesserak-32.tes" "$stage/icon.ico" --area 32x32 || fail "installed tes2ico"
file "$stage/icon.ico" | grep -q 'MS Windows icon resource - 6 icons, 32x32, 16 colors' || fail "tes2ico wrote $(file "$stage/icon.ico")"
"$root/bin/tes2ico" "$source/data/icons/tesserak-32.tes" "$stage/classic.ico" --area 32x32 --classic || fail "tes2ico --classic"
file "$stage/classic.ico" | grep -q 'MS Windows icon resource - 1 icon, 32x32, 16 colors' || fail "tes2ico --classic wrote $(file "$stage/classic.ico")"
"$root/bin/png2tes" "$stage/icon.ico" "$stage/back.TES" || fail "installed png2tes"
"$root/bin/png2tes" --version | grep -q '^png2tes (Tesserak) ' || fail "png2tes --version"

# Manual pages: well-formed man(7) without a single warning, and a NAME line
# that whatis and apropos read as "NAME - description" in plain ASCII.
for page in "$root"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -t -man -ww -z -K utf8 2>&1)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
  name=$(basename "$page" .1.gz)
  whatis=$(lexgrog "$page" | sed -n 's/^[^:]*: "\(.*\)"$/\1/p')
  # (An escape such as \(mu is dropped there and leaves two blanks.)
  [[ $whatis == "$name - "* && $whatis != *"  "* && $whatis != *'\'* ]] &&
    ! LC_ALL=C grep -q '[^ -~]' <<<"$whatis" || fail "$(basename "$page"): whatis reads '$whatis'"
done

# Each page's SEE ALSO names the other four programs.
programs=(ico2tes tes2png png2tes tes2ico)
[[ $with_editor == 1 ]] && programs+=(tesserak)
for page in "$root"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  see_also=$(zcat "$page" | sed -n '/^\.SH "SEE ALSO"/,/^\.SH/p')
  for other in ico2tes tes2png png2tes tes2ico tesserak; do
    [[ $other == "$name" ]] && continue
    grep -q "^\.BR $other (1)" <<<"$see_also" || fail "$name(1): SEE ALSO does not name $other(1)"
  done
done

# The installed documents link no missing file.
docs="$root/share/doc/tesserak"
for doc in "$docs"/*.md; do
  while read -r target; do
    [[ -e $docs/${target%%#*} ]] || fail "$(basename "$doc") links $target, which is not installed"
  done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/' | grep -v -e '^[a-z]*:' -e '^#')
done
zcat "$docs/changelog.gz" | head -1 | grep -q '^tesserak (' || fail "changelog.gz is not a Debian changelog"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$docs/copyright" ||
  fail "the copyright file is not machine-readable"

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
# Icon files show the file type's own icon first, the generic image icon after it.
icon=$(gio info -a standard::icon "$samples/UPPER.TES" | sed -n 's/.*standard::icon: //p')
[[ $icon == "image-x-tesserak-icon, image-x-generic"* ]] || fail "icon files get the icons '$icon'"

if [[ $with_editor == 1 ]]; then
  entry="$root/share/applications/tesserak.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  grep -qx "Exec=$prefix/libexec/tesserak/open %f" "$entry" || fail "the entry does not run the wrapper on the file"
  grep -qx 'MimeType=image/x-tesserak-icon;' "$entry" || fail "the entry does not name the icon file type"
  grep -qx 'Icon=tesserak' "$entry" || fail "the entry's icon"

  # AppStream: valid without errors or warnings (infos and hints are shown),
  # named as the desktop entry.
  metainfo="$root/share/metainfo/example.tesserak.tesserak.metainfo.xml"
  set +e
  report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)
  code=$?
  set -e
  echo "$report"
  [[ $code == 0 ]] && ! grep -q '^[EW]:' <<<"$report" || fail "appstreamcli validate"
  name=$(xmllint --xpath 'string(/component/name)' "$metainfo")
  grep -qx "Name=$name" "$entry" || fail "the desktop entry is not named '$name' as in the AppStream data"
  [[ $(xmllint --xpath 'string(/component/launchable)' "$metainfo") == tesserak.desktop ]] ||
    fail "the AppStream data does not launch the desktop entry"
fi
echo "install tree ok: ${#expected[@]} files"
