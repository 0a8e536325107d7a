#!/usr/bin/env bash
# What the analysis of the control points adds to the whole run on the
# workloads (make_workload.py): the same run in one process without and
# with the analysis, alternately, medians and their ratio.  Targets: W1
# and W2 ratio <= 1.05, W3N ratio <= 1.25.
#
#   W1   200 000 points, 1 000 control points, conformal degree 1
#   W2   the same, general polynomial degree 9
#   W3   200 000 control points, conformal degree 1 (its residuals are the
#        old system's smooth distortion: nothing is suspect)
#   W3N  200 000 control points, conformal degree 1, 1 cm noise alone:
#        about 200 points are suspect by chance at the level 0.001, so data
#        snooping runs to its limit of 50 removals
#   W3X  W3N with every tenth control point (20 000) in wykluczone; the
#        reference is the run of W3N: both with the analysis
#
# Usage: bench/run/analysis_overhead.sh [BUILD_DIR] [--repeat R] [--only W1,W2,W3N,W3X]
#            [--tmp DIR] [--hyperfine]
#   BUILD_DIR    default build/ of this repository (a Release build for figures)
#   --hyperfine  time the two kinds with hyperfine instead (its mean, spread
#                and ratio, runs alternated, one process per run)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$repo/build"
repeat=5
only="W1,W2,W3N,W3X"
tmp_parent="${TMPDIR:-/tmp}"
hyperfine=0
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat="${2:?}"; shift 2 ;;
    --only) only="${2:?}"; shift 2 ;;
    --tmp) tmp_parent="${2:?}"; shift 2 ;;
    --hyperfine) hyperfine=1; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) build="$1"; shift ;;
  esac
done
tool="$build/bench/run/analysis_overhead"
[ -x "$tool" ] || { echo "no $tool (build the target analysis_overhead)" >&2; exit 2; }
if [ "$hyperfine" = 1 ] && ! command -v hyperfine > /dev/null; then
  echo "no hyperfine (apt-get install hyperfine)" >&2
  exit 2
fi

work="$(mktemp -d "$tmp_parent/analysis_overhead.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "commit:  $(git -C "$repo" log -1 --format='%h %s' 2>/dev/null || echo '?')"
echo "machine: $(nproc) cores, $(uname -sr); repetitions: $repeat"
for w in ${only//,/ }; do
  case "$w" in
    W1) model=1; degree=1; data=W1 ;;
    W2) model=2; degree=9; data=W1 ;;
    W3) model=1; degree=1; data=W3 ;;
    W3N|W3X) model=1; degree=1; data=W3N ;;
    *) echo "unknown workload $w" >&2; exit 2 ;;
  esac
  [ -f "$work/data_$data/xy1" ] || python3 "$here/make_workload.py" "$data" "$work/data_$data" > /dev/null
  mkdir -p "$work/$w"
  cp "$work/data_$data/xy1" "$work/data_$data/xy2" "$work/$w/"
  echo "[$w] model $model, degree $degree"
  if [ "$w" = W3X ]; then
    # The same run with and without 20 000 exclusions, both with the analysis.
    mkdir -p "$work/W3X_none"
    cp "$work/data_$data/xy1" "$work/data_$data/xy2" "$work/W3X_none/"
    cut -f1 "$work/W3X/xy2" | awk 'NR % 10 == 0' > "$work/W3X/wykluczone"
    hyperfine --warmup 1 --runs "$repeat" \
      -n "without exclusions" "$tool $work/W3X_none $model $degree --once with" \
      -n "20 000 excluded" "$tool $work/W3X $model $degree --once with"
    continue
  fi
  if [ "$hyperfine" = 1 ]; then
    hyperfine --warmup 1 --runs "$repeat" \
      -n "without the analysis" "$tool $work/$w $model $degree --once without" \
      -n "with the analysis" "$tool $work/$w $model $degree --once with"
  else
    "$tool" "$work/$w" "$model" "$degree" "$repeat"
  fi
done
