#!/usr/bin/env bash
# The run's five files and monitor with the batch correction equal, byte for
# byte, those of the same binary computing every point in 80-bit
# (VEXFIT_SUMS=long-double): the examples with every variant of the sums
# this processor runs, the workloads W1 and W3 (all three models, decimals
# 2, 3, 4, one thread and all) with the one the program picks.
#
# Usage: batch_outputs_test.sh BINARY SCRATCH
set -euo pipefail
binary="$1"; scratch="$2"
here="$(cd "$(dirname "$0")" && pwd)"
compare="$here/../../bench/run/same_outputs.sh"
rm -rf "$scratch"; mkdir -p "$scratch"

wrapper() {  # name, value of VEXFIT_SUMS (empty: not set)
  local w="$scratch/$1"
  if [ -n "$2" ]; then
    printf '#!/bin/sh\nVEXFIT_SUMS=%s exec "%s" "$@"\n' "$2" "$binary" > "$w"
  else
    printf '#!/bin/sh\nunset VEXFIT_SUMS\nexec "%s" "$@"\n' "$binary" > "$w"
  fi
  chmod +x "$w"
  echo "$w"
}

ref="$(wrapper ref long-double)"
status=0
for isa in portable avx2 avx512; do
  if grep -qw "$( [ "$isa" = avx512 ] && echo avx512f || echo "$isa" )" /proc/cpuinfo || [ "$isa" = portable ]; then
    echo "== examples, $isa"
    "$compare" "$ref" "$(wrapper "$isa" "$isa")" --only examples --tmp "$scratch" || status=1
  fi
done
echo "== workloads, the variant the program picks"
"$compare" "$ref" "$(wrapper default "")" --only workloads --tmp "$scratch" || status=1
rm -rf "$scratch"
exit $status
