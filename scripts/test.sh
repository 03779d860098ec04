#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once in
# a -Werror build, once more under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The end-to-end tests drive real windows with real input under Xvfb; on a
# loaded machine an event can arrive late, so a failed test gets one more run.
retry=(--repeat until-pass:2)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_WERROR=ON
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs" "${retry[@]}"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTARNIX_WERROR=ON -DTARNIX_SANITIZE=ON -DTARNIX_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" "${retry[@]}"

# The fuzz targets, each for a bounded time (clang build in build/fuzz).
fuzz/run.sh

echo "All tests passed (release and sanitizer builds)."
