#!/usr/bin/env bash
# Feeds a real chronyd (Debian's package, fetched into the build tree) from one call of the real
# zavtime against the line simulator, with the time unit's clock 0.25 s ahead of true time and
# /N for a handful of passes.
#   shm:  the NTP shared-memory segment (unit 0, made by chronyd), the file-backed PC clock 100 s
#         behind the host's (a sample is the host's offset, never the PC's own);
#   sock: chronyd's SOCK socket, the system clock read in local time (TZ an hour east, /+1).
# chronyd runs with -x (it never steers a clock) and zavline with it, in a user, IPC and network
# namespace of their own (so the segment is not the host's and the clock cannot be set), with
# every file in a temporary folder; chronyd is stopped by its PID. Its refclocks log must hold
# one raw sample for each pass the program made, each showing the local clock slow by 0.25 s
# within 5 ms (from the segment, to the nanosecond fields); chronyc sources must list it. A call
# whose only fault is an offset is made once more, with a chronyd of its own.
# Usage: chronyd_feed.sh BUILD-DIR shm|sock
set -euo pipefail
build=$(cd "$1" && pwd)
target=$2
src=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${ZAV_IN_NAMESPACE:-}" != 1 ]; then
  libs=$("$src/scripts/fetch-chrony.sh" "$build/chrony" | tail -n 1)
  unshare --user --map-root-user --ipc --net true ||
    { echo "FAIL: cannot make a user namespace for chronyd"; exit 1; }
  ZAV_IN_NAMESPACE=1 ZAV_CHRONY_LIBS=$libs exec unshare --user --map-root-user --ipc --net \
    "$0" "$@"
fi

chrony=$build/chrony/root
tmp=
cpid=
stop() {
  if [ -n "$cpid" ]; then kill "$cpid" 2>/dev/null || true; wait "$cpid" 2>/dev/null || true; fi
  [ -z "$tmp" ] || rm -rf "$tmp"
}
trap stop EXIT

# One call fed to a chronyd of its own: 0 when every check holds, 3 when all but the offsets'
# do, 1 otherwise.
feed_once() {
  tmp=$(mktemp -d)
  mkdir -m 700 "$tmp/run" # chronyd refuses a command socket in a folder others can enter
  mkdir "$tmp/log"

  before=()
  zone=()
  case $target in
    shm)
      refclock="refclock SHM 0 refid ZAV poll 0 filter 3"
      feed=/N0
      ;;
    sock)
      refclock="refclock SOCK $tmp/run/zav.sock refid ZAV poll 0 filter 3"
      feed=/N$tmp/run/zav.sock
      before=(env -u ZAVTIME_CLOCK TZ=UTC-1)
      zone=(/+1)
      ;;
    *) echo "usage: $0 BUILD-DIR shm|sock" >&2; exit 2 ;;
  esac
  cat >"$tmp/chrony.conf" <<EOF
$refclock
pidfile $tmp/run/chronyd.pid
bindcmdaddress $tmp/run/chronyd.sock
cmdport 0
port 0
logdir $tmp/log
driftfile $tmp/drift
log refclocks
EOF
  chronyc() {
    LD_LIBRARY_PATH=$ZAV_CHRONY_LIBS "$chrony/usr/bin/chronyc" -h "$tmp/run/chronyd.sock" "$@"
  }

  LD_LIBRARY_PATH=$ZAV_CHRONY_LIBS "$chrony/usr/sbin/chronyd" -x -d -u root -f "$tmp/chrony.conf" \
    >"$tmp/chronyd.out" 2>&1 &
  cpid=$!
  for _ in $(seq 100); do
    [ -S "$tmp/run/chronyd.sock" ] && { [ "$target" = shm ] || [ -S "$tmp/run/zav.sock" ]; } &&
      break
    sleep 0.05
  done

  code=0
  # The call in a session of its own, as the other end-to-end calls: the kernel shares the
  # processor between sessions first (autogroups), so the tests that ctest starts by the dozen
  # beside it do not delay the loop delay's echo or the stamps.
  setsid -w "$build/zavline" --direct --seed 5 --pc-error -100 --unit-offset 0.25 -- "${before[@]}" \
    "$build/zavtime" /D "${zone[@]}" "$feed" /T6 >"$tmp/call.out" 2>"$tmp/call.err" || code=$?
  passes=$(grep -c '^ PC is slow by' "$tmp/call.out" || true)
  # chronyd reads the segment once a poll (a second) and a busy machine delays it: the last
  # pass's sample is waited for (up to 3 s) before the daemon is stopped and the log counted.
  for _ in $(seq 30); do
    [ "$(awk '$3 == "ZAV" && $4 != "-"' "$tmp/log/refclocks.log" 2>/dev/null | wc -l)" -ge \
      "$passes" ] && break
    sleep 0.1
  done
  chronyc sources >"$tmp/sources" 2>&1 || true
  kill "$cpid"
  wait "$cpid" || true
  cpid=

  awk '$3 == "ZAV" && $4 != "-" { print $7 }' "$tmp/log/refclocks.log" >"$tmp/raw" 2>/dev/null ||
    true
  samples=$(wc -l <"$tmp/raw")
  echo "zavtime /N ($target): exit code $code, $passes passes; chronyd: $samples raw samples," \
    "offsets (positive: the local clock slow): $(tr '\n' ' ' <"$tmp/raw")"
  grep ' ZAV ' "$tmp/sources" || true

  fail=0
  offsets=0
  bad() { echo "FAIL: $*"; fail=1; }
  [ "$code" -eq 0 ] || bad "zavtime ended with $code, not 0 (a median within 0.5 s)"
  [ "$passes" -ge 3 ] || bad "only $passes passes"
  [ "$samples" -eq "$passes" ] || bad "chronyd logged $samples samples for $passes passes"
  awk '{ d = $1 - 0.25; if (d < -0.005 || d > 0.005) bad = 1 } END { exit bad }' "$tmp/raw" ||
    { echo "FAIL: an offset more than 5 ms from 0.25 s"; offsets=1; }
  # shared memory: a whole number of microseconds in each offset would mean that the daemon did
  # not take the nanosecond fields
  [ "$target" != shm ] || grep -qv '0e' "$tmp/raw" || bad "every offset is whole microseconds"
  grep -q '^#. ZAV ' "$tmp/sources" || bad "chronyc sources does not list ZAV"
  if [ $fail -ne 0 ] || [ $offsets -ne 0 ]; then
    for f in call.out call.err chronyd.out sources log/refclocks.log; do
      echo "---- $f"; cat "$tmp/$f" 2>/dev/null || true
    done
  fi
  rm -rf "$tmp"
  tmp=
  [ $fail -eq 0 ] || return 1
  [ $offsets -eq 0 ] || return 3
}

# A loaded machine can wake the line simulator or the program some milliseconds late at one
# marker, which moves that pass's offset and says nothing of the feed: a call whose only fault
# is an offset more than 5 ms off is made once more, and one call must pass every check.
result=0
feed_once || result=$?
if [ $result -eq 3 ]; then
  echo "an offset was more than 5 ms off: the call once more"
  result=0
  feed_once || result=$?
fi
[ $result -eq 0 ]
