#!/usr/bin/env bash
# The installed tree holds the programs, the man pages, the units and the configuration file, and
# the service names the program where it was installed (without DESTDIR). Usage: layout.sh PREFIX
set -euo pipefail
prefix=$1
fail=0
check() { # root, install prefix as the unit must name it
  local root=$1 named=$2
  for f in bin/zavtime bin/zavline; do
    [ -x "$root/$f" ] || { echo "not an executable: $root/$f"; fail=1; }
  done
  for f in share/man/man1/zavtime.1 share/man/man1/zavline.1 lib/systemd/system/zavtime.service \
           lib/systemd/system/zavtime.timer lib/systemd/system/zavtime-due.timer share/doc/zavtime/zavtime.conf share/man/man5/zavtime.conf.5 \
           share/doc/zavtime/zavtime-ntp.conf share/doc/zavtime/zavtime.rules; do
    [ -f "$root/$f" ] || { echo "missing: $root/$f"; fail=1; }
  done
  local exec
  exec=$(grep '^ExecStart=' "$root/lib/systemd/system/zavtime.service" || true)
  [ "$exec" = "ExecStart=$named/bin/zavtime" ] ||
    { echo "$root: the service starts '$exec', not $named/bin/zavtime"; fail=1; }
}
check "$prefix" "$prefix"
check "$prefix/destdir/opt/zavtime" /opt/zavtime
[ -z "$(find "$prefix/destdir" -mindepth 1 -maxdepth 1 ! -name opt)" ] ||
  { echo "DESTDIR install wrote outside its prefix:"; find "$prefix/destdir" -maxdepth 2; fail=1; }

# The installed program runs (help text, exit 0) with a file clock and no port.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
code=0
ZAVTIME_CLOCK="file:$tmp/clock" ZAVTIME_COM1="$tmp/no-port" "$prefix/bin/zavtime" /? \
  </dev/null >"$tmp/out" 2>&1 || code=$?
grep -q 'Usage: zavtime' "$tmp/out" && [ $code -eq 0 ] ||
  { echo "installed zavtime /? gave code $code:"; cat "$tmp/out"; fail=1; }
exit $fail
