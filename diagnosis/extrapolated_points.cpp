#include "diagnosis/extrapolated_points.h"

#include <algorithm>
#include <cmath>

#include "points/control_area.h"
#include "points/name_field.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

Extrapolation findExtrapolatedPoints(const PointTables& t, long double margin) {
  Extrapolation e;
  const std::int32_t n = t.controlCount;
  if (n < 1) return e;
  const ControlArea bare(t.transform.x + 1, t.transform.y + 1, static_cast<std::size_t>(n), 0);
  const ControlArea area(t.transform.x + 1, t.transform.y + 1, static_cast<std::size_t>(n),
                         margin >= 0 ? margin : defaultControlMargin(bare));
  e.counted = true;
  e.margin = area.margin();
  for (std::int32_t i = n + 1; i <= t.transformCount; ++i) {
    if (t.transform.invalid[i] != 0) continue;
    ++e.transformed;
    const long double x = t.transform.x[i], y = t.transform.y[i];
    if (area.contains(x, y)) continue;
    ++e.outside;
    const long double d = area.distanceOutside(x, y);
    e.farthest = std::max(e.farthest, d);
    if (e.listed.size() < kListedExtrapolated) e.listed.push_back({t.transform.name[i], d});
  }
  return e;
}

namespace {

void line(std::string& out, std::string_view utf8) {
  out += utf8ToCp1250(utf8);
  out += "\r\n";
}

}  // namespace

std::string extrapolationSection(const Extrapolation& e, int decimals) {
  std::string out;
  line(out, std::string(89, '-'));
  if (!e.counted) {
    line(out, " PUNKTY POZA OBSZAREM PUNKTÓW DOSTOSOWANIA: nie sprawdzono (brak punktów dostosowania)");
    return out;
  }
  const std::string area = "  Obszar punktów dostosowania: ich otoczka wypukła w układzie pierwotnym poszerzona o " +
                           fixed(e.margin, 0, decimals) + " m";
  if (e.outside == 0) {
    line(out, " PUNKTY POZA OBSZAREM PUNKTÓW DOSTOSOWANIA: brak (z " + integer(static_cast<long long>(e.transformed)) +
                  " punktów transformowanych)");
    line(out, area);
    return out;
  }
  line(out, " PUNKTY POZA OBSZAREM PUNKTÓW DOSTOSOWANIA (ekstrapolacja):");
  line(out, area);
  line(out, "  Punkty transformowane poza obszarem: " + integer(static_cast<long long>(e.outside)) + " z " +
                integer(static_cast<long long>(e.transformed)) + ", najdalej " + fixed(e.farthest, 0, decimals) +
                " m od otoczki");
  line(out, std::string(16 - 2, ' ') + "Nr" + "  odległość od otoczki");
  for (const ExtrapolatedPoint& p : e.listed) {
    std::string row;
    appendName16(row, p.name);
    row += ' ';
    appendFixed(row, p.distance, 21, decimals);
    out += row;
    out += "\r\n";
  }
  if (e.outside > e.listed.size())
    line(out, "  ... i " + integer(static_cast<long long>(e.outside - e.listed.size())) + " dalszych");
  line(out, "  Tam model i korekta nie opierają się na żadnym punkcie dostosowania wokół punktu: wynik jest");
  line(out, "  ekstrapolacją, a jego błąd rośnie z odległością od otoczki (zob. opcja --margin).");
  return out;
}

std::string extrapolationWarning(const Extrapolation& e) {
  if (e.outside == 0) return {};
  std::string names;
  const std::size_t shown = std::min<std::size_t>(e.listed.size(), 10);
  for (std::size_t k = 0; k < shown; ++k) names += (k ? ", " : "") + cp1250ToUtf8(e.listed[k].name.view());
  if (e.outside > shown) names += ", ...";
  return integer(static_cast<long long>(e.outside)) + " z " + integer(static_cast<long long>(e.transformed)) +
         " punktów transformowanych leży poza obszarem punktów dostosowania (otoczka wypukła poszerzona o " +
         fixed(e.margin, 0, 3) + " m), najdalej " + fixed(e.farthest, 0, 3) +
         " m od niej: tam transformacja jest ekstrapolacją (" + names + "); lista w pliku Analiza.tra.";
}

}  // namespace tp
