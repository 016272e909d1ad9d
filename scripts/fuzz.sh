#!/usr/bin/env bash
# Builds the libFuzzer harnesses in fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs them all at once, each for a bounded time, from its seed
# corpus in fuzz/corpus/<name>/. Prints executions per second and in all for each harness; a
# failing input is kept as build-fuzz/artifacts/<name>-crash-... and the script fails.
# Usage: scripts/fuzz.sh [seconds per harness, default 25]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
secs=${1:-25}
dir=build-fuzz
names=(cmdline dialogue timemsg datereply call actsline euroline redialrecord clockfile lockfile keys lineopts)

CC=clang CXX=clang++ cmake -S . -B "$dir" -DZAV_FUZZ=ON -DZAV_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_all >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"
pids=()
for n in "${names[@]}"; do
  rm -rf "$dir/corpus/$n"
  mkdir -p "$dir/corpus/$n"  # what the run adds stays out of the tree's seeds
  "$dir/fuzz/fuzz_$n" -max_total_time="$secs" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$dir/artifacts/$n-" "$dir/corpus/$n" "fuzz/corpus/$n" \
    >"$dir/$n.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  n=${names[$i]}
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "fuzz_$n FOUND A FAULT (input in $dir/artifacts/):"
    grep -E "ERROR|property failed|runtime error" "$dir/$n.log" | head -5
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$n.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/$n.log" | tail -1)
  printf 'fuzz_%-10s %10s executions  %7s per second  (%s s)\n' "$n" "${runs:-?}" "${rate:-?}" \
    "$secs"
done
exit "$failed"
