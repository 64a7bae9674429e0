#!/usr/bin/env bash
# tesserak side by side with the least an SDL2 program can do and with two
# pixel editors from Debian, on one Xvfb (1920 x 1080 x 24, the editor's window
# at 2x), and the editor's own figures against its goals. For each of
# tesserak, the SDL input floor (sdl_input_floor), GrafX2 and mtPaint: one
# warm-up start, then RUNS runs (default 3) that take the programs in turn.
# Each run starts the program and measures
#   - the window mapped after start (startup_probe launch: from just before
#     fork to the MapNotify of the program's window)
#   - idle CPU over 10 s, the pointer resting over the canvas
#   - CPU while one xdotool process moves the pointer 1,250 times along a
#     Lissajous figure over the canvas (about 232 moves/s)
#   - wake-ups per idle second: `strace -c -f` over 5 s of no input, the calls
#     of poll, ppoll, select, pselect6, epoll_wait, epoll_pwait,
#     clock_nanosleep and nanosleep, divided by 5
#   - system calls per pointer move: `strace -c -f` over 5 s of a second
#     motion run (so that strace's own cost stays out of the CPU figure),
#     divided by the moves sent meanwhile
#   - peak RSS (VmHWM) at the end
# CPU is the process's time on the CPU (every thread's /proc schedstat, in
# nanoseconds; clock ticks of /proc/PID/stat when a thread came or went)
# over the wall time, as a percentage of one core.
# Then, for tesserak only: start-up to the first full frame (startup_probe, 10
# starts), move to present and isolated click to present (editor_bench
# latency and clicks; clicks that change the icon, without and with recovery
# copies written meanwhile), and ico2tes against icotool -x and /bin/true
# (bench/converter/run.sh). Prints the side-by-side table (medians, and the
# ratios of tesserak to the floor and to the better peer), the spread of the
# runs, the goals with pass or fail, and where tesserak's system calls go.
# The raw figures and strace summaries stay in BUILD_DIR/bench/peers/last-run.
# Usage: bench/peers/run.sh [BUILD_DIR]   (default build/bench-window, built if needed)
#   RUNS=N   measured runs per program (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench-window}
runs=${RUNS:-3}
"$root/scripts/deps.sh" bench
targets=(tesserak editor_bench startup_probe sdl_input_floor ico2tes tes2png)
built=1
for target in "$build/bin/tesserak" "$build/bench/editor/editor_bench" "$build/bench/editor/startup_probe" \
  "$build/bench/peers/sdl_input_floor" "$build/bin/ico2tes" "$build/bin/tes2png"; do
  [[ -x "$target" ]] || built=0
done
if ((!built)); then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target "${targets[@]}" >/dev/null
fi
tesserak=$build/bin/tesserak
bench=$build/bench/editor/editor_bench
probe=$build/bench/editor/startup_probe
results=$build/bench/peers/last-run
rm -rf "$results"
mkdir -p "$results"
began=$SECONDS

source "$root/scripts/lib/xsession.sh"
pid=""
# The measured program is the child of its launcher, not of this script.
end_run() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
  xsession_end
}
trap end_run EXIT
start_xvfb 1920x1080
source "$root/bench/measure.sh"

# The programs, in the order each run takes them: the name their window's
# title holds, the command, its environment, and the canvas in window
# coordinates (centre x, y and half width, height of the figure).
programs=(tesserak floor grafx2 mtpaint)
declare -A title command environment canvas
title=([tesserak]=Tesserak [floor]="SDL input floor" [grafx2]=GrafX2 [mtpaint]=mtPaint)
command=([tesserak]=$tesserak [floor]=$build/bench/peers/sdl_input_floor [grafx2]=grafx2 [mtpaint]=mtpaint)
environment=([tesserak]="" [floor]="" [grafx2]="SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0" [mtpaint]="")
canvas=([tesserak]="560 460 190 190" [floor]="560 460 190 190" [grafx2]="320 180 280 150" [mtpaint]="351 230 240 120")
# A home of its own for each (GrafX2 keeps its settings in .config/grafx2),
# which is also the folder it runs in.
for p in "${programs[@]}"; do mkdir -p "$work/home/$p/.config"; done

