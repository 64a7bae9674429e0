#!/usr/bin/env bash
# Long fuzzing run of the libFuzzer targets (icon file parser, Windows
# icon decoder, the whole converter run, the whole tes2png run, png2tes's
# picture readers; or those named in FUZZ_TARGETS), each for FUZZ_SECONDS
# (default 600), all at once
# unless FUZZ_PARALLEL=0. Builds them with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, seeds them from the tests' fixtures, and
# prints one table: executions, speed, corpus growth and findings per target.
# Findings (crash-*, leak-*, timeout-*, oom-* inputs) stay in the work folder.
# Usage: [FUZZ_SECONDS=600] [FUZZ_PARALLEL=1] [FUZZ_TARGETS="tes2png ..."] bench/fuzz/run.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/fuzz}
work=${2:-$build/long-run}
seconds=${FUZZ_SECONDS:-600}
parallel=${FUZZ_PARALLEL:-1}
read -r -a targets <<<"${FUZZ_TARGETS:-icon_parser ico_decoder converter_run tes2png picture_reader}"
"$root/scripts/deps.sh" test

# The sanitizer flags of the test run, optimised, so that more inputs run.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSERAK_SANITIZE=ON -DTESSERAK_FUZZ=ON -DTESSERAK_TESTS=ON -DTESSERAK_BENCH=OFF -DTESSERAK_SDL=OFF >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" \
  --target fuzz_seed_writer "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p "$work"
"$build/tests/fuzz/fuzz_seed_writer" "$work/seeds"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/findings"
  # A run ends at its first finding; the next run goes on with the corpus
  # grown so far, until the time is used up.
  local deadline=$(( $(date +%s) + seconds )) round=0
  : >"$dir/log"
  while :; do
    local left=$(( deadline - $(date +%s) ))
    (( left > 0 )) || break
    round=$((round + 1))
    local before
    before=$(find "$dir/findings" -type f | wc -l)
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/" "$dir/corpus" "$work/seeds/$target/seeds" >"$dir/round$round.log" 2>&1 || true
    cat "$dir/round$round.log" >>"$dir/log"
    # A round that wrote no finding ended because the time ran out.
    (( $(find "$dir/findings" -type f | wc -l) > before )) || break
  done
  echo "$round" >"$dir/rounds"
}

if [[ "$parallel" == 1 ]]; then
  pids=()
  for t in "${targets[@]}"; do run_target "$t" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid"; done
else
  for t in "${targets[@]}"; do run_target "$t"; done
fi

echo "| fuzz target | time | executions | exec/s | corpus (seeds + new) | peak RSS | findings |"
echo "|---|---|---|---|---|---|---|"
for t in "${targets[@]}"; do
  dir=$work/$t
  # libFuzzer's final statistics, summed over the target's rounds.
  read -r execs newunits rss < <(awk '
    $1 == "stat::number_of_executed_units:" { e += $2 }
    $1 == "stat::new_units_added:" { n += $2 }
    $1 == "stat::peak_rss_mb:" { if ($2 + 0 > r) r = $2 + 0 }
    END { printf "%d %d %d\n", e, n, r }' "$dir/log")
  seeds=$(find "$work/seeds/$t/seeds" -type f | wc -l)
  findings=$(find "$dir/findings" -type f | wc -l)
  names=$(find "$dir/findings" -type f -printf '%f ' | sed 's/ $//')
  rate=$(awk -v e="$execs" -v s="$seconds" 'BEGIN { printf "%.0f", e / s }')
  echo "| fuzz_$t | ${seconds} s | $execs | $rate | $seeds + $newunits | $rss MiB | $findings${names:+ ($names)} |"
done
echo
echo "work folder $work; $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo); $(clang --version | head -1)"
