#!/usr/bin/env bash
# Builds everything and runs every test: a release build with warnings as
# errors, the web edition in headless Chromium compared with the release
# build's programs, the release build's tests, and once more with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang), where the fuzz
# targets also run for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
jobs=$(nproc)

echo "== release build"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERAK_WERROR=ON -DTESSERAK_TESTS=ON >/dev/null
cmake --build "$root/build/release" -j"$jobs"

# Before the release build's tests: the layer tests read the web build's
# level graph with the release build's.
echo "== web edition and browser tests"
"$root/tests/web/run.sh" "$root/build/release" "$root/build/web"

echo "== release tests"
ctest --test-dir "$root/build/release" --output-on-failure -j"$jobs"

echo "== sanitizer build and tests"
cmake -S "$root" -B "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSERAK_WERROR=ON -DTESSERAK_SANITIZE=ON -DTESSERAK_FUZZ=ON -DTESSERAK_TESTS=ON -DTESSERAK_BENCH=OFF >/dev/null
cmake --build "$root/build/sanitize" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/sanitize" --output-on-failure -j"$jobs"
echo "== all tests passed"
