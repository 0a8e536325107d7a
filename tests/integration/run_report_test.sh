#!/bin/bash
# The whole job from one command: PL-1965 zone III -> PL-2000 zone 6 with
# the PROJ step, the comparison of the models, tolerances and the PDF
# report, read back as its receiver reads it: pdfinfo (A4, PDF/A), pdffonts
# (every font embedded), pdftotext (what it states), pdftoppm (its pages
# render; the picture page is drawn).  A failed tolerance gives status 4 and
# says so in the report; a report over a working file is refused first.
# Usage: run_report_test.sh PROGRAM EXAMPLES_FOLDER [PAGE1_PNG]
set -u
program=$1 examples=$2 page1=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

dir=$(mktemp -d) || fail mktemp
trap 'rm -rf "$dir"' EXIT
cp "$examples"/pl1965/xy1 "$examples"/pl1965/xy2 "$examples"/pl1965/wykluczone "$dir"/

"$program" --run --folder "$dir" --s_srs EPSG:2173 --t_srs EPSG:2177 --compare \
  --tolerance m0=0.05,smax=0.10,check=0.12 --report "$dir/raport.pdf" --author "Jan Kowalski" \
  --object "Bydgoszcz, obręb 0012" >"$dir/out" 2>"$dir/err"
rc=$?
[ $rc -eq 0 ] || fail "exit $rc: $(cat "$dir/err")"
grep -q "^Zapisano raport: $dir/raport.pdf$" "$dir/err" || fail "stderr: $(cat "$dir/err")"
# The example's list reaches beyond its control points: that warning is
# the run's own; nothing else may come.
[ "$(grep -v '^Zapisano raport' "$dir/err" | grep -vc 'poza obszarem punktów dostosowania')" -eq 0 ] ||
  fail "other messages on stderr: $(cat "$dir/err")"

info=$(pdfinfo "$dir/raport.pdf") || fail "pdfinfo"
echo "$info" | grep -q '^Page size: *595 x 842 pts (A4)' || fail "not A4: $info"
pages=$(echo "$info" | sed -n 's/^Pages: *//p')
[ "$pages" -ge 3 ] || fail "$pages pages"
grep -aq 'pdfaid:part' "$dir/raport.pdf" || fail "no PDF/A identification"
fonts=$(pdffonts "$dir/raport.pdf" | tail -n +3)
[ -n "$fonts" ] || fail "no fonts"
echo "$fonts" | awk '$(NF-4) != "yes" { bad = 1 } END { exit bad }' || fail "a font not embedded: $fonts"

text=$(pdftotext -layout "$dir/raport.pdf" -) || fail pdftotext
flat=$(echo "$text" | tr -s ' \n' ' ')
need() { echo "$flat" | grep -qF -- "$1" || fail "the report does not state: $1"; }
need "Raport z transformacji współrzędnych"
need "Bydgoszcz, obręb 0012"
need "Jan Kowalski"
need "$(date +%Y-%m-%d)"
need "$("$program" --version)"
need "$(sha256sum "$dir/xy1" | cut -d' ' -f1)"
need "$(sha256sum "$dir/xy2" | cut -d' ' -f1)"
need "EPSG:2173 (Pulkovo 1942(58) / Poland zone III)"
need "EPSG:2177 (ETRF2000-PL / CS2000/18)"
need "Pulkovo 1942(58) to ETRS89 (1)"
need "+proj=helmert +x=33.4"
need "Wersja PROJ"
need "Odchyłki po samym przeliczeniu PROJ"
need "konforemna stopnia 1 (Helmerta)"
need "Niewiadome u 4"
need "Nadwymiarowość r = 2n − u 66"
need "przesunięcie tX [m]"
need "kąt obrotu α [g]"
need "kąt obrotu α [°]"
need "zmiana skali (m − 1) [ppm]"
need "6101"
need "6140"
need "6104 plik wykluczone"
need "7. Punkty kontrolne"
need "Porównanie modeli"
need "konforemny 1 (Helmert) – zalecany"
need "WERDYKT: TOLERANCJE SPEŁNIONE"
need "Korektę Hausbrandta zastosowano"
need "Rysunek odchyłek punktów dostosowania"
need "strona $pages z $pages"

pdftoppm -r 40 -png "$dir/raport.pdf" "$dir/page" || fail pdftoppm
[ "$(ls "$dir"/page-*.png | wc -l)" -eq "$pages" ] || fail "pages rendered: $(ls "$dir")"
# The picture's page carries drawing, not only its title and footer.
last=$(ls "$dir"/page-*.png | sort | tail -1)
dark=$(convert "$last" -colorspace Gray -threshold 90% -format '%[fx:1-mean]' info:) || fail convert
awk -v d="$dark" 'BEGIN { exit !(d > 0.01) }' || fail "the picture page is nearly empty ($dark)"
if [ -n "$page1" ]; then
  pdftoppm -r 110 -png -f 1 -l 1 -singlefile "$dir/raport.pdf" "${page1%.png}" || fail "page 1 picture"
fi

# The same run with a tolerance it does not meet: status 4, said so.
"$program" --run --folder "$dir" --s_srs EPSG:2173 --t_srs EPSG:2177 --tolerance m0=0.01 \
  --report "$dir/raport2.pdf" >/dev/null 2>"$dir/err"
rc=$?
[ $rc -eq 4 ] || fail "exceeded tolerance: exit $rc: $(cat "$dir/err")"
pdftotext "$dir/raport2.pdf" - | tr -s ' \n' ' ' | grep -qF "WERDYKT: TOLERANCJE PRZEKROCZONE" ||
  fail "the report does not say the tolerance is exceeded"

# A report over a file of the run: refused before anything runs.
before=$(ls "$dir" | sort | tr '\n' ' ')
"$program" --run --folder "$dir" --report "$dir/xy2" >/dev/null 2>"$dir/err"
rc=$?
[ $rc -eq 2 ] || fail "report over xy2: exit $rc"
grep -q "plik raportu" "$dir/err" || fail "message: $(cat "$dir/err")"
cmp -s "$dir/xy2" "$examples/pl1965/xy2" || fail "xy2 changed"
[ "$(ls "$dir" | sort | tr '\n' ' ')" = "$before" ] || fail "files changed"
echo ok
