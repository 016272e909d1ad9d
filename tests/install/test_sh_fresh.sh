#!/usr/bin/env bash
# ./scripts/test.sh runs the current tests after the README's install commands in the same
# clone: those use a build folder of their own, and test.sh turns testing back on in a folder
# that an install's configure left with BUILD_TESTING=OFF. In a scratch copy of the sources, with
# test.sh's build and test steps replaced by no-ops (its configure is what is checked).
# Usage: test_sh_fresh.sh SOURCE SCRATCH
set -euo pipefail
src=$1 scratch=$2
renice -n 10 -p $$ >/dev/null  # gently: the real-time tests run beside it
rm -rf "$scratch"
mkdir -p "$scratch/bin"
fail=0

# The README's install commands: the folder of their configure, and its options.
install_cfg=$(grep -E '^    cmake -S \. -B ' "$src/README.md" | head -1 | sed 's/^ *//')
install_dir=$(awk '{ for (i = 1; i < NF; i++) if ($i == "-B") print $(i + 1) }' <<<"$install_cfg")
test_dir=$(sed -n 's/^dir=\${1:-\([^}]*\)}$/\1/p' "$src/scripts/test.sh")
[ -n "$install_dir" ] && [ -n "$test_dir" ] ||
  { echo "no install configure in README.md ('$install_cfg') or no default folder in test.sh"; exit 1; }
grep -qF -- "-DBUILD_TESTING=OFF" <<<"$install_cfg" ||
  { echo "the README's install configure is not '-DBUILD_TESTING=OFF': $install_cfg"; fail=1; }
[ "$install_dir" != "$test_dir" ] ||
  { echo "the README's install commands build in test.sh's folder $test_dir"; fail=1; }

# The copy, with the steps around the configure left out.
mkdir "$scratch/src"
for f in CMakeLists.txt README.md LICENSE docs src sim tests fuzz man systemd etc packaging scripts; do cp -r "$src/$f" "$scratch/src/"; done
printf '#!/bin/sh\nexit 0\n' >"$scratch/src/scripts/deps.sh"
cp "$scratch/src/scripts/deps.sh" "$scratch/src/scripts/format.sh"
real_cmake=$(command -v cmake)
printf '#!/bin/sh\n[ "$1" = --build ] && exit 0\nexec %s "$@"\n' "$real_cmake" >"$scratch/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/ctest"
chmod +x "$scratch/bin/"* "$scratch/src/scripts/"*.sh

# An install's configure into test.sh's folder, then test.sh, also asked for testing off.
cd "$scratch/src"
cmake -S . -B "$test_dir" -DBUILD_TESTING=OFF >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; exit 1; }
PATH="$scratch/bin:$PATH" ./scripts/test.sh "$test_dir" -DBUILD_TESTING=OFF >"$scratch/test.log" 2>&1 ||
  { echo "test.sh:"; cat "$scratch/test.log"; exit 1; }
grep -qx 'BUILD_TESTING:BOOL=ON' "$test_dir/CMakeCache.txt" ||
  { echo "after test.sh: $(grep '^BUILD_TESTING' "$test_dir/CMakeCache.txt")"; fail=1; }
targets=$(cmake --build "$test_dir" --target help)
for t in zavtests zavtests_posix; do
  grep -qw "$t" <<<"$targets" || { echo "test.sh's configure builds no $t"; fail=1; }
done
grep -qs 'zavtests' "$test_dir/CTestTestfile.cmake" ||
  { echo "test.sh's configure registers no tests of zavtests"; fail=1; }
[ $fail -eq 0 ] && rm -rf "$scratch"
exit $fail
