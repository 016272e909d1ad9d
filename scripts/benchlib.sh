# Sourced by the benchmark scripts: the 20 +- 2 ms line their calls go on, a scratch folder
# ($tmp) removed at the exit, and the median of numbers.
line=(--delay 20 --jitter 2)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
