#!/usr/bin/env bash
# Builds the Debian package from this build folder into a temporary folder and
# checks its name, its dependencies found by dpkg-shlibdeps, its contents, its
# changelog, and that lintian finds no error and no warning in it (the whole
# lintian report, infos and pedantic hints too, is printed).
# Usage: check_debian_package.sh BUILD_DIR WITH_EDITOR
set -euo pipefail
build=$1 with_editor=$2
. "$(dirname "$0")/lib.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/tesserak-deb-XXXXXX")
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/tesserak_*.deb)
[[ -f ${debs[0]} ]] || fail "no tesserak_*.deb in $(ls "$out")"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == tesserak ]] || fail "package name"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no maintainer"
[[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "no description"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libpng16-16; do [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"; done
contents=$(dpkg-deb -c "$deb")
doc=./usr/share/doc/tesserak
wanted=(./usr/bin/ico2tes ./usr/bin/tes2png ./usr/bin/png2tes ./usr/bin/tes2ico ./usr/share/mime/packages/tesserak.xml
        ./usr/share/man/man1/tes2png.1.gz ./usr/share/man/man1/png2tes.1.gz ./usr/share/man/man1/tes2ico.1.gz
        ./usr/share/thumbnailers/tesserak.thumbnailer $doc/copyright $doc/changelog.gz $doc/README.md
        $doc/screenshots/editor.png ./usr/share/bash-completion/completions/ico2tes
        ./usr/share/bash-completion/completions/tes2png ./usr/share/bash-completion/completions/png2tes
        ./usr/share/bash-completion/completions/tes2ico)
for size in "${icon_sizes[@]}"; do wanted+=("./usr/share/icons/hicolor/${size}x${size}/mimetypes/image-x-tesserak-icon.png"); done
if [[ $with_editor == 1 ]]; then
  [[ $depends == *"libsdl2-2.0-0 "* ]] || fail "Depends lacks libsdl2: $depends"
  grep -qE "(^|, )libx11-6( |,|$)" <<<"$depends" || fail "Depends lacks libx11: $depends"
  wanted+=(./usr/bin/tesserak ./usr/share/applications/tesserak.desktop ./usr/libexec/tesserak/open
           ./usr/share/metainfo/example.tesserak.tesserak.metainfo.xml ./usr/share/man/man1/tesserak.1.gz
           ./usr/share/bash-completion/completions/tesserak)
  for size in "${icon_sizes[@]}"; do wanted+=("./usr/share/icons/hicolor/${size}x${size}/apps/tesserak.png"); done
fi
for file in "${wanted[@]}"; do grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"; done
grep -q ' ./usr/local' <<<"$contents" && fail "the package installs into /usr/local"

# The changelog's newest entry is this version.
mkdir "$out/tree"
dpkg-deb -x "$deb" "$out/tree"
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$out/tree/$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)
[[ $changelog_version == "$version" ]] || fail "the changelog is at $changelog_version, the package at $version"
if [[ $with_editor == 1 ]]; then
  grep -qx 'Exec=/usr/libexec/tesserak/open %f' "$out/tree/usr/share/applications/tesserak.desktop" ||
    fail "the package's desktop entry does not run /usr/libexec/tesserak/open"
fi

lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' ||
  fail "lintian"
echo "package ok: $(basename "$deb"), Depends: $depends"
