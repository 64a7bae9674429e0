#!/usr/bin/env bash
# Many files in one run: 2,000 icons through png2tes, tes2png and tes2ico in
# one run each, against a shell loop of one run a file, and ImageMagick's
# mogrify -format png on the same 2,000 PNG images; each also with its
# outputs on tmpfs (/dev/shm), where a sync costs nothing, to show what the
# syncs cost. Mean of hyperfine's runs, as markdown table rows: seconds and
# files a second (goal: one run at least 10 x the loop's rate, and ahead of
# mogrify).
# Usage: bench/tools/batch.sh [BUILD_DIR [FILES]]
#   BUILD_DIR holds the tools (built if missing; default build/bench, a
#   release build without the window programs); FILES defaults to 2000
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/deps.sh" bench >/dev/null
build=$(realpath -m "${1:-$root/build/bench}")  # the commands run in other folders
files=${2:-2000}
if [[ ! -x "$build/bin/png2tes" || ! -x "$build/bin/tes2png" || ! -x "$build/bin/tes2ico" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSERAK_TESTS=OFF -DTESSERAK_BENCH=OFF \
    -DTESSERAK_SDL=OFF >/dev/null
  cmake --build "$build" --target png2tes tes2png tes2ico -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null
fi
png2tes=$build/bin/png2tes tes2png=$build/bin/tes2png tes2ico=$build/bin/tes2ico
disk=$(mktemp -d "${TMPDIR:-/tmp}/tools-batch-XXXXXX")
shm=$(mktemp -d /dev/shm/tools-batch-XXXXXX)
trap 'rm -rf "$disk" "$shm"' EXIT

# Icons of random cells: 40 x 40 PNG images of the 16 colours, each unlike
# the others, made into icon files by one png2tes run.
python3 - "$disk/png" "$files" <<'PY'
import os, random, struct, sys, zlib
out, count = sys.argv[1], int(sys.argv[2])
os.makedirs(out)
colours = [(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,85,0),(170,170,170),
           (85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),(255,85,255),(255,255,85),(255,255,255)]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
random.seed(23)
for i in range(count):
    rows = b"".join(b"\0" + bytes(c for _ in range(40) for c in colours[random.randrange(16)]) for _ in range(40))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 40, 40, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
    open(f"{out}/icon{i:05d}.png", "wb").write(png)
PY
mkdir "$disk/tes"
"$png2tes" -o "$disk/tes" "$disk"/png/*.png
cp -r "$disk/png" "$disk/tes" "$shm/"

# measure LABEL FOLDER COMMAND: the mean seconds of COMMAND run in FOLDER,
# its output folder "out" made empty before each run.
measure() {
  local label=$1 folder=$2 command=$3
  hyperfine --runs 3 --warmup 1 --style none --export-json "$disk/result.json" \
    --prepare "rm -rf '$folder/out' && mkdir '$folder/out'" "cd '$folder' && $command" >/dev/null
  local mean
  mean=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$disk/result.json")
  awk -v l="$label" -v m="$mean" -v n="$files" 'BEGIN { printf "| %s | %.3f | %.0f |\n", l, m, n / m }'
  echo "$label $mean" >>"$disk/means"
}
loop() {  # loop PROGRAM EXTENSION: one run a file
  echo "for f in $2/*; do '$1' -o out \"\$f\" || exit; done"
}

echo "| $files icons | seconds | files a second |"
echo "|---|---|---|"
for where in disk shm; do
  folder=${!where}
  place=$([[ $where == disk ]] && echo "ext4" || echo "tmpfs")
  measure "png2tes, one run ($place)" "$folder" "'$png2tes' -o out png/*.png"
  measure "png2tes, a loop of runs ($place)" "$folder" "$(loop "$png2tes" png)"
  measure "mogrify -format png ($place)" "$folder" "mogrify -path out -format png png/*.png"
  measure "tes2png, one run ($place)" "$folder" "'$tes2png' -o out tes/*.TES"
  measure "tes2png, a loop of runs ($place)" "$folder" "$(loop "$tes2png" tes)"
  measure "tes2ico, one run ($place)" "$folder" "'$tes2ico' -o out tes/*.TES"
  measure "tes2ico, a loop of runs ($place)" "$folder" "$(loop "$tes2ico" tes)"
done
echo
python3 - "$disk/means" <<'PY'
import sys
means = {}
for line in open(sys.argv[1]):
    label, mean = line.rsplit(" ", 1)
    means[label] = float(mean)
for place in ("ext4", "tmpfs"):
    for tool in ("png2tes", "tes2png", "tes2ico"):
        one, loop = means[f"{tool}, one run ({place})"], means[f"{tool}, a loop of runs ({place})"]
        print(f"- {tool} on {place}: one run {loop / one:.1f} x the loop's rate (goal: 10 x)"
              + (f"; {means[f'mogrify -format png ({place})'] / one:.1f} x mogrify's" if tool == "png2tes" else ""))
PY
