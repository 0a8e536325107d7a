#!/usr/bin/env bash
# Benchmark of the saved transformation applied to lists and vector data,
# each figure beside its reference measured in the same session.
#
#   1. W1 (200 000 points, 1 000 control points, conformal degree 1): the
#      list apply of xy1 on one thread and on all cores against
#      gdaltransform -order 1 on the same points with the same 1 000 GCPs
#      (which applies no correction at all).
#   2. A list of 20 million points (xy1 of W1 repeated) through the W1
#      transformation on all cores: points per second and peak resident
#      memory, with 2 million points beside it to show that the memory does
#      not grow with the list.
#   3. A GeoPackage of 1 million vertices (lines and polygons of 100
#      vertices) through the W1 transformation against ogr2ogr -tps (GDAL's
#      thin plate spline through the same 1 000 GCPs) and ogr2ogr -order 1.
#   4. A list that is one line without LF, 100 MB and 400 MB, against the
#      same 100 MB in lines of 100 bytes: the time must grow with the size
#      of the line, not with its square.
#
# Usage: bench/apply/apply_bench.sh [BINARY] [--runs R] [--tmp DIR] [--keep]
# Needs python3, gdal-bin, hyperfine and GNU time.  Build with
# -DCMAKE_BUILD_TYPE=Release for figures.  Not part of the tests.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
binary="$repo/build/transformacja"
runs=3
tmp_parent="${TMPDIR:-/tmp}"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?}"; shift 2 ;;
    --tmp) tmp_parent="${2:?}"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) binary="$1"; shift ;;
  esac
done
for tool in hyperfine gdaltransform ogr2ogr python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "brak programu $tool" >&2; exit 2; }
done
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"

dir="$(mktemp -d "$tmp_parent/apply-bench.XXXXXX")"
[ "$keep" = 1 ] || trap 'rm -rf "$dir"' EXIT
echo "folder: $dir; rdzenie: $(nproc)"

python3 "$repo/bench/run/make_workload.py" W1 "$dir/w1"
"$binary" --run --folder "$dir/w1" --save "$dir/w1.json" >/dev/null
mapfile -t gcp_args < "$dir/w1/gcp_args"

echo
echo "== 1. W1: 200 000 punktów, 1 000 punktów dostosowania =="
hyperfine --runs "$runs" --warmup 1 --export-json "$dir/w1.json.times" \
  -n "apply --threads 1" "$binary --apply $dir/w1.json --in $dir/w1/xy1 --out $dir/w1_t1.txt --threads 1 --quiet" \
  -n "apply (wszystkie rdzenie)" "$binary --apply $dir/w1.json --in $dir/w1/xy1 --out $dir/w1_tn.txt --quiet" \
  -n "gdaltransform -order 1" "gdaltransform ${gcp_args[*]} < $dir/w1/gdal_in > $dir/w1_gdal.txt"
cmp "$dir/w1_t1.txt" "$dir/w1_tn.txt" && echo "wynik 1 wątku = wynik wszystkich rdzeni (bajt w bajt)"

echo
echo "== 2. 20 000 000 punktów (i 2 000 000 dla porównania pamięci) =="
: > "$dir/big20"
for i in $(seq 100); do cat "$dir/w1/xy1" >> "$dir/big20"; done
head -n 2000000 "$dir/big20" > "$dir/big2"
# Beside each list the same apply with the correction's sums in 80 bits
# (VEXFIT_SUMS=long-double, the exact path whose text the default keeps).
for list in big2 big20; do
  for sums in default long-double; do
    env_sums=(); [ "$sums" = long-double ] && env_sums=(env VEXFIT_SUMS=long-double)
    /usr/bin/time -f "%e %M" -o "$dir/$list.$sums.time" \
      "${env_sums[@]}" "$binary" --apply "$dir/w1.json" --in "$dir/$list" --out "$dir/$list.$sums.out" --quiet
    points=$(wc -l < "$dir/$list")
    read -r secs mem < "$dir/$list.$sums.time"
    echo "$list, sumy $sums: $points punktów, $secs s, szczyt pamięci $mem kB, $(python3 -c "print(f'{$points/$secs/1e6:.2f}')") mln pkt/s"
  done
  cmp "$dir/$list.default.out" "$dir/$list.long-double.out" && echo "$list: wynik = wynik sum 80-bitowych (bajt w bajt)"
  python3 -c "import sys; a, b = (float(open(f).read().split()[0]) for f in sys.argv[1:]); print(f'przyspieszenie wobec sum 80-bitowych: {b / a:.2f}x')" \
    "$dir/$list.default.time" "$dir/$list.long-double.time"
  rm -f "$dir/$list.default.out" "$dir/$list.long-double.out"
