#include "results/result_lines.h"

#include <limits>

#include "text/cp1250.h"
#include "text/field_formats.h"
#include "points/name_field.h"

namespace tp {

namespace {

void appendNumber(std::string& out, long double v, int width, int d) {
  out.push_back(' ');
  appendFixed(out, v, width, d);
}

}  // namespace

void appendListingLine(std::string& out, const PointName& name, long double x, long double y,
                       const TransformedPoint& p, int d) {
  const long double none = std::numeric_limits<long double>::quiet_NaN();
  appendName16(out, name);
  appendNumber(out, (p.invalidInput & kInvalidX) != 0 ? none : x, 13, d);
  appendNumber(out, (p.invalidInput & kInvalidY) != 0 ? none : y, 13, d);
  appendNumber(out, p.X, 13, d);
  appendNumber(out, p.Y, 13, d);
  appendNumber(out, p.dx, 8, d);
  appendNumber(out, p.dy, 8, d);
}

void appendXyLine(std::string& out, const PointName& name, const TransformedPoint& p, int d) {
  appendName16(out, name);
  appendNumber(out, p.X, 13, d);
  appendNumber(out, p.Y, 13, d);
  appendNumber(out, p.dx, 8, d);
  appendNumber(out, p.dy, 8, d);
}

void appendXySkLine(std::string& out, const PointName& name, const TransformedPoint& p, int d) {
  appendName16(out, name);
  appendNumber(out, p.Xk, 13, d);
  appendNumber(out, p.Yk, 13, d);
  appendNumber(out, p.dr, 8, d);
}

void WriteListingHead(Report& channels) {
  static const Cp1250Text kLines[] = {
      Cp1250Text(" WYKAZ WSPÓŁRZĘDNYCH PRZED I PO TRANSFORMACJI"),
      Cp1250Text("                            współrzędne dane      współrzędne po transf.          korekty"),
      Cp1250Text("                                  (pierwotne)   (bez korekt Hausbrandta)      Hausbrandta"),
      Cp1250Text("              Nr             x             y             X             Y       dx      dy"),
  };
  for (const Cp1250Text& l : kLines) channels.protocolLine(l);
}

void WriteResultsTail(Report& channels) {
  static const Cp1250Text kRule(std::string(101, '-'));
  static const Cp1250Text kDescription[] = {
      Cp1250Text(" OPIS POZOSTAŁYCH PLIKÓW WYNIKOWYCH UTWORZONYCH W KATALOGU ROBOCZYM:"),
      Cp1250Text(" xy.tra     - współrzędne po transformacji (bez korekt Hausbrandta) oraz"),
      Cp1250Text("              obliczone składowe korekt Hausbrandta dx, dy"),
      Cp1250Text(" xy_sk.tra  - współrzędne  ostateczne  (po dodaniu korekt) oraz wartości"),
      Cp1250Text("              wypadkowe (długości wektorów) korekt dr=sqrt(dx*dx+dy*dy)"),
      Cp1250Text("              jako miary dokładności wpasowania punktów"),
      Cp1250Text(" xy_sk1.tra - wykaz analogiczny do poprzedniego  ale  tylko  dla punktów"),
      Cp1250Text("              transformowanych (z wyłączeniem punktów dostosowania)"),
  };
  static const Cp1250Text kClosing(std::string(87, '_') + "kolven_2006" + std::string(3, '_'));
  channels.protocolLine(kRule);
  for (const Cp1250Text& l : kDescription) channels.protocolLine(l);
  channels.protocolLine(kClosing);
}

}  // namespace tp
