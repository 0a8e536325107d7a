#!/bin/sh
# The program and its PROJ module: PROJ is not among the program's own
# libraries, a run without --s_srs/--t_srs does not open the module, the
# module beside the program is found, and a missing or foreign module
# stops a run with the conversion with exit 3 and a Polish message,
# leaving the folder as it was.
# Usage: proj_module_test.sh PROGRAM EXAMPLES_FOLDER
set -u
program=$1 examples=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

needed=$(readelf -d "$program" | grep NEEDED) || fail "readelf -d $program"
echo "$needed" | grep -q 'libvexfit' || fail "no NEEDED list read: $needed"
if echo "$needed" | grep -qi 'libproj'; then fail "the program links PROJ: $needed"; fi

dir=$(mktemp -d) || fail mktemp
trap 'rm -rf "$dir"' EXIT
cp "$examples"/pl1965/xy1 "$examples"/pl1965/xy2 "$dir"/

# Without the options the module is never opened, not even when it cannot be.
TRANSFORMACJA_PROJ_MODULE="$dir/none.so" "$program" --run --folder "$dir" >/dev/null 2>"$dir/err" ||
  fail "run without the conversion: $(cat "$dir/err")"
env -u TRANSFORMACJA_PROJ_MODULE "$program" --run --folder "$dir" --s_srs EPSG:2173 --t_srs EPSG:2177 \
  >/dev/null 2>"$dir/err" || fail "run with the module beside the program: $(cat "$dir/err")"
rm -f "$dir"/*.tra "$dir"/err

refused() {  # module, expected text
  TRANSFORMACJA_PROJ_MODULE=$1 "$program" --run --folder "$dir" --s_srs EPSG:2173 --t_srs EPSG:2177 \
    >/dev/null 2>"$dir/../err.$$"
  rc=$?
  [ $rc -eq 3 ] || fail "module $1: exit $rc, expected 3 ($(cat "$dir/../err.$$"))"
  grep -q "$2" "$dir/../err.$$" || fail "module $1: message $(cat "$dir/../err.$$")"
  rm -f "$dir/../err.$$"
  [ "$(ls "$dir" | tr '\n' ' ')" = "xy1 xy2 " ] || fail "module $1: files written: $(ls "$dir")"
}
refused "$dir/nonexistent/libtransformacja-proj.so" 'brak modułu PROJ'
refused "$dir/xy1" 'nie można wczytać modułu PROJ'
echo ok
