#!/usr/bin/env bash
# Builds zlib and libpng for WebAssembly from Debian's own source packages, for
# the tools inside the web edition. Usage: scripts/build-wasm-deps.sh PREFIX
# PREFIX gets include/ and lib/ (libz.a, libpng16.a); a finished build of the
# same versions is kept and not made again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "${1:?usage: build-wasm-deps.sh PREFIX}")

# The versions bookworm's main suite serves as source (its security suite's
# sources are not served here).
zlib_version=1:1.2.13.dfsg-1
png_version=1.6.39-2+deb12u5
stamp="$prefix/.built-$zlib_version-$png_version"
[[ -f "$stamp" ]] && exit 0

# emcc finds its acorn among Debian's node modules.
export NODE_PATH=/usr/share/nodejs
# Source packages come from a deb-src entry for bookworm main.
src_list=/etc/apt/sources.list.d/tesserak-bookworm-src.sources
if ! apt-cache showsrc zlib 2>/dev/null | grep -q "^Version: ${zlib_version#1:}"; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "build-wasm-deps.sh: needs a deb-src entry for bookworm main; as root, run it once to add $src_list" >&2
    exit 1
  fi
  cat >"$src_list" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -q
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tesserak-wasm-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt hands downloads to its own user
cd "$work"
apt-get source -q --download-only "zlib=$zlib_version" "libpng1.6=$png_version" >/dev/null
for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done
zlib_dir=$(find . -maxdepth 1 -type d -name 'zlib-*' | head -1)
png_dir=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)

rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$work/obj/z" "$work/obj/png"
flags=(-O2 -DNDEBUG)

# zlib: its library sources alone, as its own Makefile names them.
for c in adler32 crc32 deflate infback inffast inflate inftrees trees zutil compress uncompr \
         gzclose gzlib gzread gzwrite; do
  emcc "${flags[@]}" -DHAVE_UNISTD_H -c "$zlib_dir/$c.c" -o "obj/z/$c.o"
done
emar rcs "$prefix/lib/libz.a" obj/z/*.o
cp "$zlib_dir/zlib.h" "$zlib_dir/zconf.h" "$prefix/include/"

# libpng: the configuration its own build would generate, then its library
# sources (no tests, no tools, no hardware filters).
cp "$png_dir/scripts/pnglibconf.h.prebuilt" "$png_dir/pnglibconf.h"
for c in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio \
         pngwrite pngwtran pngwutil; do
  emcc "${flags[@]}" -DPNG_ARM_NEON_OPT=0 -DPNG_INTEL_SSE_OPT=0 -I"$prefix/include" -I"$png_dir" \
    -c "$png_dir/$c.c" -o "obj/png/$c.o"
done
emar rcs "$prefix/lib/libpng16.a" obj/png/*.o
cp "$png_dir/png.h" "$png_dir/pngconf.h" "$png_dir/pnglibconf.h" "$prefix/include/"
ln -s libpng16.a "$prefix/lib/libpng.a"
touch "$stamp"
echo "build-wasm-deps.sh: zlib $zlib_version and libpng $png_version in $prefix"
