#!/usr/bin/env bash
# A benchmark of whole real-time calls through the line simulator (not a test: its figures
# depend on the machine): for each option set, N calls side by side on a 20 +- 2 ms line, each
# call's true error (from the PC clock's offset file, to the microsecond) and processor time;
# then one call of each under strace for its system calls. Prints the medians.
# Usage: scripts/bench-call.sh [build-dir] [calls]     (default build, 12)
# BENCH_SETS="default|/E5 /B" (the default) chooses the option sets, separated by |.
set -euo pipefail
cd "$(dirname "$0")/.."
# strace counts the system calls (Debian's package, installed when missing)
if ! command -v strace >/dev/null; then
  [ "$(id -u)" -eq 0 ] || { echo "strace is missing (sudo apt-get install strace)" >&2; exit 1; }
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq strace >/dev/null
fi
dir=${1:-build}
n=${2:-12}
. scripts/benchlib.sh

# One call: its zavline report in $tmp/$1.out, its clock file $tmp/$1.clock.
onecall() {
  local tag=$1
  shift
  "$dir/zavline" "${line[@]}" --seed "$((1000 + ${tag##*-}))" --clock-file "$tmp/$tag.clock" \
    -- "$dir/zavtime" "$@" 01632960000 >"$tmp/$tag.out" 2>&1 || true
}

IFS='|' read -r -a sets <<<"${BENCH_SETS:-default|/E5 /B}"
for set in "${sets[@]}"; do
  opts=()
  [ "$set" != default ] && read -r -a opts <<<"$set"
  for k in $(seq 1 "$n"); do onecall "run-$k" "${opts[@]}" & done
  wait
  errs=() cpus=()
  for k in $(seq 1 "$n"); do
    errs+=("$(awk '{printf "%.3f", $1 * 1000}' "$tmp/run-$k.clock")")
    cpus+=("$(sed -n 's/.*used \([0-9.]*\) s of processor time in \([0-9.]*\) s.*/\1 \2/p' \
      "$tmp/run-$k.out")")
  done
  echo "== $set: $n calls, ${line[*]}"
  echo "   true error, ms: ${errs[*]}"
  printf '   median true error %s ms, median |true error| %s ms\n' \
    "$(printf '%s\n' "${errs[@]}" | median)" \
    "$(printf '%s\n' "${errs[@]}" | tr -d - | median)"
  printf '   processor: median %s s in a median %s s of call (%s%% of a core)\n' \
    "$(printf '%s\n' "${cpus[@]}" | awk '{print $1}' | median)" \
    "$(printf '%s\n' "${cpus[@]}" | awk '{print $2}' | median)" \
    "$(printf '%s\n' "${cpus[@]}" | awk '{printf "%.4f\n", 100 * $1 / $2}' | median)"
  "$dir/zavline" "${line[@]}" --seed 999 -- strace -f -c -o "$tmp/strace" "$dir/zavtime" \
    "${opts[@]}" 01632960000 >/dev/null 2>&1 || true
  echo "   system calls of one call (strace -f -c):"
  grep -E 'total|poll|nanosleep|clock_nanosleep|read|write|clock_gettime' "$tmp/strace" |
    sed 's/^/     /'
done