done
rm -f "$dir/big20" "$dir/big2"

echo
echo "== 3. GeoPackage 1 000 000 wierzchołków =="
read -r xmin xmax ymin ymax < <(awk 'NR>0 {if(min1==""||$2<min1)min1=$2; if($2>max1)max1=$2; if(min2==""||$3<min2)min2=$3; if($3>max2)max2=$3} END {print min1, max1, min2, max2}' "$dir/w1/xy1")
python3 "$here/make_vector.py" 1000000 "$xmin" "$xmax" "$ymin" "$ymax" "$dir/vec.csv"
ogr2ogr -f GPKG "$dir/vec.gpkg" "$dir/vec.csv" -nln obiekty -a_srs EPSG:2176 -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
# The same control points as GCPs in GDAL's axis order (east, north).
mapfile -t gcps < <(python3 -c '
import sys
t = open(sys.argv[1]).read().split()
for i, w in enumerate(t):
    if w == "-gcp":
        x1, y1, x2, y2 = t[i + 1:i + 5]
        print("-gcp"); print(y1); print(x1); print(y2); print(x2)
' "$dir/w1/gcp_args")
hyperfine --runs "$runs" --warmup 1 --export-json "$dir/gpkg.times" \
  -n "apply GeoPackage" "rm -f $dir/out.gpkg; $binary --apply $dir/w1.json --in $dir/vec.gpkg --out $dir/out.gpkg --quiet" \
  -n "ogr2ogr -tps" "rm -f $dir/tps.gpkg; ogr2ogr -f GPKG -tps ${gcps[*]} $dir/tps.gpkg $dir/vec.gpkg" \
  -n "ogr2ogr -order 1" "rm -f $dir/o1.gpkg; ogr2ogr -f GPKG -order 1 ${gcps[*]} $dir/o1.gpkg $dir/vec.gpkg" \
  -n "apply GeoPackage --no-hausbrandt" "rm -f $dir/nh.gpkg; $binary --apply $dir/w1.json --in $dir/vec.gpkg --out $dir/nh.gpkg --no-hausbrandt --quiet"
python3 - "$dir/gpkg.times" <<'PY'
import json, sys
t = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
a = t["apply GeoPackage"]
print(f"apply / ogr2ogr -order 1: {a / t['ogr2ogr -order 1']:.2f} (cel <= 2); "
      f"ogr2ogr -tps / apply: {t['ogr2ogr -tps'] / a:.1f} (cel >= 15); "
      f"apply --no-hausbrandt / ogr2ogr -order 1: {t['apply GeoPackage --no-hausbrandt'] / t['ogr2ogr -order 1']:.2f} (mediany)")
PY

echo
echo "== 4. Wiersz bez znaku LF: 100 MB i 400 MB, obok 100 MB w wierszach po 100 bajtów =="
python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
filler = b"x" * (1 << 20)
for name, mb in (("line100", 100), ("line400", 400)):
    with open(f"{d}/{name}", "wb") as f:
        f.write(b"P 1000 2000 ")
        for _ in range(mb):
            f.write(filler)
with open(f"{d}/lines100", "wb") as f:
    row = b"P 1000 2000 " + b"x" * 87 + b"\n"
    f.write(row * ((100 << 20) // len(row)))
PY
for list in lines100 line100 line400; do
  /usr/bin/time -f "%e %M" -o "$dir/$list.time" \
    "$binary" --apply "$dir/w1.json" --in "$dir/$list" --out "$dir/$list.out" --quiet || true
  read -r secs mem < "$dir/$list.time"
  echo "$list: $secs s, szczyt pamięci $mem kB"
  rm -f "$dir/$list.out"
done
python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
t = {n: float(open(f"{d}/{n}.time").read().split()[0]) for n in ("lines100", "line100", "line400")}
print(f"wiersz 100 MB / 100 MB w wierszach: {t['line100'] / max(t['lines100'], 1e-3):.2f}; "
      f"wiersz 400 MB / wiersz 100 MB: {t['line400'] / max(t['line100'], 1e-3):.2f} (liniowo: 4)")
PY
rm -f "$dir/lines100" "$dir/line100" "$dir/line400"
