#!/usr/bin/env bash
# Checks that every C++ source file is in the format of .clang-format; fails naming the files
# that are not. With --fix it reformats them in place instead. Usage: scripts/format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(find src sim tests fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "out of format (fix with scripts/format.sh --fix):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
