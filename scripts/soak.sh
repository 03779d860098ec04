#!/usr/bin/env bash
# The monkey test for a long time: EVENTS events for each of several seeds,
# the seeds in parallel, on the release build of the test suite. Not part of
# the test command; run it before a release or after a change to the editor's
# input handling.
#   scripts/soak.sh [EVENTS] [SEED...]     (default: 1000000 events, 5 seeds)
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-1000000}
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(6666 7777 8888 20261222 424242)

scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_WERROR=ON >/dev/null
cmake --build build/release -j"$(nproc)" --target test_monkey tarnix-tool blitdrv >/dev/null

logs=build/soak
mkdir -p "$logs"
start=$(date +%s)
pids=()
for seed in "${seeds[@]}"; do
  QT_QPA_PLATFORM=offscreen TARNIX_MONKEY_SEED=$seed TARNIX_MONKEY_EVENTS=$events \
    build/release/tests/monkey/test_monkey >"$logs/seed-$seed.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!seeds[@]}"; do
  if wait "${pids[$i]}"; then
    echo "seed ${seeds[$i]}: passed ($(grep -m1 '^monkey:' "$logs/seed-${seeds[$i]}.log"))"
  else
    echo "seed ${seeds[$i]}: FAILED, see $logs/seed-${seeds[$i]}.log"
    failed=1
  fi
done
echo "soak: ${#seeds[@]} seeds x $events events in $(( $(date +%s) - start )) s"
exit $failed
