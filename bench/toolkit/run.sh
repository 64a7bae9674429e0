#!/usr/bin/env bash
# The toolkit's window benchmarks under Xvfb (1600 x 1200, so the window is
# at 2x), printed as a table:
#   1. idle CPU of the demo (polls mouse and keyboard without pause), 10 s
#   2. CPU of the demo while the pointer moves over it at about 230 moves/s, 5 s
#   3. the exit fade's 1,024 calls of delay(1)
#   4. CPU and memory of one present at 2x; peak RSS of the demo
#   5. CPU of one present in full screen, sharp scaled: on this display
#      (1600 x 1200 from 3x) and on a 1366 x 768 one (1024 x 768 from 2x)
# Usage: bench/toolkit/run.sh [BUILD_DIR]   (default build/bench-window, built if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench-window}
"$root/scripts/deps.sh" bench
if [[ ! -x "$build/tools/toolkit_demo" || ! -x "$build/bench/toolkit/toolkit_bench" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target toolkit_demo toolkit_bench >/dev/null
fi
demo=$build/tools/toolkit_demo
bench=$build/bench/toolkit/toolkit_bench

source "$root/scripts/lib/xsession.sh"
demo_pid=""

start_xvfb

source "$root/bench/measure.sh"

"$demo" >"$work/out" 2>"$work/err" &
demo_pid=$!
for _ in $(seq 200); do grep -q '^ready$' "$work/out" && break; sleep 0.05; done
win=$(xdotool search --name '^Tesserak$' | head -1)
sleep 1  # let start-up settle

# 1. Idle, pointer over the window.
xdotool mousemove --window "$win" 640 480
sleep 0.5
t0=$(ticks "$demo_pid"); s0=$(now)
sleep 10
t1=$(ticks "$demo_pid"); s1=$(now)
idle=$(percent $((t1 - t0)) "$(seconds "$s0" "$s1")")

# 2. Pointer motion: one xdotool run of 1,150 moves 4 ms apart (xdotool adds its own time).
moves=()
for i in $(seq 0 1149); do
  moves+=(mousemove --window "$win" $((100 + (i * 7) % 1000)) $((100 + (i * 13) % 700)) sleep 0.0040)
done
t0=$(ticks "$demo_pid"); s0=$(now)
xdotool "${moves[@]}"
t1=$(ticks "$demo_pid"); s1=$(now)
move_s=$(seconds "$s0" "$s1")
motion=$(percent $((t1 - t0)) "$move_s")
rate=$(awk -v s="$move_s" 'BEGIN { printf "%.0f", 1150 / s }')

demo_peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$demo_pid/status")
kill "$demo_pid"; wait "$demo_pid" 2>/dev/null || true; demo_pid=""

# 3. The exit fade, three runs.
fades=()
for _ in 1 2 3; do fades+=("$("$bench" fade | awk '/^fade_wall/ { print $2 }')"); done

# 4. Presents.
"$bench" present 300 >"$work/present"
value() { awk -v k="$1" '$1 == k { print $2 }' "${2:-$work/present}"; }
# 5. Presents in full screen, sharp scaled, here and on a 1366 x 768 display.
"$bench" present 300 fullscreen >"$work/sharp"
display=$DISPLAY
start_xvfb 1366x768
"$bench" present 300 fullscreen >"$work/sharp-small"
kill "$xvfb_pid"
export DISPLAY=$display
sharp() { echo "$(value present_full_cpu "$work/$1") ms full, $(value present_small_cpu "$work/$1") ms small ($(value picture "$work/$1"))"; }

echo "| benchmark | goal | measured |"
echo "|---|---|---|"
echo "| 1. idle CPU of the demo, 10 s | <= 0.5% of one core | ${idle}% |"
echo "| 2. CPU while the pointer moves (${rate} moves/s, $(printf %.1f "$move_s") s) | <= 5% | ${motion}% |"
echo "| 3. exit fade, 1,024 x delay(1) | 1.024 s +- 2% | ${fades[0]} s, ${fades[1]} s, ${fades[2]} s |"
echo "| 4a. CPU of one full present at 2x (every pixel converted) | - | $(value present_full_cpu) ms |"
echo "| 4b. CPU of one small present at 2x (a 40 x 40 bar and the pointer) | - | $(value present_small_cpu) ms |"
echo "| 4c. memory of the backend: RSS before open, after open, after 600 presents | - | $(value rss_before_open), $(value rss_after_open), $(value rss_after_presents) MiB |"
echo "| 4d. peak RSS of the demo (VmHWM, after 1 and 2) | <= 20 MiB | ${demo_peak} MiB |"
echo "| 5a. CPU of one present in full screen on 1600 x 1200, sharp scaled: all pixels / a 40 x 40 bar and the pointer | - | $(sharp sharp) |"
echo "| 5b. the same on 1366 x 768 | - | $(sharp sharp-small) |"
echo
echo "window $(value window), display $DISPLAY; $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
