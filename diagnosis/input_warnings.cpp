#include "diagnosis/input_warnings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "diagnosis/affine_orientation.h"
#include "diagnosis/grid_ranges.h"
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

namespace {

// A value as the reader took it: its digits without trailing zeros.
std::string readValue(double v) {
  std::string t = fixed(v, 0, 4);
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

std::string commaWarning(const std::vector<CommaLine>& commas, std::int64_t pointLines) {
  std::string s = "w " + integer(static_cast<long long>(commas.size())) + " z " + integer(pointLines) +
                  " wierszy punktów współrzędne wyglądają na zapisane z przecinkiem dziesiętnym: ";
  const std::size_t shown = std::min<std::size_t>(commas.size(), ListScan::kKeptNames);
  for (std::size_t k = 0; k < shown; ++k) {
    const CommaLine& c = commas[k];
    s += (k ? "; " : "") + std::string("wiersz ") + integer(c.line) + " (" + shownName(c.name) + ")";
    if (k == 0)
      s += " „" + c.written + "” odczytany jako " +
           (c.shape == CommaCandidate::XComma ? "x = " + readValue(c.readX) + ", y = " + readValue(c.readY)
                                              : "y = " + readValue(c.readY) + " (bez części ułamkowej)");
  }
  if (commas.size() > shown) s += "; …";
  return s + ". Jedynym separatorem dziesiętnym jest kropka, a przecinek rozdziela pola, więc współrzędne "
             "tych punktów odczytano błędnie: popraw te wiersze (kropka zamiast przecinka).";
}

}  // namespace

void addListWarnings(const ListScan& scan, const std::vector<CommaLine>& commas, const char* list,
                     std::vector<std::string>& out) {
  const std::string in = std::string("Wykaz ") + list + ": ";
  if (!commas.empty()) out.push_back(in + commaWarning(commas, scan.pointLines));
  if (scan.longNames > 0)
    out.push_back(in + "numery punktów dłuższe niż 16 znaków, obcięte do 16 (razem " + integer(scan.longNames) +
                  "): " + names(scan.firstLongNames, scan.longNames) + ".");
  if (scan.invalidPoints > 0)
    out.push_back(in + "punkty z błędnym tekstem współrzędnej, pominięte jako punkty dostosowania, ich wyniki to gwiazdki (razem " +
                  integer(scan.invalidPoints) + "): " + names(scan.firstInvalidNames, scan.invalidPoints) + ".");
}

namespace {

// A similarity with a reflection fitting this many times better than one
// without: a mirror image, not a blunder.
constexpr long double kMirrorGain = 10;

std::string exchangedWarning(const ControlColumns& p, const SimilarityFit& given, const SimilarityFit& swapped) {
  const AxisOrder o1 = gridAxisOrder(p.x1, p.y1, p.n), o2 = gridAxisOrder(p.x2, p.y2, p.n);
  const bool in1 = o1 == AxisOrder::Exchanged || o2 == AxisOrder::AsGiven;
  const bool in2 = o2 == AxisOrder::Exchanged || o1 == AxisOrder::AsGiven;
  const std::string fit = " transformacja Helmerta punktów dostosowania ma błąd jednostkowy m0 = " +
                          metres(swapped.m0) + " zamiast " + metres(given.m0);
  if (in1 == in2)
    return "Współrzędne jednego z wykazów (xy1 albo xy2) wyglądają na zapisane w odwrotnej kolejności (y, x): po "
           "zamianie x i y w jednym z nich" +
           fit + "; zakresy współrzędnych nie wskazują, w którym wykazie zamieniono osie.";
  const char* list = in1 ? "xy1" : "xy2";
  const char* other = in1 ? "xy2" : "xy1";
  const AxisOrder own = in1 ? o1 : o2;
  const std::string why = own == AxisOrder::Exchanged
                              ? std::string("współrzędne ") + list +
                                    " mają zakresy układu państwowego (x – północna, y – wschodnia) dopiero po zamianie"
                              : std::string("współrzędne ") + other +
                                    " mają zakresy układu państwowego (x – północna, y – wschodnia) w podanej kolejności";
  return std::string("Współrzędne wykazu ") + list + " wyglądają na zapisane w odwrotnej kolejności (y, x): po zamianie x i y w " +
         list + fit + "; zamienione są osie w " + list + ", bo " + why + ".";
}

}  // namespace

void addOrientationWarnings(const ControlColumns& points, bool commaLines, std::vector<std::string>& out) {
  const std::int32_t n = points.n;
  const long double *x1 = points.x1, *y1 = points.y1, *x2 = points.x2, *y2 = points.y2;
  const SimilarityFit given = fitSimilarity(x1, y1, x2, y2, n, false);
  const SimilarityFit swapped = fitSimilarity(x1, y1, x2, y2, n, true);
  if (!given.ok || !swapped.ok) return;
  if (swapped.m0 * kSwapGain <= given.m0 && std::fabs(swapped.rotation) <= kSwapRotation) {
    out.push_back(exchangedWarning(points, given, swapped));
    return;
  }
  if (!commaLines && swapped.m0 * kMirrorGain <= given.m0 &&
      affineOrientation(x1, y1, x2, y2, n) == Orientation::Opposite)
    out.push_back("Układy mają przeciwną orientację (jeden jest lustrzanym odbiciem drugiego): najlepsza "
                  "transformacja afiniczna punktów dostosowania ma ujemny wyznacznik, transformacja Helmerta z "
                  "odbiciem ma błąd jednostkowy m0 = " +
                  metres(swapped.m0) + " zamiast " + metres(given.m0) +
                  ", a żaden model konforemny (obrót ze skalą) odbicia nie odtworzy.");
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
