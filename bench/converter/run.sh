#!/usr/bin/env bash
# Whole-process times of the converters on one 32 x 32 256-colour icon:
# ico2tes against `icotool -x`, and tes2png (on the icon file ico2tes wrote)
# against ImageMagick's `convert` (on the same Windows icon), each as the ratio
# of the median times over several rounds that take the programs in turn.
# An empty process is timed alongside as the floor of every figure.
# Prints markdown table rows (with a header unless ROWS_ONLY=1); with FIGURES=FILE
# it also adds a line "PLACE ICO2TES ICOTOOL TES2PNG CONVERT EMPTY" (medians in
# ms) to FILE for each place.
# Usage: bench/converter/run.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR holds bin/ico2tes and bin/tes2png (built if missing;
#   default build/bench, a release build without the window programs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/deps.sh" bench >/dev/null
build=${1:-$root/build/bench}
rounds=${2:-5}
ico2tes=$build/bin/ico2tes
tes2png=$build/bin/tes2png
if [[ ! -x "$ico2tes" || ! -x "$tes2png" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSERAK_TESTS=OFF -DTESSERAK_BENCH=OFF \
    -DTESSERAK_SDL=OFF >/dev/null
  cmake --build "$build" --target ico2tes tes2png -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null
fi
convert=/usr/bin/convert  # by its full path: another convert may come first on PATH

# Where the files go: a folder on disk (beside the build), where the safe
# writer's fsync reaches the device, and one in memory (/dev/shm), where it
# costs nothing and only the programs' own work is compared.
places=("disk:$root/build")
[[ -d /dev/shm && -w /dev/shm ]] && places+=("memory:/dev/shm")
dirs=()
trap 'rm -rf "${dirs[@]}"' EXIT

if [[ "${ROWS_ONLY:-0}" != 1 ]]; then
  echo "| benchmark | goal | measured |"
  echo "|---|---|---|"
fi
for place in "${places[@]}"; do
  label=${place%%:*}
  work=$(mktemp -d "${place#*:}/converter-bench-XXXXXX")
  dirs+=("$work")
  # A 32 x 32 icon at 8 bits: 256-entry palette, padded rows, AND mask.
  python3 - "$work/icon.ico" <<'PY'
import struct, sys
w = h = 32
palette = b''.join(struct.pack('<4B', (i * 13) % 256, (i * 7) % 256, i, 0) for i in range(256))
pixels = bytes((x * 5 + y * 11) % 256 for y in range(h) for x in range(w))
mask = bytes(4 * h)
bitmap = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 8, 0, len(pixels) + len(mask), 0, 0, 0, 0) + palette + pixels + mask
header = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 8, len(bitmap), 22)
open(sys.argv[1], 'wb').write(header + bitmap)
PY
  # Each must succeed once: a failing run would be timed too.
  "$ico2tes" "$work/icon.ico" >/dev/null
  "$tes2png" "$work/icon.TES" "$work/ours.png"
  icotool -x -o "$work/icotool.png" "$work/icon.ico"
  "$convert" "$work/icon.ico" "$work/convert.png"
  for ((round = 1; round <= rounds; round++)); do
    hyperfine -N --style none --warmup 20 --runs 200 --export-json "$work/round$round.json" \
      "$ico2tes $work/icon.ico" "icotool -x -o $work/icotool.png $work/icon.ico" \
      "$tes2png $work/icon.TES $work/ours.png" "$convert $work/icon.ico $work/convert.png" \
      "/bin/true" >/dev/null 2>&1
  done
  python3 - "$work" "$rounds" "$label" "${FIGURES:-}" <<'PY'
import json, statistics, sys
work, rounds, label, figures = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
times = {i: [] for i in range(5)}
for r in range(1, rounds + 1):
    for i, result in enumerate(json.load(open(f"{work}/round{r}.json"))["results"]):
        times[i] += result["times"]
ico2tes, icotool, tes2png, convert, empty = (statistics.median(times[i]) * 1000 for i in range(5))
n = len(times[0])
print(f"| 6a. ico2tes / icotool -x, files on {label} ({n} runs each) | <= 0.50 | "
      f"{ico2tes / icotool:.2f} ({ico2tes:.2f} ms / {icotool:.2f} ms) |")
print(f"| 6b. tes2png / convert, files on {label} | - | "
      f"{tes2png / convert:.2f} ({tes2png:.2f} ms / {convert:.2f} ms) |")
print(f"| 6c. an empty process (/bin/true), {label} | - | {empty:.2f} ms |")
if figures:
    with open(figures, "a") as f:
        print(label, *(f"{t:.4f}" for t in (ico2tes, icotool, tes2png, convert, empty)), file=f)
PY
done
