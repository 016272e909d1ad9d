#!/usr/bin/env bash
# Builds zavtime and shows its help (the line simulator will take its place here).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target zavtime >/dev/null
build/zavtime /?
