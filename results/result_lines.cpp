#include "results/result_lines.h"

#include <iterator>
#include <limits>
#include <vector>

#include "text/cp1250.h"
#include "text/field_formats.h"
#include "points/name_field.h"
#include "results/correction_texts.h"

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

void WriteListingHead(Report& channels, std::int32_t correction) {
  static const Cp1250Text kLines[] = {
      Cp1250Text(" WYKAZ WSPÓŁRZĘDNYCH PRZED I PO TRANSFORMACJI"),
      Cp1250Text("                            współrzędne dane      współrzędne po transf.          korekty"),
      Cp1250Text(listingHeaderLine2(VEXFIT_CORRECTION_HAUSBRANDT)),
      Cp1250Text("              Nr             x             y             X             Y       dx      dy"),
  };
  channels.protocolLine(kLines[0]);
  channels.protocolLine(kLines[1]);
  if (correction == VEXFIT_CORRECTION_HAUSBRANDT)
    channels.protocolLine(kLines[2]);
  else
    channels.protocolLine(utf8ToCp1250(listingHeaderLine2(correction)));
  channels.protocolLine(kLines[3]);
}

void WriteResultsTail(Report& channels, std::int32_t correction) {
  static const Cp1250Text kRule(std::string(101, '-'));
  static const Cp1250Text kDescription[] = {
      Cp1250Text(" OPIS POZOSTAŁYCH PLIKÓW WYNIKOWYCH UTWORZONYCH W KATALOGU ROBOCZYM:"),
      Cp1250Text(resultFileDescription(VEXFIT_CORRECTION_HAUSBRANDT)[0]),
      Cp1250Text(resultFileDescription(VEXFIT_CORRECTION_HAUSBRANDT)[1]),
      Cp1250Text(" xy_sk.tra  - współrzędne  ostateczne  (po dodaniu korekt) oraz wartości"),
      Cp1250Text("              wypadkowe (długości wektorów) korekt dr=sqrt(dx*dx+dy*dy)"),
      Cp1250Text("              jako miary dokładności wpasowania punktów"),
      Cp1250Text(" xy_sk1.tra - wykaz analogiczny do poprzedniego  ale  tylko  dla punktów"),
      Cp1250Text("              transformowanych (z wyłączeniem punktów dostosowania)"),
  };
  static const Cp1250Text kClosing(std::string(87, '_') + "kolven_2006" + std::string(3, '_'));
  channels.protocolLine(kRule);
  const std::vector<std::string> named = resultFileDescription(correction);
  for (std::size_t k = 0; k < std::size(kDescription); ++k) {
    if (correction != VEXFIT_CORRECTION_HAUSBRANDT && (k == 1 || k == 2))
      channels.protocolLine(utf8ToCp1250(named[k - 1]));
    else
      channels.protocolLine(kDescription[k]);
  }
  channels.protocolLine(kClosing);
}

}  // namespace tp
