#include "fit/accuracy_analysis.h"

#include <string>

#include "fit/residual_figures.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "text/monitor_figures.h"
#include "points/name_field.h"

namespace tp {

void AnalyseResiduals(const PointTables& tables, const SettledSettings& settings, const Unknowns& unknowns,
                      Report& channels) {
  static const Cp1250Text kRule(std::string(89, '-'));
  static const Cp1250Text kHeading(" ODCHYŁKI NA PUNKTACH DOSTOSOWANIA");
  static const Cp1250Text kColumns("           Nr            dx         dy ");
  static const Cp1250Text kAnalysis(" ANALIZA");
  static const Cp1250Text kMeanSquare("  Odchyłki średniokwadratowe (sX,sY, wypadkowa s):");
  static const Cp1250Text kEquations("  Ilość równań          = ");
  static const Cp1250Text kUnknowns("  Ilość niewiadomych    = ");
  static const Cp1250Text kRedundancy("  Nadwymiarowość układu = ");
  static const Cp1250Text kM0("  Błąd średni jednostkowy m0 = ");
  static const Cp1250Text kSmax("  Odchyłka wypadkowa maksymalna: ");
  static const Cp1250Text kForPoint(" dla punktu: ");

  const int d = settings.decimals;
  const std::int32_t n = tables.controlCount;
  const PointName* names = tables.secondary.name;

  channels.protocolLine(kRule);
  channels.protocolLine(kHeading);
  channels.protocolLine(kColumns);
  std::string line;
  for (std::int32_t i = 1; i <= n; ++i) {
    line.clear();
    appendName16(line, names[i]);
    line.push_back(' ');
    appendFixed(line, tables.vx[i], 10, d);
    line.push_back(' ');
    appendFixed(line, tables.vy[i], 10, d);
    channels.protocolLine(line);
  }
  channels.protocolLine(kRule);
  channels.protocolLine(kAnalysis);

  const ResidualFigures f = ComputeResidualFigures(tables.vx, tables.vy, n, unknowns.u);
  const std::string smaxName = n >= 1 ? cp1250ToUtf8(names[f.smaxRow].view()) : std::string();

  channels.monitorLine(8, " Odchyłki: ");
  channels.monitorLine(9, "   średniokwadratowe  Sx = " + monitorFigure(f.sx, d) + " Sy = " + monitorFigure(f.sy, d));
  channels.monitorLine(10, "   wypadkowa             S  = " + monitorFigure(f.s, d));
  channels.monitorLine(11, "   wypadkowa max. Smax = " + monitorFigure(f.smax, d) + " punkt " + smaxName);
  channels.monitorLine(12, " Błąd śr. jednostkowy m0 = " + monitorFigure(f.m0, d));

  channels.protocolLine(kMeanSquare);
  line = "  sX = ";
  appendFixed(line, f.sx, 10, d);
  line.append("  sY = ");
  appendFixed(line, f.sy, 10, d);
  line.append("  s = ");
  appendFixed(line, f.s, 10, d);
  channels.protocolLine(line);
  channels.protocolLine(kEquations.bytes() + integer(f.equations));
  channels.protocolLine(kUnknowns.bytes() + integer(unknowns.u));
  channels.protocolLine(kRedundancy.bytes() + integer(f.redundancy));
  line = kM0.bytes();
  appendFixed(line, f.m0, 10, d);
  channels.protocolLine(line);
  line = kSmax.bytes();
  appendFixed(line, f.smax, 10, d);
  line.append(kForPoint);
  if (n >= 1) line.append(names[f.smaxRow].view());
  channels.protocolLine(line);

  channels.monitorLine(13, " Koniec");
  channels.protocolLine(kRule);
}

}  // namespace tp
