#!/usr/bin/env bash
# Builds zavtime and the line simulator zavline, then makes one whole call in real time: zavtime
# dials a simulated modem, talks to the time unit behind it and sets a file-backed PC clock that
# starts off by a random error; zavline then says how long the call took and what error is left.
# Usage: scripts/demo.sh [zavline options]   (e.g. --dial busy,connect --pc-error -300 --seed 5;
# see build/zavline --help). Esc ends the call early.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
echo "Building zavtime and zavline in build/ ..."
# The demo builds only the two programs: the tests' configure (GoogleTest) only where it is there.
testing=OFF
dpkg -s libgtest-dev >/dev/null 2>&1 && testing=ON
cmake -S . -B build -DBUILD_TESTING=$testing >/dev/null
cmake --build build -j"$(nproc)" --target zavtime zavline >/dev/null

cat <<'EOF'

A call to the time unit on the simulated line: a Hayes modem at 300 baud, 60 ms each way
between the modems. The PC clock is a file whose offset says how far the PC is off; it starts a
few seconds to minutes off. The call takes about a quarter of a minute.

EOF
exec build/zavline --delay 60 --jitter 3 --dial-time 6 "$@" -- build/zavtime 01632960000
