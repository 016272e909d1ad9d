#!/usr/bin/env bash
# The demo on a fresh machine installs only what building the two programs needs, and configures
# without the tests (no GoogleTest there): scripts/demo.sh in a scratch copy, with dpkg saying
# that nothing is installed, and apt-get, cmake, id and the line simulator recorded, not run.
# Usage: demo_deps.sh SOURCE SCRATCH
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/src/build"
cp -r "$src/scripts" "$scratch/src/"
log=$scratch/calls.log
for tool in apt-get cmake; do
  printf '#!/bin/sh\necho "%s $*" >>%s\n' "$tool" "$log" >"$scratch/bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg"
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
printf '#!/bin/sh\necho "zavline $*" >>%s\n' "$log" >"$scratch/src/build/zavline"
chmod +x "$scratch/bin/"* "$scratch/src/build/zavline"
PATH="$scratch/bin:$PATH" "$scratch/src/scripts/demo.sh" </dev/null >"$scratch/demo.out" 2>&1 ||
  { echo "demo.sh failed:"; cat "$scratch/demo.out"; exit 1; }
fail=0
installed=$(sed -n 's/^apt-get .*install -y -qq //p' "$log" | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$installed" = "cmake g++ make " ] ||
  { echo "the demo installs '$installed', not only cmake, g++ and make"; fail=1; }
configure=$(grep '^cmake -S' "$log" || true)
grep -qF -- "-DBUILD_TESTING=OFF" <<<"$configure" ||
  { echo "without GoogleTest the demo configures '$configure', not without the tests"; fail=1; }
grep -q '^zavline .* -- build/zavtime ' "$log" || { echo "the demo made no call:"; cat "$log"; fail=1; }
[ $fail -eq 0 ] && rm -rf "$scratch"
exit $fail
