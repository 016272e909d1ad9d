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
cmake -S . -B "$dir" -DZAV_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
