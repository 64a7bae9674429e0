# Sourced by the window benchmarks: CPU time of a process and wall-clock time.
#   ticks PID        user + system CPU of the process so far, in clock ticks
#   percent T S      T ticks over S seconds as a percentage of one core
#   now              wall-clock seconds, with nanoseconds
#   seconds A B      B - A
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v s="$2" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
