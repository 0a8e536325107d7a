#include "diagnosis/input_warnings.h"

#include <cmath>
#include <numbers>

#include "diagnosis/affine_orientation.h"
#include "diagnosis/similarity_fit.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

// A fit at least this many times better with the exchange.
constexpr long double kSwapGain = 100;
// Then the rotation of the exchanged fit is below this (radians, 10
// degrees): the exchange alone explains the data.
constexpr long double kSwapRotation = std::numbers::pi_v<long double> / 18;

// A name as read, with control characters shown as '?' (the warnings go
// to a terminal too).
std::string shownName(std::string_view bytes) {
  std::string b(bytes);
  for (char& c : b)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return cp1250ToUtf8(b);
}

std::string names(const std::vector<std::string>& bytes, long long total) {
  std::string s;
  for (std::size_t k = 0; k < bytes.size(); ++k)
    s += (k ? ", " : "") + shownName(bytes[k]) + (bytes[k].size() >= ListScan::kShownLength ? "…" : "");
  if (total > static_cast<long long>(bytes.size())) s += ", …";
  return s;
}

std::string metres(long double v) { return fixed(v, 0, 4) + " m"; }

}  // namespace

void addListWarnings(const ListScan& scan, const char* list, std::vector<std::string>& out) {
  const std::string in = std::string("Wykaz ") + list + ": ";
  if (scan.pointLines > 0 && 2 * scan.decimalCommaLines > scan.pointLines)
    out.push_back(in + "w " + integer(scan.decimalCommaLines) + " z " + integer(scan.pointLines) +
                  " wierszy punktów współrzędne wyglądają na zapisane z przecinkiem dziesiętnym "
                  "(np. „5750050,25;7452838,18”); jedynym separatorem dziesiętnym jest kropka, a przecinek "
                  "rozdziela pola, więc współrzędne odczytano błędnie.");
  if (scan.longNames > 0)
    out.push_back(in + "numery punktów dłuższe niż 16 znaków, obcięte do 16 (razem " + integer(scan.longNames) +
                  "): " + names(scan.firstLongNames, scan.longNames) + ".");
  if (scan.invalidPoints > 0)
    out.push_back(in + "punkty z błędnym tekstem współrzędnej, pominięte jako punkty dostosowania, ich wyniki to gwiazdki (razem " +
                  integer(scan.invalidPoints) + "): " + names(scan.firstInvalidNames, scan.invalidPoints) + ".");
}

void addOrientationWarnings(const ControlColumns& points, std::vector<std::string>& out) {
  const std::int32_t n = points.n;
  const long double *x1 = points.x1, *y1 = points.y1, *x2 = points.x2, *y2 = points.y2;
  const SimilarityFit given = fitSimilarity(x1, y1, x2, y2, n, false);
  const SimilarityFit swapped = fitSimilarity(x1, y1, x2, y2, n, true);
  if (given.ok && swapped.ok && swapped.m0 * kSwapGain <= given.m0 &&
      std::fabs(swapped.rotation) <= kSwapRotation) {
    out.push_back("Współrzędne jednego z wykazów wyglądają na zapisane w odwrotnej kolejności (y, x): "
                  "po zamianie x i y w xy2 transformacja Helmerta punktów dostosowania ma błąd "
                  "jednostkowy m0 = " +
                  metres(swapped.m0) + " zamiast " + metres(given.m0) + ".");
    return;
  }
  if (affineOrientation(x1, y1, x2, y2, n) == Orientation::Opposite)
    out.push_back("Układy mają przeciwną orientację (jeden jest lustrzanym odbiciem drugiego): najlepsza "
                  "transformacja afiniczna punktów dostosowania ma ujemny wyznacznik, a żaden model "
                  "konforemny (obrót ze skalą) jej nie odtworzy.");
}

void addExclusionWarnings(const CheckPoints& checks, std::vector<std::string>& out) {
  for (const PointName& name : checks.notFound)
    out.push_back("Punkt " + shownName(name.view()) +
                  " z listy wykluczonych nie występuje w wykazie xy2 (nie jest punktem dostosowania).");
  for (const PointName& name : checks.notInPrimary)
    out.push_back("Punkt wykluczony " + shownName(name.view()) +
                  " nie występuje w wykazie xy1: nie był transformowany i nie jest punktem kontrolnym.");
  for (const PointName& name : checks.invalid)
    out.push_back("Punkt wykluczony " + shownName(name.view()) +
                  " ma błędny tekst współrzędnej: nie jest punktem kontrolnym.");
}

}  // namespace tp
