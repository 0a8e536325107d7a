#!/usr/bin/env bash
# Start-up and the cost of the PROJ step and the report, each beside its
# reference measured in the same session (hyperfine), as ratios:
#
#   1. the program's start (--version) against the same start with libproj
#      loaded at start (LD_PRELOAD), which is what linking PROJ into the
#      program would cost every run: why PROJ lives in a module that only
#      --s_srs/--t_srs opens;
#   2. a headless run of examples/pl1965 with --s_srs/--t_srs against the
#      same run without them, and against cs2cs converting the same xy1;
#   3. the same run with --report against it without.
#
# Usage: bench/run/proj_startup.sh [BINARY] [--runs R]
# Needs hyperfine, proj-bin; build with -DCMAKE_BUILD_TYPE=Release for figures.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
binary="$repo/build/transformacja"
runs=30
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?}"; shift 2 ;;
    *) binary="$1"; shift ;;
  esac
done
for tool in hyperfine cs2cs python3; do
  command -v "$tool" >/dev/null || { echo "brak programu $tool" >&2; exit 2; }
done
libproj=$(ldconfig -p | sed -n 's/.*libproj\.so\.[0-9]* .* => \(.*\)$/\1/p' | head -1)
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cp "$repo"/examples/pl1965/xy1 "$repo"/examples/pl1965/xy2 "$repo"/examples/pl1965/wykluczone "$dir"/
cut -d' ' -f2,3 "$dir/xy1" > "$dir/xy1.cs2cs"

table() {  # the JSON of hyperfine: name, mean ms, ratio to the first
  python3 - "$1" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
base = r[0]["mean"]
for x in r:
    print("  %-52s %8.1f ms  %5.2fx" % (x["command"], x["mean"] * 1e3, x["mean"] / base))
PY
}

echo "== 1. start programu =="
hyperfine -N --runs "$runs" --warmup 3 --export-json "$dir/t1.json" \
  -n "transformacja --version" "$binary --version" \
  -n "transformacja --version z wczytanym libproj" "env LD_PRELOAD=$libproj $binary --version" >/dev/null
table "$dir/t1.json"

echo "== 2. obliczenie przykładu pl1965 =="
hyperfine -N --runs "$runs" --warmup 3 --export-json "$dir/t2.json" \
  -n "transformacja --run" "$binary --run --folder $dir" \
  -n "transformacja --run --s_srs EPSG:2173 --t_srs EPSG:2177" "$binary --run --folder $dir --s_srs EPSG:2173 --t_srs EPSG:2177" \
  -n "cs2cs EPSG:2173 EPSG:2177 (300 punktów xy1)" "sh -c 'cs2cs EPSG:2173 EPSG:2177 < $dir/xy1.cs2cs'" >/dev/null
table "$dir/t2.json"

echo "== 3. raport PDF =="
hyperfine -N --runs "$runs" --warmup 3 --export-json "$dir/t3.json" \
  -n "transformacja --run z przeliczeniem" "$binary --run --folder $dir --s_srs EPSG:2173 --t_srs EPSG:2177" \
  -n "transformacja --run z przeliczeniem i --report" "$binary --run --folder $dir --s_srs EPSG:2173 --t_srs EPSG:2177 --report $dir/r.pdf" >/dev/null
table "$dir/t3.json"
