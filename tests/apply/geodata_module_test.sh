#!/bin/sh
# The program and its GDAL module: GDAL is not among the program's own
# libraries; the module beside the program is found and used; a missing
# or stale module refuses a vector dataset with exit 3 and a Polish message.
# Usage: geodata_module_test.sh PROGRAM EXAMPLES_FOLDER STALE_MODULE
set -u
program=$1 examples=$2 stale=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

needed=$(readelf -d "$program" | grep NEEDED) || fail "readelf -d $program"
echo "$needed" | grep -q 'libvexfit' || fail "no NEEDED list read: $needed"
if echo "$needed" | grep -qi 'libgdal'; then fail "the program links GDAL: $needed"; fi

dir=$(mktemp -d) || fail mktemp
trap 'rm -rf "$dir"' EXIT
cp "$examples"/xy1 "$examples"/xy2 "$dir"/
"$program" --run --folder "$dir" --save "$dir/t.json" >/dev/null 2>&1 || fail "--run --save"
printf '%s' '{"type":"FeatureCollection","features":[{"type":"Feature","properties":{"n":"a"},"geometry":{"type":"Point","coordinates":[3414.42,3045.80]}}]}' >"$dir/a.geojson"

# Without the variable the module is looked for beside the program.
env -u TRANSFORMACJA_OGR_MODULE "$program" --apply "$dir/t.json" --in "$dir/a.geojson" --out "$dir/b.geojson" --quiet \
  >/dev/null 2>"$dir/err" || fail "apply with the module beside the program: $(cat "$dir/err")"
grep -q '"coordinates"' "$dir/b.geojson" || fail "no output dataset"

refused() {  # module, expected text
  TRANSFORMACJA_OGR_MODULE=$1 "$program" --apply "$dir/t.json" --in "$dir/a.geojson" --out "$dir/c.geojson" \
    >/dev/null 2>"$dir/err"
  rc=$?
  [ $rc -eq 3 ] || fail "module $1: exit $rc, expected 3 ($(cat "$dir/err"))"
  grep -q "$2" "$dir/err" || fail "module $1: message $(cat "$dir/err")"
  [ ! -e "$dir/c.geojson" ] || fail "module $1: output written"
}
refused "$dir/nonexistent/libtransformacja-ogr.so" 'brak modułu GDAL'
refused "$stale" 'wymaga wersji'
refused "$dir/xy1" 'nie można wczytać modułu GDAL'
echo ok
