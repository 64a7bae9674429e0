#!/usr/bin/env bash
# Whole-process time of one conversion of a 32 x 32 256-colour icon by ico2tes,
# against `icotool -x` on the same file: the ratio of the median times over
# several rounds that take the two programs in turn.
# Usage: bench/converter/run.sh [path to ico2tes] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/deps.sh" bench
ico2tes=${1:-}
rounds=${2:-5}
if [[ -z "$ico2tes" ]]; then
  cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DTESSERAK_TESTS=OFF -DTESSERAK_BENCH=OFF \
    -DTESSERAK_SDL=OFF >/dev/null
  cmake --build "$root/build/bench" --target ico2tes -j"$(nproc)" >/dev/null
  ico2tes="$root/build/bench/converter/ico2tes"
fi

# Where the files go: a folder on disk (beside the build), where the safe
# writer's fsync reaches the device, and one in memory (/dev/shm), where it
# costs nothing and only the programs' own work is compared.
places=("disk:$root/build")
[[ -d /dev/shm && -w /dev/shm ]] && places+=("memory:/dev/shm")
dirs=()
trap 'rm -rf "${dirs[@]}"' EXIT

for place in "${places[@]}"; do
  label=${place%%:*}
  work=$(mktemp -d "${place#*:}/ico2tes-bench-XXXXXX")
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
  "$ico2tes" "$work/icon.ico" >/dev/null  # must convert: a failing run would be timed too
  for ((round = 1; round <= rounds; round++)); do
    hyperfine -N --style none --warmup 20 --runs 200 --export-json "$work/round$round.json" \
      "$ico2tes $work/icon.ico" "icotool -x -o $work/icon.png $work/icon.ico" >/dev/null 2>&1
  done
  python3 - "$work" "$rounds" "$label" <<'PY'
import json, statistics, sys
work, rounds, label = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = {0: [], 1: []}
for r in range(1, rounds + 1):
    for i, result in enumerate(json.load(open(f"{work}/round{r}.json"))["results"]):
        times[i] += result["times"]
ours, theirs = (statistics.median(times[i]) * 1000 for i in (0, 1))
print(f"{label}: ico2tes median {ours:.3f} ms, icotool -x median {theirs:.3f} ms "
      f"({len(times[0])} runs each): ratio {ours / theirs:.2f} (goal: at most 0.50)")
PY
done
