#!/usr/bin/env bash
# Builds the Debian packages from the build's install rules with CPack into OUT, as a packager
# would: zavtime and zavtime-sim. Usage: package.sh BUILD OUT [CPACK]
set -euo pipefail
build=$1 out=$2 cpack=${3:-cpack}
rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb >/dev/null
