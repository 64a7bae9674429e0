# Sourced by the window tests and benchmarks: a work folder and a private Xvfb
# display, both gone when the script exits, and waiting for conditions.
#   start_xvfb [WxH]         Xvfb (default 1600x1200) on a display number it
#                            picks itself; exports DISPLAY, sets xvfb_pid
#   wait_for WHAT COMMAND... runs COMMAND every 20 ms until it succeeds; after
#                            $timeout_s seconds (default 15) calls fail
# Every program the script left running in the background is ended at exit.

work=$(mktemp -d)

xsession_end() {
  local pids
  pids=$(jobs -p)
  [[ -n "$pids" ]] && kill $pids 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap xsession_end EXIT

# Scripts define their own, with more to say; this one is the fallback.
fail() {
  echo "$(basename "$0"): FAILED: $*" >&2
  [[ -s $work/xvfb.log ]] && { echo "--- Xvfb's log" >&2; cat "$work/xvfb.log" >&2; }
  exit 1
}

wait_for() {
  local what=$1
  shift
  local end=$((SECONDS + ${timeout_s:-15}))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || fail "timed out waiting for $what"
    sleep 0.02
  done
}

start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  wait_for "Xvfb to start" test -s "$work/display"
  export DISPLAY=":$(head -1 "$work/display")"
  # Taken as started once a client is served on that display.
  command -v xdotool >/dev/null || return 0
  wait_for "Xvfb to serve $DISPLAY" xdotool getdisplaygeometry
}
