#!/usr/bin/env bash
# The run's five files and monitor with the batch correction equal, byte for
# byte, those of the same binary computing every point in 80-bit
# (VEXFIT_SUMS=long-double): the examples with every variant of the sums
# this processor runs, the workloads W1 and W3 (all three models, decimals
# 2, 3, 4, one thread and all) with the one the program picks.
#
# Usage: batch_outputs_test.sh BINARY SCRATCH [PART]
#   PART  one share of the comparison (each a test entry of its own, so that
#         the shares run at the same time; without PART, all of them):
#           examples VARIANT PATTERN   the example cases whose "FOLDER MODEL
#                                      DEGREE" matches the shell pattern, with
#                                      one variant (portable, avx2, avx512);
#                                      exit 77 (skipped) when this processor
#                                      lacks the variant's instructions
#           workloads PATTERN          the workload cases that match, e.g. 'W1 2 9'
set -euo pipefail
binary="$1"; scratch="$2"; shift 2
here="$(cd "$(dirname "$0")" && pwd)"
compare="$here/../../bench/run/same_outputs.sh"
rm -rf "$scratch"; mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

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

runs() {  # variant
  [ "$1" = portable ] || grep -qw "$( [ "$1" = avx512 ] && echo avx512f || echo "$1" )" /proc/cpuinfo
}

ref="$(wrapper ref long-double)"
case "${1:-}" in
  examples)
    isa="$2"
    if ! runs "$isa"; then echo "this processor does not run $isa"; exit 77; fi
    echo "== examples '$3', $isa"
    "$compare" "$ref" "$(wrapper "$isa" "$isa")" --only examples --case "$3" --tmp "$scratch"
    ;;
  workloads)
    echo "== workloads '$2', the variant the program picks"
    "$compare" "$ref" "$(wrapper default "")" --only workloads --case "$2" --tmp "$scratch"
    ;;
  "")
    status=0
    for isa in portable avx2 avx512; do
      if runs "$isa"; then
        echo "== examples, $isa"
        "$compare" "$ref" "$(wrapper "$isa" "$isa")" --only examples --tmp "$scratch" || status=1
      fi
    done
    echo "== workloads, the variant the program picks"
    "$compare" "$ref" "$(wrapper default "")" --only workloads --tmp "$scratch" || status=1
    exit $status
    ;;
  *) echo "unknown part: $1" >&2; exit 2 ;;
esac
