#!/usr/bin/env bash
# Installs the build's packages when they are missing (Debian; needs root for apt-get). groff and
# man-db render the man pages in the tests, systemd's tools verify the example units, dpkg-dev and
# file let CPack build the Debian packages and work out their library dependencies.
# Usage: scripts/deps.sh [demo|fuzz]   (demo: only what building the two programs needs;
# fuzz: also clang and its sanitizer and libFuzzer runtimes)
set -euo pipefail
if [ "${1:-}" = demo ]; then
  want=(cmake g++ make)
else
  want=(cmake g++ make libgtest-dev tmux clang-format groff-base man-db systemd dpkg-dev file)
  [ "${1:-}" = fuzz ] && want+=(clang libclang-rt-dev)
fi
need=()
for pkg in "${want[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${need[*]} (install them with: sudo apt-get install ${need[*]})" >&2
  exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
