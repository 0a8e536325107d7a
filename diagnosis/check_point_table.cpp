#include "diagnosis/check_point_table.h"

#include "points/name_field.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

void appendCheckPointTable(std::vector<std::string>& lines, const CheckPoints& c, int d) {
  static const Cp1250Text kHeader("              Nr         dX         dY          d");
  static const Cp1250Text kRms("  Średnie kwadratowe: mX = ");
  static const Cp1250Text kMeaning(
      "  dX, dY - dane w xy2 minus współrzędne po transformacji z korektą Hausbrandta (znak odchyłek dx, dy)");
  static const Cp1250Text kNotInXy1("  Brak w xy1 (nie transformowany): ");
  static const Cp1250Text kNotInXy2("  Brak w xy2: ");
  static const Cp1250Text kInvalid("  Z błędną współrzędną (bez porównania): ");
  lines.emplace_back(kHeader);
  std::string line;
  for (const CheckPoint& p : c.points) {
    line.clear();
    appendName16(line, p.name);
    for (long double v : {p.dX, p.dY, p.d}) {
      line += ' ';
      appendFixed(line, v, 10, d);
    }
    lines.push_back(line);
  }
  if (c.measured > 0) {
    line = kRms.bytes();
    appendFixed(line, c.mX, 10, d);
    line += "  mY = ";
    appendFixed(line, c.mY, 10, d);
    line += "  m = ";
    appendFixed(line, c.m, 10, d);
    lines.push_back(line);
  }
  lines.emplace_back(kMeaning);
  for (const PointName& n : c.notInPrimary) lines.push_back(kNotInXy1.bytes() + std::string(n.view()));
  for (const PointName& n : c.invalid) lines.push_back(kInvalid.bytes() + std::string(n.view()));
  for (const PointName& n : c.notFound) lines.push_back(kNotInXy2.bytes() + std::string(n.view()));
}

}  // namespace tp
