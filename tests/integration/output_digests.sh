#!/usr/bin/env bash
# The five output files and the monitor text of the program on the example
# folders and the fixtures, for the conformal and the general polynomial
# model of every degree 1..9, the isometric model and the decimals 2, 3
# and 4 (models the points do not determine give the defect outputs),
# against the SHA-256 digests in MANIFEST.  Two protocol lines are masked
# before the digest: the title (it holds the program's version) and the
# working folder (a temporary one).
#
# Usage: output_digests.sh PROGRAM MANIFEST [--update | --case PATTERN]
#   --update        writes MANIFEST from PROGRAM instead of comparing.
#   --case PATTERN  only the cases whose "FOLDER MODEL DEGREE DECIMALS"
#                   matches the shell pattern (e.g. '* 2 [1-5] *'), against
#                   the lines of MANIFEST for those cases.
# Exit 1 when a digest differs, naming the case and the file.
set -euo pipefail
export LC_ALL=C
[ $# -ge 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
program="$1"; manifest="$2"; update="${3:-}"; pattern="*"
if [ "$update" = "--case" ]; then pattern="${4:?--case needs a pattern}"; update=""; fi
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/output_digests.XXXXXX")"
trap 'rm -rf "$work"' EXIT

folders=("$repo/examples/powiat" "$repo/examples/bledy")
for f in "$repo"/tests/integration/fixtures/*/; do [ -f "$f/xy1" ] && folders+=("${f%/}"); done
cases=("3 1"); for d in 1 2 3 4 5 6 7 8 9; do cases+=("1 $d" "2 $d"); done

digest() {  # the digest of a file, "-" for a file the run did not write
  if [ -f "$1" ]; then sha256sum < "$1" | cut -c1-64; else echo "-"; fi
}

out="$work/digests"
: > "$out"
for src in "${folders[@]}"; do
  name="${src#"$repo"/}"
  for c in "${cases[@]}"; do
    read -r model degree <<< "$c"
    for dec in 2 3 4; do
      [[ "$name $model $degree $dec" == $pattern ]] || continue
      dir="$work/obiekt"
      rm -rf "$dir"; mkdir -p "$dir"; cp "$src/xy1" "$src/xy2" "$dir/"
      "$program" --run --folder "$dir" --model "$model" --degree "$degree" --decimals "$dec" --threads 1 \
        > "$work/monitor.txt" 2> /dev/null || true
      if [ -f "$dir/Protokol.tra" ]; then
        sed -i -e '2s/.*/[title]\r/' -e '5s/.*/[folder]\r/' "$dir/Protokol.tra"
      fi
      line="$name $model $degree $dec"
      for f in Protokol.tra xy.tra xy_sk.tra xy_sk1.tra err.tra; do line+=" $f=$(digest "$dir/$f")"; done
      line+=" monitor=$(digest "$work/monitor.txt")"
      echo "$line" >> "$out"
    done
  done
done

if [ "$update" = "--update" ]; then
  cp "$out" "$manifest"
  echo "wrote $(wc -l < "$manifest") cases to $manifest"
  exit 0
fi
if [ ! -s "$out" ]; then
  echo "no case matches '$pattern'" >&2
  exit 2
fi
# The manifest's lines of the cases run.
expected="$work/expected"
: > "$expected"
while IFS= read -r line; do
  read -r name model degree dec _ <<< "$line"
  if [[ "$name $model $degree $dec" == $pattern ]]; then echo "$line" >> "$expected"; fi
done < "$manifest"
if diff "$expected" "$out" > "$work/diff"; then
  echo "$(wc -l < "$out") cases: every output as in the manifest"
  exit 0
fi
echo "outputs that differ from the manifest (< manifest, > now):"
cat "$work/diff"
exit 1
