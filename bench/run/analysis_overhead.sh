#!/usr/bin/env bash
# What the analysis of the control points adds to the whole run on the
# workloads W1-W3 (make_workload.py): the same run in one process without
# and with the analysis, alternately, medians and their ratio.  Target:
# ratio <= 1.25.
#
# Usage: bench/run/analysis_overhead.sh [BUILD_DIR] [--repeat R] [--only W1,W2,W3] [--tmp DIR]
#   BUILD_DIR  default build/ of this repository (a Release build for figures)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$repo/build"
repeat=5
only="W1,W2,W3"
tmp_parent="${TMPDIR:-/tmp}"
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat="${2:?}"; shift 2 ;;
    --only) only="${2:?}"; shift 2 ;;
    --tmp) tmp_parent="${2:?}"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) build="$1"; shift ;;
  esac
done
tool="$build/bench/run/analysis_overhead"
[ -x "$tool" ] || { echo "no $tool (build the target analysis_overhead)" >&2; exit 2; }

work="$(mktemp -d "$tmp_parent/analysis_overhead.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "commit:  $(git -C "$repo" log -1 --format='%h %s' 2>/dev/null || echo '?')"
echo "machine: $(nproc) cores, $(uname -sr); repetitions: $repeat"
for w in ${only//,/ }; do
  case "$w" in
    W1) model=1; degree=1; data=W1 ;;
    W2) model=2; degree=9; data=W1 ;;
    W3) model=1; degree=1; data=W3 ;;
    *) echo "unknown workload $w" >&2; exit 2 ;;
  esac
  [ -f "$work/data_$data/xy1" ] || python3 "$here/make_workload.py" "$data" "$work/data_$data" > /dev/null
  mkdir -p "$work/$w"
  cp "$work/data_$data/xy1" "$work/data_$data/xy2" "$work/$w/"
  echo "[$w] model $model, degree $degree"
  "$tool" "$work/$w" "$model" "$degree" "$repeat"
done
