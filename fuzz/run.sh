#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and
# runs each one for a bounded time from its seed corpus in fuzz/corpus. Any
# finding (crash, sanitizer report, failed check, leak, time-out) fails the
# run; the input is left under <build>/findings/<target>/.
#
#   fuzz/run.sh            build and fuzz every target
#   fuzz/run.sh --seeds    build and rewrite the seed corpora in fuzz/corpus
#
# Environment: TARNIX_FUZZ_BUILD (build folder, default build/fuzz),
# TARNIX_FUZZ_SECONDS (time per target, default 60), TARNIX_FUZZ_JOBS (build
# jobs and targets run at once, default the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARNIX_FUZZ_BUILD:-build/fuzz}
seconds=${TARNIX_FUZZ_SECONDS:-60}
targets=(tileset_load map_load user_config rle)
declare -A max_len=([tileset_load]=8192 [map_load]=8192 [user_config]=1024 [rle]=4096)

# Warnings are the other builds' business: a warning only clang gives in
# code under test must not stop the fuzzing.
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_WERROR=OFF -DTARNIX_FUZZ=ON -DTARNIX_SANITIZE=ON \
  -DTARNIX_BENCH=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"${TARNIX_FUZZ_JOBS:-$(nproc)}" --target fuzz_make_seeds "${targets[@]/#/fuzz_}"
bin=$build/fuzz

if [ "${1:-}" = "--seeds" ]; then
  rm -rf fuzz/corpus
  "$bin/fuzz_make_seeds" fuzz/corpus
  find fuzz/corpus -type f | sort | xargs ls -l
  exit 0
fi

# The readers' scratch files go to memory where there is some; the saves
# they check sync every file.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Up to one target a core at once, so the wall time stays near one target's
# time on a machine with enough cores and near the sum on a small one.
slots=${TARNIX_FUZZ_JOBS:-$(nproc)}
pids=()
for t in "${targets[@]}"; do
  work=$build/corpus/$t
  findings=$build/findings/$t
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  # The run grows a copy; the corpus in the repository stays as generated.
  # Inputs of earlier findings start the run as well.
  cp fuzz/corpus/"$t"/* "$work"/
  if [ -d tests/fuzz_regressions/inputs/"$t" ]; then cp tests/fuzz_regressions/inputs/"$t"/* "$work"/; fi
  (
    "$bin/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=20 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" \
      >"$build/$t.log" 2>&1
  ) &
  pids+=("$!")
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do sleep 1; done
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo '?')
    seeds=$(find "fuzz/corpus/$t" -type f | wc -l)
    echo "fuzz_$t: no finding in ${seconds}s, $runs inputs run from $seeds seeds"
  else
    failed=1
    echo "fuzz_$t: FINDING (log $build/$t.log)"
    tail -n 40 "$build/$t.log"
    ls -l "$build/findings/$t"
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "Fuzzing found faults: fix them and keep each input under tests/fuzz_regressions/inputs/<target>/."
  exit 1
fi
echo "Fuzzing passed: ${#targets[@]} targets, ${seconds}s each."
