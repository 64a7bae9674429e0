#!/usr/bin/env bash
# Runs a program on a private Xvfb display (1600 x 1200), ended afterwards.
# Usage: under_xvfb.sh PROGRAM [ARGUMENTS]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "under_xvfb: Xvfb is missing (scripts/deps.sh test installs it)"; exit 1; }
source "$(dirname "$0")/../../scripts/lib/xsession.sh"
start_xvfb
rc=0
"$@" || rc=$?
exit "$rc"
