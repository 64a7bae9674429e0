#!/usr/bin/env bash
# Builds the Debian package from this build folder into a temporary folder and
# checks its name, its dependencies found by dpkg-shlibdeps and its contents.
# Usage: check_debian_package.sh BUILD_DIR WITH_EDITOR
set -euo pipefail
build=$1 with_editor=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/tesserak-deb-XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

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
wanted=(./usr/bin/ico2tes ./usr/bin/tes2png ./usr/bin/png2tes ./usr/bin/tes2ico ./usr/share/mime/packages/tesserak.xml
        ./usr/share/man/man1/tes2png.1.gz ./usr/share/man/man1/png2tes.1.gz ./usr/share/man/man1/tes2ico.1.gz)
if [[ $with_editor == 1 ]]; then
  [[ $depends == *"libsdl2-2.0-0 "* ]] || fail "Depends lacks libsdl2: $depends"
  grep -qE "(^|, )libx11-6( |,|$)" <<<"$depends" || fail "Depends lacks libx11: $depends"
  wanted+=(./usr/bin/tesserak ./usr/share/applications/tesserak.desktop
           ./usr/share/icons/hicolor/48x48/apps/tesserak.png ./usr/share/man/man1/tesserak.1.gz)
fi
for file in "${wanted[@]}"; do grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"; done
grep -q ' ./usr/local' <<<"$contents" && fail "the package installs into /usr/local"
echo "package ok: $(basename "$deb"), Depends: $depends"
