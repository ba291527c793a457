#!/usr/bin/env bash
# Peak resident memory of a complete run of the program on a generated instance of N items
# (default 10^6), beside the instance's own data: two int vectors, 8 bytes per item.
# Usage: bench/peak_memory.sh [BUILD_DIR [N]]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
n=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/kp-generate" uncorrelated "$n" --seed 1 > "$work/exemplo-mochila2.txt"
(cd "$work" && /usr/bin/time -f '%M' -o peak.txt "$build/mainKP-plume" > /dev/null)
peak_kib=$(cat "$work/peak.txt")
data_kib=$(( n * 8 / 1024 ))
awk -v n="$n" -v peak="$peak_kib" -v data="$data_kib" 'BEGIN {
  printf "items: %d, instance data: %.1f MiB, peak resident: %.1f MiB, ratio %.2f, above the data: %.1f MiB\n",
         n, data / 1024, peak / 1024, peak / data, (peak - data) / 1024 }'
