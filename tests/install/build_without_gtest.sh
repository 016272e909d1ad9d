#!/usr/bin/env bash
# The programs build without GoogleTest: a configure with BUILD_TESTING=OFF never looks for it
# (the same configure with the tests on fails, so the package really is out of reach), and the
# build gives zavtime and zavline. Usage: build_without_gtest.sh SOURCE BUILD
set -euo pipefail
src=$1 dir=$2
# Gently: the real-time end-to-end tests run beside these configures and this build.
renice -n 10 -p $$ >/dev/null
rm -rf "$dir"
no_gtest=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DZAV_WERROR=ON)
if cmake -S "$src" -B "$dir.on" "${no_gtest[@]}" >"$dir.on.log" 2>&1; then
  echo "a configure with the tests found GoogleTest although it was disabled"; exit 1
fi
rm -rf "$dir.on" "$dir.on.log"
# Unoptimised, without debug information: it is the configuration that is checked, and this
# compiles in two thirds of the time (the main build compiles the same code optimised).
cmake -S "$src" -B "$dir" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None "${no_gtest[@]}" >/dev/null
cmake --build "$dir" -j2 >"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
for prog in zavtime zavline; do
  [ -x "$dir/$prog" ] || { echo "no $prog built"; exit 1; }
done
[ ! -e "$dir/zavtests" ] || { echo "the tests were built with BUILD_TESTING=OFF"; exit 1; }
rm -rf "$dir" "$dir.log"
