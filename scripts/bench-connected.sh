#!/usr/bin/env bash
# A benchmark of the time a call stays connected (not a test: real time, figures depend on the
# machine): for each service and accuracy, N calls side by side through the line simulator on a
# 20 +- 2 ms line; per cell the connected seconds (the simulator's CONNECT to line drop) and the
# PC's true error at the end (from the clock file, to the microsecond).
# Usage: scripts/bench-connected.sh [build-dir] [calls]     (default build, 6)
# BENCH_CELLS="unit:/E5 /B|acts:/E5 /B|euro:/M30 /E5 /B" chooses the cells (service:options);
# by default each service at /E500, /E5 and /E1, with /B (and /M30 for the European code).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
n=${2:-6}
. scripts/benchlib.sh

default_cells() {
  local cells=() e
  for e in 500 5 1; do
    cells+=("unit:/E$e /B" "acts:/E$e /B" "euro:/M30 /E$e /B")
  done
  local IFS='|'
  echo "${cells[*]}"
}

# One call of service $2 with the options that follow: its report in $tmp/$1.out, its clock
# file $tmp/$1.clock.
onecall() {
  local tag=$1 svc=$2 far=()
  shift 2
  # the European centre states an advance of 50 ms, which /M30 takes less the 20 ms delay
  [ "$svc" = euro ] && far=(--euro-advance 50)
  # each call its own state folder: the redial rule would hold back a number dialled so often
  local state
  state=$(mktemp -d "$tmp/state.XXXXXX")
  ZAVTIME_STATEDIR="$state" "$dir/zavline" "${line[@]}" "${far[@]}" --service "$svc" --seed "$((2000 + ${tag##*-}))" \
    --clock-file "$tmp/$tag.clock" -- "$dir/zavtime" "/U$svc" "$@" 01632960000 \
    >"$tmp/$tag.out" 2>&1 || true
}

# The 95th percentile (nearest rank) of the numbers on standard input.
p95() { sort -g | awk '{v[NR] = $1} END {k = int(0.95 * NR + 0.999); print v[k < 1 ? 1 : k]}'; }

printf '%-24s %6s %10s %10s %12s %12s\n' cell calls 'conn med' 'conn max' '|err| med' '|err| p95'
IFS='|' read -r -a cells <<<"${BENCH_CELLS:-$(default_cells)}"
for cell in "${cells[@]}"; do
  svc=${cell%%:*}
  read -r -a opts <<<"${cell#*:}"
  for k in $(seq 1 "$n"); do onecall "run-$k" "$svc" "${opts[@]}" & done
  wait
  conns=() errs=()
  for k in $(seq 1 "$n"); do
    conns+=("$(sed -n 's/.*call lasted \([0-9.]*\) s.*/\1/p' "$tmp/run-$k.out" | head -1)")
    errs+=("$(awk '{v = $1 * 1000; printf "%.3f", v < 0 ? -v : v}' "$tmp/run-$k.clock")")
  done
  printf '%-24s %6d %10s %10s %12s %12s\n' "$cell" "$n" \
    "$(printf '%s\n' "${conns[@]}" | median)" "$(printf '%s\n' "${conns[@]}" | sort -g | tail -1)" \
    "$(printf '%s\n' "${errs[@]}" | median)" "$(printf '%s\n' "${errs[@]}" | p95)"
done
