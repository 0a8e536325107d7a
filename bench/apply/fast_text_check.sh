#!/usr/bin/env bash
# The list apply with the correction's sums in double must print every
# figure as the 80-bit sums do.  For every model and degree of the powiat
# example, each of --decimals 0..9 and 1 and all threads: the example's
# own xy1 and 300 000 random points with 7 decimals in the control area
# and 2 km around it, applied with the default sums and with
# VEXFIT_SUMS=long-double (the exact path), compared byte for byte.
#
# Usage: bench/apply/fast_text_check.sh [BINARY]   (prints one line a case)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
binary="${1:-$repo/build/transformacja}"
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
dir="$(mktemp -d "${TMPDIR:-/tmp}/fast-text.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
cp -r "$repo/examples/powiat" "$dir/w"
python3 - "$dir/w/xy1" "$dir/random" <<'PY'
import random, sys
pts = [l.split() for l in open(sys.argv[1]) if l.strip()]
xs = [float(p[1]) for p in pts]; ys = [float(p[2]) for p in pts]
r = random.Random(7)
with open(sys.argv[2], "w") as f:
    for i in range(300000):
        f.write("R%d %.7f %.7f\n" % (i, r.uniform(min(xs) - 2000, max(xs) + 2000),
                                     r.uniform(min(ys) - 2000, max(ys) + 2000)))
PY
cases=0; diffs=0
for model in 1 2 3; do
  degs="1 2 3 4 5"; [ $model = 3 ] && degs=1
  for deg in $degs; do
    rm -f "$dir/w/"*.tra
    "$binary" --run --folder "$dir/w" --model $model --degree $deg --save "$dir/t.json" >/dev/null 2>&1 || {
      echo "m$model d$deg: bez zapisu (kod $?)"; continue; }
    for list in "$dir/w/xy1" "$dir/random"; do
      for dec in 0 1 2 3 4 5 6 7 8 9; do
        for threads in 1 0; do
          "$binary" --apply "$dir/t.json" --in "$list" --out "$dir/fast" --decimals $dec --threads $threads --quiet || true
          VEXFIT_SUMS=long-double "$binary" --apply "$dir/t.json" --in "$list" --out "$dir/exact" \
            --decimals $dec --threads $threads --quiet || true
          cases=$((cases + 1))
          if ! cmp -s "$dir/fast" "$dir/exact"; then
            diffs=$((diffs + 1)); echo "RÓŻNICA m$model d$deg $(basename "$list") --decimals $dec --threads $threads"
          fi
          rm -f "$dir/fast" "$dir/exact"
        done
      done
    done
  done
done
echo "przypadki: $cases, różne: $diffs"
[ $diffs = 0 ]
