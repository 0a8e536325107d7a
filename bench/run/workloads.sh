#!/usr/bin/env bash
# Workload benchmark of the whole headless run on 200 000 points.
#
#   W1  200 000 points, 1 000 control points (+ 1 000 foreign points in xy2),
#       conformal model, degree 1
#   W2  the same data, general polynomial model, degree 9
#   W3  200 000 points that are all control points, conformal, degree 1
#
# For every workload, in the same session: the whole run
#   BINARY --run --folder DIR --model M --degree D [--threads N]
# (wall time, peak resident memory), the I/O floor (reading the same input
# files and writing the same number of bytes as the run wrote), and
# gdaltransform -order 1 transforming the same 200 000 points with the same
# control points (for W3 with 1 000 of them, see make_workload.py).  Every
# measurement is repeated; the table shows medians and the largest peak.
#
# Usage: bench/run/workloads.sh [BINARY] [--threads N] [--repeat R]
#            [--only W1,W2,W3] [--timeout S] [--tmp DIR] [--keep]
#   BINARY    default build/transformacja of this repository
#   --threads passed on to the run (default: not given, the program decides)
#   --repeat  repetitions of every measurement (default 3)
#   --timeout seconds after which one run is killed (default 300)
#   --tmp     parent folder of the scratch folder (default $TMPDIR or /tmp)
#   --keep    keep the generated folders and the run outputs
#
# Needs python3, gdal-bin (gdaltransform) and GNU time (package "time") for
# the peak memory.  Not part of the tests.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"

binary="$repo/build/transformacja"
threads=""
repeat=3
only="W1,W2,W3"
timeout=300
tmp_parent="${TMPDIR:-/tmp}"
keep=0

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-0}"; }

while [ $# -gt 0 ]; do
  case "$1" in
    --threads) threads="${2:?--threads needs a value}"; shift 2 ;;
    --repeat)  repeat="${2:?--repeat needs a value}"; shift 2 ;;
    --only)    only="${2:?--only needs a value}"; shift 2 ;;
    --timeout) timeout="${2:?--timeout needs a value}"; shift 2 ;;
    --tmp)     tmp_parent="${2:?--tmp needs a value}"; shift 2 ;;
    --keep)    keep=1; shift ;;
    -h|--help) usage 0 ;;
    -*)        echo "unknown option: $1" >&2; usage 2 ;;
    *)         binary="$1"; shift ;;
  esac
done

case "$binary" in /*) ;; *) binary="$(pwd)/$binary" ;; esac
if [ ! -x "$binary" ]; then
  echo "no executable binary at $binary (build it first, or pass its path)" >&2
  exit 2
fi
command -v gdaltransform >/dev/null || { echo "gdaltransform missing (apt-get install gdal-bin)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 missing" >&2; exit 2; }
if [ ! -x /usr/bin/time ]; then
  echo "note: /usr/bin/time missing (apt-get install time); peak memory then includes ~14 MB of the Python launcher" >&2
fi

work="$(mktemp -d "$tmp_parent/workloads.XXXXXX")"
if [ "$keep" = 1 ]; then
  echo "scratch folder (kept): $work"
else
  trap 'rm -rf "$work"' EXIT
fi
raw="$work/raw.tsv"
: > "$raw"

thread_args=()
[ -n "$threads" ] && thread_args=(--threads "$threads")

echo "binary:   $binary ($(date -u -r "$binary" '+%Y-%m-%d %H:%M UTC'))"
echo "commit:   $(git -C "$repo" log -1 --format='%h %s' 2>/dev/null || echo '?')"
echo "machine:  $(nproc) cores, $(uname -sr); $(gdalinfo --version 2>/dev/null | cut -d, -f1)"
echo "threads:  ${threads:-(default)}; repetitions: $repeat; timeout: ${timeout} s"
echo

outputs=(Protokol.tra xy.tra xy_sk.tra xy_sk1.tra err.tra)

for w in ${only//,/ }; do
  case "$w" in
    W1) model=1; degree=1; data=W1 ;;
    W2) model=2; degree=9; data=W1 ;;
    W3) model=1; degree=1; data=W3 ;;
    *) echo "unknown workload $w" >&2; exit 2 ;;
  esac
  dir="$work/$w"
  mkdir -p "$dir"
  if [ -f "$work/data_$data/xy1" ]; then
    :
  else
    echo "[$w] generating workload data $data ..."
    python3 "$here/make_workload.py" "$data" "$work/data_$data"
  fi
  for f in xy1 xy2 gcp_args gdal_in names; do cp "$work/data_$data/$f" "$dir/$f"; done
  mapfile -t gcp_args < "$dir/gcp_args"
  gcps=$(( (${#gcp_args[@]} - 2) / 5 ))
  cat "$dir/xy1" "$dir/xy2" "$dir/gdal_in" > /dev/null   # into the page cache

  echo "[$w] run: $(basename "$binary") --run --folder DIR --model $model --degree $degree ${thread_args[*]}"
  for ((r = 1; r <= repeat; r++)); do
    read -r s kb st < <(python3 "$here/timed_run.py" --timeout "$timeout" --stdout "$dir/monitor.txt" \
      --stderr "$dir/messages.txt" -- \
      "$binary" --run --folder "$dir" --model "$model" --degree "$degree" "${thread_args[@]}")
    printf '%s\trun\t%s\t%s\t%s\n' "$w" "$s" "$kb" "$st" >> "$raw"
    echo "      $s s, $((kb / 1024)) MB, exit $st"
    [ "$st" = timeout ] && break
  done
  echo "      monitor lines 0-13 of the last run:"
  sed 's/^/      | /' "$dir/monitor.txt"
  echo "      messages: $(tr '\n' ' ' < "$dir/messages.txt")"

  sizes=()
  for f in "${outputs[@]}"; do sizes+=("$(stat -c %s "$dir/$f" 2>/dev/null || echo 0)"); done
  echo "[$w] I/O floor: read xy1, xy2; write ${sizes[*]} bytes"
  for ((r = 1; r <= repeat; r++)); do
    s=$(python3 "$here/io_floor.py" "$dir/floor" --in "$dir/xy1" "$dir/xy2" --out-sizes "${sizes[@]}")
    printf '%s\tfloor\t%s\t0\t0\n' "$w" "$s" >> "$raw"
    echo "      $s s"
  done
  rmdir "$dir/floor" 2>/dev/null || true

  echo "[$w] gdaltransform -order 1 with $gcps GCPs, 200 000 points on stdin"
  for ((r = 1; r <= repeat; r++)); do
    read -r s kb st < <(python3 "$here/timed_run.py" --timeout "$timeout" \
      --stdin "$dir/gdal_in" --stdout "$dir/gdal_out" -- gdaltransform "${gcp_args[@]}")
    printf '%s\tgdal\t%s\t%s\t%s\n' "$w" "$s" "$kb" "$st" >> "$raw"
    echo "      $s s, $((kb / 1024)) MB, exit $st"
  done

  read -r lines maxdiff < <(python3 "$here/compare_results.py" "$dir/xy.tra" "$dir/gdal_out" "$dir/names")
  printf '%s\tcheck\t%s\t%s\t%s\n' "$w" "$lines" "$maxdiff" "$gcps" >> "$raw"
  echo "[$w] xy.tra: $lines lines; largest distance to gdaltransform: $maxdiff m"
  echo
done

python3 "$here/report_table.py" "$raw"
