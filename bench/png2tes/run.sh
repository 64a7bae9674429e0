#!/usr/bin/env bash
# png2tes on inputs made to cost time and memory, each within the documented
# limits or just past them: elapsed time and peak memory of one run each
# (goals: at most 2 s and 64 MiB), as markdown table rows.
# Usage: bench/png2tes/run.sh [BUILD_DIR]
#   BUILD_DIR holds bin/png2tes (built if missing; default build/bench, a
#   release build without the window programs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/deps.sh" bench >/dev/null
build=${1:-$root/build/bench}
png2tes=$build/bin/png2tes
if [[ ! -x "$png2tes" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSERAK_TESTS=OFF -DTESSERAK_BENCH=OFF \
    -DTESSERAK_SDL=OFF >/dev/null
  cmake --build "$build" --target png2tes -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/png2tes-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The inputs, written by zlib in Python: pictures of up to 16384 x 16384
# pixels take a few seconds to make.
python3 - "$work" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
def chunk(kind, data, length=None):
    told = len(data) if length is None else length
    return struct.pack(">I", told) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
SIGNATURE = b"\x89PNG\r\n\x1a\n"
def header(w, h, depth, kind, interlaced=0):
    return SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, kind, 0, 0, interlaced))
def rows(w, h, row):  # the same row h times, each with filter 0
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(b"\0" + row) for _ in range(h)) + packer.flush()
    return chunk(b"IDAT", data)
def passes(w, row_bytes):  # Adam7: (pass width, pass height) of a w x w picture
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        pw, ph = (w - x0 + dx - 1) // dx, (w - y0 + dy - 1) // dy
        if pw > 0 and ph > 0:
            yield b"\0" * (1 + row_bytes(pw)), ph
def interlaced_rows(w, row_bytes):
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for row, count in passes(w, row_bytes) for _ in range(count)) + packer.flush()
    return chunk(b"IDAT", data)
def write(name, data):
    open(f"{out}/{name}", "wb").write(data)
end = chunk(b"IEND", b"")
tiny = header(8, 8, 8, 0) + rows(8, 8, b"\x80" * 8)
text = zlib.compress(b"a" * 7_800_000, 9)
ztxt = chunk(b"zTXt", b"Comment\0\0" + text)
itxt = chunk(b"iTXt", b"Comment\0\1\0\0\0" + text)
write("ztxt.png", tiny[:33] + ztxt * 1000 + tiny[33:] + end)
png = tiny[:33] + itxt * 1000 + tiny[33:] + end
write("itxt.ico", struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 8, 8, 0, 0, 1, 32, len(png), 22) + png)
write("claims.png", header(1, 1, 8, 0) + struct.pack(">I", 0x7FFFFFFF) + b"tEXt")
write("declared.png", header(16384, 16384, 8, 0) + chunk(b"IDAT", zlib.compress(b"")) + end)
write("one-bit.png", header(16384, 16384, 1, 0) + rows(16384, 16384, b"\0" * 2048) + end)
write("grey-stripes.png", header(16384, 16384, 8, 0) + rows(16384, 16384, b"\0\xff" * 8192) + end)
write("grey-alpha.png", header(11585, 11585, 8, 4) + rows(11585, 11585, b"\0\xff\xff\x80" * 5792 + b"\7\xc8") + end)
write("rgba16.png", header(5792, 5792, 16, 6) + rows(5792, 5792, bytes(range(256)) * 181) + end)
write("interlaced.png", header(2896, 2896, 16, 6, 1) + interlaced_rows(2896, lambda n: 8 * n) + end)
write("interlaced-large.png", header(16384, 16384, 16, 6, 1) + chunk(b"IDAT", zlib.compress(b"")) + end)
# The standard Windows palette, each pixel unlike the last: every pixel named by index.
windows = bytes.fromhex("000000800000008000808000000080800080008080c0c0c0808080ff000000ff00ffff000000ffff00ff00ffffffffff")
write("windows-palette.png", header(16384, 16384, 4, 3) + chunk(b"PLTE", windows) +
      rows(16384, 16384, bytes.fromhex("0123456789abcdef") * 1024) + end)
chunks = chunk(b"tEXt", b"")
write("tiny-chunks.png", tiny[:33] + chunks * ((64 * 1024 * 1024 - 200) // len(chunks)) + tiny[33:] + end)
# A 1-bit bitmap of 16383 x 16383 pixels with its AND mask: 64 MiB.
side = 16383
stride = (side + 31) // 32 * 4
bitmap = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 1, 0, 0, 0, 0, 0, 0) + b"\0\0\0\0\xff\xff\xff\0"
with open(f"{out}/bitmap.ico", "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 1, len(bitmap) + 2 * stride * side, 22))
    f.write(bitmap)
    for row in (b"\x55" * stride, b"\x0f" * stride):
        f.write(row * side)
PY

echo "| png2tes on | exit | goal | time (s) | peak memory (MiB) |"
echo "|---|---|---|---|---|"
run() {  # run LABEL FILE [OPTIONS...]
  local label=$1 file=$2
  shift 2
  local code=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$png2tes" "$work/$file" "$work/out.TES" --force "$@" 2>/dev/null || code=$?
  read -r seconds kib < <(tail -n 1 "$work/time")
  awk -v l="$label" -v c="$code" -v s="$seconds" -v k="$kib" \
    'BEGIN { ok = (s <= 2 && k <= 64 * 1024) ? "met" : "NOT MET"; printf "| %s | %d | 2 s, 64 MiB: %s | %.2f | %.1f |\n", l, c, ok, s, k / 1024 }'
}
run "1,000 zTXt chunks, each 7.8 MB unpacked" ztxt.png
run "an icon file's PNG with 1,000 such iTXt chunks" itxt.ico
run "41 bytes: a tEXt chunk claiming 2 GiB" claims.png
run "--fit: 16384 x 16384 declared, no pixel data" declared.png --fit
run "--fit: 16384 x 16384 at 1 bit (32 KB)" one-bit.png --fit
run "--fit: 16384 x 16384 grey, every pixel unlike the last" grey-stripes.png --fit
run "--fit: 16384 x 16384 in the standard Windows palette, pixels unlike their neighbours" windows-palette.png --fit
run "--fit: 11585 x 11585 grey and alpha (256 MiB of pixel data)" grey-alpha.png --fit
run "--fit: 5792 x 5792 16-bit RGBA (256 MiB of pixel data)" rgba16.png --fit
run "--fit: 2896 x 2896 16-bit RGBA interlaced (8 Mi pixels)" interlaced.png --fit
run "--fit: 16384 x 16384 16-bit interlaced (refused)" interlaced-large.png --fit
run "5.6 million empty tEXt chunks (64 MiB)" tiny-chunks.png
run "--fit: an icon file's 16383 x 16383 1-bit bitmap (64 MiB)" bitmap.ico --fit
