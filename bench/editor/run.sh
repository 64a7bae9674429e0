#!/usr/bin/env bash
# The editor's benchmarks under Xvfb (1600 x 1200, so the window is at 2x) with
# the real SDL backend, and the converters', printed as one table:
#   1. idle CPU of tesserak with its window open, 10 s
#   2. CPU of tesserak while the pointer moves over the grid without a button,
#      and while it paints with a drag, each 5 s at about 230 moves/s (xdotool);
#      then its wake-ups while idle with the painting unsaved
#   3. input-to-screen latency over a drag of 600 moves (editor_bench latency)
#   4. wall times of the exit fade, a message box left alone and a press
#      animation against their nominal durations (editor_bench timing, 3 runs)
#   5. start-up to the window mapped and to the first full frame, median of 10
#      runs (startup_probe), and where the time goes inside the process
#      (editor_bench startup); peak memory of tesserak after 1 and 2
#   6. ico2tes and tes2png against icotool -x and convert (bench/converter/run.sh)
# Usage: bench/editor/run.sh [BUILD_DIR]   (default build/bench-window, built if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench-window}
"$root/scripts/deps.sh" bench
targets=(tesserak editor_bench startup_probe sdl_floor ico2tes tes2png)
if [[ ! -x "$build/bin/tesserak" || ! -x "$build/bench/editor/editor_bench" || ! -x "$build/bench/editor/startup_probe" ||
      ! -x "$build/bench/editor/sdl_floor" ||
      ! -x "$build/bin/ico2tes" || ! -x "$build/bin/tes2png" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target "${targets[@]}" >/dev/null
fi
tesserak=$build/bin/tesserak
bench=$build/bench/editor/editor_bench
probe=$build/bench/editor/startup_probe

source "$root/scripts/lib/xsession.sh"
editor_pid=""
# Recovery copies in a folder of the run's own, away from the user's.
export XDG_STATE_HOME=$work/state

start_xvfb

source "$root/bench/measure.sh"

"$tesserak" >"$work/out" 2>"$work/err" &
editor_pid=$!
win=""
for _ in $(seq 200); do
  win=$(xdotool search --name '^Tesserak$' 2>/dev/null | head -1) && [[ -n "$win" ]] && break
  sleep 0.05
done
[[ -n "$win" ]] || { echo "tesserak did not open its window" >&2; exit 1; }
sleep 1  # let start-up settle

# 1. Idle, the pointer over the work panel.
xdotool mousemove --window "$win" 640 500
sleep 0.5
t0=$(ticks "$editor_pid"); s0=$(now)
sleep 10
t1=$(ticks "$editor_pid"); s1=$(now)
idle=$(percent $((t1 - t0)) "$(seconds "$s0" "$s1")")

# 2. 1,150 moves 4 ms apart over the grid (screen x 180-380, y 130-330; the
#    window shows it at 2x), in one xdotool run (it adds its own time).
moves=()
for i in $(seq 0 1149); do
  moves+=(mousemove --window "$win" $((2 * (181 + (i * 7) % 199))) $((2 * (131 + (i * 13) % 199))) sleep 0.0040)
done
timed_moves() {  # prints "cpu% rate seconds"
  local t0 s0 t1 s1 span
  t0=$(ticks "$editor_pid"); s0=$(now)
  xdotool "$@"
  t1=$(ticks "$editor_pid"); s1=$(now)
  span=$(seconds "$s0" "$s1")
  echo "$(percent $((t1 - t0)) "$span") $(awk -v s="$span" 'BEGIN { printf "%.0f %.1f", 1150 / s, s }')"
}
read -r motion motion_rate motion_s < <(timed_moves "${moves[@]}")
# Painting: the same moves with the left button held (the press and release
# land on the grid, so the click runs no command).
xdotool mousemove --window "$win" 362 262
sleep 0.2
read -r paint paint_rate paint_s < <(timed_moves mousedown 1 "${moves[@]}" mouseup 1)
sleep 0.3

# 2c. Idle with the painting unsaved: its recovery copy is written within a
#     second, how that went is looked at a second later, then nothing wakes
#     the editor.
sleep 3
copies=$(compgen -G "$XDG_STATE_HOME/tesserak/icon-*.TES" | wc -l || true)
timeout -s INT 5 strace -c -f -p "$editor_pid" -o "$work/idle_unsaved.strace" 2>/dev/null || true
idle_wakeups=$(awk '$NF ~ /^(poll|ppoll|select|_newselect|pselect6|epoll_wait|epoll_pwait|epoll_pwait2|clock_nanosleep|nanosleep)$/ { n += $4 }
  END { printf "%.1f", n / 5 }' "$work/idle_unsaved.strace")

peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$editor_pid/status")
# Leave without saving: Esc, then No to the save question.
xdotool key Escape
sleep 0.5
xdotool key n
editor_rc=""
for _ in $(seq 100); do
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$editor_pid" 2>/dev/null; then
  kill "$editor_pid"
fi
wait "$editor_pid" && editor_rc=0 || editor_rc=$?
editor_pid=""

# 3. Latency.
"$bench" latency 600 >"$work/latency"
lat() { awk -v k="$1" '$1 == k { print $2 }' "$work/latency"; }

# 4. Timing fidelity, three runs.
for run in 1 2 3; do "$bench" timing >"$work/timing$run"; done
timing() { for run in 1 2 3; do awk -v k="$1" '$1 == k { printf "%s ", $2 }' "$work/timing$run"; done; }
worst() {  # the largest deviation from the nominal duration, in percent
  for run in 1 2 3; do awk -v k="$1" '$1 == k { print $2 }' "$work/timing$run"; done |
    awk -v n="$2" '{ d = ($1 - n) / n * 100; if (d < 0) d = -d; if (d > m) m = d } END { printf "%.1f", m }'
}

# 5. Start-up: pixels of the finished first picture, in window coordinates at
#    2x: the title bar (blue), the work panel and the file name field (light
#    grey), the yellow swatch, the bottom bar (blue).
"$probe" 10 1200,16,0000aa 350,250,aaaaaa 700,160,aaaaaa 946,650,ffff55 1260,950,0000aa -- "$tesserak" >"$work/startup"
start() { awk -v k="$1" '$1 == k { print $2 }' "$work/startup"; }
# Inside the process, median of 5: SDL's start and the window, then our part.
for run in 1 2 3 4 5; do sleep 0.3; "$bench" startup; done >"$work/inside"
hyperfine -N --style none --warmup 10 --runs 100 --export-json "$work/floor.json" "$build/bench/editor/sdl_floor" >/dev/null 2>&1
floor=$(python3 -c 'import json, statistics, sys
times = json.load(open(sys.argv[1]))["results"][0]["times"]
print("%.1f" % (statistics.median(times) * 1000))' "$work/floor.json")
inside() { awk -v k="$1" '$1 == k { print $2 }' "$work/inside" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| benchmark | goal | measured |"
echo "|---|---|---|"
echo "| 1. idle CPU of tesserak, window open, 10 s | <= 0.5% of one core | ${idle}% |"
echo "| 2a. CPU while the pointer moves over the grid, no button (${motion_rate} moves/s, ${motion_s} s) | <= 5% | ${motion}% |"
echo "| 2b. CPU while painting with a drag (${paint_rate} moves/s, ${paint_s} s) | <= 5% | ${paint}% |"
echo "| 2c. wake-ups per idle second after the painting, unsaved (recovery copies kept: ${copies}), strace 5 s | 0 | ${idle_wakeups} |"
echo "| 3a. move reaching the backend to the first present showing its cell painted, p50 / p99 / max ($(lat events_measured) of $(lat events) moves, $(lat drag_rate) moves/s) | p99 <= 16.7 ms | $(lat paint_p50) / $(lat paint_p99) / $(lat paint_max) ms |"
echo "| 3b. the same from the move's sending (XTest), p50 / p99 / max | - | $(lat sent_to_paint_p50) / $(lat sent_to_paint_p99) / $(lat sent_to_paint_max) ms |"
echo "| 4a. exit fade, 1,024 x delay(1): 1.024 s | +- 5% | $(timing exit_fade)s (worst $(worst exit_fade 1.024)%) |"
echo "| 4b. message box left alone, 33 x 100 ms: 3.3 s | +- 5% | $(timing message_box)s (worst $(worst message_box 3.3)%) |"
echo "| 4c. press animation of a toolbar button: 333 ms | +- 5% | $(timing press_animation)s (worst $(worst press_animation 0.333)%) |"
echo "| 5a. start-up to the window mapped, median of 10 | - | $(start mapped_median) ms |"
echo "| 5b. start-up to the first full frame, median of 10 | <= 40 ms | $(start frame_median) ms |"
echo "| 5c. inside the process (median of 5): main to opening the display; SDL's start and the window; drawing the editor; presenting the full frame | - | $(inside main_to_open) + $(inside open) + $(inside drawing) + $(inside full_frame_present) ms |"
echo "| 5d. a program that only loads SDL2 and its libraries, median of 100 | - | ${floor} ms |"
echo "| 5e. peak RSS of tesserak (VmHWM, after 1 and 2) | <= 20 MiB | ${peak} MiB |"
ROWS_ONLY=1 "$root/bench/converter/run.sh" "$build"
echo
echo "tesserak exit code after Esc and No: ${editor_rc}; display $DISPLAY; $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
