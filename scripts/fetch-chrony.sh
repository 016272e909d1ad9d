#!/usr/bin/env bash
# Fetches Debian's chrony package into DIR for the tests that feed a real chronyd, when it is not
# there yet: downloaded with apt-get download and unpacked with dpkg-deb -x under DIR/root, never
# installed, so nothing on the machine changes and no service is started. Libraries it needs that
# the machine lacks are fetched and unpacked beside it. Prints the folder to add to
# LD_LIBRARY_PATH (empty when none is needed) on its last line.
# Usage: scripts/fetch-chrony.sh DIR
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
root=$dir/root
libs=$root/usr/lib/x86_64-linux-gnu:$root/lib/x86_64-linux-gnu

fail() {
  echo "chrony cannot be fetched: $*" >&2
  exit 1
}

# apt-get download; with a fresh machine's empty package lists, once more after an update.
download() { # package...
  (cd "$dir/debs" && apt-get download "$@") >>"$dir/fetch.log" 2>&1 && return 0
  apt-get update -qq >>"$dir/fetch.log" 2>&1 || return 1
  (cd "$dir/debs" && apt-get download "$@") >>"$dir/fetch.log" 2>&1
}

missing() {
  LD_LIBRARY_PATH=$libs ldd "$root/usr/sbin/chronyd" "$root/usr/bin/chronyc" 2>&1 |
    grep 'not found' || true
}

exec 9>"$dir/.lock" # one fetch at a time
flock 9
if [ ! -x "$root/usr/sbin/chronyd" ] || [ ! -x "$root/usr/bin/chronyc" ]; then
  command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null ||
    fail "apt-get and dpkg-deb are needed (a Debian machine)"
  rm -rf "$dir/debs" "$root"
  mkdir -p "$dir/debs"
  download chrony || fail "apt-get download chrony failed (see $dir/fetch.log)"
  for deb in "$dir"/debs/chrony_*.deb; do
    dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"
  done
fi
if [ -n "$(missing)" ]; then
  # the library packages that chrony depends on, unpacked beside it
  mapfile -t deps < <(dpkg-deb -f "$dir"/debs/chrony_*.deb Depends | tr ',' '\n' |
    sed 's/[(|].*//; s/ //g' | grep '^lib' | grep -vx libc6)
  download "${deps[@]}" || fail "apt-get download ${deps[*]} failed (see $dir/fetch.log)"
  for pkg in "${deps[@]}"; do
    for deb in "$dir"/debs/"${pkg}"_*.deb; do dpkg-deb -x "$deb" "$root"; done
  done
  [ -z "$(missing)" ] || fail "chronyd still lacks: $(missing | tr -s ' \t\n' ' ')"
  echo "$libs"
else
  echo
fi
