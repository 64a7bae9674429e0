#!/usr/bin/env bash
# Makes sure the Debian packages a task needs are installed.
# Usage: scripts/deps.sh build|test|screenshots|bench|web|webtest|npm ...
# As root it installs what is missing with apt-get; otherwise it prints the one
# apt-get line to run and fails.
set -euo pipefail

build=(cmake make g++ pkg-config bash-completion libsdl2-dev libpng-dev libx11-dev dpkg-dev)
test=(googletest libgtest-dev clang libclang-rt-14-dev xvfb xdotool libx11-dev fpc python3
      desktop-file-utils shared-mime-info dpkg-dev file libxml2-utils libglib2.0-bin groff-base
      adwaita-icon-theme lintian appstream man-db icoutils imagemagick python3-pil python3-gi gir1.2-gdkpixbuf-2.0 acl)
screenshots=(xvfb xdotool x11-apps imagemagick)
bench=(hyperfine icoutils imagemagick xvfb xdotool time python3 x11-apps libx11-dev libxtst-dev clang libclang-rt-14-dev
       grafx2 mtpaint strace)
# The web edition: emscripten and the tools that unpack Debian's sources of
# zlib and libpng; its browser tests drive Debian's chromium from node.
web=(emscripten cmake make dpkg-dev)
webtest=("${web[@]}" chromium nodejs python3)
# Debian's npm, for a Debian nodejs without one of its own (nodesource's
# nodejs carries npm and conflicts with this package).
npm=(npm)

wanted=()
for group in "$@"; do
  case "$group" in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${build[@]}" "${test[@]}") ;;
    screenshots) wanted+=("${build[@]}" "${screenshots[@]}") ;;
    bench) wanted+=("${build[@]}" "${bench[@]}") ;;
    web) wanted+=("${web[@]}") ;;
    webtest) wanted+=("${webtest[@]}") ;;
    npm) wanted+=("${npm[@]}") ;;
    *) echo "deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || true
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Some Debian packages are missing. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
