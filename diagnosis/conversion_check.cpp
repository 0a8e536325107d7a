#include "diagnosis/conversion_check.h"

#include <cmath>

#include "points/name_field.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

ConversionCheck conversionDiscrepancies(const ControlPointSet& set) {
  ConversionCheck c;
  long double sx = 0, sy = 0, cx = 0, cy = 0;
  for (std::size_t k = 0; k < set.size(); ++k) {
    const ControlCandidate& p = set.candidates()[k];
    ConversionDiscrepancy d;
    d.name = p.name;
    d.used = !set.off(k);
    d.dX = p.x2 - p.x1;
    d.dY = p.y2 - p.y1;
    d.d = std::sqrt(d.dX * d.dX + d.dY * d.dY);
    if (d.used) {
      sx += d.dX * d.dX;
      sy += d.dY * d.dY;
      ++c.used;
      if (d.d > c.largest) c.largest = d.d;
    } else {
      cx += d.dX * d.dX;
      cy += d.dY * d.dY;
      ++c.checks;
    }
    c.points.push_back(d);
  }
  if (c.used > 0) {
    c.mX = std::sqrt(sx / c.used);
    c.mY = std::sqrt(sy / c.used);
    c.m = std::sqrt((sx + sy) / c.used);
  }
  if (c.checks > 0) {
    c.checkMX = std::sqrt(cx / c.checks);
    c.checkMY = std::sqrt(cy / c.checks);
    c.checkM = std::sqrt((cx + cy) / c.checks);
  }
  return c;
}

void appendConversionTable(std::vector<std::string>& lines, const ConversionCheck& c, int d) {
  static const Cp1250Text kHeader("              Nr         dX         dY          d");
  static const Cp1250Text kCheck("  punkt kontrolny");
  static const Cp1250Text kRms("  Średnie kwadratowe punktów dostosowania: mX = ");
  static const Cp1250Text kCheckRms("  Średnie kwadratowe punktów kontrolnych:  mX = ");
  static const Cp1250Text kMeaning(
      "  dX, dY - dane w xy2 minus współrzędne przeliczone przez PROJ (przed transformacją, jak odchyłki vx, vy)");
  lines.emplace_back(kHeader);
  std::string line;
  for (const ConversionDiscrepancy& p : c.points) {
    line.clear();
    appendName16(line, p.name);
    for (long double v : {p.dX, p.dY, p.d}) {
      line += ' ';
      appendFixed(line, v, 10, d);
    }
    if (!p.used) line += kCheck.bytes();
    lines.push_back(line);
  }
  auto rms = [&](const Cp1250Text& head, long double x, long double y, long double m) {
    line = head.bytes();
    appendFixed(line, x, 10, d);
    line += "  mY = ";
    appendFixed(line, y, 10, d);
    line += "  m = ";
    appendFixed(line, m, 10, d);
    lines.push_back(line);
  };
  if (c.used > 0) rms(kRms, c.mX, c.mY, c.m);
  if (c.checks > 0) rms(kCheckRms, c.checkMX, c.checkMY, c.checkM);
  lines.emplace_back(kMeaning);
}

}  // namespace tp