# CPU so far of a process: "NANOSECONDS TICKS THREADS" (THREADS its thread ids).
cpu_sample() {
  local task ns=0 tids="" run rest
  for task in /proc/"$1"/task/*; do
    read -r run rest <"$task/schedstat" || return 1
    ns=$((ns + run))
    tids+=${task##*/},
  done
  echo "$ns $(ticks "$1") $tids"
}
# cpu_percent "SAMPLE0" "SAMPLE1" SECONDS
cpu_percent() {
  local ns0 t0 ids0 ns1 t1 ids1
  read -r ns0 t0 ids0 <<<"$1"
  read -r ns1 t1 ids1 <<<"$2"
  if [[ "$ids0" == "$ids1" ]]; then
    awk -v n=$((ns1 - ns0)) -v s="$3" 'BEGIN { printf "%.4f", n / 1e7 / s }'
  else
    percent $((t1 - t0)) "$3"
  fi
}

# The moves of one xdotool run: COUNT moves 4 ms apart along a 3:2 Lissajous
# figure, 1,250 moves to the whole figure.
moves_for() {  # PROGRAM WINDOW COUNT
  local cx cy ax ay
  read -r cx cy ax ay <<<"${canvas[$1]}"
  awk -v w="$2" -v n="$3" -v cx="$cx" -v cy="$cy" -v ax="$ax" -v ay="$ay" 'BEGIN {
    for (i = 0; i < n; i++) {
      t = 2 * 3.14159265358979 * i / 1250
      printf "mousemove\n--window\n%s\n%d\n%d\nsleep\n0.004\n", w, cx + ax * sin(3 * t), cy + ay * sin(2 * t)
    }
  }'
}

record() { echo "$1 $2 $3 $4" >>"$results/figures"; }  # PROGRAM RUN FIGURE VALUE

pixel() {  # WINDOW X Y: srgb(R,G,B)
  xwd -id "$1" -silent | /usr/bin/convert xwd:- -format "%[pixel:p{$2,$3}]" info:
}
splash_shown() { [[ "$(pixel "$1" 320 90)" == "srgb(255,255,255)" ]]; }
not() { ! "$@"; }

# Starts PROGRAM and waits for its window; sets pid, win, launcher, mapped.
launch() {
  local p=$1 run=$2 log=$results/$1.$2.launch
  # shellcheck disable=SC2086  # the environment is a list of words
  (cd "$work/home/$p" && exec env HOME="$work/home/$p" ${environment[$p]} "$probe" launch "${title[$p]}" -- "${command[$p]}") \
    >"$log" 2>"$results/$p.$run.stderr" &
  launcher=$!
  wait_for "the window of $p" grep -q '^pid ' "$log"
  read -r _ pid _ win _ mapped < <(grep '^pid ' "$log")
  # GrafX2 opens with its splash box over the canvas (its title bar white
  # where the canvas is black); a click closes it.
  if [[ "$p" == grafx2 ]]; then
    wait_for "GrafX2's splash box" splash_shown "$win"
    xdotool mousemove --window "$win" 320 240 sleep 0.2 mousedown 1 sleep 0.1 mouseup 1
    wait_for "GrafX2's splash box to close" not splash_shown "$win"
  fi
  sleep 1  # let start-up settle
}

stop() {
  local p=$1
  if [[ "$p" == grafx2 ]]; then
    kill -KILL "$pid"  # it does not end on SIGTERM
  else
    kill -TERM "$pid"
  fi
  wait "$launcher" || true
  pid=""
  # A GrafX2 that did not quit leaves its lock and a backup, and its next
  # start would offer to recover them.
  rm -f "$work/home/$p/.config/grafx2/gfx2.lck" "$work/home/$p/.config/grafx2/"*.bkp
  sleep 0.3
}

# strace -c of every thread for SECONDS: the summary goes to FILE.
strace_for() {  # SECONDS FILE
  timeout -s INT "$1" strace -c -f -p "$pid" -o "$2" 2>/dev/null || true
}

