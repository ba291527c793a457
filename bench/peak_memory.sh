#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of a complete run on a generated instance of N items, beside the
# instance's own integers as the file holds them (two ints per item, 8 bytes).
#   program: mainKP-plume on an uncorrelated instance (default N 10^6)
#   solver:  kp-solve's default method for 5 s on a strongly correlated one, coefficients up to
#            100 so that the capacity stays an int (default N 10^7)
# Usage: bench/peak_memory.sh [BUILD_DIR [N [program|solver]]]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
what=${3:-program}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$what" in
  program)
    n=${2:-1000000}
    "$build/kp-generate" uncorrelated "$n" --seed 1 > "$work/exemplo-mochila2.txt"
    (cd "$work" && /usr/bin/time -f '%M' -o peak.txt "$build/mainKP-plume" > /dev/null) ;;
  solver)
    n=${2:-10000000}
    "$build/kp-generate" strongly-correlated "$n" --seed 1 --range 100 > "$work/instance.txt"
    /usr/bin/time -f '%M' -o "$work/peak.txt" "$build/kp-solve" --seed 1 --time-limit 5 \
      --output csv "$work/instance.txt" > /dev/null ;;
  *)
    echo "usage: bench/peak_memory.sh [BUILD_DIR [N [program|solver]]]" >&2
    exit 2 ;;
esac
peak_kib=$(cat "$work/peak.txt")
data_kib=$(( n * 8 / 1024 ))
awk -v what="$what" -v n="$n" -v peak="$peak_kib" -v data="$data_kib" 'BEGIN {
  printf "%s, items: %d, instance data: %.1f MiB, peak resident: %.1f MiB, ratio %.2f, above the data: %.1f MiB\n",
         what, n, data / 1024, peak / 1024, peak / data, (peak - data) / 1024 }'
