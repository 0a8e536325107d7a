#!/usr/bin/env bash
# Byte-for-byte comparison of the five output files of two builds of the
# program (e.g. a change against the main branch it started from) on the
# example folders and the workloads, for every decimals setting (2, 3, 4),
# with the candidate on one thread and on all cores.
#
# Usage: bench/run/same_outputs.sh REFERENCE CANDIDATE [--tmp DIR] [--only examples,fixtures,workloads]
#                                  [--case PATTERN]
#   REFERENCE, CANDIDATE  the two binaries (each runs as --run --folder DIR ...)
#   --case PATTERN        only the cases whose "FOLDER MODEL DEGREE" matches
#                         the shell pattern, e.g. 'powiat *' or 'W1 2 9'
# Cases: examples/powiat, examples/bledy and every folder of
# tests/integration/fixtures with the conformal and the general polynomial
# model of every degree 1..9 and the isometric model (a model the points do
# not determine gives the defect outputs, compared like the others); the
# workload data W1 (make_workload.py) with conformal 1, conformal 5 and
# isometric, the same data as W2 with the general polynomial of degree 9,
# W3 with conformal 1.
# Prints one line per case and decimals; exit 1 if any file differs.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
[ $# -ge 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
ref="$1"; new="$2"; shift 2
tmp_parent="${TMPDIR:-/tmp}"; only="examples,fixtures,workloads"; pattern="*"
while [ $# -gt 0 ]; do
  case "$1" in
    --tmp) tmp_parent="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --case) pattern="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
work="$(mktemp -d "$tmp_parent/same_outputs.XXXXXX")"
trap 'rm -rf "$work"' EXIT
outputs=(Protokol.tra xy.tra xy_sk.tra xy_sk1.tra err.tra)

cases=()
label() { echo "$(basename "$1" | sed 's/^data_//') $2 $3"; }  # folder model degree
add_case() {  # folder model degree
  [[ "$(label "$1" "$2" "$3")" == $pattern ]] && cases+=("$1 $2 $3")
  return 0
}
every_model=("3 1"); for d in 1 2 3 4 5 6 7 8 9; do every_model+=("1 $d" "2 $d"); done
folders=()
[[ ",$only," == *",examples,"* ]] && folders+=("$repo/examples/powiat" "$repo/examples/bledy")
if [[ ",$only," == *",fixtures,"* ]]; then
  for f in "$repo"/tests/integration/fixtures/*/; do [ -f "$f/xy1" ] && folders+=("${f%/}"); done
fi
for src in "${folders[@]}"; do
  for md in "${every_model[@]}"; do add_case "$src" $md; done
done
if [[ ",$only," == *",workloads,"* ]]; then
  for md in "1 1" "1 5" "2 9" "3 1"; do add_case "$work/data_W1" $md; done  # "2 9" is W2
  add_case "$work/data_W3" 1 1
  # The data of the workloads that a kept case uses.
  for w in W1 W3; do
    if [[ " ${cases[*]} " == *"$work/data_$w "* ]]; then
      python3 "$here/make_workload.py" "$w" "$work/data_$w"
    fi
  done
fi
if [ ${#cases[@]} -eq 0 ]; then
  echo "no case matches --case '$pattern' among $only" >&2
  exit 2
fi

run() {  # binary src model degree decimals threads dir
  # Always in the same folder: the protocol names it.
  local f="$work/run/obiekt"
  rm -rf "$work/run" "$7"; mkdir -p "$f" "$7"; cp "$2/xy1" "$2/xy2" "$f/"
  "$1" --run --folder "$f" --model "$3" --degree "$4" --decimals "$5" --threads "$6" > "$7/monitor.txt" 2> "$7/messages.txt" || true
  for o in "${outputs[@]}"; do cp "$f/$o" "$7/" 2>/dev/null || true; done
}

status=0
for c in "${cases[@]}"; do
  read -r src model degree <<< "$c"
  for d in 2 3 4; do
    run "$ref" "$src" "$model" "$degree" "$d" 1 "$work/ref"
    verdict="same"
    for th in 1 0; do
      run "$new" "$src" "$model" "$degree" "$d" "$th" "$work/new$th"
      for f in "${outputs[@]}"; do
        if ! cmp -s "$work/ref/$f" "$work/new$th/$f"; then verdict="DIFFERENT ($f, threads $th)"; status=1; fi
      done
      cmp -s "$work/ref/monitor.txt" "$work/new$th/monitor.txt" || { verdict="DIFFERENT (monitor, threads $th)"; status=1; }
    done
    lines=$(wc -l < "$work/ref/xy.tra" 2>/dev/null || echo 0)
    printf '%-8s model %s degree %s decimals %s: %7s lines of xy.tra: %s\n' \
      "$(basename "$src" | sed 's/^data_//')" "$model" "$degree" "$d" "$lines" "$verdict"
  done
done
exit $status