measure() {  # PROGRAM RUN
  local p=$1 run=$2 c0 c1 x0 x1 s0 s1 span moves strace_moves
  launch "$p" "$run"
  record "$p" "$run" mapped_ms "$mapped"
  read -r cx cy _ <<<"${canvas[$p]}"
  mapfile -t moves < <(moves_for "$p" "$win" 1250)
  mapfile -t strace_moves < <(moves_for "$p" "$win" 1500)
  xdotool mousemove --window "$win" "$cx" "$cy"
  sleep 0.5

  # Idle.
  c0=$(cpu_sample "$pid"); s0=$(now)
  sleep 10
  c1=$(cpu_sample "$pid"); s1=$(now)
  record "$p" "$run" idle_cpu "$(cpu_percent "$c0" "$c1" "$(seconds "$s0" "$s1")")"

  # Pointer motion; the X server's CPU is noted as well.
  c0=$(cpu_sample "$pid"); x0=$(cpu_sample "$xvfb_pid"); s0=$(now)
  xdotool "${moves[@]}"
  c1=$(cpu_sample "$pid"); x1=$(cpu_sample "$xvfb_pid"); s1=$(now)
  span=$(seconds "$s0" "$s1")
  record "$p" "$run" motion_cpu "$(cpu_percent "$c0" "$c1" "$span")"
  record "$p" "$run" xserver_motion_cpu "$(cpu_percent "$x0" "$x1" "$span")"
  record "$p" "$run" motion_rate "$(awk -v s="$span" 'BEGIN { printf "%.1f", 1250 / s }')"
  sleep 1

  # System calls: 5 s of no input, then 5 s inside a motion run of 1,500
  # moves that begins before and ends after it.
  strace_for 5 "$results/$p.$run.idle.strace"
  sleep 0.5
  s0=$(now)
  xdotool "${strace_moves[@]}" &
  local mover=$!
  sleep 0.3
  strace_for 5 "$results/$p.$run.motion.strace"
  wait "$mover"
  s1=$(now)
  record "$p" "$run" strace_rate "$(awk -v s="$(seconds "$s0" "$s1")" 'BEGIN { printf "%.1f", 1500 / s }')"

  record "$p" "$run" peak_rss_mib "$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
  stop "$p"
}

warm_up() {  # PROGRAM: a start, a little motion, an end; nothing is kept
  local p=$1
  launch "$p" 0
  mapfile -t moves < <(moves_for "$p" "$win" 200)
  xdotool "${moves[@]}"
  stop "$p"
}

echo "Warm-up, then $runs runs of ${programs[*]} in turn (about $((runs * 2)) minutes)..." >&2
for p in "${programs[@]}"; do warm_up "$p"; done
for ((run = 1; run <= runs; run++)); do
  for p in "${programs[@]}"; do
    echo "  run $run: $p" >&2
    measure "$p" "$run"
  done
done

# The editor's own figures.
echo "  tesserak: first full frame, move and click to present, ico2tes" >&2
# Pixels of the finished first picture, in window coordinates at 2x: the title
# bar (blue), the work panel and the file name field (light grey), the yellow
# swatch, the bottom bar (blue).
(cd "$work/home/tesserak" && HOME=$PWD "$probe" 10 1200,16,0000aa 350,250,aaaaaa 700,160,aaaaaa 946,650,ffff55 \
  1260,950,0000aa -- "$tesserak") >"$results/startup"
(cd "$work/home/tesserak" && HOME=$PWD "$bench" latency 600) >"$results/latency"
(cd "$work/home/tesserak" && HOME=$PWD "$bench" clicks 100) >"$results/clicks"
# Clicks that each give the icon a new back colour, without and with recovery
# copies being written meanwhile.
(cd "$work/home/tesserak" && HOME=$PWD "$bench" clicks 100 back) >"$results/clicks_back"
(cd "$work/home/tesserak" && HOME=$PWD "$bench" clicks 100 copies) >"$results/clicks_copies"
FIGURES=$results/converter ROWS_ONLY=1 "$root/bench/converter/run.sh" "$build" >/dev/null
elapsed=$((SECONDS - began))

versions() {
  local pkg
  for pkg in libsdl2-2.0-0 xvfb xdotool strace grafx2 mtpaint icoutils; do
    printf '%s %s, ' "$pkg" "$(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null || echo '?')"
  done
}
python3 "$root/bench/peers/report.py" "$results" "$runs" \
  "Machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); $(versions)display $DISPLAY; the whole run took ${elapsed} s."
