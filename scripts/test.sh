#!/usr/bin/env bash
# Checks the sources' format, builds everything and runs all the tests (simulated world, real
# platform on pseudo-terminals, end-to-end runs against the line simulator).
# Usage: scripts/test.sh [build-dir] [cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/format.sh
dir=${1:-build}
shift || true
# Testing on whatever the folder held before (an install's configure with BUILD_TESTING=OFF
# would leave the tests of an earlier build to run), also against the arguments.
cmake -S . -B "$dir" -DZAV_WERROR=ON "$@" -DBUILD_TESTING=ON >/dev/null
cmake --build "$dir" -j"$(nproc)"
# The tests in real time mostly sleep (a call at 300 baud takes seconds and a few milliseconds of
# processor), so all of them run side by side, beyond the processor count; the tests in virtual
# time keep the processors busy beside them at a lower priority (tests/support/virtual_main.cpp).
ctest --test-dir "$dir" --output-on-failure -j"$(($(nproc) + 32))"
